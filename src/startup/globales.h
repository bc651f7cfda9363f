#pragma once

#include <QString>
#include <QtGlobal>

#include "runtime/valor.h"

namespace margenes {

// Program-wide variables of the start-up sequence, read by the other parts under these names.
inline QString gPuesto;      // COMPUTER|USER, at most 50 characters
inline Valor gFlatToolbars;  // toolbar style, a double
inline QString gParametroAdicional;
inline QString gMenu;
inline QString gCaja;
inline QString gUsuarioLogeado;
inline qint16 gTimeOut = 0;            // command time-out of the main connection, seconds
inline QString gCadenaDSN;             // connection text for the report runner
inline qint32 gColorFondo = 0xFFFFFF;  // back colour of the focused entry field (BGR)
inline qint32 gColorLetra = 0;         // fore colour of the focused entry field (BGR)
inline QString gTablaConfiguracion;
// The application's help file (program folder & "htmlhelp/kelorama.chm"); no help system reads
// it yet.
inline QString gArchivoAyuda;

// Puts every variable above back to its value before start-up (tests).
void ReiniciarGlobales();

}  // namespace margenes
