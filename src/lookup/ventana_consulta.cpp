/*
 * Provides the base cancel, which clears both results and hides the window.
 */
#include "lookup/ventana_consulta.h"

namespace margenes {

VentanaConsulta::VentanaConsulta(QWidget* padre) : QWidget(padre) {}

void VentanaConsulta::Cancelar() {
    ValorDevuelto = Valor(QString());
    Valores.reset();
    hide();
}

}  // namespace margenes
