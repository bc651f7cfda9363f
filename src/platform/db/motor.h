#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/db/codigos.h"
#include "platform/db/errors.h"
#include "runtime/valor.h"

namespace margenes::db {

// A column of a result, with the client's type code and defined size.
struct Columna {
    QString nombre;
    int tipo = 200;
    long tamano = 0;
    QString tablaBase;    // the base table the column comes from, when the engine knows it
    QString columnaBase;  // its name there
};

// The rows of one statement, all read into memory.
struct Resultado {
    bool conFilas = false;  // the statement returned a row set (even an empty one)
    QList<Columna> columnas;
    QList<QList<Valor>> filas;
    long afectados = -1;  // rows changed by INSERT/UPDATE/DELETE, -1 for others
};

// The connection parameters read from a connection text.
struct ParametrosConexion {
    QString proveedor;  // "SQLOLEDB", "OraOLEDB.Oracle.1", "Microsoft.Jet.OLEDB.4.0", ...
    QString servidor;
    QString puerto;       // the Port key, as written ("" when the text gives none)
    QString origenDatos;  // the DSN key: an ODBC data source of the machine's configuration
    QString baseDatos;    // database name, Oracle data source, or database file
    QString usuario;
    QString clave;
    QString textoOriginal;
};

// One database engine behind a Connection. Every operation that fails throws ErrorMotor.
// Statements arrive in SQL Server's dialect; the engine translates them itself.
class Motor {
  public:
    virtual ~Motor() = default;

    virtual void Abrir(const ParametrosConexion& parametros) = 0;
    virtual void Cerrar() = 0;
    virtual bool Abierto() const = 0;
    // Engine name as the driver reports it ("SQLite", "Microsoft SQL Server", "PostgreSQL").
    virtual QString Dbms() const = 0;

    // Runs a batch; one Resultado per statement that ran.
    virtual QList<Resultado> Ejecutar(const QString& sql) = 0;
    // Runs one statement whose "?" placeholders take `valores`, in order, as bound values (never
    // pasted into the text). Engines that cannot bind refuse it.
    virtual Resultado EjecutarConParametros(const QString& sql, const QList<Valor>& valores);

    virtual void Comenzar() = 0;
    virtual void Confirmar() = 0;
    virtual void Deshacer() = 0;

    // Schema listings: every table and view ("TABLE" or "VIEW"); the columns of one table or
    // view (name matched without regard to case).
    struct Objeto {
        QString nombre;
        QString clase;
    };
    virtual QList<Objeto> Tablas() = 0;
    virtual QList<Columna> Columnas(const QString& tabla) = 0;
    virtual QStringList ClavePrimaria(const QString& tabla) = 0;

    // Writes of updatable recordsets, with bound values. Insertar returns the stored row as
    // the table now holds it (defaults filled in), in the order of `leer`, or an empty list
    // when the engine cannot tell. Actualizar returns the number of rows changed; a null key
    // value matches a null.
    virtual QList<Valor> Insertar(const QString& tabla, const QStringList& columnas,
                                  const QList<Valor>& valores, const QStringList& leer) = 0;
    virtual long Actualizar(const QString& tabla, const QStringList& columnas,
                            const QList<Valor>& valores, const QStringList& columnasClave,
                            const QList<Valor>& valoresClave) = 0;

    virtual void TiempoEspera(int segundos) = 0;
};

inline Resultado Motor::EjecutarConParametros(const QString&, const QList<Valor>&) {
    throw ErrorMotor(ErrorProveedor{QStringLiteral("HYC00"), error::kErrorComando,
                                    QStringLiteral("El proveedor no admite valores enlazados."), 0,
                                    QStringLiteral("margenes")});
}

}  // namespace margenes::db
