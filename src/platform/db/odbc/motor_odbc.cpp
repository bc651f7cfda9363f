/*
 * Runs SQL through an ODBC driver manager using UTF-16 texts, and turns driver results into the
 * program's columns, values and errors. MotorOdbc opens an environment and a connection, then
 * picks the server kind from the DBMS name the driver reports. Each call creates a Sentencia that
 * binds parameters, executes, and reads every result through Columnas, Fila and Celda. A failure
 * reads the handle's diagnostics once and throws them, mapped by MapearErrores with the password
 * masked. On PostgreSQL the text is translated first, and CursorOdbc can hand query rows out one
 * at a time while a shared flag from Liberar tells it whether its connection still exists.
 */
#include "platform/db/odbc/motor_odbc.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "platform/db/codigos.h"
#include "platform/db/fabrica.h"
#include "platform/db/traducidas.h"
#include "platform/db/tsql/tsql.h"
#include "runtime/texto.h"

namespace margenes::db {

// The casts between QString's UTF-16 storage and SQLWCHAR pointers in Ancho, AnchoEscribible and
// DesdeAncho rely on both having the same size; the build stops here otherwise.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must use UTF-16 texts");

namespace {

// Source name put on the errors this file raises itself, as opposed to those mapped from driver
// diagnostics.
const QString kOrigen = QStringLiteral("Motor ODBC");

// SQL_SUCCESS_WITH_INFO counts as success, so a warning never throws and its diagnostics are never
// read.
bool Exito(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Points into the QString's own buffer, so it is valid only while that string lives unchanged;
// callers always pass the length explicitly.
const SQLWCHAR* Ancho(const QString& texto) {
    return reinterpret_cast<const SQLWCHAR*>(texto.utf16());
}

// data() detaches a shared QString, so the pointer handed to the driver refers to storage that
// belongs to this string alone.
SQLWCHAR* AnchoEscribible(QString& texto) {
    return reinterpret_cast<SQLWCHAR*>(texto.data());
}

// The length is in UTF-16 code units, not bytes.
QString DesdeAncho(const SQLWCHAR* texto, qsizetype largo) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(texto), largo);
}

// Every diagnostic record of a handle, read once, right after the call that failed: some
// drivers lose or repeat them when they are read twice.
QList<Diagnostico> LeerDiagnosticos(SQLSMALLINT tipo, SQLHANDLE manejador) {
    // Reads records 1 through 20 and stops at the first call that does not succeed, which is
    // SQL_NO_DATA after the last record. A null handle gives an empty list, which MapearErrores
    // turns into one generic failure.
    QList<Diagnostico> lista;
    if (manejador == SQL_NULL_HANDLE) return lista;
    for (SQLSMALLINT registro = 1; registro <= 20; ++registro) {
        // Five characters and a terminator, because a SQLSTATE is five characters.
        SQLWCHAR estado[6] = {};
        SQLINTEGER nativo = 0;
        std::vector<SQLWCHAR> mensaje(1024);
        SQLSMALLINT largo = 0;
        // The length comes back in characters. A truncated message returns SQL_SUCCESS_WITH_INFO
        // with its full length: a 1500-character message fills 1023 characters and reports 1500,
        // so the buffer grows to 1501 and the same record is read again.
        SQLRETURN rc = SQLGetDiagRecW(tipo, manejador, registro, estado, &nativo, mensaje.data(),
                                      static_cast<SQLSMALLINT>(mensaje.size()), &largo);
        if (rc == SQL_SUCCESS_WITH_INFO && largo >= static_cast<SQLSMALLINT>(mensaje.size())) {
            // A longer message: the same record again with room for all of it.
            mensaje.assign(static_cast<size_t>(largo) + 1, 0);
            rc = SQLGetDiagRecW(tipo, manejador, registro, estado, &nativo, mensaje.data(),
                                static_cast<SQLSMALLINT>(mensaje.size()), &largo);
        }
        if (!Exito(rc)) break;
        Diagnostico d;
        // Always five code units; if the driver wrote fewer, the zeros from the initialiser stay
        // in the text.
        d.estado = DesdeAncho(estado, 5);
        d.nativo = nativo;
        // The min keeps the copy inside the buffer should the reported length still exceed it.
        d.mensaje = DesdeAncho(mensaje.data(),
                               std::min<qsizetype>(largo, static_cast<qsizetype>(mensaje.size())));
        lista.append(d);
    }
    return lista;
}

// How a column's values are read.
enum class Lectura { Texto, Entero, Doble, Moneda, Numero, Fecha, Hora, Bit };

// A column as the program describes it, paired with the way Celda must read its values.
struct Descripcion {
    Columna columna;
    Lectura lectura = Lectura::Texto;
};

// Maps an ODBC SQL type to the program's type code and declared size. It serves both the columns
// of a result (Sentencia::Columnas) and the rows of the catalog (MotorOdbc::Columnas), so both
// report a column the same way.
Descripcion Describir(SQLSMALLINT tipoSql, SQLULEN tamano, SQLSMALLINT decimales,
                      const QString& nombreTipo) {
    Descripcion d;
    Columna& c = d.columna;
    // A size of zero, or one too large for an int, counts as unknown (0), so the helper below
    // falls back to its default. For example, a varchar reported with size 0 becomes 8000.
    const long medida =
        tamano == 0 || tamano > static_cast<SQLULEN>(INT_MAX) ? 0 : static_cast<long>(tamano);
    // Shared by every text and binary type: the reported size when it is known, otherwise the
    // type's default, and the value always read as text.
    auto texto = [&](int codigo, long porOmision) {
        c.tipo = codigo;
        c.tamano = medida > 0 ? medida : porOmision;
        d.lectura = Lectura::Texto;
    };
    switch (tipoSql) {
        case SQL_CHAR:
            texto(tipo::kChar, 1);
            break;
        case SQL_VARCHAR:
            texto(tipo::kVarChar, 8000);
            break;
        case SQL_LONGVARCHAR:
            texto(tipo::kLongVarChar, 2147483647);
            break;
        case SQL_WCHAR:
            texto(tipo::kWChar, 1);
            break;
        case SQL_WVARCHAR:
            texto(tipo::kVarWChar, 4000);
            break;
        case SQL_WLONGVARCHAR:
            texto(tipo::kLongVarWChar, 2147483647);
            break;
        case SQL_BIT:
            // The fixed types carry the program's own size for each type and ignore the driver's
            // column size.
            c = {QString(), tipo::kBoolean, 2};
            d.lectura = Lectura::Bit;
            break;
        case SQL_TINYINT:
            // Every integer width, this unsigned one included, is later read as a signed 64-bit
            // value.
            c = {QString(), tipo::kUnsignedTinyInt, 1};
            d.lectura = Lectura::Entero;
            break;
        case SQL_SMALLINT:
            c = {QString(), tipo::kSmallInt, 2};
            d.lectura = Lectura::Entero;
            break;
        case SQL_INTEGER:
            c = {QString(), tipo::kInteger, 4};
            d.lectura = Lectura::Entero;
            break;
        case SQL_BIGINT:
            c = {QString(), tipo::kBigInt, 8};
            d.lectura = Lectura::Entero;
            break;
        case SQL_REAL:
            c = {QString(), tipo::kSingle, 4};
            d.lectura = Lectura::Doble;
            break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
            c = {QString(), tipo::kDouble, 8};
            d.lectura = Lectura::Doble;
            break;
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            // Money: SQL Server's money types, and the numeric(19,4) columns that stand for them
            // on the other servers.
            if (nombreTipo.contains(QLatin1String("money"), Qt::CaseInsensitive) ||
                (tamano == 19 && decimales == 4)) {
                c = {QString(), tipo::kCurrency, 8};
                d.lectura = Lectura::Moneda;
            } else {
                // The declared size is 19 whatever the column's precision.
                c = {QString(), tipo::kNumeric, 19};
                d.lectura = Lectura::Numero;
            }
            break;
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIMESTAMP:
        case SQL_DATETIME:
        case SQL_TIMESTAMP:
            // Every date and timestamp form shares one type and is read as a timestamp.
            c = {QString(), tipo::kDBTimeStamp, 16};
            d.lectura = Lectura::Fecha;
            break;
        case SQL_TYPE_TIME:
        case SQL_TIME:
            // Time columns get the timestamp type too, but Celda reads them as SQL_TIME_STRUCT and
            // places them on DiaDeLasHoras.
            c = {QString(), tipo::kDBTimeStamp, 16};
            d.lectura = Lectura::Hora;
            break;
        case SQL_BINARY:
            // Binary types are read through the text path. ODBC's conversion of binary data to a
            // character C type gives hexadecimal digits.
            texto(tipo::kBinary, 1);
            break;
        case SQL_VARBINARY:
            texto(204, 8000);
            break;
        case SQL_LONGVARBINARY:
            texto(tipo::kLongVarBinary, 2147483647);
            break;
        default:
            // GUIDs, XML, time zones and the like arrive as their text.
            texto(tipo::kVarWChar, 4000);
            break;
    }
    return d;
}

// A time-of-day value as the client holds one: on the day before the first of 1900.
QDate DiaDeLasHoras() {
    // Celda joins every time-of-day value to this date.
    return QDate(1899, 12, 30);
}

}  // namespace

// ---- statement handle ------------------------------------------------------------------------

class MotorOdbc::Sentencia {
  public:
    // Owns one statement handle on the engine's connection for the span of one call, so the
    // Sentencia must not outlive the engine. If allocation fails, h_ is cleared and the
    // connection's diagnostics are thrown, because a failed allocation posts them on the
    // connection handle. The query timeout is set only when espera_ is positive; zero leaves the
    // driver's default.
    explicit Sentencia(const MotorOdbc& motor) : motor_(motor) {
        if (!Exito(SQLAllocHandle(SQL_HANDLE_STMT, motor.conexion_, &h_))) {
            h_ = SQL_NULL_HSTMT;
            motor.FallarConexion(Momento::Sentencia);
        }
        if (motor.espera_ > 0) {
            // A driver that cannot limit the wait says so; the statement runs all the same.
            SQLSetStmtAttrW(h_, SQL_ATTR_QUERY_TIMEOUT,
                            reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(motor.espera_)), 0);
        }
    }
    // Frees the handle unless Soltar forgot it first because the connection that owned it was
    // already freed.
    ~Sentencia() {
        if (h_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, h_);
    }
    // Not copyable, since two copies would free the same handle twice.
    Sentencia(const Sentencia&) = delete;
    Sentencia& operator=(const Sentencia&) = delete;

    SQLHSTMT h() const { return h_; }

    // Reads this statement's diagnostics and throws; it never returns.
    [[noreturn]] void Fallar(Momento momento) const { motor_.Fallar(SQL_HANDLE_STMT, h_, momento); }

    void Exigir(SQLRETURN rc, Momento momento = Momento::Sentencia) const {
        if (!Exito(rc)) Fallar(momento);
    }

    // Values bound to the "?" marks, kept alive until the statement runs.
    void Enlazar(const QList<Valor>& valores);

    // The current result: its rows, or the rows it changed.
    Resultado Leer(Momento momento);
    // The columns of the current result and how each is read; false when it has none.
    bool Columnas(Momento momento, QList<Columna>& columnas, QList<Lectura>& lecturas);
    // The next row of the current result into `fila`; false after the last one.
    bool Fila(const QList<Lectura>& lecturas, QList<Valor>& fila, Momento momento);
    // Forgets the handle: the driver freed it with its connection.
    void Soltar() { h_ = SQL_NULL_HSTMT; }

  private:
    // The storage behind one bound parameter. SQLBindParameter keeps pointers to these fields
    // until execution, so an Enlace must not move between Enlazar and the run.
    struct Enlace {
        QString texto;
        SQLBIGINT entero = 0;
        SQLINTEGER entero32 = 0;
        double doble = 0;
        unsigned char bit = 0;
        SQL_TIMESTAMP_STRUCT fecha{};
        // A byte length, SQL_NULL_DATA, or 0 for the fixed-size C types.
        SQLLEN indicador = 0;
    };

    Valor Celda(SQLUSMALLINT columna, Lectura lectura, Momento momento);
    QString Texto(SQLUSMALLINT columna, Momento momento, bool* nulo);
    QString Atributo(SQLUSMALLINT columna, SQLUSMALLINT campo);

    const MotorOdbc& motor_;
    SQLHSTMT h_ = SQL_NULL_HSTMT;
    std::vector<Enlace> enlaces_;
};

void MotorOdbc::Sentencia::Enlazar(const QList<Valor>& valores) {
    // Sized once before any bind. Growing the vector while binding would move the Enlace objects
    // and leave earlier binds pointing at freed memory.
    enlaces_.assign(static_cast<size_t>(valores.size()), Enlace{});
    for (qsizetype i = 0; i < valores.size(); ++i) {
        const Valor& v = valores[i];
        Enlace& e = enlaces_[static_cast<size_t>(i)];
        // Parameter numbers start at 1.
        const auto n = static_cast<SQLUSMALLINT>(i + 1);
        SQLRETURN rc = SQL_SUCCESS;
        switch (v.tipo()) {
            case Valor::Tipo::Vacio:
            case Valor::Tipo::Nulo:
                // Null and empty values both bind as a null wide varchar of size 1 with no buffer;
                // the indicator alone carries the null.
                e.indicador = SQL_NULL_DATA;
                rc = SQLBindParameter(h_, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0,
                                      nullptr, 0, &e.indicador);
                break;
            case Valor::Tipo::Booleano:
                e.bit = v.ComoBooleano() ? 1 : 0;
                rc = SQLBindParameter(h_, n, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 1, 0, &e.bit, 0,
                                      &e.indicador);
                break;
            case Valor::Tipo::Entero: {
                const qint64 entero = v.ComoEntero();
                // Values that fit 32 bits bind as INTEGER, others as BIGINT. For example, 5 binds
                // as SQL_INTEGER and 3000000000 as SQL_BIGINT.
                if (entero >= INT_MIN && entero <= INT_MAX) {
                    e.entero32 = static_cast<SQLINTEGER>(entero);
                    rc = SQLBindParameter(h_, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0,
                                          &e.entero32, 0, &e.indicador);
                } else {
                    e.entero = entero;
                    rc = SQLBindParameter(h_, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0,
                                          &e.entero, 0, &e.indicador);
                }
                break;
            }
            case Valor::Tipo::Doble:
                e.doble = v.ComoDoble();
                rc = SQLBindParameter(h_, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0,
                                      &e.doble, 0, &e.indicador);
                break;
            case Valor::Tipo::Moneda:
                // As its exact decimal text: no binary rounding on the way.
                e.texto = v.ComoMoneda().Texto();
                // The byte length of the UTF-16 text serves both as the buffer length and as the
                // indicator.
                e.indicador = static_cast<SQLLEN>(e.texto.size() * sizeof(SQLWCHAR));
                rc = SQLBindParameter(h_, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_DECIMAL, 19, 4,
                                      AnchoEscribible(e.texto), e.indicador, &e.indicador);
                break;
            case Valor::Tipo::Texto: {
                e.texto = v.ComoTexto();
                // Column size in characters, at least 1 so an empty text still has a valid size;
                // above 4000 characters the text goes as long text. For example, a 5000-character
                // text binds as SQL_WLONGVARCHAR of size 5000, and an empty one binds as
                // SQL_WVARCHAR of size 1 with indicator 0.
                const SQLULEN largo = std::max<SQLULEN>(1, static_cast<SQLULEN>(e.texto.size()));
                e.indicador = static_cast<SQLLEN>(e.texto.size() * sizeof(SQLWCHAR));
                rc = SQLBindParameter(h_, n, SQL_PARAM_INPUT, SQL_C_WCHAR,
                                      largo > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR, largo, 0,
                                      AnchoEscribible(e.texto), e.indicador, &e.indicador);
                break;
            }
            case Valor::Tipo::Fecha: {
                const QDateTime f = v.ComoFecha();
                e.fecha.year = static_cast<SQLSMALLINT>(f.date().year());
                e.fecha.month = static_cast<SQLUSMALLINT>(f.date().month());
                e.fecha.day = static_cast<SQLUSMALLINT>(f.date().day());
                e.fecha.hour = static_cast<SQLUSMALLINT>(f.time().hour());
                e.fecha.minute = static_cast<SQLUSMALLINT>(f.time().minute());
                e.fecha.second = static_cast<SQLUSMALLINT>(f.time().second());
                // Milliseconds become the nanosecond fraction: 250 ms gives 250000000. Precision
                // 23 with scale 3 matches millisecond resolution, and the local date and time
                // fields are used as they stand.
                e.fecha.fraction = static_cast<SQLUINTEGER>(f.time().msec()) * 1000000u;
                rc = SQLBindParameter(h_, n, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                                      SQL_TYPE_TIMESTAMP, 23, 3, &e.fecha, 0, &e.indicador);
                break;
            }
        }
        // A failed bind throws at once with the statement's diagnostics; the handle and its
        // earlier binds go when the Sentencia is destroyed.
        Exigir(rc);
    }
}

// Any failure gives an empty string instead of throwing, so a driver without base names still
// describes its columns. The buffer length goes in bytes, and the returned byte length becomes
// characters clamped to 511.
QString MotorOdbc::Sentencia::Atributo(SQLUSMALLINT columna, SQLUSMALLINT campo) {
    SQLWCHAR buffer[512] = {};
    SQLSMALLINT largo = 0;
    if (!Exito(SQLColAttributeW(h_, columna, campo, buffer, sizeof(buffer), &largo, nullptr))) {
        return QString();
    }
    const qsizetype caracteres =
        std::clamp<qsizetype>(largo / static_cast<qsizetype>(sizeof(SQLWCHAR)), 0, 511);
    return DesdeAncho(buffer, caracteres).trimmed();
}

// Reads a value as wide text in pieces of up to 2048 characters (4096 bytes), calling SQLGetData
// again until the piece that holds the end arrives. A null sets *nulo and returns an empty string.
QString MotorOdbc::Sentencia::Texto(SQLUSMALLINT columna, Momento momento, bool* nulo) {
    QString texto;
    *nulo = false;
    constexpr SQLLEN kCaracteres = 2048;
    std::vector<SQLWCHAR> buffer(kCaracteres);
    const SQLLEN bytes = kCaracteres * static_cast<SQLLEN>(sizeof(SQLWCHAR));
    while (true) {
        SQLLEN indicador = 0;
        const SQLRETURN rc = SQLGetData(h_, columna, SQL_C_WCHAR, buffer.data(), bytes, &indicador);
        // SQL_NO_DATA means an earlier piece was the last one.
        if (rc == SQL_NO_DATA) break;
        if (!Exito(rc)) Fallar(momento);
        if (indicador == SQL_NULL_DATA) {
            *nulo = true;
            return QString();
        }
        // A piece that filled the buffer (or of unknown size) leaves room for the terminator.
        const bool parcial = indicador == SQL_NO_TOTAL || indicador >= bytes;
        // For example, a 5000-character value reports 10000 bytes, so 2047 characters are kept.
        // The next call reports 2953 characters (5906 bytes), again partial, and 2047 more are
        // kept. The last call reports 906 characters and ends the loop, giving 5000 in all.
        const qsizetype recibidos =
            parcial ? kCaracteres - 1 : indicador / static_cast<SQLLEN>(sizeof(SQLWCHAR));
        texto.append(DesdeAncho(buffer.data(), recibidos));
        if (!parcial) break;
    }
    return texto;
}

// Reads one cell of the current row. Fila calls it column by column from the first, which is the
// order SQLGetData needs unless a driver allows any order. Fixed-size types are read straight into
// their C types, and the rest go through Texto and are converted.
Valor MotorOdbc::Sentencia::Celda(SQLUSMALLINT columna, Lectura lectura, Momento momento) {
    SQLLEN indicador = 0;
    // Throws on any failure and returns false for a null; SQL_SUCCESS_WITH_INFO is accepted.
    auto obtener = [&](SQLSMALLINT tipoC, SQLPOINTER destino, SQLLEN largo) {
        if (!Exito(SQLGetData(h_, columna, tipoC, destino, largo, &indicador))) Fallar(momento);
        return indicador != SQL_NULL_DATA;
    };
    switch (lectura) {
        case Lectura::Entero: {
            SQLBIGINT v = 0;
            if (!obtener(SQL_C_SBIGINT, &v, sizeof(v))) return Valor::Nulo();
            return Valor(static_cast<long long>(v));
        }
        case Lectura::Doble: {
            double v = 0;
            if (!obtener(SQL_C_DOUBLE, &v, sizeof(v))) return Valor::Nulo();
            return Valor(v);
        }
        case Lectura::Bit: {
            unsigned char v = 0;
            if (!obtener(SQL_C_BIT, &v, sizeof(v))) return Valor::Nulo();
            return Valor(v != 0);
        }
        case Lectura::Fecha: {
            SQL_TIMESTAMP_STRUCT v{};
            if (!obtener(SQL_C_TYPE_TIMESTAMP, &v, sizeof(v))) return Valor::Nulo();
            // The nanosecond fraction is cut to whole milliseconds.
            return Valor(QDateTime(
                QDate(v.year, v.month, v.day),
                QTime(v.hour, v.minute, v.second, static_cast<int>(v.fraction / 1000000u))));
        }
        case Lectura::Hora: {
            SQL_TIME_STRUCT v{};
            if (!obtener(SQL_C_TYPE_TIME, &v, sizeof(v))) return Valor::Nulo();
            // The time goes on DiaDeLasHoras with no fraction.
            return Valor(QDateTime(DiaDeLasHoras(), QTime(v.hour, v.minute, v.second)));
        }
        case Lectura::Moneda:
        case Lectura::Numero:
        case Lectura::Texto:
            break;
    }
    // Only Moneda, Numero and Texto get this far.
    bool nulo = false;
    const QString texto = Texto(columna, momento, &nulo);
    if (nulo) return Valor::Nulo();
    if (lectura == Lectura::Moneda) {
        // Exactly as the server wrote it; a text no number (never seen) falls to a double.
        if (const auto m = Moneda::DesdeTexto(texto)) return Valor(*m);
        return Valor(Moneda::DesdeDoble(texto.trimmed().toDouble()));
    }
    if (lectura == Lectura::Numero) {
        bool ok = false;
        // For example, "12.50" gives the double 12.5, and a text that does not parse is kept as
        // text.
        const double d = texto.trimmed().toDouble(&ok);
        return ok ? Valor(d) : Valor(texto);
    }
    return Valor(texto);
}

// A result with no columns is a row count, not rows, and gives false. Each column gets its name,
// SQL type, size and decimals. The driver's type name is also read, which is how money types are
// caught, and so are its base table and column names. Names are clamped to 511 characters.
bool MotorOdbc::Sentencia::Columnas(Momento momento, QList<Columna>& columnas,
                                    QList<Lectura>& lecturas) {
    SQLSMALLINT cuantas = 0;
    Exigir(SQLNumResultCols(h_, &cuantas), momento);
    if (cuantas <= 0) return false;
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(cuantas); ++i) {
        SQLWCHAR nombre[512] = {};
        SQLSMALLINT largoNombre = 0, tipoSql = 0, decimales = 0, nulos = 0;
        SQLULEN tamano = 0;
        Exigir(SQLDescribeColW(h_, i, nombre, 512, &largoNombre, &tipoSql, &tamano, &decimales,
                               &nulos),
               momento);
        Descripcion d = Describir(tipoSql, tamano, decimales, Atributo(i, SQL_DESC_TYPE_NAME));
        d.columna.nombre = DesdeAncho(nombre, std::clamp<qsizetype>(largoNombre, 0, 511));
        d.columna.tablaBase = Atributo(i, SQL_DESC_BASE_TABLE_NAME);
        d.columna.columnaBase = Atributo(i, SQL_DESC_BASE_COLUMN_NAME);
        columnas.append(d.columna);
        lecturas.append(d.lectura);
    }
    return true;
}

// Returns false on SQL_NO_DATA and leaves fila as it was. Any other failure throws. A fetched row
// replaces fila's contents, one value per entry of lecturas.
bool MotorOdbc::Sentencia::Fila(const QList<Lectura>& lecturas, QList<Valor>& fila,
                                Momento momento) {
    const SQLRETURN rc = SQLFetch(h_);
    if (rc == SQL_NO_DATA) return false;
    if (!Exito(rc)) Fallar(momento);
    fila.clear();
    fila.reserve(lecturas.size());
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(lecturas.size()); ++i) {
        fila.append(Celda(i, lecturas[i - 1], momento));
    }
    return true;
}

// With no columns, the result is the changed-row count, -1 when the driver does not know it or the
// call fails. With columns, every row is read into memory before returning.
Resultado MotorOdbc::Sentencia::Leer(Momento momento) {
    Resultado r;
    QList<Lectura> lecturas;
    if (!Columnas(momento, r.columnas, lecturas)) {
        SQLLEN filas = -1;
        if (!Exito(SQLRowCount(h_, &filas))) filas = -1;
        r.afectados = filas;
        return r;
    }
    r.conFilas = true;
    QList<Valor> fila;
    while (Fila(lecturas, fila, momento)) r.filas.append(std::move(fila));
    return r;
}

// A query's rows handed over as they are asked for. The PostgreSQL driver has them all once the
// query ran (it reads a whole result), so other statements and commits run beside it; what is
// saved is turning every row into values at once. The handle goes with its connection: once
// the connection closed, the cursor reads no further.
class MotorOdbc::CursorOdbc : public Cursor {
  public:
    // vivo is the engine's flag for the connection that made this statement; Liberar sets it
    // false.
    CursorOdbc(std::unique_ptr<Sentencia> sentencia, QList<Columna> columnas,
               QList<Lectura> lecturas, std::shared_ptr<bool> vivo)
        : sentencia_(std::move(sentencia)),
          columnas_(std::move(columnas)),
          lecturas_(std::move(lecturas)),
          vivo_(std::move(vivo)) {}
    // Once the connection is gone its handle was freed with it, so the handle is forgotten rather
    // than freed a second time. Otherwise the Sentencia frees it.
    ~CursorOdbc() override {
        if (sentencia_ && !*vivo_) sentencia_->Soltar();
    }
    const QList<Columna>& Columnas() const override { return columnas_; }
    // Returns false for good once the rows are exhausted. If the connection went away first, it
    // throws the closed-connection error once and returns false afterwards.
    bool Siguiente(QList<Valor>& fila) override {
        if (!sentencia_) return false;
        if (!*vivo_) {
            sentencia_->Soltar();
            sentencia_.reset();
            throw ErrorMotor(ErrorProveedor{QStringLiteral("08003"), error::kConexionCerrada,
                                            QStringLiteral("La conexión está cerrada."), 0,
                                            kOrigen});
        }
        if (sentencia_->Fila(lecturas_, fila, Momento::Sentencia)) return true;
        // The statement is freed as soon as the last row has been read.
        sentencia_.reset();
        return false;
    }

  private:
    std::unique_ptr<Sentencia> sentencia_;
    QList<Columna> columnas_;
    QList<Lectura> lecturas_;
    std::shared_ptr<bool> vivo_;
};

// ---- engine ----------------------------------------------------------------------------------

MotorOdbc::MotorOdbc(ClaseServidor clase) : proveedor_(clase), clase_(clase) {}

MotorOdbc::~MotorOdbc() {
    // Rolls back any open transaction and frees every handle.
    Cerrar();
}

void MotorOdbc::Fallar(short tipoManejador, void* manejador, Momento momento) const {
    // Diagnostics are read first, before any other call on the handle could replace them, and the
    // password is masked in every message.
    throw ErrorMotor(
        MapearErrores(clase_, momento, LeerDiagnosticos(tipoManejador, manejador), clave_));
}

void MotorOdbc::FallarConexion(Momento momento) const {
    Fallar(SQL_HANDLE_DBC, conexion_, momento);
}

void MotorOdbc::ExigirAbierto() const {
    // conectado_ is true only between a successful Abrir and the next Liberar.
    if (!conectado_) {
        throw ErrorMotor(ErrorProveedor{QStringLiteral("08003"), error::kConexionCerrada,
                                        QStringLiteral("La conexión está cerrada."), 0, kOrigen});
    }
}

void MotorOdbc::Liberar() {
    // The connection is freed before the environment because it is a child of it. The reset state
    // includes escape_, so the next connection reads its own escape again.
    if (conexion_ != nullptr) SQLFreeHandle(SQL_HANDLE_DBC, conexion_);
    if (entorno_ != nullptr) SQLFreeHandle(SQL_HANDLE_ENV, entorno_);
    conexion_ = nullptr;
    entorno_ = nullptr;
    conectado_ = false;
    enTransaccion_ = false;
    escape_.clear();
    // Cursors of this connection read no further: their handles went with it.
    *vivo_ = false;
    vivo_ = std::make_shared<bool>(true);
}

void MotorOdbc::Abrir(const ParametrosConexion& parametros) {
    // An earlier connection is closed first. clase_ goes back to the configured kind and is
    // corrected once the server answers.
    if (conectado_ || conexion_ != nullptr) Cerrar();
    clase_ = proveedor_;
    clave_ = parametros.clave;
    usuario_ = parametros.usuario;
    controlador_ = ControladorOdbc(proveedor_);
    // Never returns: the handles are freed and the error thrown, so nothing after a rechazar runs
    // on that path.
    auto rechazar = [&](const QString& estado, long nativoError, const QString& motivo) {
        Liberar();
        throw ErrorMotor(
            ErrorProveedor{estado, error::kFalloGenerico, motivo, nativoError, kOrigen});
    };
    // A data-source connection skips the check on the provider name.
    const bool origen = EsOrigenDeDatos(parametros);
    if (!origen && !ClaseDeProveedor(parametros.proveedor)) {
        rechazar(QStringLiteral("08001"), nativo::kServidorNoExiste,
                 QStringLiteral("No se puede conectar: el proveedor \"%1\" no es de un servidor "
                                "conocido (SQL Server, PostgreSQL u Oracle).")
                     .arg(parametros.proveedor.trimmed()));
    }
    // An empty value means the setting is not a number. Zero sets no login timeout.
    const std::optional<int> segundos = TiempoConexion(parametros);
    if (!segundos) {
        rechazar(QStringLiteral("08001"), nativo::kServidorNoExiste,
                 QStringLiteral("No se puede conectar con el servidor: el tiempo de espera de la "
                                "conexión no es un número de segundos."));
    }
    const QString texto = TextoConexionOdbc(parametros, proveedor_, controlador_, *segundos);

    if (!Exito(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &entorno_))) {
        entorno_ = nullptr;
        rechazar(QStringLiteral("IM004"), 0,
                 QStringLiteral("No se pudo iniciar el administrador de controladores ODBC."));
    }
    // ODBC 3 behaviour must be set on the environment before a connection handle is allocated on
    // it.
    SQLSetEnvAttr(entorno_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!Exito(SQLAllocHandle(SQL_HANDLE_DBC, entorno_, &conexion_))) {
        conexion_ = nullptr;
        rechazar(QStringLiteral("IM004"), 0, QStringLiteral("No se pudo crear la conexión ODBC."));
    }
    if (*segundos > 0) {
        SQLSetConnectAttrW(conexion_, SQL_ATTR_LOGIN_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(*segundos)), 0);
    }
    SQLWCHAR salida[1024] = {};
    SQLSMALLINT largoSalida = 0;
    // With no window and SQL_DRIVER_NOPROMPT, the driver never asks for missing values. The
    // completed connection text it writes to salida is not used.
    const SQLRETURN rc = SQLDriverConnectW(conexion_, nullptr, const_cast<SQLWCHAR*>(Ancho(texto)),
                                           static_cast<SQLSMALLINT>(texto.size()), salida, 1024,
                                           &largoSalida, SQL_DRIVER_NOPROMPT);
    if (!Exito(rc)) {
        // Read once and used both for the search below and for the mapped error.
        const QList<Diagnostico> diagnosticos = LeerDiagnosticos(SQL_HANDLE_DBC, conexion_);
        for (const Diagnostico& d : diagnosticos) {
            // unixODBC takes a driver name it does not know for a library file, and says so.
            const bool sinBiblioteca = d.mensaje.contains(QLatin1String("[Driver Manager]")) &&
                                       d.mensaje.contains(QLatin1String("Can't open lib"));
            // IM002 (data source not found) and IM003 (driver could not be loaded) are the driver
            // manager's standard states. The first such record decides the message.
            if (!(d.estado == QLatin1String("IM002") || d.estado == QLatin1String("IM003") ||
                  sinBiblioteca)) {
                continue;
            }
            // For a data source, the message names it along with the driver manager's own text,
            // password masked. Otherwise it names the driver and the setting where another driver
            // can be given.
            if (origen) {
                rechazar(QStringLiteral("IM002"), 0,
                         QStringLiteral("No se encuentra el origen de datos ODBC \"%1\" en la "
                                        "configuración de ODBC del equipo (odbc.ini), o no se "
                                        "puede cargar su controlador (%2).")
                             .arg(parametros.origenDatos.trimmed(),
                                  SinClave(d.mensaje.simplified(), clave_)));
            }
            // The unixODBC library message is reported as IM002, whatever state it came with.
            rechazar(sinBiblioteca ? QStringLiteral("IM002") : d.estado, 0,
                     QStringLiteral("No se encuentra el controlador ODBC \"%1\" en la "
                                    "configuración de ODBC del equipo (odbcinst.ini), o no se "
                                    "puede cargar. Instálelo, o indique el nombre de otro en el "
                                    "ajuste %2 de la sección [Margenes] de Hexamo.INI.")
                         .arg(controlador_, NombreAjusteControlador(proveedor_)));
        }
        // Any other failure frees the handles and throws the mapped diagnostics as a failure to
        // connect.
        Liberar();
        throw ErrorMotor(MapearErrores(clase_, Momento::Conexion, diagnosticos, clave_));
    }
    conectado_ = true;
    SQLWCHAR nombre[256] = {};
    SQLSMALLINT largo = 0;
    // The length is in bytes and becomes at most 255 characters. If the call fails, dbms_ keeps
    // its earlier value, and a name matching no server below leaves the configured kind.
    if (Exito(SQLGetInfoW(conexion_, SQL_DBMS_NAME, nombre, sizeof(nombre), &largo))) {
        dbms_ = DesdeAncho(nombre, std::clamp<qsizetype>(
                                       largo / static_cast<qsizetype>(sizeof(SQLWCHAR)), 0, 255));
    }
    // The dialect is the one of the server that answered, whatever driver reached it.
    if (dbms_.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive)) {
        clase_ = ClaseServidor::SqlServer;
    } else if (dbms_.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive)) {
        clase_ = ClaseServidor::PostgreSQL;
    } else if (dbms_.contains(QLatin1String("Oracle"), Qt::CaseInsensitive)) {
        clase_ = ClaseServidor::Oracle;
    }
}

void MotorOdbc::Cerrar() {
    // Only a connected handle is disconnected, and the rollback's result is ignored. Liberar runs
    // in every case, so Cerrar on a closed engine only resets its state.
    if (conexion_ != nullptr && conectado_) {
        // An open transaction is undone; a link that is already gone fails here, unheard.
        if (enTransaccion_) SQLEndTran(SQL_HANDLE_DBC, conexion_, SQL_ROLLBACK);
        SQLDisconnect(conexion_);
    }
    Liberar();
}

void MotorOdbc::TiempoEspera(int segundos) {
    // A negative value becomes 0, meaning no query timeout. The value applies to statements
    // created afterwards.
    espera_ = std::max(0, segundos);
}

QList<Resultado> MotorOdbc::Correr(const QString& sql, const QList<Valor>& parametros,
                                   Momento momento) {
    // One handle runs the whole text, and each result comes back in order through SQLMoreResults
    // until SQL_NO_DATA. The list is never empty, since the first result is read before the loop
    // tests anything.
    ExigirAbierto();
    Sentencia s(*this);
    if (!parametros.isEmpty()) s.Enlazar(parametros);
    SQLRETURN rc = SQLExecDirectW(s.h(), const_cast<SQLWCHAR*>(Ancho(sql)),
                                  static_cast<SQLINTEGER>(sql.size()));
    // SQL_NO_DATA from execution, as for a searched update or delete that touched no rows, is not
    // an error.
    if (rc != SQL_NO_DATA) s.Exigir(rc, momento);
    QList<Resultado> resultados;
    while (true) {
        resultados.append(s.Leer(momento));
        rc = SQLMoreResults(s.h());
        if (rc == SQL_NO_DATA) break;
        s.Exigir(rc, momento);
    }
    return resultados;
}

Resultado MotorOdbc::CorrerUno(const QString& sql, const QList<Valor>& parametros) {
    // The rows of the statement when it gives any, with the rows it changed.
    Resultado elegido;
    bool conFilas = false;
    long afectados = -1;
    for (Resultado& r : Correr(sql, parametros)) {
        // The max turns the starting -1 into 0 at the first known count.
        if (r.afectados >= 0) afectados = std::max(afectados, 0L) + r.afectados;
        if (!conFilas) {
            conFilas = r.conFilas;
            elegido = std::move(r);
        }
    }
    if (elegido.afectados < 0) elegido.afectados = afectados;
    return elegido;
}

QList<Resultado> MotorOdbc::Ejecutar(const QString& sql) {
    ExigirAbierto();
    // Other servers run the text in one batch. On PostgreSQL the translated statements run one at
    // a time, each with its own Correr, and their results are collected in order.
    if (clase_ != ClaseServidor::PostgreSQL) return Correr(sql);
    return CorrerTraducidas(
        *this, tsql::Traducir(sql, tsql::Dialecto::PostgreSQL),
        [&](const tsql::Sentencia& s, QList<Resultado>& resultados) {
            // The translator writes a procedure call as CALL: a missing function there is a
            // missing procedure. Any other procedure form goes as written, for the server to
            // judge.
            const bool llamada =
                s.clase == tsql::Sentencia::Clase::Procedimiento ||
                s.texto.trimmed().startsWith(QLatin1String("CALL "), Qt::CaseInsensitive);
            resultados.append(
                Correr(s.texto, {}, llamada ? Momento::Procedimiento : Momento::Sentencia));
        });
}

Resultado MotorOdbc::EjecutarConParametros(const QString& sql, const QList<Valor>& valores) {
    ExigirAbierto();
    // On PostgreSQL the translated statements go through ConsultaConValores, and the text it gives
    // runs with the values bound.
    if (clase_ != ClaseServidor::PostgreSQL) return CorrerUno(sql, valores);
    return CorrerUno(ConsultaConValores(tsql::Traducir(sql, tsql::Dialecto::PostgreSQL), kOrigen),
                     valores);
}

std::unique_ptr<Cursor> MotorOdbc::AbrirCursor(const QString& sql, const QList<Valor>& valores) {
    ExigirAbierto();
    // Only PostgreSQL's driver holds a whole result while the connection runs other
    // statements; SQL Server's would keep the connection busy until the last row.
    if (clase_ != ClaseServidor::PostgreSQL) return Motor::AbrirCursor(sql, valores);
    const QList<tsql::Sentencia> sentencias = tsql::Traducir(sql, tsql::Dialecto::PostgreSQL);
    if (sentencias.size() != 1 || sentencias.first().clase != tsql::Sentencia::Clase::Consulta) {
        return Motor::AbrirCursor(sql, valores);
    }
    const QString& texto = sentencias.first().texto;
    auto s = std::make_unique<Sentencia>(*this);
    if (!valores.isEmpty()) s->Enlazar(valores);
    const SQLRETURN rc = SQLExecDirectW(s->h(), const_cast<SQLWCHAR*>(Ancho(texto)),
                                        static_cast<SQLINTEGER>(texto.size()));
    // Execution alone here: the rows stay with the driver until Siguiente fetches them. A query
    // that gives no columns returns nullptr.
    if (rc != SQL_NO_DATA) s->Exigir(rc);
    QList<Columna> columnas;
    QList<Lectura> lecturas;
    if (!s->Columnas(Momento::Sentencia, columnas, lecturas)) return nullptr;
    return std::make_unique<CursorOdbc>(std::move(s), std::move(columnas), std::move(lecturas),
                                        vivo_);
}

void MotorOdbc::LlamarProcedimiento(const QString& nombre, const QList<QList<Valor>>& llamadas) {
    ExigirAbierto();
    // Oracle goes through Motor::LlamarProcedimiento.
    if (clase_ == ClaseServidor::Oracle) {
        Motor::LlamarProcedimiento(nombre, llamadas);
        return;
    }
    // The calls go many to a text, each as EXEC with its literals would go alone: one round
    // trip for each text instead of one for each call.
    constexpr int kPorTexto = 250;
    QString texto;
    int enTexto = 0;
    const auto enviar = [&] {
        // An empty batch sends nothing, so the final call after an exact multiple of 250 does
        // nothing.
        if (enTexto == 0) return;
        Correr(texto, {}, Momento::Procedimiento);
        texto.clear();
        enTexto = 0;
    };
    for (const QList<Valor>& argumentos : llamadas) {
        QString exec = QStringLiteral("EXEC ") + nombre;
        for (qsizetype i = 0; i < argumentos.size(); ++i) {
            // The first argument follows a space and the rest follow commas, giving EXEC p 1,'a'
            // for two arguments.
            exec += (i == 0 ? QStringLiteral(" ") : QStringLiteral(",")) +
                    detalle::LiteralDe(argumentos[i]);
        }
        if (clase_ == ClaseServidor::PostgreSQL) {
            const QList<tsql::Sentencia> traducida =
                tsql::Traducir(exec, tsql::Dialecto::PostgreSQL);
            if (traducida.size() != 1) {
                // Never seen: a call that is not one statement goes alone, as written.
                enviar();
                Ejecutar(exec);
                continue;
            }
            exec = traducida.first().texto;
        }
        texto += exec;
        texto += QStringLiteral(";\n");
        if (++enTexto == kPorTexto) enviar();
    }
    enviar();
}

// ---- transactions ----------------------------------------------------------------------------

void MotorOdbc::Autoconfirmar(bool activo) {
    // No open check here; every caller checks first. A failure throws the connection's
    // diagnostics.
    const SQLRETURN rc = SQLSetConnectAttrW(conexion_, SQL_ATTR_AUTOCOMMIT,
                                            reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(
                                                activo ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                                            0);
    if (!Exito(rc)) FallarConexion(Momento::Sentencia);
}

void MotorOdbc::Comenzar() {
    ExigirAbierto();
    // A nested Comenzar does nothing. No BEGIN is sent: with autocommit off, the driver starts the
    // transaction with the next statement.
    if (enTransaccion_) return;
    Autoconfirmar(false);
    enTransaccion_ = true;
}

void MotorOdbc::Confirmar() {
    ExigirAbierto();
    // Without a transaction of the engine's own, SQL Server gets the COMMIT text and judges it
    // itself. The other servers get the error without a round trip.
    if (!enTransaccion_) {
        // SQL Server may hold a transaction begun by the text of a batch, and answers itself.
        if (clase_ == ClaseServidor::SqlServer) {
            Correr(QStringLiteral("COMMIT TRANSACTION"));
            return;
        }
        throw ErrorMotor(ErrorProveedor{
            QStringLiteral("25000"), error::kErrorComando,
            QStringLiteral("La solicitud COMMIT TRANSACTION no tiene la correspondiente BEGIN "
                           "TRANSACTION."),
            3902, kOrigen});
    }
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, conexion_, SQL_COMMIT);
    if (!Exito(rc)) {
        // Read before the rollback, which posts its own diagnostics on the same handle and
        // replaces these.
        const QList<Diagnostico> diagnosticos = LeerDiagnosticos(SQL_HANDLE_DBC, conexion_);
        // What could not be committed is undone, and the connection works as before.
        SQLEndTran(SQL_HANDLE_DBC, conexion_, SQL_ROLLBACK);
        enTransaccion_ = false;
        // Set directly, not through Autoconfirmar, so a failure here does not replace the commit
        // error.
        SQLSetConnectAttrW(conexion_, SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_ON)),
                           0);
        throw ErrorMotor(MapearErrores(clase_, Momento::Sentencia, diagnosticos, clave_));
    }
    // Cleared before Autoconfirmar, so the engine is not left in a transaction if turning
    // autocommit on throws.
    enTransaccion_ = false;
    Autoconfirmar(true);
}

void MotorOdbc::Deshacer() {
    ExigirAbierto();
    if (!enTransaccion_) {
        if (clase_ == ClaseServidor::SqlServer) {
            Correr(QStringLiteral("ROLLBACK TRANSACTION"));
            return;
        }
        throw ErrorMotor(ErrorProveedor{
            QStringLiteral("25000"), error::kErrorComando,
            QStringLiteral("La solicitud ROLLBACK TRANSACTION no tiene la correspondiente BEGIN "
                           "TRANSACTION."),
            nativo::kSinTransaccion, kOrigen});
    }
    // Like Confirmar: without a transaction of its own, only SQL Server gets a text. A failure
    // restores autocommit directly and throws the rollback's diagnostics.
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, conexion_, SQL_ROLLBACK);
    if (!Exito(rc)) {
        const QList<Diagnostico> diagnosticos = LeerDiagnosticos(SQL_HANDLE_DBC, conexion_);
        enTransaccion_ = false;
        SQLSetConnectAttrW(conexion_, SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_ON)),
                           0);
        throw ErrorMotor(MapearErrores(clase_, Momento::Sentencia, diagnosticos, clave_));
    }
    enTransaccion_ = false;
    Autoconfirmar(true);
}

// ---- schema ----------------------------------------------------------------------------------

Resultado MotorOdbc::Catalogo(const std::function<short(void*)>& llamada) {
    // llamada runs one ODBC catalog function on the raw statement handle. Its result set is read
    // like a query's, and the handle is freed on return.
    ExigirAbierto();
    Sentencia s(*this);
    s.Exigir(llamada(s.h()));
    return s.Leer(Momento::Sentencia);
}

QString MotorOdbc::Patron(const QString& nombre) {
    // Catalog names are patterns: "_" and "%" of a real name are escaped.
    if (escape_.isEmpty()) {
        SQLWCHAR escape[8] = {};
        SQLSMALLINT largo = 0;
        escape_ = QStringLiteral("\\");
        if (Exito(SQLGetInfoW(conexion_, SQL_SEARCH_PATTERN_ESCAPE, escape, sizeof(escape),
                              &largo)) &&
            largo > 0) {
            escape_ = DesdeAncho(
                escape,
                std::clamp<qsizetype>(largo / static_cast<qsizetype>(sizeof(SQLWCHAR)), 1, 7));
        }
    }
    QString patron;
    for (const QChar c : nombre) {
        if (c == u'_' || c == u'%' || escape_.contains(c)) patron += escape_;
        patron += c;
    }
    return patron;
}

QList<MotorOdbc::TablaServidor> MotorOdbc::ListarTablas(const QString& nombre) {
    // Oracle lists every schema of the database: only the login's own is the program's.
    const QString esquema =
        clase_ == ClaseServidor::Oracle ? Patron(usuario_.trimmed().toUpper()) : QString();
    const QString patron = nombre.isEmpty() ? QString() : Patron(nombre);
    const QString clases = QStringLiteral("TABLE,VIEW");
    auto texto = [](const QString& t) {
        return t.isEmpty() ? nullptr : const_cast<SQLWCHAR*>(Ancho(t));
    };
    auto largo = [](const QString& t) { return static_cast<SQLSMALLINT>(t.size()); };
    const Resultado r = Catalogo([&](void* h) {
        return SQLTablesW(h, nullptr, 0, texto(esquema), largo(esquema), texto(patron),
                          largo(patron), texto(clases), largo(clases));
    });
    static const QStringList kSistema{QStringLiteral("sys"), QStringLiteral("INFORMATION_SCHEMA"),
                                      QStringLiteral("pg_catalog")};
    QList<TablaServidor> lista;
    // SQLTables rows are schema at 1, name at 2 and type at 3 (0-based). The system schemas are
    // skipped whatever their case, and only TABLE and VIEW rows are kept.
    for (const auto& fila : r.filas) {
        if (fila.size() < 4) continue;
        const QString dueno = fila[1].EsNulo() ? QString() : fila[1].ComoTexto();
        if (kSistema.contains(dueno, Qt::CaseInsensitive)) continue;
        const QString clase = fila[3].ComoTexto().trimmed().toUpper();
        if (clase != QLatin1String("TABLE") && clase != QLatin1String("VIEW")) continue;
        lista.append({dueno, fila[2].ComoTexto(), clase});
    }
    return lista;
}

QList<Motor::Objeto> MotorOdbc::Tablas() {
    QList<Objeto> lista;
    // The schema is dropped, and the list is sorted by name, ignoring case.
    for (const TablaServidor& t : ListarTablas()) lista.append({t.nombre, t.clase});
    std::sort(lista.begin(), lista.end(), [](const Objeto& a, const Objeto& b) {
        return a.nombre.compare(b.nombre, Qt::CaseInsensitive) < 0;
    });
    return lista;
}

MotorOdbc::TablaServidor MotorOdbc::TablaGuardada(const QString& tabla) {
    QStringList partes;
    // Splits on dots and strips one pair of brackets or double quotes from each part. The last
    // part is the name and the one before it the schema; earlier parts are ignored. For example,
    // dbo.[Clientes] gives schema dbo and name Clientes.
    for (QString parte : tabla.trimmed().split(u'.')) {
        parte = parte.trimmed();
        if ((parte.startsWith(u'[') && parte.endsWith(u']')) ||
            (parte.startsWith(u'"') && parte.endsWith(u'"') && parte.size() >= 2)) {
            parte = parte.mid(1, parte.size() - 2);
        }
        partes << parte;
    }
    const QString nombre = partes.isEmpty() ? QString() : partes.last();
    const QString esquema = partes.size() >= 2 ? partes[partes.size() - 2] : QString();
    // An empty TablaServidor means the table was not found, and callers test its name for that.
    if (nombre.isEmpty()) return {};
    auto buscar = [&](const QList<TablaServidor>& tablas) -> std::optional<TablaServidor> {
        // An exact-case match wins at once. Otherwise the first match by IgualTexto is used, and
        // the schema must match too when one was written.
        const TablaServidor* parecida = nullptr;
        for (const TablaServidor& t : tablas) {
            if (!esquema.isEmpty() && !IgualTexto(t.esquema, esquema)) continue;
            if (t.nombre == nombre) return t;
            if (parecida == nullptr && IgualTexto(t.nombre, nombre)) parecida = &t;
        }
        if (parecida != nullptr) return *parecida;
        return std::nullopt;
    };
    // The name as written, then as PostgreSQL and Oracle fold unquoted names; the whole list
    // only for a name kept in mixed case.
    QStringList formas{nombre};
    // A form is added only when it differs from those listed, so clientes is searched as clientes
    // and CLIENTES only.
    for (const QString& forma : {nombre.toLower(), nombre.toUpper()}) {
        if (!formas.contains(forma)) formas << forma;
    }
    for (const QString& forma : formas) {
        if (const auto t = buscar(ListarTablas(forma))) return *t;
    }
    // The full list finds a stored name whose case matches none of the forms, e.g. ClienteNuevo
    // asked for as clientenuevo on a driver whose patterns respect case.
    return buscar(ListarTablas()).value_or(TablaServidor{});
}

QList<Columna> MotorOdbc::Columnas(const QString& tabla) {
    // An unknown table gives no columns. The names go to SQLColumns as escaped patterns.
    const TablaServidor t = TablaGuardada(tabla);
    if (t.nombre.isEmpty()) return {};
    const QString esquema = Patron(t.esquema);
    const QString nombre = Patron(t.nombre);
    const Resultado r = Catalogo([&](void* h) {
        return SQLColumnsW(h, nullptr, 0,
                           t.esquema.isEmpty() ? nullptr : const_cast<SQLWCHAR*>(Ancho(esquema)),
                           t.esquema.isEmpty() ? 0 : static_cast<SQLSMALLINT>(esquema.size()),
                           const_cast<SQLWCHAR*>(Ancho(nombre)),
                           static_cast<SQLSMALLINT>(nombre.size()), nullptr, 0);
    });
    struct Ordenada {
        long posicion;
        Columna columna;
    };
    QList<Ordenada> lista;
    for (const auto& fila : r.filas) {
        // SQLColumns rows carry the table at 2, column at 3, type at 4, type name at 5, size at 6,
        // decimals at 8 and position at 16 (0-based). Rows of other tables that the pattern still
        // matched are dropped by the exact name.
        if (fila.size() < 17 || fila[2].ComoTexto() != t.nombre) continue;
        const auto tipoSql = static_cast<SQLSMALLINT>(fila[4].ComoEntero());
        const SQLULEN tamano =
            fila[6].EsNulo() ? 0 : static_cast<SQLULEN>(std::max<qint64>(0, fila[6].ComoEntero()));
        const auto decimales =
            static_cast<SQLSMALLINT>(fila[8].EsNulo() ? 0 : fila[8].ComoEntero());
        Columna c = Describir(tipoSql, tamano, decimales, fila[5].ComoTexto()).columna;
        c.nombre = fila[3].ComoTexto();
        c.tablaBase = t.nombre;
        c.columnaBase = c.nombre;
        lista.append({static_cast<long>(fila[16].ComoEntero()), c});
    }
    // Ordered by position in the table; stable, so equal positions keep the driver's order.
    std::stable_sort(lista.begin(), lista.end(),
                     [](const Ordenada& a, const Ordenada& b) { return a.posicion < b.posicion; });
    QList<Columna> columnas;
    for (const Ordenada& o : lista) columnas.append(o.columna);
    return columnas;
}

QStringList MotorOdbc::ClavePrimaria(const QString& tabla) {
    const TablaServidor t = TablaGuardada(tabla);
    if (t.nombre.isEmpty()) return {};
    // SQLPrimaryKeys takes plain names, not patterns, so Patron is not used. Rows carry the column
    // at 3 and its place in the key at 4, and the list is sorted by that place.
    const Resultado r = Catalogo([&](void* h) {
        return SQLPrimaryKeysW(
            h, nullptr, 0, t.esquema.isEmpty() ? nullptr : const_cast<SQLWCHAR*>(Ancho(t.esquema)),
            t.esquema.isEmpty() ? 0 : static_cast<SQLSMALLINT>(t.esquema.size()),
            const_cast<SQLWCHAR*>(Ancho(t.nombre)), static_cast<SQLSMALLINT>(t.nombre.size()));
    });
    QList<QPair<long, QString>> clave;
    for (const auto& fila : r.filas) {
        if (fila.size() < 5) continue;
        clave.append({static_cast<long>(fila[4].ComoEntero()), fila[3].ComoTexto()});
    }
    std::sort(clave.begin(), clave.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList lista;
    for (const auto& par : clave) lista << par.second;
    return lista;
}

// ---- updatable recordsets --------------------------------------------------------------------

QString MotorOdbc::Nombre(const QString& identificador) const {
    // Strips one pair of brackets or quotes. A plain identifier stays unquoted so the server folds
    // its case as usual, and any other is quoted in the server's style with closing marks doubled.
    // For example, a]b becomes [a]]b] on SQL Server.
    QString limpio = identificador.trimmed();
    if ((limpio.startsWith(u'[') && limpio.endsWith(u']')) ||
        (limpio.startsWith(u'"') && limpio.endsWith(u'"') && limpio.size() >= 2)) {
        limpio = limpio.mid(1, limpio.size() - 2);
    }
    static const QRegularExpression simple(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (simple.match(limpio).hasMatch()) return limpio;
    if (clase_ == ClaseServidor::SqlServer) {
        return u'[' + limpio.replace(u']', QStringLiteral("]]")) + u']';
    }
    return u'"' + limpio.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

namespace {

// A name exactly as the server keeps it.
QString Exacto(ClaseServidor clase, const QString& nombre) {
    // Always quoted, so PostgreSQL and Oracle keep the exact case instead of folding it.
    if (clase == ClaseServidor::SqlServer) {
        return u'[' + QString(nombre).replace(u']', QStringLiteral("]]")) + u']';
    }
    return u'"' + QString(nombre).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

}  // namespace

QString MotorOdbc::NombreTabla(const TablaServidor& guardada, const QString& escrita) const {
    // A table not found on the server is written from its text, each dotted part through Nombre. A
    // found one is written exactly as stored.
    if (guardada.nombre.isEmpty()) {
        QStringList partes;
        for (const QString& parte : escrita.trimmed().split(u'.')) partes << Nombre(parte);
        return partes.join(u'.');
    }
    return guardada.esquema.isEmpty()
               ? Exacto(clase_, guardada.nombre)
               : Exacto(clase_, guardada.esquema) + u'.' + Exacto(clase_, guardada.nombre);
}

QString MotorOdbc::NombreColumna(const QList<Columna>& columnas, const QString& columna) const {
    // Only brackets are stripped here. An exact match wins, then one by IgualTexto, and otherwise
    // the name goes through Nombre as written.
    QString buscada = columna.trimmed();
    if (buscada.startsWith(u'[') && buscada.endsWith(u']'))
        buscada = buscada.mid(1, buscada.size() - 2);
    for (const Columna& c : columnas) {
        if (c.nombre == buscada) return Exacto(clase_, c.nombre);
    }
    for (const Columna& c : columnas) {
        if (IgualTexto(c.nombre, buscada)) return Exacto(clase_, c.nombre);
    }
    return Nombre(columna);
}

QList<Valor> MotorOdbc::Insertar(const QString& tabla, const QStringList& columnas,
                                 const QList<Valor>& valores, const QStringList& leer) {
    ExigirAbierto();
    // columnas and valores are parallel lists, and leer names the columns to return. A table not
    // found has no own columns, so its row is never read back.
    const TablaServidor guardada = TablaGuardada(tabla);
    const QList<Columna> propias = guardada.nombre.isEmpty() ? QList<Columna>() : Columnas(tabla);
    const QString nombreTabla = NombreTabla(guardada, tabla);
    // The row can be read back only when every column asked for is a column of the table.
    bool legible = !leer.isEmpty() && !propias.isEmpty();
    QStringList leidas;
    for (const QString& c : leer) {
        const bool existe = std::any_of(propias.begin(), propias.end(),
                                        [&](const Columna& p) { return IgualTexto(p.nombre, c); });
        legible = legible && existe;
        leidas << NombreColumna(propias, c);
    }
    QStringList nombres, marcas;
    for (const QString& c : columnas) {
        nombres << NombreColumna(propias, c);
        marcas << QStringLiteral("?");
    }
    QString sql = TextoInsercion(nombreTabla, nombres, marcas);
    if (clase_ == ClaseServidor::PostgreSQL) {
        // The row as stored, defaults and triggers included, from the insert itself.
        if (legible) sql += QStringLiteral(" RETURNING ") + leidas.join(u',');
        const Resultado r = CorrerUno(sql, valores);
        if (legible && !r.filas.isEmpty()) return r.filas.first();
        return {};
    }
    CorrerUno(sql, valores);
    if (!legible) return {};
    // Elsewhere the row is read back by its primary key, when every part of it was written.
    const QStringList clave = ClavePrimaria(tabla);
    if (clave.isEmpty()) return {};
    QStringList condiciones;
    QList<Valor> valoresClave;
    for (const QString& k : clave) {
        qsizetype i = 0;
        while (i < columnas.size() && !IgualTexto(columnas[i], k)) ++i;
        // valores must hold an entry for every name in columnas.
        if (i == columnas.size() || valores[i].EsNulo() || valores[i].EsVacio()) return {};
        condiciones << NombreColumna(propias, k) + QStringLiteral(" = ?");
        valoresClave << valores[i];
    }
    const Resultado r = CorrerUno(
        QStringLiteral("SELECT ") + leidas.join(u',') + QStringLiteral(" FROM ") + nombreTabla +
            QStringLiteral(" WHERE ") + condiciones.join(QStringLiteral(" AND ")),
        valoresClave);
    // A row comes back only when exactly one row matched.
    return r.filas.size() == 1 ? r.filas.first() : QList<Valor>();
}

long MotorOdbc::Actualizar(const QString& tabla, const QStringList& columnas,
                           const QList<Valor>& valores, const QStringList& columnasClave,
                           const QList<Valor>& valoresClave) {
    ExigirAbierto();
    const TablaServidor guardada = TablaGuardada(tabla);
    const QList<Columna> propias = guardada.nombre.isEmpty() ? QList<Columna>() : Columnas(tabla);
    const QString nombreTabla = NombreTabla(guardada, tabla);
    QStringList asignaciones, condiciones;
    // The parameters follow the order of the marks: every assigned value first, then the non-null
    // key values.
    QList<Valor> parametros;
    for (qsizetype i = 0; i < columnas.size(); ++i) {
        asignaciones << NombreColumna(propias, columnas[i]) + QStringLiteral(" = ?");
        parametros << valores[i];
    }
    for (qsizetype i = 0; i < columnasClave.size(); ++i) {
        const Valor& v = valoresClave[i];
        // A null key value matches a null.
        if (v.EsNulo() || v.EsVacio()) {
            condiciones << NombreColumna(propias, columnasClave[i]) + QStringLiteral(" IS NULL");
        } else {
            condiciones << NombreColumna(propias, columnasClave[i]) + QStringLiteral(" = ?");
            parametros << v;
        }
    }
    const QString donde =
        condiciones.isEmpty() ? QString() : condiciones.join(QStringLiteral(" AND "));
    const QString cambios = asignaciones.join(QStringLiteral(", "));
    // Only the one row the recordset stands on is changed, even when several rows look alike.
    QString sql;
    switch (clase_) {
        case ClaseServidor::SqlServer:
            // TOP (1) limits the change to one row; with no key condition it is just one row of
            // the table.
            sql = QStringLiteral("UPDATE TOP (1) ") + nombreTabla + QStringLiteral(" SET ") +
                  cambios + (donde.isEmpty() ? QString() : QStringLiteral(" WHERE ") + donde);
            break;
        case ClaseServidor::PostgreSQL:
            sql = QStringLiteral("UPDATE ") + nombreTabla + QStringLiteral(" SET ") + cambios;
            if (!donde.isEmpty()) {
                // A view has no row address: there every matching row changes.
                sql += guardada.clase == QLatin1String("VIEW")
                           ? QStringLiteral(" WHERE ") + donde
                           : QStringLiteral(" WHERE ctid = (SELECT ctid FROM ") + nombreTabla +
                                 QStringLiteral(" WHERE ") + donde + QStringLiteral(" LIMIT 1)");
            }
            break;
        case ClaseServidor::Oracle:
            // With no key the condition is ROWNUM = 1 alone.
            sql = QStringLiteral("UPDATE ") + nombreTabla + QStringLiteral(" SET ") + cambios +
                  QStringLiteral(" WHERE ") +
                  (donde.isEmpty() ? QString() : donde + QStringLiteral(" AND ")) +
                  QStringLiteral("ROWNUM = 1");
            break;
    }
    const Resultado r = CorrerUno(sql, parametros);
    // An unknown count is reported as 0 rows.
    return r.afectados < 0 ? 0 : r.afectados;
}

}  // namespace margenes::db
