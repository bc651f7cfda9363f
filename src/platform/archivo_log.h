#pragma once

#include <QFile>
#include <QString>

namespace margenes {

// Opens `ruta` for appending as a private log file. A new file is readable and writable by its
// owner only; an existing one is used only when it is a regular file of the current user with
// no other name (never through a symbolic or hard link), and is narrowed to its owner. Returns
// false, leaving `archivo` closed, when the file cannot be opened that way.
bool AbrirLogPrivado(QFile& archivo, const QString& ruta);

}  // namespace margenes
