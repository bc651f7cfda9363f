#pragma once

#include <QString>
#include <QStringList>

namespace margenes::db {

// The reference schema of the embedded engine: the scripts of data/schema/sqlite, built into
// the program. Each script is plain SQL for SQLite, statements separated by ";".
QStringList ScriptsEsquema();              // main database, in file-name order
QStringList ScriptsEsquemaEstadisticas();  // statistics database

// Creates a new database file from the scripts (tables, views, procedures, configuration
// rows). Raises ErrorEjecucion when the file exists already or a script fails; a half-made
// file is removed.
void CrearBaseIncorporada(const QString& archivo);
void CrearBaseEstadisticas(const QString& archivo);

}  // namespace margenes::db
