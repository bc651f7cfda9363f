#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "runtime/error_ejecucion.h"
#include "runtime/paso.h"

namespace margenes {

class DB_Dll;

// The module-level error treatment used by the windows and modules: the same box and log line
// as DB_Dll::TratamientoErrores, its log file in the TEMP/TMP folder.
int TratamientoErroresGeneral(const ErrorEjecucion& CodErr, std::optional<int> Botones = {},
                              std::optional<QString> Rutina = {});

// Writes the error to the general log (the file of TratamientoErroresGeneral) and shows nothing:
// for steps that are passed over when they fail, so the answer written is "Ignorar".
void RegistrarErrorGeneral(const ErrorEjecucion& CodErr, const QString& Rutina);

// Adds one row to AUX_ERR on DB(); ignores every error. An empty Proceso is set to the
// executable's name (the caller's variable too).
void GrabaAuxErr(const QString& SQL, QString& Proceso, long Error, const QString& Descripcion);

// Text written to the log for an answer code ("Reintentar", "Ignorar", ...; "" for OK).
QString TextoRespuesta(int respuesta);

// The log line: date + " " + time + " Rutina: " + routine part + " Mensaje " + message +
// " Respondió : " + answer text (no line end).
QString LineaRegistro(const QDateTime& momento, const QString& parteRutina, const QString& mensaje,
                      int respuesta);

// Treatments in the form Paso takes.
Tratamiento TratamientoGeneral();       // TratamientoErroresGeneral with default buttons
Tratamiento TratamientoDe(DB_Dll& db);  // db.TratamientoErrores with default buttons

}  // namespace margenes
