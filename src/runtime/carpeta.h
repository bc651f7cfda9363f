#pragma once

#include <QString>

namespace margenes {

// The program folder, ending in a separator: the folder of the executable, or the folder named
// by the environment variable MARGENES_CARPETA when it is set and not empty (an installed
// program's folder is often read-only).
QString CarpetaPrograma();

// The executable's file name without folder and extension ("margenes").
QString NombreEjecutable();

}  // namespace margenes
