#include "progress/dll_display.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include "platform/ui/ui.h"
#include "progress/lbf_ctrl_display.h"

namespace margenes {

Dll_Display::Dll_Display() = default;

Dll_Display::~Dll_Display() {
    // The shared instance dies after the application object; a widget cannot be deleted then.
    if (QCoreApplication::instance() == nullptr) (void)ventana_.release();
}

Lbf_CtrlDisplay* Dll_Display::Ventana() {
    if (!ventana_) ventana_ = std::make_unique<Lbf_CtrlDisplay>();
    return ventana_.get();
}

void Dll_Display::CartelInicio(const QString& Titulo, int PermiteCancelar) {
    Lbf_CtrlDisplay* ventana = Ventana();
    ventana->setWindowTitle(Titulo);
    ventana->CmdDisplayCancelar->setVisible(PermiteCancelar != 0);
    // Not modal: the caller goes on with its work and refreshes the window itself.
    ventana->show();
}

void Dll_Display::CartelMostrar(int& Cancelado, const std::optional<Valor>& L1,
                                const std::optional<Valor>& l2, const std::optional<Valor>& l3) {
    Lbf_CtrlDisplay* ventana = Ventana();
    const std::optional<Valor>* lineas[3] = {&L1, &l2, &l3};
    for (int i = 0; i < 3; ++i) {
        const std::optional<Valor>& linea = *lineas[i];
        if (!linea) continue;
        ventana->LblCtrol[i]->setText(linea->EsNulo() ? QString() : linea->ComoTexto());
    }
    ventana->repaint();
    Cancelado = ventana->CmdDisplayCancelar->text() == QStringLiteral("Abortado") ? -1 : 0;
    // Lets a click on the cancel button and the animation timer through; a click seen here is
    // reported by the next refresh.
    ui().DoEvents();
}

void Dll_Display::CartelCerrar() {
    Ventana()->hide();
    ventana_.reset();
}

void Dll_Display::SetSiempre_Visible(bool valor) {
    Ventana()->SetSiempreVisible(valor);
}

Dll_Display& Display() {
    static Dll_Display instancia;
    return instancia;
}

}  // namespace margenes
