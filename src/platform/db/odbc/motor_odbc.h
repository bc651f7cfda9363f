#pragma once

#include <functional>
#include <memory>

#include "platform/db/motor.h"
#include "platform/db/odbc/controladores.h"
#include "platform/db/odbc/errores_odbc.h"

namespace margenes::db {

// A database server reached through unixODBC with the driver set for its kind (see
// controladores.h). Statements arrive in SQL Server's dialect: SQL Server gets them as written,
// PostgreSQL gets them through the translator, Oracle gets what the database class already
// translated. Result sets are read into memory, except the rows of a query opened as a cursor on
// PostgreSQL, converted as they are read; procedure calls go many to a round trip.
class MotorOdbc : public Motor {
  public:
    explicit MotorOdbc(ClaseServidor clase);
    ~MotorOdbc() override;
    MotorOdbc(const MotorOdbc&) = delete;
    MotorOdbc& operator=(const MotorOdbc&) = delete;

    void Abrir(const ParametrosConexion& parametros) override;
    // Never fails: a connection the server already dropped is let go all the same.
    void Cerrar() override;
    bool Abierto() const override { return conectado_; }
    QString Dbms() const override { return dbms_; }

    QList<Resultado> Ejecutar(const QString& sql) override;
    Resultado EjecutarConParametros(const QString& sql, const QList<Valor>& valores) override;
    std::unique_ptr<Cursor> AbrirCursor(const QString& sql,
                                        const QList<Valor>& valores = {}) override;
    // On SQL Server and PostgreSQL, up to a few hundred calls go in one text, in one round
    // trip. A call that fails fails its text: the calls of that text before it may be undone
    // as well, so callers run the calls inside a transaction and undo all of it on a failure.
    void LlamarProcedimiento(const QString& nombre, const QList<QList<Valor>>& llamadas) override;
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

    // The kind of server: the provider's until connected, then the one that answered.
    ClaseServidor Clase() const { return clase_; }

  private:
    class Sentencia;
    class CursorOdbc;
    struct TablaServidor {
        QString esquema;
        QString nombre;
        QString clase;  // "TABLE" or "VIEW"
    };

    // Runs one statement (a batch on SQL Server) with bound values; one Resultado per result.
    QList<Resultado> Correr(const QString& sql, const QList<Valor>& parametros = {},
                            Momento momento = Momento::Sentencia);
    Resultado CorrerUno(const QString& sql, const QList<Valor>& parametros = {});
    [[noreturn]] void Fallar(short tipoManejador, void* manejador, Momento momento) const;
    [[noreturn]] void FallarConexion(Momento momento) const;
    void ExigirAbierto() const;
    void Autoconfirmar(bool activo);
    void Liberar();

    // A table or column name written for this server; a name that needs no quotes goes as it
    // is, so each server folds its letter case as it always does.
    QString Nombre(const QString& identificador) const;
    // Every table and view, or those of one name (not a pattern).
    QList<TablaServidor> ListarTablas(const QString& nombre = QString());
    QString Patron(const QString& nombre);
    // The table as the server keeps it, found without regard to case (empty name if none).
    TablaServidor TablaGuardada(const QString& tabla);
    // The table's name for a statement: as the server keeps it, else as written.
    QString NombreTabla(const TablaServidor& guardada, const QString& escrita) const;
    // The stored name of a column, quoted; a name the table lacks goes as written.
    QString NombreColumna(const QList<Columna>& columnas, const QString& columna) const;
    Resultado Catalogo(const std::function<short(void*)>& llamada);

    ClaseServidor proveedor_;  // the kind the provider named: it picks the driver
    ClaseServidor clase_;      // the kind of the server that answered: dialect and errors
    void* entorno_ = nullptr;
    void* conexion_ = nullptr;
    bool conectado_ = false;
    bool enTransaccion_ = false;
    int espera_ = 0;
    QString dbms_;
    QString usuario_;
    QString clave_;  // only to keep it out of messages
    QString controlador_;
    QString escape_;  // the driver's escape for catalog patterns
    // True while this connection is open; cursors keep it to know when their handle is gone.
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};

}  // namespace margenes::db
