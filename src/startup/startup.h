#pragma once

#include <QString>

class QWidget;

namespace margenes {

// The start-up sequence: connection parameters from a command text, the process command line
// or the INI file; the main and statistics connections; the program-wide variables. Ends the
// program (TerminarPrograma) when no connection can be opened.
void IniciarSistema(bool UsarIni, QString& LineaComando, QString& ConnString, long lCursor);

// The statistics connection and the command time-out.
void ConectarEstadisticas();

// The server name without port or protocol: "SRV01:1433" and "tcp/SRV01:1433" give "SRV01".
QString ServidorSinPuerto(const QString& Servidor);

// A server text "postgresql/host[:port]" (or "host,port") names a PostgreSQL server; its
// connection text is "Provider=PostgreSQL;Server=host;Port=port;Database=...;Uid=...;Pwd=...;".
bool EsServidorPostgreSQL(const QString& servidor);
QString TextoConexionPostgreSQL(const QString& servidor, const QString& base,
                                const QString& usuario, const QString& clave);

// Window icon and toolbar style.
void AsignarIconoForm(QWidget* Formulario);

// The process command line as the start-up reads it: the program's arguments joined with
// blanks (set by main before the report window loads).
void EstablecerLineaComandoProceso(const QString& texto);
QString LineaComandoProceso();

// The values of a command text, by key: "@ParametroAdicional", "@Menu", "@Server", "@DbName",
// "@Usuario", "@Password", "@UsuarioLogeado", "@Caja".
struct TextoComando {
    QString parametroAdicional;
    QString menu;
    QString servidor;
    QString baseDatos;
    QString usuario;
    QString clave;
    QString usuarioLogeado;
    QString caja;
};

// What reading a command text gave: its values, or why it cannot be read.
struct LecturaComando {
    TextoComando valores;
    QString error;  // a Spanish message that quotes no value of the text; empty when read
    bool Leida() const { return error.isEmpty(); }
};

// Reads a command text by the grammar of the suite ("@server=SRV; @dbname= DB; ..."): items
// separated by ";", each a key, blanks or "=", and a value; a key counts only where an item
// starts (after a ";" and blanks, or at the start), in any letter case, and its first item
// wins. A value loses every "=" and its surrounding blanks. An absent key gives an empty value
// ("1" for "@Caja"); a last item without its closing ";" gives an empty value, except
// "@ParametroAdicional", which takes as many characters as the key is long. Text after the
// last ";" that holds no key ("kelo@") and items of other keys are ignored. A known key with
// its "=" anywhere else means a ";" is missing before it: the text cannot be read. Touches
// nothing but its argument.
LecturaComando LeerTextoComando(const QString& texto);

// The file of the statistics database on the embedded engine: a database file named after the
// statistics database, in the data folder (CarpetaDatos: the program folder, or the user's own
// for an installed program).
QString ArchivoEstadisticasIncorporado();

}  // namespace margenes
