#pragma once

#include <QString>
#include <QStringList>

namespace margenes {

// The file of a report: the row of TA_REPORTES for this workstation and user, else the row for
// the plain name, else the default file (program folder & name & ".rpt"; an installed program's
// data folder, CarpetaRecursos). `Nombre` is changed by
// the call. `Opcion`, `Archivos` and `Comprobante` select branches of the suite's voucher
// printing that the margin report never reaches.
QString NombreReporte(QString& Nombre, const QString& Opcion, const QStringList* Archivos,
                      const QString& Comprobante);

// The path to use for a configured file: the default file of `Nombre` when `Archivo` is empty
// (or the voucher fallbacks), ".rpt" added to a bare name, and the default file with a warning
// when the file does not exist.
QString ExisteArchivoReporte(QString Archivo, const QString& Nombre);

}  // namespace margenes
