#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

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

// The rows of one query handed over one at a time, for a reader that goes through them once
// (a forward-only cursor): memory stays the same however many rows there are.
class Cursor {
  public:
    virtual ~Cursor() = default;
    virtual const QList<Columna>& Columnas() const = 0;
    // The next row into `fila`; false after the last one. Raises ErrorMotor.
    virtual bool Siguiente(QList<Valor>& fila) = 0;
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
    // Opens a query whose rows are read one by one; `valores`, when given, are bound to its "?"
    // placeholders as EjecutarConParametros binds them. An engine that cannot stream hands over
    // the rows it read; a text that returns no rows gives nullptr.
    virtual std::unique_ptr<Cursor> AbrirCursor(const QString& sql,
                                                const QList<Valor>& valores = {});
    // Runs the stored procedure `nombre` once per list of arguments, in order, the arguments
    // passed as values, as EXEC with those literals would pass them. Stops at the first call
    // that fails and raises its error; the calls before it stay done (inside the caller's
    // transaction, if any). Engines that can send several calls at once do so here.
    virtual void LlamarProcedimiento(const QString& nombre, const QList<QList<Valor>>& llamadas);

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

namespace detalle {
// Hands over rows already read, one by one.
class CursorEnMemoria : public Cursor {
  public:
    explicit CursorEnMemoria(Resultado r) : r_(std::move(r)) {}
    const QList<Columna>& Columnas() const override { return r_.columnas; }
    bool Siguiente(QList<Valor>& fila) override {
        if (siguiente_ >= r_.filas.size()) return false;
        fila = std::move(r_.filas[siguiente_++]);
        return true;
    }

  private:
    Resultado r_;
    qsizetype siguiente_ = 0;
};

// A value as a literal of an EXEC text: texts quoted with inner quotes doubled, numbers as
// they read back, Null as NULL.
inline QString LiteralDe(const Valor& v) {
    switch (v.tipo()) {
        case Valor::Tipo::Vacio:
        case Valor::Tipo::Nulo:
            return QStringLiteral("NULL");
        case Valor::Tipo::Booleano:
            return v.ComoBooleano() ? QStringLiteral("1") : QStringLiteral("0");
        case Valor::Tipo::Entero:
        case Valor::Tipo::Moneda:
            return v.ComoTexto();
        case Valor::Tipo::Doble:
            return QString::number(v.ComoDoble(), 'g', 17);
        case Valor::Tipo::Texto:
            return u'\'' + v.ComoTexto().replace(u'\'', QStringLiteral("''")) + u'\'';
        case Valor::Tipo::Fecha:
            return u'\'' + v.ComoFecha().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'\'';
    }
    return QStringLiteral("NULL");
}
}  // namespace detalle

inline std::unique_ptr<Cursor> Motor::AbrirCursor(const QString& sql, const QList<Valor>& valores) {
    if (!valores.isEmpty()) {
        Resultado r = EjecutarConParametros(sql, valores);
        if (!r.conFilas) return nullptr;
        return std::make_unique<detalle::CursorEnMemoria>(std::move(r));
    }
    QList<Resultado> resultados = Ejecutar(sql);
    for (Resultado& r : resultados) {
        if (r.conFilas) return std::make_unique<detalle::CursorEnMemoria>(std::move(r));
    }
    return nullptr;
}

inline void Motor::LlamarProcedimiento(const QString& nombre, const QList<QList<Valor>>& llamadas) {
    for (const QList<Valor>& argumentos : llamadas) {
        QString texto = QStringLiteral("EXEC ") + nombre;
        for (qsizetype i = 0; i < argumentos.size(); ++i) {
            texto += (i == 0 ? QStringLiteral(" ") : QStringLiteral(",")) +
                     detalle::LiteralDe(argumentos[i]);
        }
        Ejecutar(texto);
    }
}

inline Resultado Motor::EjecutarConParametros(const QString&, const QList<Valor>&) {
    throw ErrorMotor(ErrorProveedor{QStringLiteral("HYC00"), error::kErrorComando,
                                    QStringLiteral("El proveedor no admite valores enlazados."), 0,
                                    QStringLiteral("margenes")});
}

}  // namespace margenes::db
