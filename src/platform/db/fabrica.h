#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/db/motor.h"

namespace margenes::db {

// Reads a connection text ("PROVIDER=SQLOLEDB;Server=...;Database =...;UId=...;Pwd=...;",
// "Provider=PostgreSQL;Server=...;Port=...;Database=...;Uid=...;Pwd=...;",
// "Provider=OraOLEDB.Oracle.1;Data Source=...;User Id=...;Password=...;", or a Jet text with
// "Data Source =file"): keys without regard to case or surrounding blanks, the first occurrence
// of a key counts.
ParametrosConexion LeerTextoConexion(const QString& texto);

// True when the parameters select the embedded engine: server "sqlite" (any case), or a Jet
// provider (a local database file).
bool EsMotorIncorporado(const ParametrosConexion& parametros);

// The database file of the embedded engine: a relative path is taken from the program folder.
QString ArchivoIncorporado(const ParametrosConexion& parametros);

// The connection time-out of the text, in seconds: "Connect Timeout=", "Connection Timeout=" or
// "Timeout=" (the first one given counts), 15 when the text gives none, 0 to wait as long as it
// takes. No value when the text gives one that is not a whole number of seconds.
std::optional<int> TiempoConexion(const ParametrosConexion& parametros);

// Creates the engine for the parameters (not yet open): the embedded engine, or the ODBC engine
// of the provider's server kind (see odbc/controladores.h).
std::unique_ptr<Motor> CrearMotor(const ParametrosConexion& parametros);

// Tests install a wrapper here that receives every engine created (the fault-injecting
// wrapper); an empty function removes it.
using EnvoltorioMotor = std::function<std::unique_ptr<Motor>(std::unique_ptr<Motor>)>;
void InstalarEnvoltorioMotor(EnvoltorioMotor envoltorio);

// A connection text with its password masked, for diagnostics.
QString OcultarClave(const QString& textoConexion);

}  // namespace margenes::db
