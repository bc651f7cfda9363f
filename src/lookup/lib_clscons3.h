#pragma once

#include <QString>
#include <QStringList>

#include "runtime/valor.h"

namespace margenes {

// The lookup engine: one program-wide instance (Consultas()). Start-up fills its connection text
// and definition-file settings; the report window's lookups use it.
class Lib_ClsCons3 {
  public:
    Lib_ClsCons3();

    Valor StkNivel1, StkNivel2, StkNivel3, StkNivel4;
    QString MuestraStock;
    QStringList Valores;
    bool Checks = false;
    Valor ValorDevuelto;
    QString gConnString;
    QString gRutaMascaraConsultas;
    bool gUsarMascarasConsultas = false;
    bool UsaCantidades = false;
    QString CampoDevuelto;

    // The configuration key "UsaConsultaLike" read at creation, handed to the list window.
    bool UsaConsultaLike() const { return usaConsultaLike_; }

  private:
    bool usaConsultaLike_ = false;
};

Lib_ClsCons3& Consultas();

}  // namespace margenes
