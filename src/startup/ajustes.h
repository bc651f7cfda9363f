#pragma once

#include <QString>

namespace margenes {

// Settings of this installation, read from the section [Margenes] of "Hexamo.INI" in the
// settings folder (CarpetaConfiguracion). The logins and passwords the suite used to carry inside
// the program are settings whose defaults are those values; the passwords may be stored encoded
// (Codificar).
namespace ajuste {
// Key file of the credential encoding (created on first use, readable only by its owner).
QString ArchivoClave();         // "ArchivoClave", default settings folder & "margenes.clave"
QString UsuarioIni();           // "UsuarioIni", default "Pivora"
QString ClaveIni();             // "ClaveIni", default "quimera"
QString BaseEstadisticas();     // "BaseEstadisticas", default "DJ_JWQJQDHAWNCO"
QString UsuarioEstadisticas();  // "UsuarioEstadisticas", default "DJ_JWQJQDHAWNCO"
QString ClaveEstadisticas();    // "ClaveEstadisticas", default "QM_OBSERVATORIO"
}  // namespace ajuste

// Any setting of the section, or `predeterminado`. The ODBC driver of each server kind is the
// setting "ControladorSqlServer" ("FreeTDS"), "ControladorPostgreSQL" ("PostgreSQL Unicode") or
// "ControladorOracle" ("Oracle"), handed to the database platform at start-up.
QString Ajuste(const QString& clave, const QString& predeterminado);

}  // namespace margenes
