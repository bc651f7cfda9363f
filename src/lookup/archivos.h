#pragma once

#include <QString>

namespace margenes {

// True when the file, with every double quote removed from its name, can be opened for
// reading; never raises.
bool ExisteArchivo(const QString& Ruta);

}  // namespace margenes
