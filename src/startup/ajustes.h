#pragma once

#include <QString>

namespace margenes {

// Settings of this installation, read from the section [Margenes] of "Hexamo.INI" in the
// program folder. The logins and passwords the suite used to carry inside the program are
// settings whose defaults are those values; the passwords may be stored encoded (Codificar).
namespace ajuste {
// Key file of the credential encoding (created on first use, readable only by its owner).
QString ArchivoClave();          // "ArchivoClave", default program folder & "margenes.clave"
QString UsuarioIni();            // "UsuarioIni", default "Pivora"
QString ClaveIni();              // "ClaveIni", default "quimera"
QString BaseEstadisticas();      // "BaseEstadisticas", default "DJ_JWQJQDHAWNCO"
QString UsuarioEstadisticas();   // "UsuarioEstadisticas", default "DJ_JWQJQDHAWNCO"
QString ClaveEstadisticas();     // "ClaveEstadisticas", default "QM_OBSERVATORIO"
QString ControladorSqlServer();  // "ControladorSqlServer", default "FreeTDS"
QString ControladorOracle();     // "ControladorOracle", default "Oracle"
}  // namespace ajuste

// Any setting of the section, or `predeterminado`.
QString Ajuste(const QString& clave, const QString& predeterminado);

}  // namespace margenes
