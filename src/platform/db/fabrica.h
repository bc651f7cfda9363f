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

// The database file of the embedded engine: a relative path is taken from the program folder, or
// for an installed program from the user's data folder (CarpetaDatos).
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

// The connection text the program opened its database with, by the database's name, for the
// parts that later name the database alone (the report runner's "DSN=<database>"). Kept in
// memory only; registering a name again replaces its text, an empty text forgets it. Names are
// compared as written, blanks around them aside: server database names are exact.
void RegistrarConexion(const QString& nombreBase, const QString& textoConexion);
std::optional<QString> ConexionRegistrada(const QString& nombreBase);

// The text with the value of every credential fragment of a connection text ("Pwd=",
// "Password=", "Database Password=", "@Password=", in any case, wherever it stands) replaced by
// "****"; the rest of the text, ordinary words included, is left as it is. Every text that may
// quote a connection text or an error description goes through it before it reaches a box, a
// log line, an AUX_ERR row or standard error.
QString OcultarClave(const QString& texto);

}  // namespace margenes::db
