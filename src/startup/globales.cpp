/*
 * Puts each start-up global back to its header initializer; gColorFondo, for example, goes back to
 * 0xFFFFFF.
 */
#include "startup/globales.h"

namespace margenes {

void ReiniciarGlobales() {
    gPuesto.clear();
    gFlatToolbars = Valor();
    gParametroAdicional.clear();
    gMenu.clear();
    gCaja.clear();
    gUsuarioLogeado.clear();
    gTimeOut = 0;
    gCadenaDSN.clear();
    gColorFondo = 0xFFFFFF;
    gColorLetra = 0;
    gTablaConfiguracion.clear();
    gArchivoAyuda.clear();
}

}  // namespace margenes
