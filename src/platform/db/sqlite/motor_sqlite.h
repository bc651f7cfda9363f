#pragma once

#include "platform/db/motor.h"

struct sqlite3;
struct sqlite3_stmt;

namespace margenes::db {

// Replaces SQLite's NOCASE comparison on this connection by the server's: letter case and
// trailing blanks do not matter ('demo ' equals 'DEMO'). Every connection to a database file,
// and the code that creates one, registers it, so indexes are built and read alike.
void RegistrarComparacionServidor(sqlite3* db);

// The embedded engine: one SQLite database file. Statements in SQL Server's dialect are
// translated just before they run; EXEC runs the procedures stored in sys_procedimientos.
class MotorSqlite : public Motor {
  public:
    MotorSqlite();
    ~MotorSqlite() override;

    void Abrir(const ParametrosConexion& parametros) override;
    void Cerrar() override;
    bool Abierto() const override { return db_ != nullptr; }
    QString Dbms() const override { return QStringLiteral("SQLite"); }

    QList<Resultado> Ejecutar(const QString& sql) override;
    Resultado EjecutarConParametros(const QString& sql, const QList<Valor>& valores) override;
    void Comenzar() override;
    void Confirmar() override;
    void Deshacer() override;

    QList<Objeto> Tablas() override;
    QList<Columna> Columnas(const QString& tabla) override;
    QStringList ClavePrimaria(const QString& tabla) override;
    QList<Valor> Insertar(const QString& tabla, const QStringList& columnas,
                          const QList<Valor>& valores, const QStringList& leer) override;
    long Actualizar(const QString& tabla, const QStringList& columnas, const QList<Valor>& valores,
                    const QStringList& columnasClave, const QList<Valor>& valoresClave) override;
    void TiempoEspera(int segundos) override;

    QString Archivo() const { return archivo_; }

    // The type code and size of a declared column type ("VARCHAR(50)" -> 200, 50).
    static Columna TipoDeclarado(const QString& declarado);

  private:
    // Runs one statement of the engine's own dialect with bound values.
    Resultado Correr(const QString& sql, const QList<Valor>& parametros = {});
    void CorrerProcedimiento(const QString& nombre, const QList<Valor>& argumentos,
                             QList<Resultado>& resultados);
    [[noreturn]] void Fallar(int codigo, const QString& sql);
    QString TipoDe(const QString& tabla, const QString& columna);

    sqlite3* db_ = nullptr;
    QString archivo_;
};

}  // namespace margenes::db
