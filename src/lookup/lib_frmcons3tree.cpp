#include "lookup/lib_frmcons3tree.h"

namespace margenes {

Lib_FrmCons3Tree::Lib_FrmCons3Tree(QWidget* padre) : VentanaConsulta(padre) {
    setObjectName(QStringLiteral("Lib_FrmCons3Tree"));
    setWindowTitle(QStringLiteral("Consulta..."));
    resize(5910 / 15, 4530 / 15);
}

}  // namespace margenes
