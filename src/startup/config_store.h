#pragma once

#include <QString>

#include "runtime/valor.h"

namespace margenes {

// The configuration table (gTablaConfiguracion, "TA_CONFIGURACION" when blank): one row per key.
// A missing key reads as a single blank " ". ValorAux, when given, receives the auxiliary value.
QString Cfg(const QString& Clave, QString* ValorAux = nullptr);
// The same on the statistics connection DBEstadisticas().
QString CfgKX(const QString& Clave, QString* ValorAux = nullptr);
// Creates or updates a key on the statistics connection; passes over every failure.
void GrabaCfgKX(const QString& Clave, const Valor& Valor, const QString& ValorAux,
                bool PoliticaNegocio, const QString& Grupo, bool QuitarEspacios);

}  // namespace margenes
