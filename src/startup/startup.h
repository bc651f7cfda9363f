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

// Window icon and toolbar style.
void AsignarIconoForm(QWidget* Formulario);

// The process command line as the start-up reads it: the program's arguments joined with
// blanks (set by main before the report window loads).
void EstablecerLineaComandoProceso(const QString& texto);
QString LineaComandoProceso();

// The value of one key of a command text by the grammar of the suite: the first occurrence,
// without regard to case; the text up to the next ";" with every "=" removed and trimmed.
// `anterior` is what a key without a closing ";" leaves (the 19-character rule of
// "@ParametroAdicional" included); `predeterminado` what an absent key gives.
QString ValorDeClave(const QString& texto, const QString& clave, const QString& predeterminado,
                     const QString& anterior);

// The file of the statistics database on the embedded engine: a database file named after the
// statistics database, in the program folder.
QString ArchivoEstadisticasIncorporado();

}  // namespace margenes
