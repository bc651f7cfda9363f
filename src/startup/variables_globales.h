#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "runtime/moneda.h"

namespace margenes {

// Global settings loaded from the configuration table after the connection opens
// (CargarVariablesGlobales), each kept in a program-wide variable.
inline bool gMostrarStockEnConsultas = false;
inline QString gTituloClientes;
inline QString gTituloProveedores;
inline bool gExigeClaveConsultaLike = false;
inline bool gUsaConsultaLike = false;
inline QString gCantidadDecimales;
inline bool gSSConfidencialidad = false;
inline bool gUsaMultilesMonedas = false;
inline bool gUsaFacturaProforma = false;
inline bool gUsaCCosto = false;
inline bool gUsaStkStockUdkg = false;
inline QString gUnidadMedidaM3;
inline QString gUnidadMedidaBL;
inline QString gUnidadMedidaKG;
inline qint16 gPeriodo = 0;
inline bool gRazonSocialPorUneg = false;
inline bool gValidaCodigoBarra = false;
inline bool gModuloOrdenDeTrabajo = false;
inline bool gVModificaCPrecio = false;
inline bool gCModificaCPrecio = false;
inline bool gMaderera = false;
inline QString gMadTiras, gMadP2, gMadML, gMadM2, gMadHojas, gMadMLP2, gMadM2P2, gMadMLM2;
inline QString gCuentaCtroDist;
inline Moneda gMaxDto;
inline Moneda gMaxDtoProforma;
inline bool gPideClaveStockNeg = false;
inline bool gPideClaveMarkUpBase = false;
inline bool gPideClaveLimiteCredito = false;
inline bool gSSBloqueoActivo = false;
inline bool gUtilizarFechaDia = false;
inline bool gAsignacionAutomaticaDeLoteING = false;
inline bool gAsignacionAutomaticaDeLoteINGOP = false;
inline qint16 gCondIvaEmpresa = 0;
inline QString gTopDefault;
inline QString gArchivoTareasDoc;
inline QString gUNegocio;

// The suite's sales and order programs, which take their decimals from
// "CantidadDecimalesVentas" (names compared without regard to case).
QStringList ProgramasDeVentas();

// Reads every setting above (CarpetaPrograma ends in a separator).
void CargarVariablesGlobales(const QString& CarpetaPrograma);

// Puts every variable above back to its start value (tests).
void ReiniciarVariablesGlobales();

}  // namespace margenes
