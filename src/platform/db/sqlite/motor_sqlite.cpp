/*
 * Runs T-SQL text against one SQLite connection as a Motor. Each text is translated once by
 * tsql::Traducir and cached in traducidas_; Ejecutar then runs the statements one by one, fetching
 * stored-procedure bodies from the sys_procedimientos table. Correr turns a text into prepared
 * parts on demand (Preparar, ParteDe), binds values by position, steps each part, and keeps the
 * last result that has rows. Columns are typed from their declared type (TipoDeclarado, cached in
 * tipos_) or, for expressions, from their first value. Prepared texts stay in preparadas_ until a
 * statement that may change the schema runs or Cerrar runs. Forward-only queries outside a
 * transaction stream through CursorSqlite on a second, read-only connection, which the shared
 * vivo_ flag cuts off when this one closes.
 */
#include "platform/db/sqlite/motor_sqlite.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <climits>
#include <cstring>
#include <optional>

#include "platform/db/codigos.h"
#include "platform/db/fabrica.h"
#include "platform/db/traducidas.h"
#include "platform/db/tsql/tsql.h"
#include "runtime/error_ejecucion.h"
#include "runtime/texto.h"

namespace margenes::db {

namespace {

const QString kOrigen = QStringLiteral("Motor SQLite");

// Removes one pair of square brackets and double-quotes the name, doubling any inner quote:
// [Clientes] becomes "Clientes" and a"b becomes "a""b".
QString Identificador(const QString& nombre) {
    QString limpio = nombre.trimmed();
    if (limpio.startsWith(u'[') && limpio.endsWith(u']')) limpio = limpio.mid(1, limpio.size() - 2);
    return u'"' + QString(limpio).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// How a date is written into a column: date-only columns hold "YYYY-MM-DD", the rest
// "YYYY-MM-DD HH:MM:SS"; without a declared type, a time of midnight is left out.
QString TextoFecha(const QDateTime& fecha, const QString& declarado) {
    // DATETIME contains TIME and is written with its time. DATE alone is written as a date. With
    // no declared type, a value at midnight is written as a date only.
    const QString d = declarado.toUpper();
    const bool soloFecha =
        d.isEmpty() ? fecha.time() == QTime(0, 0)
                    : (d.contains(QLatin1String("DATE")) && !d.contains(QLatin1String("TIME")));
    return soloFecha ? fecha.date().toString(Qt::ISODate)
                     : fecha.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The declared type is only used for dates, to pick their text form. Vacio and Nulo both bind SQL
// NULL, and Moneda is bound as a double.
void Enlazar(sqlite3_stmt* st, int indice, const Valor& v, const QString& declarado = QString()) {
    switch (v.tipo()) {
        case Valor::Tipo::Vacio:
        case Valor::Tipo::Nulo:
            sqlite3_bind_null(st, indice);
            break;
        case Valor::Tipo::Booleano:
            sqlite3_bind_int(st, indice, v.ComoBooleano() ? 1 : 0);
            break;
        case Valor::Tipo::Entero:
            sqlite3_bind_int64(st, indice, v.ComoEntero());
            break;
        case Valor::Tipo::Doble:
            sqlite3_bind_double(st, indice, v.ComoDoble());
            break;
        case Valor::Tipo::Moneda:
            sqlite3_bind_double(st, indice, v.ComoMoneda().ComoDoble());
            break;
        case Valor::Tipo::Texto: {
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since b is destroyed when this case
            // ends.
            const QByteArray b = v.ComoTexto().toUtf8();
            sqlite3_bind_text(st, indice, b.constData(), static_cast<int>(b.size()),
                              SQLITE_TRANSIENT);
            break;
        }
        case Valor::Tipo::Fecha: {
            const QByteArray b = TextoFecha(v.ComoFecha(), declarado).toUtf8();
            sqlite3_bind_text(st, indice, b.constData(), static_cast<int>(b.size()),
                              SQLITE_TRANSIENT);
            break;
        }
    }
}

QString TextoColumna(sqlite3_stmt* st, int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    // A NULL cell gives a null QString. The length comes from sqlite3_column_bytes, read after
    // sqlite3_column_text as SQLite requires.
    return p == nullptr ? QString() : QString::fromUtf8(p, sqlite3_column_bytes(st, i));
}

QDateTime LeerFecha(const QString& texto) {
    const QString t = texto.trimmed();
    // Tries ISO 8601, then the space-separated form with and without milliseconds, then a bare
    // date at the start of its day. When nothing matches, the result is invalid and Leer falls
    // back to the storage class.
    QDateTime f = QDateTime::fromString(t, Qt::ISODate);
    if (!f.isValid()) f = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!f.isValid()) f = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!f.isValid()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (d.isValid()) f = d.startOfDay();
    }
    return f;
}

// Reads one cell as the value its column's type asks for.
Valor Leer(sqlite3_stmt* st, int i, int tipo) {
    const int clase = sqlite3_column_type(st, i);
    // NULL is Null whatever the column's declared type.
    if (clase == SQLITE_NULL) return Valor::Nulo();
    switch (tipo) {
        case tipo::kCurrency:
            // A stored integer is handed to Moneda::DesdeEntero and a real to Moneda::DesdeDoble.
            // Any other storage class breaks out and is read by its storage class below.
            if (clase == SQLITE_INTEGER)
                return Valor(Moneda::DesdeEntero(sqlite3_column_int64(st, i)));
            if (clase == SQLITE_FLOAT)
                return Valor(Moneda::DesdeDoble(sqlite3_column_double(st, i)));
            break;
        case tipo::kBoolean:
            if (clase == SQLITE_INTEGER || clase == SQLITE_FLOAT) {
                // Any nonzero number is true, 0.5 included.
                return Valor(sqlite3_column_double(st, i) != 0.0);
            }
            break;
        case tipo::kDBTimeStamp:
        case tipo::kDate:
            if (clase == SQLITE_TEXT) {
                const QDateTime f = LeerFecha(TextoColumna(st, i));
                if (f.isValid()) return Valor(f);
            }
            break;
        case tipo::kDouble:
        case tipo::kSingle:
        case tipo::kNumeric:
            if (clase == SQLITE_INTEGER || clase == SQLITE_FLOAT) {
                return Valor(sqlite3_column_double(st, i));
            }
            break;
        case tipo::kChar:
        case tipo::kWChar:
        case tipo::kVarChar:
        case tipo::kVarWChar:
        case tipo::kLongVarChar:
        case tipo::kLongVarWChar:
            // Character columns always give text, even when SQLite stored an integer there.
            return Valor(TextoColumna(st, i));
        default:
            break;
    }
    // Reached when the declared type did not fit the stored value, for example text in a MONEY
    // column, which comes back as text.
    switch (clase) {
        case SQLITE_INTEGER:
            return Valor(static_cast<long long>(sqlite3_column_int64(st, i)));
        case SQLITE_FLOAT:
            return Valor(sqlite3_column_double(st, i));
        default:
            return Valor(TextoColumna(st, i));
    }
}

// The type of a column with no declared type (an expression), from its first value.
Columna TipoDeValor(sqlite3_stmt* st, int i) {
    Columna c;
    switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_column_int64(st, i);
            // A value that fits in 32 bits gives kInteger with size 4; 3000000000 gives kBigInt
            // with size 8.
            c.tipo = (v >= INT_MIN && v <= INT_MAX) ? tipo::kInteger : tipo::kBigInt;
            c.tamano = c.tipo == tipo::kInteger ? 4 : 8;
            break;
        }
        case SQLITE_FLOAT:
            c.tipo = tipo::kDouble;
            c.tamano = 8;
            break;
        case SQLITE_BLOB:
            c.tipo = tipo::kLongVarBinary;
            c.tamano = 2147483647;
            break;
        // NULL and text both end here as kVarWChar of 4000.
        default:
            c.tipo = tipo::kVarWChar;
            c.tamano = 4000;
            break;
    }
    return c;
}

// Whether a prepared statement may be kept for later runs: queries, changes of rows and
// transaction statements. Anything else (CREATE, DROP, ALTER, PRAGMA, ATTACH, ...) may change
// what the kept ones mean, and empties the cache once it ran.
bool SeReutiliza(sqlite3_stmt* st) {
    const char* p = sqlite3_sql(st);
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
        if (p[0] == '-' && p[1] == '-') {
            while (*p != '\0' && *p != '\n') ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char* cierre = std::strstr(p + 2, "*/");
            p = cierre == nullptr ? p + std::strlen(p) : cierre + 2;
        } else {
            break;
        }
    }
    const char* fin = p;
    while ((*fin >= 'A' && *fin <= 'Z') || (*fin >= 'a' && *fin <= 'z')) ++fin;
    // The first run of ASCII letters, upper-cased, is compared with the list, so 'select' and
    // 'Select' both match.
    const QByteArray palabra = QByteArray(p, static_cast<int>(fin - p)).toUpper();
    static const char* const kReutilizables[] = {
        "SELECT", "INSERT", "UPDATE", "DELETE",   "REPLACE",   "WITH",   "VALUES",
        "BEGIN",  "COMMIT", "END",    "ROLLBACK", "SAVEPOINT", "RELEASE"};
    for (const char* r : kReutilizables) {
        if (palabra == r) return true;
    }
    return false;
}

struct Sentencia {
    sqlite3_stmt* st = nullptr;
    // sqlite3_finalize accepts a null pointer, so a Sentencia whose prepare failed destroys
    // cleanly.
    ~Sentencia() { sqlite3_finalize(st); }
};

ErrorProveedor Mapear(sqlite3* db, int codigo) {
    // Read before any other call on db, so the message belongs to the failing call.
    const QString mensaje = db != nullptr ? QString::fromUtf8(sqlite3_errmsg(db))
                                          : QString::fromUtf8(sqlite3_errstr(codigo));
    ErrorProveedor e;
    e.Source = kOrigen;
    // Defaults for any code not matched below: SQLState 42000 and kErrorComando with SQLite's own
    // message.
    e.SQLState = QStringLiteral("42000");
    e.Number = error::kErrorComando;
    e.NativeError = codigo;
    e.Description = mensaje;
    // Extended codes are matched first, which needs sqlite3_extended_result_codes, turned on in
    // Abrir.
    switch (codigo) {
        case SQLITE_CONSTRAINT_PRIMARYKEY:
        case SQLITE_CONSTRAINT_UNIQUE:
            e = {QStringLiteral("23000"), error::kViolacionIntegridad,
                 QStringLiteral("Infracción de la restricción de clave única: no se puede "
                                "insertar una clave duplicada (%1).")
                     .arg(mensaje),
                 nativo::kClaveDuplicada, kOrigen};
            break;
        case SQLITE_CONSTRAINT_FOREIGNKEY:
        case SQLITE_CONSTRAINT_CHECK:
        case SQLITE_CONSTRAINT_TRIGGER:
            e = {QStringLiteral("23000"), error::kViolacionIntegridad,
                 QStringLiteral("La instrucción entró en conflicto con una restricción (%1).")
                     .arg(mensaje),
                 nativo::kRestriccion, kOrigen};
            break;
        case SQLITE_CONSTRAINT_NOTNULL:
            e = {QStringLiteral("23000"), error::kViolacionIntegridad,
                 QStringLiteral("No se puede insertar el valor NULL en la columna (%1).")
                     .arg(mensaje),
                 nativo::kNoNulo, kOrigen};
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_BUSY_SNAPSHOT:
            e = {QStringLiteral("HYT00"), error::kTiempoAgotado,
                 QStringLiteral("Se agotó el tiempo de espera del bloqueo (%1).").arg(mensaje),
                 nativo::kBloqueo, kOrigen};
            break;
        default: {
            // The low byte is the primary code, so every extended I/O code, for example, counts as
            // SQLITE_IOERR.
            const int primario = codigo & 0xff;
            if (primario == SQLITE_IOERR || primario == SQLITE_CORRUPT ||
                primario == SQLITE_NOTADB || primario == SQLITE_CANTOPEN ||
                primario == SQLITE_FULL) {
                e = {QStringLiteral("08S01"), error::kFalloGenerico,
                     QStringLiteral("Error de acceso a la base de datos (%1).").arg(mensaje),
                     codigo, kOrigen};
            } else if (mensaje.startsWith(QLatin1String("no such table"))) {
                e = {QStringLiteral("42S02"), error::kTablaNoEncontrada,
                     QStringLiteral("El nombre de objeto no es válido (%1).").arg(mensaje),
                     nativo::kObjetoInexistente, kOrigen};
            } else if (mensaje.startsWith(QLatin1String("no such column"))) {
                e = {QStringLiteral("42S22"), error::kErrorComando,
                     QStringLiteral("El nombre de columna no es válido (%1).").arg(mensaje),
                     nativo::kColumnaInexistente, kOrigen};
            } else if (mensaje.contains(QLatin1String("syntax error")) ||
                       mensaje.startsWith(QLatin1String("incomplete input"))) {
                e = {QStringLiteral("42000"), error::kErrorComando,
                     QStringLiteral("Sintaxis incorrecta (%1).").arg(mensaje), nativo::kSintaxis,
                     kOrigen};
            }
        }
    }
    return e;
}

// A statement the server ends after a constraint error is followed by a second message, as
// SQL Server reports it; callers that list "all errors but the last" rely on that.
QList<ErrorProveedor> ErroresDe(sqlite3* db, int codigo) {
    // Only integrity errors (SQLState 23000) get the second message; every other error is a list
    // of one.
    QList<ErrorProveedor> lista{Mapear(db, codigo)};
    if (lista.first().SQLState == QLatin1String("23000")) {
        lista.append({QStringLiteral("01000"), error::kViolacionIntegridad,
                      QStringLiteral("Se terminó la instrucción."), nativo::kInstruccionFinalizada,
                      kOrigen});
    }
    return lista;
}

int CompararComoServidor(void*, int largoA, const void* a, int largoB, const void* b) {
    const auto* pa = static_cast<const unsigned char*>(a);
    const auto* pb = static_cast<const unsigned char*>(b);
    while (largoA > 0 && pa[largoA - 1] == ' ') --largoA;
    while (largoB > 0 && pb[largoB - 1] == ' ') --largoB;
    const int comun = largoA < largoB ? largoA : largoB;
    for (int i = 0; i < comun; ++i) {
        int ca = pa[i], cb = pb[i];
        if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return largoA == largoB ? 0 : (largoA < largoB ? -1 : 1);
}

// A time-out in seconds as the engine's busy wait; 0 means wait as long as it takes.
int Milisegundos(int segundos) {
    // 30 seconds becomes 30000 ms. Zero or negative waits as long as an int allows, and anything
    // above INT_MAX / 1000 is capped at INT_MAX.
    return segundos <= 0 ? INT_MAX : (segundos > INT_MAX / 1000 ? INT_MAX : segundos * 1000);
}

}  // namespace

void RegistrarComparacionServidor(sqlite3* db) {
    // Registers the function under the name NOCASE, replacing SQLite's built-in NOCASE on this
    // connection; the callback reads no context, so nullptr is passed.
    sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, CompararComoServidor, nullptr);
}

MotorSqlite::MotorSqlite() = default;

MotorSqlite::~MotorSqlite() {
    *vivo_ = false;
    // Prepared statements are finalized before the close, so nothing keeps the connection alive.
    VaciarCache();
    if (db_ != nullptr) sqlite3_close_v2(db_);
}

void MotorSqlite::Fallar(int codigo, const QString&) {
    // The second argument is ignored; the error text comes from db_.
    throw ErrorMotor(ErroresDe(db_, codigo));
}

void MotorSqlite::Abrir(const ParametrosConexion& parametros) {
    // Reopening closes the previous database first, which rolls back any open transaction.
    if (db_ != nullptr) Cerrar();
    archivo_ = ArchivoIncorporado(parametros);
    auto rechazar = [&](const QString& motivo) {
        throw ErrorMotor(ErrorProveedor{
            QStringLiteral("08001"), error::kFalloGenerico,
            QStringLiteral("No se puede abrir la base de datos \"%1\": %2.").arg(archivo_, motivo),
            nativo::kBaseNoDisponible, kOrigen});
    };
    // Each check raises with its own reason before SQLite touches the file.
    if (archivo_.isEmpty()) rechazar(QStringLiteral("no se indicó el archivo de la base"));
    const QFileInfo info(archivo_);
    if (!info.exists()) rechazar(QStringLiteral("el archivo no existe"));
    if (!info.isFile()) rechazar(QStringLiteral("no es un archivo"));
    // SQLite takes an empty file for a new database and the journal pragma would make one of it.
    if (info.size() == 0)
        rechazar(QStringLiteral("el archivo está vacío, no es una base de datos"));
    const std::optional<int> espera = TiempoConexion(parametros);
    if (!espera) {
        rechazar(QStringLiteral("el tiempo de espera de la conexión no es un número de segundos"));
    }
    // Never create a file: only an existing database is opened.
    sqlite3* db = nullptr;
    // No SQLITE_OPEN_CREATE: a missing file fails instead of being created. NOMUTEX leaves locking
    // to the caller, so the handle must be used from one thread at a time.
    const int rc = sqlite3_open_v2(archivo_.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString motivo =
            QString::fromUtf8(db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        rechazar(motivo);
    }
    // Extended codes let Mapear tell a unique-key conflict from a foreign-key one.
    sqlite3_extended_result_codes(db, 1);
    // Another program may hold the file (a writer, or several programs starting at once): even
    // the first read waits for it, up to the connection's time-out.
    esperaMs_ = Milisegundos(*espera);
    // Set before the first read, so a file held by another program is waited for rather than
    // failing at once.
    sqlite3_busy_timeout(db, esperaMs_);
    RegistrarComparacionServidor(db);
    // Reading the schema tells a database from any other file, before anything is written.
    char* error = nullptr;
    const int rcEsquema = sqlite3_exec(db,
                                       "SELECT count(*) FROM sqlite_master;"
                                       "PRAGMA journal_mode=WAL;"
                                       "PRAGMA synchronous=NORMAL;"
                                       "PRAGMA foreign_keys=ON;",
                                       nullptr, nullptr, &error);
    if (rcEsquema != SQLITE_OK) {
        QString motivo = QString::fromUtf8(error != nullptr ? error : sqlite3_errstr(rcEsquema));
        // A busy or locked result, after the full wait, gets a message naming the time-out in
        // seconds.
        if ((rcEsquema & 0xff) == SQLITE_BUSY || (rcEsquema & 0xff) == SQLITE_LOCKED) {
            motivo = QStringLiteral(
                         "otro programa la tiene bloqueada y se agotó el tiempo de espera de la "
                         "conexión (%1 s)")
                         .arg(*espera);
        }
        sqlite3_free(error);
        sqlite3_close_v2(db);
        rechazar(motivo);
    }
    // db_ is set only after every step succeeded, so a failed Abrir leaves the engine closed.
    db_ = db;
}

void MotorSqlite::Cerrar() {
    if (db_ == nullptr) return;
    // Prepared statements keep a closed database open: they go first.
    VaciarCache();
    tipos_.clear();
    // A transaction still open is rolled back before the close.
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    // Cursors still open on this connection read no further.
    *vivo_ = false;
    // A new flag lets cursors opened after a reopen read, while the ones from before stay cut off.
    vivo_ = std::make_shared<bool>(true);
}

void MotorSqlite::TiempoEspera(int segundos) {
    if (db_ == nullptr) return;
    // esperaMs_ is kept so cursor connections opened later wait just as long.
    esperaMs_ = Milisegundos(segundos);
    sqlite3_busy_timeout(db_, esperaMs_);
}

MotorSqlite::Preparada::Preparada(Preparada&& otra) noexcept
    : texto(std::move(otra.texto)),
      partes(std::move(otra.partes)),
      leido(otra.leido),
      completa(otra.completa),
      cambiaEsquema(otra.cambiaEsquema) {
    // Emptying the source's parts keeps its destructor from finalizing statements that now belong
    // to this object.
    otra.partes.clear();
}

MotorSqlite::Preparada::~Preparada() {
    for (Parte& parte : partes) sqlite3_finalize(parte.st);
}

void MotorSqlite::VaciarCache() {
    preparadas_.Vaciar();
    traducidas_.Vaciar();
}

MotorSqlite::Preparada& MotorSqlite::Preparar(const QString& sql) {
    // A cached text is returned with the parts it already prepared. A new entry holds only the
    // UTF-8 text, and ParteDe prepares its statements when they are needed.
    if (Preparada* p = preparadas_.Buscar(sql)) return *p;
    Preparada nueva;
    nueva.texto = sql.toUtf8();
    return preparadas_.Poner(sql, std::move(nueva));
}

MotorSqlite::Parte* MotorSqlite::ParteDe(Preparada& p, size_t i) {
    // Prepares statements one at a time until part i exists. Because CorrerPreparada asks for each
    // part only after running the one before, a statement can refer to a table created earlier in
    // the same text.
    while (i >= p.partes.size()) {
        if (p.completa) return nullptr;
        const char* inicio = p.texto.constData();
        const char* resto = inicio + p.leido;
        const char* fin = inicio + p.texto.size();
        // The text is used up, so it is marked complete and later calls return null at once.
        if (resto >= fin) {
            p.completa = true;
            return nullptr;
        }
        sqlite3_stmt* st = nullptr;
        const char* siguiente = nullptr;
        const int rc =
            sqlite3_prepare_v2(db_, resto, static_cast<int>(fin - resto), &st, &siguiente);
        // A prepare error raises; the parts prepared before it stay in the entry.
        if (rc != SQLITE_OK) Fallar(rc, QString::fromUtf8(p.texto));
        p.leido = static_cast<int>(siguiente - inicio);
        // leido moves on even for blank or comment-only stretches, so they are not read again.
        if (st == nullptr) continue;  // only blanks or a comment
        // One schema-changing statement marks the whole text, and the cache is emptied after the
        // text runs.
        if (!SeReutiliza(st)) p.cambiaEsquema = true;
        // The initial preparada value of -1 makes LeerColumnas read the columns on first use.
        p.partes.push_back(Parte{st, {}, {}, -1});
    }
    return &p.partes[i];
}

int MotorSqlite::ParametrosDe(Preparada& p) {
    int usados = 0;
    for (size_t i = 0; Parte* parte = ParteDe(p, i); ++i) {
        // ?N numbers are shared by every part, so the count is the highest among the parts: parts
        // using ?1 and ?1, ?2 need 2.
        usados = std::max(usados, sqlite3_bind_parameter_count(parte->st));
    }
    return usados;
}

void MotorSqlite::LeerColumnas(Parte& parte) {
    // SQLite counts re-preparations; the column list is rebuilt only when that count changed since
    // the last read.
    const int preparada = sqlite3_stmt_status(parte.st, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (preparada == parte.preparada) return;
    parte.columnas.clear();
    parte.sinTipo.clear();
    const int nColumnas = sqlite3_column_count(parte.st);
    for (int i = 0; i < nColumnas; ++i) {
        const char* declarado = sqlite3_column_decltype(parte.st, i);
        Columna c;
        if (declarado != nullptr) c = TipoDeclaradoEnCache(QByteArray(declarado));
        c.nombre = QString::fromUtf8(sqlite3_column_name(parte.st, i));
        if (const char* t = sqlite3_column_table_name(parte.st, i))
            c.tablaBase = QString::fromUtf8(t);
        if (const char* o = sqlite3_column_origin_name(parte.st, i))
            c.columnaBase = QString::fromUtf8(o);
        parte.sinTipo.append(declarado == nullptr);
        parte.columnas.append(c);
    }
    parte.preparada = preparada;
}

Resultado MotorSqlite::Correr(const QString& sql, const QList<Valor>& parametros) {
    return CorrerPreparada(Preparar(sql), sql, parametros);
}

Resultado MotorSqlite::CorrerPreparada(Preparada& p, const QString& sql,
                                       const QList<Valor>& parametros) {
    // Whatever happens, the statements go back to their start with no values bound (a statement
    // left half-read would keep the database locked), and a text that changed the schema
    // leaves no prepared statement behind.
    size_t usadas = 0;
    // Registered before anything can throw, so the reset and the cache emptying also happen on the
    // error path.
    const auto alSalir = qScopeGuard([&] {
        for (size_t i = 0; i < usadas && i < p.partes.size(); ++i) {
            sqlite3_reset(p.partes[i].st);
            sqlite3_clear_bindings(p.partes[i].st);
        }
        if (p.cambiaEsquema) VaciarCache();
    });
    Resultado r;
    for (size_t indice = 0;; ++indice) {
        Parte* parte = ParteDe(p, indice);
        if (parte == nullptr) break;
        // usadas counts the parts that were started, so the guard resets only those.
        usadas = indice + 1;
        sqlite3_stmt* st = parte->st;
        const int nParametros = sqlite3_bind_parameter_count(st);
        // Each part binds from the same list by ?N. Extra values are ignored, and parameters with
        // no value stay NULL.
        for (int i = 1; i <= nParametros && i <= parametros.size(); ++i) {
            Enlazar(st, i, parametros[i - 1]);
        }
        // The first step may prepare the statement again (another connection changed the
        // schema): the columns are read after it.
        int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fallar(rc, sql);
        LeerColumnas(*parte);
        const int nColumnas = static_cast<int>(parte->columnas.size());
        Resultado actual;
        actual.conFilas = nColumnas > 0;
        actual.columnas = parte->columnas;
        bool primera = true;
        for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
            QList<Valor> fila;
            fila.reserve(nColumnas);
            for (int i = 0; i < nColumnas; ++i) {
                // Only the first row types columns that have no declared type; later rows are read
                // with that type.
                if (primera && parte->sinTipo[i]) {
                    const Columna t = TipoDeValor(st, i);
                    actual.columnas[i].tipo = t.tipo;
                    actual.columnas[i].tamano = t.tamano;
                }
                fila.append(Leer(st, i, actual.columnas[i].tipo));
            }
            primera = false;
            actual.filas.append(std::move(fila));
        }
        if (rc != SQLITE_DONE) Fallar(rc, sql);
        // Affected rows are counted only for statements that write and return no columns.
        if (!actual.conFilas && sqlite3_stmt_readonly(st) == 0) {
            actual.afectados = sqlite3_changes(db_);
        }
        // A part with rows replaces the result; a part without rows replaces it only while no rows
        // are held. For "SELECT ...; UPDATE ..." the SELECT's rows are kept. A negative count is
        // replaced by the previous part's count.
        if (actual.conFilas || !r.conFilas) {
            const long previos = r.afectados;
            r = std::move(actual);
            if (r.afectados < 0) r.afectados = previos;
        }
    }
    return r;
}

void MotorSqlite::ExigirAbierta() const {
    if (db_ == nullptr) {
        throw ErrorMotor(ErrorProveedor{QStringLiteral("08003"), error::kConexionCerrada,
                                        QStringLiteral("La conexión está cerrada."), 0, kOrigen});
    }
}

// A query read row by row, on a read-only connection of its own to the same file: its snapshot
// stays open while the rows are read, and on the writing connection it would make every write
// another program committed meanwhile fail (a snapshot can only write while it is the latest).
// The first row is read when it opens, so a failing query fails there and columns typed by
// their first value have their type.
class MotorSqlite::CursorSqlite : public Cursor {
  public:
    // The writing connection's flag is shared, so Cerrar on the engine stops this cursor.
    CursorSqlite(MotorSqlite& motor, sqlite3* lector, const QString& sql,
                 const QList<Valor>& valores)
        : vivo_(motor.vivo_), lector_(lector) {
        const QByteArray texto = sql.toUtf8();
        int rc = sqlite3_prepare_v2(lector_, texto.constData(), static_cast<int>(texto.size()),
                                    &st_, nullptr);
        if (rc != SQLITE_OK) Fallar(rc);
        const int nParametros = sqlite3_bind_parameter_count(st_);
        for (int i = 1; i <= nParametros && i <= valores.size(); ++i) {
            Enlazar(st_, i, valores[i - 1]);
        }
        // Stepping here makes a failing query raise at open, and it makes the first row available
        // for typing columns that have no declared type.
        rc = sqlite3_step(st_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fallar(rc);
        const int n = sqlite3_column_count(st_);
        for (int i = 0; i < n; ++i) {
            Columna c;
            const char* declarado = sqlite3_column_decltype(st_, i);
            // Declared type first, then the first value. With no rows and no declared type, the
            // column is kVarWChar of 4000.
            if (declarado != nullptr) {
                c = motor.TipoDeclaradoEnCache(QByteArray(declarado));
            } else if (rc == SQLITE_ROW) {
                c = TipoDeValor(st_, i);
            } else {
                c.tipo = tipo::kVarWChar;
                c.tamano = 4000;
            }
            c.nombre = QString::fromUtf8(sqlite3_column_name(st_, i));
            if (const char* t = sqlite3_column_table_name(st_, i))
                c.tablaBase = QString::fromUtf8(t);
            if (const char* o = sqlite3_column_origin_name(st_, i))
                c.columnaBase = QString::fromUtf8(o);
            columnas_.append(c);
        }
        hayFila_ = rc == SQLITE_ROW;
        // An empty result releases the statement and the read-only connection at once.
        if (!hayFila_) Terminar();
    }
    ~CursorSqlite() override { Terminar(); }

    const QList<Columna>& Columnas() const override { return columnas_; }

    // Copies the row the statement stands on, then steps ahead, so hayFila_ always tells whether
    // another row is waiting.
    bool Siguiente(QList<Valor>& fila) override {
        // A finished cursor returns false even after the writing connection closed; only a cursor
        // with rows left raises.
        if (!hayFila_) return false;
        if (!*vivo_) {
            throw ErrorMotor(ErrorProveedor{QStringLiteral("08003"), error::kConexionCerrada,
                                            QStringLiteral("La conexión está cerrada."), 0,
                                            kOrigen});
        }
        const int n = static_cast<int>(columnas_.size());
        fila.resize(n);
        for (int i = 0; i < n; ++i) fila[i] = Leer(st_, i, columnas_[i].tipo);
        const int rc = sqlite3_step(st_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            hayFila_ = false;
            Fallar(rc);
        }
        hayFila_ = rc == SQLITE_ROW;
        // Done: the snapshot goes at once.
        if (!hayFila_) Terminar();
        return true;
    }

  private:
    [[noreturn]] void Fallar(int rc) {
        // The errors are read before Terminar closes lector_, because their messages come from
        // that connection.
        const QList<ErrorProveedor> errores = ErroresDe(lector_, rc);
        Terminar();
        throw ErrorMotor(errores);
    }
    // Can run more than once: finalize and close both accept the null pointers left by an earlier
    // call.
    void Terminar() {
        sqlite3_finalize(st_);
        st_ = nullptr;
        sqlite3_close_v2(lector_);
        lector_ = nullptr;
    }

    std::shared_ptr<bool> vivo_;  // false once the writing connection closed
    sqlite3* lector_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
    QList<Columna> columnas_;
    bool hayFila_ = false;
};

std::unique_ptr<Cursor> MotorSqlite::AbrirCursor(const QString& sql, const QList<Valor>& valores) {
    ExigirAbierta();
    const QList<tsql::Sentencia> sentencias = Traducida(sql);
    // A batch, a procedure or a transaction statement runs as Ejecutar runs it; inside a
    // transaction the rows are read where its changes are seen.
    if (sentencias.size() != 1 || sentencias.first().clase != tsql::Sentencia::Clase::Consulta ||
        sqlite3_get_autocommit(db_) == 0) {
        return Motor::AbrirCursor(sql, valores);
    }
    sqlite3* lector = nullptr;
    // Read-only and never creating the file; its wait time and NOCASE match the writing
    // connection.
    if (sqlite3_open_v2(archivo_.toUtf8().constData(), &lector,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        sqlite3_extended_result_codes(lector, 1);
        sqlite3_busy_timeout(lector, esperaMs_);
        RegistrarComparacionServidor(lector);
        try {
            auto cursor =
                std::make_unique<CursorSqlite>(*this, lector, sentencias.first().texto, valores);
            // A statement with no result columns gives null, and the Recordset then stays closed.
            if (cursor->Columnas().isEmpty()) return nullptr;
            return cursor;
        } catch (const ErrorMotor&) {
            // Run where it always runs (what only this connection sees, such as its temporary
            // tables, is found there; a real fault fails there again with its own error).
            return Motor::AbrirCursor(sql, valores);
        }
    }
    // SQLite returns a handle even from a failed open, so it is closed before the fallback.
    sqlite3_close_v2(lector);
    return Motor::AbrirCursor(sql, valores);
}

Columna MotorSqlite::TipoDeclaradoEnCache(const QByteArray& declarado) {
    // The same few declared types come back again and again.
    auto it = tipos_.constFind(declarado);
    if (it == tipos_.cend())
        it = tipos_.insert(declarado, TipoDeclarado(QString::fromUtf8(declarado)));
    return *it;
}

QList<tsql::Sentencia> MotorSqlite::Traducida(const QString& sql) {
    // Keyed by the untranslated text, so the same T-SQL is translated once until the cache is
    // emptied.
    if (const QList<tsql::Sentencia>* hecha = traducidas_.Buscar(sql)) return *hecha;
    return traducidas_.Poner(sql, tsql::Traducir(sql, tsql::Dialecto::SQLite));
}

QList<Resultado> MotorSqlite::Ejecutar(const QString& sql) {
    if (db_ == nullptr) {
        throw ErrorMotor(ErrorProveedor{QStringLiteral("08003"), error::kConexionCerrada,
                                        QStringLiteral("La conexión está cerrada."), 0, kOrigen});
    }
    // Gives one Resultado per translated statement, procedure calls included.
    return CorrerTraducidas(*this, Traducida(sql),
                            [&](const tsql::Sentencia& s, QList<Resultado>& resultados) {
                                if (s.clase == tsql::Sentencia::Clase::Procedimiento) {
                                    CorrerProcedimiento(s.procedimiento, s.argumentos, resultados);
                                } else {
                                    resultados.append(Correr(s.texto));
                                }
                            });
}

Resultado MotorSqlite::EjecutarConParametros(const QString& sql, const QList<Valor>& valores) {
    if (db_ == nullptr) {
        throw ErrorMotor(ErrorProveedor{QStringLiteral("08003"), error::kConexionCerrada,
                                        QStringLiteral("La conexión está cerrada."), 0, kOrigen});
    }
    // ConsultaConValores turns the translation into one text, and the values bind to its ?N
    // markers.
    return Correr(ConsultaConValores(Traducida(sql), kOrigen), valores);
}

QString MotorSqlite::CuerpoDe(const QString& nombre) {
    Resultado cuerpo;
    try {
        // The name is trimmed before the lookup.
        cuerpo = Correr(QStringLiteral("SELECT cuerpo FROM sys_procedimientos WHERE nombre = ?1"),
                        {Valor(nombre.trimmed())});
    } catch (const ErrorMotor&) {
        // A failing lookup, such as a database without sys_procedimientos, is reported as a
        // missing procedure.
        cuerpo = Resultado{};
    }
    if (cuerpo.filas.isEmpty()) {
        throw ErrorMotor(ErrorProveedor{
            QStringLiteral("42000"), error::kErrorComando,
            QStringLiteral("No se encontró el procedimiento almacenado '%1'.").arg(nombre),
            nativo::kProcedimientoInexistente, kOrigen});
    }
    return cuerpo.filas.first().first().ComoTexto();
}

// With a body using ?1 to ?3, two arguments raise 'espera el parámetro 3' and four raise
// 'demasiados argumentos'.
void MotorSqlite::ExigirArgumentos(const QString& nombre, qsizetype dados, int usados) {
    if (dados < usados) {
        throw ErrorMotor(ErrorProveedor{
            QStringLiteral("42000"), error::kErrorComando,
            QStringLiteral("El procedimiento '%1' espera el parámetro %2, que no se ha "
                           "proporcionado.")
                .arg(nombre)
                .arg(dados + 1),
            nativo::kFaltaParametro, kOrigen});
    }
    if (dados > usados) {
        throw ErrorMotor(ErrorProveedor{
            QStringLiteral("42000"), error::kErrorComando,
            QStringLiteral("El procedimiento '%1' tiene demasiados argumentos especificados.")
                .arg(nombre),
            nativo::kDemasiadosArgumentos, kOrigen});
    }
}

void MotorSqlite::LlamarProcedimiento(const QString& nombre, const QList<QList<Valor>>& llamadas) {
    ExigirAbierta();
    // An empty list returns before the body is even looked up.
    if (llamadas.isEmpty()) return;
    // The body is read once for all the calls; they run as EXEC would run each of them.
    const QString texto = CuerpoDe(nombre);
    Preparada* p = &Preparar(texto);
    const int usados = ParametrosDe(*p);
    for (const QList<Valor>& argumentos : llamadas) {
        ExigirArgumentos(nombre, argumentos.size(), usados);
        // A body that changes the schema empties the cache after it runs: prepared again.
        if (p->cambiaEsquema) {
            Correr(texto, argumentos);
        } else {
            CorrerPreparada(*p, texto, argumentos);
        }
    }
}

void MotorSqlite::CorrerProcedimiento(const QString& nombre, const QList<Valor>& argumentos,
                                      QList<Resultado>& resultados) {
    // The body is read on every call (it is data and may change); its statements are prepared
    // once and kept with the body's text.
    const QString texto = CuerpoDe(nombre);
    // Check the arguments against the parameters the body uses before anything runs.
    const int usados = ParametrosDe(Preparar(texto));
    ExigirArgumentos(nombre, argumentos.size(), usados);
    resultados.append(Correr(texto, argumentos));
}

void MotorSqlite::Comenzar() {
    // Run through Correr, so a BEGIN text is cached as reusable like any transaction statement.
    Correr(QStringLiteral("BEGIN"));
}

void MotorSqlite::Confirmar() {
    // Autocommit mode means no transaction is open. The call raises an error worded like SQL
    // Server's instead of running COMMIT.
    if (sqlite3_get_autocommit(db_) != 0) {
        throw ErrorMotor(ErrorProveedor{
            QStringLiteral("25000"), error::kErrorComando,
            QStringLiteral("La solicitud COMMIT TRANSACTION no tiene la correspondiente BEGIN "
                           "TRANSACTION."),
            3902, kOrigen});
    }
    Correr(QStringLiteral("COMMIT"));
}

void MotorSqlite::Deshacer() {
    if (sqlite3_get_autocommit(db_) != 0) {
        throw ErrorMotor(ErrorProveedor{
            QStringLiteral("25000"), error::kErrorComando,
            QStringLiteral("La solicitud ROLLBACK TRANSACTION no tiene la correspondiente BEGIN "
                           "TRANSACTION."),
            nativo::kSinTransaccion, kOrigen});
    }
    Correr(QStringLiteral("ROLLBACK"));
}

QList<Motor::Objeto> MotorSqlite::Tablas() {
    // Tables and views, with SQLite's own sqlite_ tables left out. The ESCAPE clause makes '_'
    // literal, and type is upper-cased to TABLE or VIEW.
    const Resultado r = Correr(
        QStringLiteral("SELECT name, upper(type) FROM sqlite_master WHERE type IN ('table','view') "
                       "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    QList<Objeto> lista;
    for (const auto& fila : r.filas) lista.append({fila[0].ComoTexto(), fila[1].ComoTexto()});
    return lista;
}

QList<Columna> MotorSqlite::Columnas(const QString& tabla) {
    // The name is trimmed and one pair of brackets removed before it is bound.
    QString nombre = tabla.trimmed();
    if (nombre.startsWith(u'[') && nombre.endsWith(u']')) nombre = nombre.mid(1, nombre.size() - 2);
    const Resultado r =
        Correr(QStringLiteral("SELECT name, type FROM pragma_table_info(?1) ORDER BY cid"),
               {Valor(nombre)});
    QList<Columna> lista;
    for (const auto& fila : r.filas) {
        Columna c = TipoDeclarado(fila[1].ComoTexto());
        c.nombre = fila[0].ComoTexto();
        // Each column is its own base table and column, so a recordset built from this list can be
        // written back.
        c.tablaBase = nombre;
        c.columnaBase = c.nombre;
        lista.append(c);
    }
    return lista;
}

QStringList MotorSqlite::ClavePrimaria(const QString& tabla) {
    const Resultado r =
        Correr(QStringLiteral("SELECT name FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk"),
               {Valor(tabla.trimmed())});
    QStringList lista;
    for (const auto& fila : r.filas) lista << fila[0].ComoTexto();
    return lista;
}

QString MotorSqlite::TipoDe(const QString& tabla, const QString& columna) {
    const Resultado r = Correr(
        QStringLiteral("SELECT type FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE"),
        {Valor(tabla.trimmed()), Valor(columna.trimmed())});
    // Empty when the table or column is not found, and TextoFecha then chooses the form from the
    // value.
    return r.filas.isEmpty() ? QString() : r.filas.first().first().ComoTexto();
}

QList<Valor> MotorSqlite::Insertar(const QString& tabla, const QStringList& columnas,
                                   const QList<Valor>& valores, const QStringList& leer) {
    QStringList nombres, marcas;
    for (int i = 0; i < columnas.size(); ++i) {
        nombres << Identificador(columnas[i]);
        // Markers are ?1, ?2, ... in column order, matching the values bound below.
        marcas << QStringLiteral("?%1").arg(i + 1);
    }
    const QString sql = TextoInsercion(Identificador(tabla), nombres, marcas);
    Sentencia s;
    const QByteArray texto = sql.toUtf8();
    int rc =
        sqlite3_prepare_v2(db_, texto.constData(), static_cast<int>(texto.size()), &s.st, nullptr);
    if (rc != SQLITE_OK) Fallar(rc, sql);
    for (int i = 0; i < valores.size(); ++i) {
        // The declared type is looked up only for dates, to write them in their column's text
        // form.
        Enlazar(s.st, i + 1, valores[i],
                valores[i].tipo() == Valor::Tipo::Fecha ? TipoDe(tabla, columnas[i]) : QString());
    }
    rc = sqlite3_step(s.st);
    if (rc != SQLITE_DONE) Fallar(rc, sql);
    // With nothing to read back the result is empty, and the recordset keeps the values it wrote.
    if (leer.isEmpty()) return {};
    // Read the row back as stored, defaults included.
    QStringList leidas;
    for (const QString& c : leer) leidas << Identificador(c);
    try {
        // Reads the inserted row back by last_insert_rowid, so defaults and generated keys are
        // included.
        const Resultado r =
            Correr(QStringLiteral("SELECT ") + leidas.join(u',') + QStringLiteral(" FROM ") +
                       Identificador(tabla) + QStringLiteral(" WHERE rowid = ?1"),
                   {Valor(static_cast<long long>(sqlite3_last_insert_rowid(db_)))});
        if (!r.filas.isEmpty()) return r.filas.first();
    } catch (const ErrorMotor&) {
        // A table without rowid: the caller keeps the values it wrote.
    }
    return {};
}

long MotorSqlite::Actualizar(const QString& tabla, const QStringList& columnas,
                             const QList<Valor>& valores, const QStringList& columnasClave,
                             const QList<Valor>& valoresClave) {
    // Dates are compared and written in the text form their column holds.
    auto comoSeGuarda = [&](const Valor& v, const QString& columna) {
        return v.tipo() == Valor::Tipo::Fecha
                   ? Valor(TextoFecha(v.ComoFecha(), TipoDe(tabla, columna)))
                   : v;
    };
    QStringList asignaciones, condiciones;
    QList<Valor> parametros;
    // Parameters are numbered across SET and then WHERE: with two changed columns and one key
    // column, the text is SET a = ?1, b = ?2 and the key is matched with IS ?3.
    for (int i = 0; i < columnas.size(); ++i) {
        parametros << comoSeGuarda(valores[i], columnas[i]);
        asignaciones << Identificador(columnas[i]) +
                            QStringLiteral(" = ?%1").arg(parametros.size());
    }
    for (int i = 0; i < columnasClave.size(); ++i) {
        parametros << comoSeGuarda(valoresClave[i], columnasClave[i]);
        condiciones << Identificador(columnasClave[i]) +
                           QStringLiteral(" IS ?%1").arg(parametros.size());
    }
    // Only the one row the recordset stands on is changed, even when several rows look alike.
    QString sql = QStringLiteral("UPDATE ") + Identificador(tabla) + QStringLiteral(" SET ") +
                  asignaciones.join(QStringLiteral(", "));
    if (!condiciones.isEmpty()) {
        sql += QStringLiteral(" WHERE rowid = (SELECT rowid FROM ") + Identificador(tabla) +
               QStringLiteral(" WHERE ") + condiciones.join(QStringLiteral(" AND ")) +
               QStringLiteral(" LIMIT 1)");
    }
    const Resultado r = Correr(sql, parametros);
    // A negative count becomes 0, which Recordset::Update treats as row not found.
    return r.afectados < 0 ? 0 : r.afectados;
}

// Matches substrings in a fixed order. NVARCHAR(50) gives kVarWChar 50 and NVARCHAR(MAX)
// kLongVarWChar. DATETIME gives kDBTimeStamp, BIGINT is tested before INT, REAL without FLOA gives
// kSingle, and unknown names give kVarWChar 4000.
Columna MotorSqlite::TipoDeclarado(const QString& declarado) {
    Columna c;
    const QString d = declarado.trimmed().toUpper();
    // The first parenthesised number or MAX is the size; MAX becomes 2147483647.
    static const QRegularExpression tamano(QStringLiteral("\\(\\s*(\\d+|MAX)"));
    const auto m = tamano.match(d);
    long n = 0;
    if (m.hasMatch())
        n = m.captured(1) == QLatin1String("MAX") ? 2147483647 : m.captured(1).toLong();
    // NCHAR(10) is fixed-width; VAR is excluded so variable-width types reach the branches below.
    if (d.contains(QLatin1String("NCHAR")) && !d.contains(QLatin1String("VAR"))) {
        c.tipo = tipo::kWChar;
        c.tamano = n > 0 ? n : 1;
    } else if (d.contains(QLatin1String("NVARCHAR"))) {
        c.tipo = n == 2147483647 ? tipo::kLongVarWChar : tipo::kVarWChar;
        c.tamano = n > 0 ? n : 4000;
    } else if (d.contains(QLatin1String("VARCHAR"))) {
        c.tipo = n == 2147483647 ? tipo::kLongVarChar : tipo::kVarChar;
        c.tamano = n > 0 ? n : 8000;
    } else if (d.contains(QLatin1String("CHAR"))) {
        c.tipo = tipo::kChar;
        c.tamano = n > 0 ? n : 1;
    } else if (d.contains(QLatin1String("TEXT")) || d.contains(QLatin1String("CLOB"))) {
        // NTEXT starts with N and is wide; TEXT and CLOB are not.
        c.tipo = d.startsWith(u'N') ? tipo::kLongVarWChar : tipo::kLongVarChar;
        c.tamano = 2147483647;
    } else if (d.contains(QLatin1String("MONEY"))) {
        c.tipo = tipo::kCurrency;
        c.tamano = 8;
    } else if (d.contains(QLatin1String("BIT")) || d.contains(QLatin1String("BOOL"))) {
        c.tipo = tipo::kBoolean;
        c.tamano = 2;
    } else if (d.contains(QLatin1String("DATE")) || d.contains(QLatin1String("TIME"))) {
        c.tipo = tipo::kDBTimeStamp;
        c.tamano = 16;
    } else if (d.contains(QLatin1String("TINYINT"))) {
        c.tipo = tipo::kUnsignedTinyInt;
        c.tamano = 1;
    } else if (d.contains(QLatin1String("SMALLINT"))) {
        c.tipo = tipo::kSmallInt;
        c.tamano = 2;
    } else if (d.contains(QLatin1String("BIGINT"))) {
        c.tipo = tipo::kBigInt;
        c.tamano = 8;
    } else if (d.contains(QLatin1String("INT"))) {
        c.tipo = tipo::kInteger;
        c.tamano = 4;
    } else if (d.contains(QLatin1String("REAL")) && !d.contains(QLatin1String("FLOA"))) {
        c.tipo = tipo::kSingle;
        c.tamano = 4;
    } else if (d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB"))) {
        c.tipo = tipo::kDouble;
        c.tamano = 8;
    } else if (d.contains(QLatin1String("DEC")) || d.contains(QLatin1String("NUMERIC"))) {
        c.tipo = tipo::kNumeric;
        c.tamano = 19;
    } else if (d.contains(QLatin1String("BLOB")) || d.contains(QLatin1String("BINARY"))) {
        c.tipo = tipo::kLongVarBinary;
        c.tamano = 2147483647;
    } else {
        c.tipo = tipo::kVarWChar;
        c.tamano = 4000;
    }
    return c;
}

}  // namespace margenes::db
