/*
 * Builds new SQLite database files from SQL scripts compiled into the program's Qt resources.
 * Scripts lists every .sql file of a resource folder in file-name order and reads its text. Crear
 * runs those texts in one transaction on a newly created file. If anything fails it deletes the
 * file and its WAL companions, then raises ErrorEjecucion.
 */
#include "platform/db/sqlite/esquema.h"

#include <sqlite3.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "platform/db/sqlite/motor_sqlite.h"
#include "runtime/error_ejecucion.h"

// Q_INIT_RESOURCE has to be used outside any namespace, so the call sits in this free function.
static void IniciarRecursosEsquema() {
    Q_INIT_RESOURCE(esquema_sqlite);
}

namespace margenes::db {

namespace {

QStringList Scripts(const QString& carpeta) {
    IniciarRecursosEsquema();
    QStringList nombres =
        QDir(carpeta).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    QStringList textos;
    for (const QString& nombre : nombres) {
        QFile f(carpeta + u'/' + nombre);
        // A file that cannot be opened is skipped without any error.
        if (!f.open(QIODevice::ReadOnly)) continue;
        textos << QString::fromUtf8(f.readAll());
    }
    return textos;
}

void Crear(const QString& archivo, const QStringList& scripts) {
    auto fallar = [&](const QString& motivo) {
        throw ErrorEjecucion(
            err::kLlamadaNoValida,
            QStringLiteral("No se pudo crear la base de datos \"%1\": %2").arg(archivo, motivo),
            QStringLiteral("margenes"));
    };
    // An existing file is never overwritten or extended.
    if (QFileInfo::exists(archivo)) fallar(QStringLiteral("el archivo ya existe."));
    if (scripts.isEmpty()) fallar(QStringLiteral("el programa no trae los scripts del esquema."));
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(archivo.toUtf8().constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString motivo;
    if (rc == SQLITE_OK) {
        // The same NOCASE collation as at run time is registered before the scripts, so indexes
        // built with it here compare text as queries on the file will.
        RegistrarComparacionServidor(db);
        // WAL mode is set before BEGIN because SQLite cannot switch the journal mode inside a
        // transaction.
        rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; BEGIN;", nullptr, nullptr, nullptr);
        for (const QString& script : scripts) {
            if (rc != SQLITE_OK) break;
            char* error = nullptr;
            rc = sqlite3_exec(db, script.toUtf8().constData(), nullptr, nullptr, &error);
            // Keeps the failing script's own message; sqlite3_free accepts the null pointer left
            // by a script that succeeded.
            if (rc != SQLITE_OK) motivo = QString::fromUtf8(error != nullptr ? error : "");
            sqlite3_free(error);
        }
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK && motivo.isEmpty()) {
        // The connection's message is used when the failure came before any script or at COMMIT;
        // without a handle, the code's generic text is used.
        motivo = QString::fromUtf8(db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    }
    // The file is closed before it is removed, so the removal runs on a closed file.
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) {
        // A half-made database and its -wal and -shm files are deleted before the error is raised.
        QFile::remove(archivo);
        QFile::remove(archivo + QStringLiteral("-wal"));
        QFile::remove(archivo + QStringLiteral("-shm"));
        fallar(motivo);
    }
}

}  // namespace

QStringList ScriptsEsquema() {
    return Scripts(QStringLiteral(":/esquema"));
}

QStringList ScriptsEsquemaEstadisticas() {
    return Scripts(QStringLiteral(":/esquema/estadisticas"));
}

void CrearBaseIncorporada(const QString& archivo) {
    Crear(archivo, ScriptsEsquema());
}

void CrearBaseEstadisticas(const QString& archivo) {
    Crear(archivo, ScriptsEsquemaEstadisticas());
}

}  // namespace margenes::db
