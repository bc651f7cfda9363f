#pragma once

#include <QString>

namespace margenes::db {

class Connection;

// A named lock kept by the database itself, so it holds across processes and workstations that
// share the database: one holder per name at a time. Names compare without regard to case or
// trailing blanks, as the server compares keys.
//
// On the embedded engine it is a row of sys_bloqueos with its owner (a token of this holder,
// the computer and the process) and a lease. A holder keeps its lease fresh with Renovar(); a
// row whose lease ran out, or whose owner is a process of this computer that no longer runs
// (a run that was killed), is taken over. Servers have application locks of their own that
// end with the session; their backends will map onto the same three calls.
class BloqueoNombrado {
  public:
    // Seconds a lease lasts without renewal, and how often holders renew it.
    static constexpr int kSegundosArriendo = 120;
    static constexpr int kSegundosRenovacion = 15;

    BloqueoNombrado() = default;
    ~BloqueoNombrado();
    BloqueoNombrado(const BloqueoNombrado&) = delete;
    BloqueoNombrado& operator=(const BloqueoNombrado&) = delete;

    // Takes the lock through `conexion`. False when another live holder has it. Database
    // failures raise ErrorEjecucion, as every statement of the connection does.
    bool Tomar(Connection& conexion, const QString& nombre);
    // Extends the lease. False when the lock was lost (taken over after its lease ran out).
    bool Renovar();
    // Lets the lock go; never raises. Also done on destruction.
    void Soltar();
    bool Tomado() const { return conexion_ != nullptr; }

  private:
    Connection* conexion_ = nullptr;
    QString nombre_;
    QString dueno_;
};

// True when a process with this number runs on this computer.
bool ProcesoEnMarcha(qint64 proceso);

}  // namespace margenes::db
