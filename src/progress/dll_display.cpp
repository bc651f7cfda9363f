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
    reloj_.invalidate();
    avanceEmpezado_ = false;
    repintados_ = 0;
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
    ++repintados_;
    if (!reloj_.isValid()) reloj_.start();
    ultimoRepintado_ = ultimoBombeo_ = reloj_.elapsed();
    Cancelado = CancelPedido() ? -1 : 0;
    // Lets a click on the cancel button and the animation timer through; a click seen here is
    // reported by the next refresh.
    ui().DoEvents();
}

void Dll_Display::CartelAvance(int& Cancelado,
                               const std::function<std::array<Valor, 3>()>& lineas) {
    const qint64 ahora = reloj_.isValid() ? reloj_.elapsed() : 0;
    if (repintarSiempre_ || !avanceEmpezado_ || !reloj_.isValid() ||
        ahora - ultimoRepintado_ >= kIntervaloRepintado) {
        avanceEmpezado_ = true;
        const std::array<Valor, 3> texto = lineas();
        CartelMostrar(Cancelado, texto[0], texto[1], texto[2]);
    } else if (ahora - ultimoBombeo_ >= kIntervaloEventos) {
        ultimoBombeo_ = ahora;
        ui().DoEvents();
    }
    // Read after the pump: a click let through now stops the loop at once.
    Cancelado = CancelPedido() ? -1 : 0;
}

bool Dll_Display::CancelPedido() {
    return Ventana()->CmdDisplayCancelar->text() == QStringLiteral("Abortado");
}

void Dll_Display::CartelCerrar() {
    Ventana()->hide();
    ventana_.reset();
    reloj_.invalidate();
    avanceEmpezado_ = false;
}

void Dll_Display::SetSiempre_Visible(bool valor) {
    Ventana()->SetSiempreVisible(valor);
}

Dll_Display& Display() {
    static Dll_Display instancia;
    return instancia;
}

}  // namespace margenes
