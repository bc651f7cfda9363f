#pragma once

#include "lookup/ventana_consulta.h"

namespace margenes {

// The tree lookup window of hierarchical codes (families). The engine sets SQL, CampoDevuelto
// and CheckBoxes, shows it modally and reads ValorDevuelto and Valores.
class Lib_FrmCons3Tree : public VentanaConsulta {
    Q_OBJECT
  public:
    explicit Lib_FrmCons3Tree(QWidget* padre = nullptr);
};

}  // namespace margenes
