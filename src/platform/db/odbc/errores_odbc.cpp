/*
 * Turns an ODBC driver's diagnostics into the program's provider errors. Each diagnostic goes
 * through a per-server table into a server-independent Condicion: PostgreSQL is read mostly by
 * SQLSTATE, SQL Server and Oracle mostly by native number. FormaDe then turns that condition into
 * the program's error number, native number and Spanish lead. The moment of the failure changes
 * several choices; for example, at connection time a time-out or an unknown error reads as an
 * unreachable server. Every message is flattened and stripped of the password, and for servers
 * other than SQL Server a list holding an integrity error gets a trailing termination entry.
 */
#include "platform/db/odbc/errores_odbc.h"

#include <QRegularExpression>
#include <initializer_list>

#include "platform/db/codigos.h"
#include "platform/db/fabrica.h"

namespace margenes::db {

namespace {

// Source of every error built here.
const QString kOrigen = QStringLiteral("Motor ODBC");

// The client's number for a refused login (DB_SEC_E_AUTH_FAILED).
constexpr long kAutenticacionFallida = -2147217843;

// What a diagnostic means to the program, whatever the server.
enum class Condicion {
    Otro,
    Perdida,      // the link to the server broke
    Inaccesible,  // no server answered
    Autenticacion,
    BaseNoDisponible,
    ClaveDuplicada,
    Restriccion,
    NoNulo,
    Truncado,
    TiempoAgotado,
    Bloqueo,
    ObjetoInexistente,
    ColumnaInexistente,
    Sintaxis,
    ProcedimientoInexistente,
    Terminada,  // "the statement has been terminated", after another error
};

bool Es(long valor, std::initializer_list<long> valores) {
    for (long v : valores) {
        if (v == valor) return true;
    }
    return false;
}

// SQLSTATEs are compared without regard to case, so "hyt00" matches "HYT00".
bool EsEstado(const QString& estado, std::initializer_list<const char*> estados) {
    for (const char* e : estados) {
        if (estado.compare(QLatin1String(e), Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// A broken or missing link, in any driver: SQLSTATE class 08.
bool EnlaceRoto(const QString& estado) {
    // Matches "08001" and "08S01" alike.
    return estado.startsWith(QLatin1String("08"));
}

// During connection there never was a link, so a broken one reads as an unreachable server;
// afterwards it reads as a lost one.
Condicion Enlace(Momento momento) {
    return momento == Momento::Conexion ? Condicion::Inaccesible : Condicion::Perdida;
}

// ---- one table per server kind ---------------------------------------------------------------

// The PostgreSQL driver reports every refused connection as 08001 with the server's words; the
// reason is read from them (in English or in the server's Spanish).
Condicion RechazoPostgreSQL(const QString& mensaje) {
    // Tried before the database pattern, so a message matching both reads as a login failure.
    static const QRegularExpression autenticacion(
        QStringLiteral("authentication failed|autentificaci[oó]n .*fall|fall[oó] la "
                       "autentificaci|role \".*\" does not exist|no existe el rol|pg_hba\\.conf"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression base(
        QStringLiteral("database \".*\" does not exist|no existe la base de datos"),
        QRegularExpression::CaseInsensitiveOption);
    if (autenticacion.match(mensaje).hasMatch()) return Condicion::Autenticacion;
    if (base.match(mensaje).hasMatch()) return Condicion::BaseNoDisponible;
    // Any other refused connection reads as no server answering.
    return Condicion::Inaccesible;
}

Condicion CondicionPostgreSQL(const Diagnostico& d, Momento momento) {
    const QString& e = d.estado;
    // Only at connection time; at other moments 08001 falls through to the class-08 check below
    // and reads as a lost link.
    if (momento == Momento::Conexion && EsEstado(e, {"08001"})) return RechazoPostgreSQL(d.mensaje);
    if (EsEstado(e, {"23505"})) return Condicion::ClaveDuplicada;
    if (EsEstado(e, {"23503", "23514"})) return Condicion::Restriccion;
    if (EsEstado(e, {"23502"})) return Condicion::NoNulo;
    if (EsEstado(e, {"22001"})) return Condicion::Truncado;
    // At connection time a time-out means no server answered, not that a statement ran too long.
    if (EsEstado(e, {"57014", "HYT00", "HYT01"})) {
        return momento == Momento::Conexion ? Condicion::Inaccesible : Condicion::TiempoAgotado;
    }
    if (EsEstado(e, {"55P03"})) return Condicion::Bloqueo;
    if (EsEstado(e, {"28000", "28P01"})) return Condicion::Autenticacion;
    if (EsEstado(e, {"3D000"})) return Condicion::BaseNoDisponible;
    if (EsEstado(e, {"42P01"})) return Condicion::ObjetoInexistente;
    if (EsEstado(e, {"42703"})) return Condicion::ColumnaInexistente;
    if (EsEstado(e, {"42601"})) return Condicion::Sintaxis;
    // Outside procedure calls 42883 is not recognised and falls through to the last line.
    if (EsEstado(e, {"42883"}) && momento == Momento::Procedimiento) {
        return Condicion::ProcedimientoInexistente;
    }
    // The server ended the session (administrator, shutdown, crash) or the link broke.
    if (EnlaceRoto(e) || EsEstado(e, {"57P01", "57P02", "57P03"})) return Enlace(momento);
    // Unknown states at connection time read as an unreachable server, so a failed Abrir is
    // reported as a connection failure.
    return momento == Momento::Conexion ? Condicion::Inaccesible : Condicion::Otro;
}

// Native numbers are checked before any SQLSTATE, so a known number wins over a time-out or
// class-08 state.
Condicion CondicionSqlServer(const Diagnostico& d, Momento momento) {
    const long n = d.nativo;
    if (Es(n, {2627, 2601})) return Condicion::ClaveDuplicada;
    if (n == 547) return Condicion::Restriccion;
    if (n == 515) return Condicion::NoNulo;
    if (Es(n, {8152, 2628})) return Condicion::Truncado;
    if (n == 1222) return Condicion::Bloqueo;
    if (n == 18456) return Condicion::Autenticacion;
    if (n == 4060) return Condicion::BaseNoDisponible;
    if (n == 208) return Condicion::ObjetoInexistente;
    if (n == 207) return Condicion::ColumnaInexistente;
    if (Es(n, {102, 156, 170})) return Condicion::Sintaxis;
    if (n == 2812) return Condicion::ProcedimientoInexistente;
    // Kept as Terminada by MapearErrores only when an integrity error came earlier in the same
    // list.
    if (n == 3621) return Condicion::Terminada;
    if (EsEstado(d.estado, {"HYT00", "HYT01"})) {
        return momento == Momento::Conexion ? Condicion::Inaccesible : Condicion::TiempoAgotado;
    }
    // FreeTDS: 20009 no server answered; 20004/20006 reading or writing failed; 20047 the
    // connection is dead. 10054 is the socket reset SQL Server's own client reports.
    if (n == 20009 || n == 17) return Condicion::Inaccesible;
    if (Es(n, {20004, 20006, 20047, 10054}) || EnlaceRoto(d.estado)) return Enlace(momento);
    return momento == Momento::Conexion ? Condicion::Inaccesible : Condicion::Otro;
}

Condicion CondicionOracle(const Diagnostico& d, Momento momento) {
    const long n = d.nativo;  // the ORA- number
    if (n == 1) return Condicion::ClaveDuplicada;
    if (Es(n, {2290, 2291, 2292})) return Condicion::Restriccion;
    if (Es(n, {1400, 1407})) return Condicion::NoNulo;
    if (Es(n, {12899, 1401})) return Condicion::Truncado;
    // Unlike the HYT states below, 1013 reads as a time-out at any moment, connection included.
    if (n == 1013) return Condicion::TiempoAgotado;
    if (Es(n, {54, 30006})) return Condicion::Bloqueo;
    if (Es(n, {1017, 28000})) return Condicion::Autenticacion;
    if (n == 942) return Condicion::ObjetoInexistente;
    if (n == 904) return Condicion::ColumnaInexistente;
    if (Es(n, {900, 933, 936})) return Condicion::Sintaxis;
    if (Es(n, {6550, 6576}) && momento == Momento::Procedimiento) {
        return Condicion::ProcedimientoInexistente;
    }
    if (Es(n, {12154, 12170, 12514, 12541, 12545, 12560})) return Condicion::Inaccesible;
    if (Es(n, {28, 1012, 3113, 3114, 3135}) || EnlaceRoto(d.estado)) return Enlace(momento);
    if (EsEstado(d.estado, {"HYT00", "HYT01"})) {
        return momento == Momento::Conexion ? Condicion::Inaccesible : Condicion::TiempoAgotado;
    }
    return momento == Momento::Conexion ? Condicion::Inaccesible : Condicion::Otro;
}

// ---- the program's numbers for each condition ------------------------------------------------

struct Forma {
    // The program's error number, stored as ErrorProveedor.Number.
    long numero;
    long nativo;       // 0: the driver's own
    const char* guia;  // Spanish lead, "%1" for the driver's message; nullptr: the message alone
};

// The native number is the program's own, whatever the server. For example, a PostgreSQL 28P01
// comes out with native 18456 and kAutenticacionFallida.
Forma FormaDe(Condicion c, Momento momento) {
    switch (c) {
        case Condicion::Perdida:
            return {error::kFalloGenerico, nativo::kEnlacePerdido,
                    "Se perdió la conexión con el servidor (%1)."};
        case Condicion::Inaccesible:
            return {error::kFalloGenerico, nativo::kServidorNoExiste,
                    "No se puede conectar con el servidor de la base de datos (%1)."};
        case Condicion::Autenticacion:
            return {kAutenticacionFallida, 18456, "Error de inicio de sesión del usuario (%1)."};
        case Condicion::BaseNoDisponible:
            return {error::kFalloGenerico, nativo::kBaseNoDisponible,
                    "No se puede abrir la base de datos solicitada (%1)."};
        case Condicion::ClaveDuplicada:
            return {error::kViolacionIntegridad, nativo::kClaveDuplicada,
                    "Infracción de la restricción de clave única: no se puede insertar una clave "
                    "duplicada (%1)."};
        case Condicion::Restriccion:
            return {error::kViolacionIntegridad, nativo::kRestriccion,
                    "La instrucción entró en conflicto con una restricción (%1)."};
        case Condicion::NoNulo:
            return {error::kViolacionIntegridad, nativo::kNoNulo,
                    "No se puede insertar el valor NULL en la columna (%1)."};
        case Condicion::Truncado:
            return {error::kErrorComando, nativo::kTruncado,
                    "Los datos de cadena o binarios se truncarían (%1)."};
        case Condicion::TiempoAgotado:
            return {error::kTiempoAgotado, 0, "Se agotó el tiempo de espera (%1)."};
        case Condicion::Bloqueo:
            return {error::kTiempoAgotado, nativo::kBloqueo,
                    "Se agotó el tiempo de espera del bloqueo (%1)."};
        case Condicion::ObjetoInexistente:
            return {error::kTablaNoEncontrada, nativo::kObjetoInexistente,
                    "El nombre de objeto no es válido (%1)."};
        case Condicion::ColumnaInexistente:
            return {error::kErrorComando, nativo::kColumnaInexistente,
                    "El nombre de columna no es válido (%1)."};
        case Condicion::Sintaxis:
            return {error::kErrorComando, nativo::kSintaxis, "Sintaxis incorrecta (%1)."};
        case Condicion::ProcedimientoInexistente:
            return {error::kErrorComando, nativo::kProcedimientoInexistente,
                    "No se encontró el procedimiento almacenado (%1)."};
        case Condicion::Terminada:
            // No lead: the driver's message is kept as it is.
            return {error::kViolacionIntegridad, nativo::kInstruccionFinalizada, nullptr};
        case Condicion::Otro:
            break;
    }
    // Otro keeps the driver's native number and message; the error number follows the moment.
    return {momento == Momento::Conexion ? error::kFalloGenerico : error::kErrorComando, 0,
            nullptr};
}

// The conditions after which a termination entry is expected.
bool EsIntegridad(Condicion c) {
    return c == Condicion::ClaveDuplicada || c == Condicion::Restriccion || c == Condicion::NoNulo;
}

bool LetraODigito(QChar c) {
    return c.isLetterOrNumber();
}

// Runs of blanks and line breaks become one blank and the ends are trimmed, so a multi-line server
// message fits one line.
QString Limpio(const QString& mensaje) {
    return mensaje.simplified();
}

}  // namespace

// Masking every "a" of a text for a one-letter password would make it unreadable: a short
// password is masked where it stands alone.
QString SinClave(const QString& mensaje, const QString& clave) {
    // Key-value fragments are hidden first; then the password itself is searched for anywhere.
    // Passwords of six characters or more are masked even inside words; shorter ones only when
    // neither neighbour is a letter or digit. With clave "ab", "tabla ab." becomes "tabla ****.":
    // the "ab" inside "tabla" follows a letter and is skipped.
    QString texto = OcultarClave(mensaje);
    if (clave.isEmpty()) return texto;
    const bool larga = clave.size() >= 6;
    qsizetype desde = 0;
    while (true) {
        const qsizetype i = texto.indexOf(clave, desde);
        if (i < 0) break;
        const qsizetype fin = i + clave.size();
        const bool sola = (i == 0 || !LetraODigito(texto[i - 1])) &&
                          (fin >= texto.size() || !LetraODigito(texto[fin]));
        if (larga || sola) {
            texto.replace(i, clave.size(), QStringLiteral("****"));
            // Resuming after the inserted "****" keeps the search from rescanning the mask.
            desde = i + 4;
        } else {
            // Moving one character on lets an overlapping occurrence still be found.
            desde = i + 1;
        }
    }
    return texto;
}

QList<ErrorProveedor> MapearErrores(ClaseServidor clase, Momento momento,
                                    const QList<Diagnostico>& diagnosticos, const QString& clave) {
    QList<ErrorProveedor> lista;
    // With no diagnostic, a single generic error is returned, so the result is never empty.
    if (diagnosticos.isEmpty()) {
        lista.append({QStringLiteral("HY000"),
                      momento == Momento::Conexion ? error::kFalloGenerico : error::kErrorComando,
                      QStringLiteral("El controlador ODBC informó un error sin descripción."), 0,
                      kOrigen});
        return lista;
    }
    // Set only by earlier diagnostics. For example, [2627, 3621] keeps 3621 as Terminada, but 3621
    // alone, or before 2627, becomes Otro and keeps the driver's message.
    bool integridad = false;
    for (const Diagnostico& d : diagnosticos) {
        Condicion c = Condicion::Otro;
        switch (clase) {
            case ClaseServidor::PostgreSQL:
                c = CondicionPostgreSQL(d, momento);
                break;
            case ClaseServidor::SqlServer:
                c = CondicionSqlServer(d, momento);
                break;
            case ClaseServidor::Oracle:
                c = CondicionOracle(d, momento);
                break;
        }
        if (c == Condicion::Terminada && !integridad) c = Condicion::Otro;
        const Forma forma = FormaDe(c, momento);
        // Flattened before the password is searched for, so a password spread over line breaks in
        // the raw text is matched after collapsing.
        const QString mensaje = SinClave(Limpio(d.mensaje), clave);
        ErrorProveedor e;
        // The driver's SQLSTATE is kept even when the number, native number and lead are the
        // program's.
        e.SQLState = d.estado;
        e.Number = forma.numero;
        // For example, TiempoAgotado carries native 0, so the driver's number stays.
        e.NativeError = forma.nativo != 0 ? forma.nativo : d.nativo;
        // SQL Server tells one syntax error from another by its own number.
        if (clase == ClaseServidor::SqlServer && c == Condicion::Sintaxis) e.NativeError = d.nativo;
        // The lead wraps the cleaned message through its "%1".
        e.Description =
            forma.guia == nullptr ? mensaje : QString::fromUtf8(forma.guia).arg(mensaje);
        e.Source = kOrigen;
        lista.append(e);
        // Updated after this diagnostic is stored, so its own Terminada check sees only the ones
        // before it.
        integridad = integridad || EsIntegridad(c);
    }
    // SQL Server follows an integrity error with "the statement has been terminated"; callers
    // that read every error but the last rely on it, so the other servers get it too.
    if (integridad && clase != ClaseServidor::SqlServer) {
        // Same number and native number as a mapped Terminada entry, with a fixed Spanish text and
        // SQLSTATE 01000.
        lista.append({QStringLiteral("01000"), error::kViolacionIntegridad,
                      QStringLiteral("Se terminó la instrucción."), nativo::kInstruccionFinalizada,
                      kOrigen});
    }
    return lista;
}

}  // namespace margenes::db
