#pragma once

#include <QString>
#include <memory>

#include "platform/db/motor.h"

namespace margenes::db {

// What the fault-injecting wrapper is told to do; shared between a test and every engine the
// wrapper wraps, so it also reaches connections opened again after a drop.
struct ControlFallas {
    // The next statements (Ejecutar) fail as a dropped connection: the engine stays "open" but
    // every statement fails with the provider's generic failure until it is closed and opened
    // again, as a server connection that was cut.
    int perdidasPendientes = 0;
    // The next statements (Ejecutar) run on the real engine and then fail as a dropped
    // connection: a statement whose effect is unknown to the program (the server did it, and
    // the link broke before its answer came back).
    int perdidasTrasEjecutar = 0;
    // The next openings fail as a server that cannot be reached.
    int aperturasFallidas = 0;
    // The next statements fail with this server error (when `Number` is not 0).
    int erroresPendientes = 0;
    ErrorProveedor errorElegido;

    // What happened, for the test to check.
    int aperturas = 0;
    int sentencias = 0;
    int perdidasProducidas = 0;
    QStringList textos;  // every statement text received
};

// A real engine with faults on request (tests only).
class MotorConFallas : public Motor {
  public:
    MotorConFallas(std::unique_ptr<Motor> real, std::shared_ptr<ControlFallas> control);

    void Abrir(const ParametrosConexion& parametros) override;
    void Cerrar() override;
    bool Abierto() const override;
    QString Dbms() const override { return real_->Dbms(); }
    QList<Resultado> Ejecutar(const QString& sql) override;
    Resultado EjecutarConParametros(const QString& sql, const QList<Valor>& valores) override;
    void Comenzar() override {
        Antes();
        real_->Comenzar();
    }
    void Confirmar() override {
        Antes();
        real_->Confirmar();
    }
    void Deshacer() override {
        Antes();
        real_->Deshacer();
    }
    QList<Objeto> Tablas() override {
        Antes();
        return real_->Tablas();
    }
    QList<Columna> Columnas(const QString& t) override {
        Antes();
        return real_->Columnas(t);
    }
    QStringList ClavePrimaria(const QString& t) override {
        Antes();
        return real_->ClavePrimaria(t);
    }
    QList<Valor> Insertar(const QString& t, const QStringList& c, const QList<Valor>& v,
                          const QStringList& l) override {
        Antes();
        return real_->Insertar(t, c, v, l);
    }
    long Actualizar(const QString& t, const QStringList& c, const QList<Valor>& v,
                    const QStringList& k, const QList<Valor>& kv) override {
        Antes();
        return real_->Actualizar(t, c, v, k, kv);
    }
    void TiempoEspera(int s) override { real_->TiempoEspera(s); }

    // The error a dropped connection reports.
    static ErrorProveedor ErrorPerdida();

  private:
    void Antes();
    void Despues();
    std::unique_ptr<Motor> real_;
    std::shared_ptr<ControlFallas> control_;
    bool cortada_ = false;
};

}  // namespace margenes::db
