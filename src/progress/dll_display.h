#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "runtime/valor.h"

namespace margenes {

class Lbf_CtrlDisplay;

// The progress window's controller: opens the window, writes up to three lines into it, reports
// whether the user asked to cancel, and closes it. One shared instance, Display().
class Dll_Display {
  public:
    Dll_Display();
    ~Dll_Display();

    void CartelInicio(const QString& Titulo, int PermiteCancelar);
    // Lines not given keep their text; a Null line shows empty. Cancelado becomes -1 when the
    // cancel button was pressed, 0 otherwise; pending window events are processed once.
    void CartelMostrar(int& Cancelado, const std::optional<Valor>& L1 = std::nullopt,
                       const std::optional<Valor>& l2 = std::nullopt,
                       const std::optional<Valor>& l3 = std::nullopt);
    void CartelCerrar();
    void SetSiempre_Visible(bool valor);

    // The window, created on first use (tests look at it).
    Lbf_CtrlDisplay* Ventana();

  private:
    std::unique_ptr<Lbf_CtrlDisplay> ventana_;
};

Dll_Display& Display();

}  // namespace margenes
