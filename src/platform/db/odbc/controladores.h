#pragma once

#include <QString>
#include <optional>

#include "platform/db/motor.h"

namespace margenes::db {

// The kinds of database server reached through ODBC; each has its own driver and its own table
// of error numbers.
enum class ClaseServidor { SqlServer, PostgreSQL, Oracle };

// The server kind a provider names: SQLOLEDB, SQLNCLI*, MSOLEDBSQL* (and an empty provider, the
// program's default) are SQL Server; a provider naming PostgreSQL is PostgreSQL; one naming
// Oracle, or MSDAORA, is Oracle. No value for any other provider.
std::optional<ClaseServidor> ClaseDeProveedor(const QString& proveedor);

// True for the client's ODBC provider (MSDASQL) naming a data source (DSN=) of the machine's
// ODBC configuration (odbc.ini): the data source names the driver and the server itself.
bool EsOrigenDeDatos(const ParametrosConexion& parametros);

// The ODBC driver used for a server kind, as named in the ODBC configuration (odbcinst.ini).
// Defaults: "FreeTDS", "PostgreSQL Unicode", "Oracle". The start-up replaces them from the
// settings named by NombreAjusteControlador; an empty name restores the default.
void FijarControladorOdbc(ClaseServidor clase, const QString& controlador);
QString ControladorOdbc(ClaseServidor clase);
// "ControladorSqlServer", "ControladorPostgreSQL", "ControladorOracle" (section [Margenes]).
QString NombreAjusteControlador(ClaseServidor clase);

// Where a server text points: "host", "host:port", "host,port" and a protocol prefix ("tcp:",
// "tcp/", "postgresql/") that is dropped; a SQL Server instance ("host\SQLEXPRESS") stays in
// `host`.
struct DireccionServidor {
    QString host;
    std::optional<int> puerto;
};
// No value when the text holds no host or a port that is no number from 1 to 65535.
std::optional<DireccionServidor> LeerDireccionServidor(const QString& servidor);

// The driver's connection text for the parameters: for a data source, its name, login and
// password; otherwise driver, host, port (the Port key first, then
// the port in the server text, then the kind's default: 1433, 5432), database, login, password,
// and the driver's own connect time-out when it has one (`segundos` 0: none). Throws ErrorMotor
// (08001) for a server text or port it cannot use; the message never holds the password.
// The result holds the password: never show or log it.
QString TextoConexionOdbc(const ParametrosConexion& parametros, ClaseServidor clase,
                          const QString& controlador, int segundos);

}  // namespace margenes::db
