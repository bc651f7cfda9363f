#pragma once

#include <QString>

namespace margenes {

// The program folder, ending in a separator: the folder of the executable, or the folder named
// by the environment variable MARGENES_CARPETA when it is set and not empty (an installed
// program's folder is often read-only).
QString CarpetaPrograma();

// Where each kind of file lives. A built or unpacked program in a folder it can write keeps
// every file beside itself, as does any program when MARGENES_CARPETA is set: the three
// folders below are then the program folder. An installed program (its data folder
// <prefix>/share/margenes is found beside its binary folder) or one whose folder cannot be
// written keeps what it writes in the user's own folders and reads what it ships from the
// installed data folder.
//
// Read-only files the program ships: report layouts, the default Hexamo.INI, help.
QString CarpetaRecursos();
// Settings the program and the user write: Hexamo.INI (the shipped default is copied there the
// first time), BASES.TXT, consultas.kxw, CONSULTASLEN.KXW, the key file of stored credentials.
// For an installed program: the user's configuration folder & "margenes/" (~/.config/margenes/).
QString CarpetaConfiguracion();
// Files the program creates as it runs: KXERR.LOG, the statistics database of the embedded
// engine, embedded database files named without a folder. For an installed program: the user's
// data folder & "margenes/" (~/.local/share/margenes/).
QString CarpetaDatos();
// True when the files above are kept in the user's folders rather than beside the program.
bool EnCarpetasDelUsuario();

// The folder of the executable as the functions above see it, in place of the real one;
// an empty text restores the real one. For tests.
void FijarCarpetaEjecutable(const QString& carpeta);

// The executable's file name without folder and extension ("margenes").
QString NombreEjecutable();

}  // namespace margenes
