#pragma once

#include <QString>
#include <array>

namespace margenes {

class frmRp_Quenaro;

// The per-user key of the margin rows: computer | database user | executable name, trimmed.
QString ClaveUsuario();

// Computes the margin of every article that passes the window's filters and stores those under
// the threshold in Aux_Articulos under ClaveUsuario(), through ABM_QUENARO. `Clase` is the price
// class 1..8, `Listas` the codes of the compared lists (slots 0..3 used). Returns true when the
// user cancelled in the progress window. `Fallida`, when given, is set when the run stopped on an
// error the user chose neither to retry nor to ignore: the table then holds no usable answer.
bool VerificaCampos(frmRp_Quenaro& ventana, qint16& Clase, std::array<QString, 5>& Listas,
                    bool* Fallida = nullptr);

}  // namespace margenes
