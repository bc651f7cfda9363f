#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "runtime/error_ejecucion.h"
#include "runtime/moneda.h"
#include "runtime/valor.h"

class QWidget;

namespace margenes {

// The suite's shared library: small services for every window. Each class is used through one
// program-wide instance (Ini(), Equipo(), Util(), Controles()), created on first use.

class ClsIni {
  public:
    // The value of `clave` in `seccion` of the INI file `archivo`, else `predeterminado`.
    // A bare file name is looked up in the settings folder (CarpetaConfiguracion: the program
    // folder, or the user's own for an installed program), in any letter case of the name.
    // Sections and keys are matched without regard to case; the first occurrence counts; one
    // pair of quotes around the value is dropped. Lines that cannot be read are skipped; a
    // missing file gives the default.
    QString LeerIni(const QString& archivo, const QString& seccion, const QString& clave,
                    const QString& predeterminado);
    // The same lookup; nothing when the key is not in the file (an empty value is a value).
    std::optional<QString> BuscarIni(const QString& archivo, const QString& seccion,
                                     const QString& clave);
};

class ClsEquipo {
  public:
    QString NombreEquipo();    // the computer's name
    QString UsuarioWindows();  // the operating-system user's name
    // A folder where a log file can be written, with separator: the user's own application
    // data folder (created readable by its owner only when missing), not the shared temporary
    // folder, where another user could read the log or plant a link in its place.
    QString CarpetaSistema();
};

class ClsUtil {
  public:
    // The path ending in a separator ("/" added when it ends in neither "/" nor "\"; an empty
    // path gives "/").
    QString CarpetaConBarra(const QString& carpeta);
    // The value; Null and Empty give an empty text.
    Valor SinNulo(const Valor& valor);
    // With one character given: the text without it; with a second one: without either. Like
    // every text comparison of the program, letters are matched without regard to case.
    QString LimpiarCampo(const QString& texto, QChar caracter, std::optional<QChar> otro = {});
    // Every occurrence of `caracter` (a text of any length) replaced by `reemplazo`, without
    // regard to letter case.
    QString QuitarCaracteres(const QString& texto, const QString& caracter,
                             const QString& reemplazo);
    // Every occurrence of `buscado` replaced, without regard to letter case.
    QString ReemplazarTexto(const QString& texto, const QString& buscado, const QString& reemplazo);
    // The 32-bit whole-number value of the leading number of the text (0 when none), rounded
    // half to even; beyond 32 bits raises 6 (overflow).
    qint32 ValorEntero(const QString& texto);
    // The leading number of the text as a currency value (four decimals), 0 when none; never
    // fails except on overflow.
    Moneda ValorNumerico(const QString& texto);
    Moneda ValorNumerico(const Valor& valor);
    // The trimmed code right-aligned in `ancho` characters, padded with blanks; a longer code
    // comes back trimmed. FormatoCodigo("1", 4) == "   1". Without a width: the trimmed code.
    QString FormatoCodigo(const QString& codigo, int ancho = 0);
    // Encoding of stored credentials (authenticated encryption with a key kept in a key file
    // outside the files that hold the encoded texts). The output is printable and holds no
    // comma, quote, blank or line break. Decodificar gives back what Codificar was given; a text
    // that is not an encoding of ours comes back unchanged.
    QString Codificar(const QString& texto);
    QString Decodificar(const QString& texto);
    // The suite's visual style; nothing is read back. The application style is the suite's
    // style, so nothing is done per window.
    void AplicarEstilo(QWidget* ventana, bool bandera);
    // Nothing is read back; the caller hides and releases the window itself.
    void CerrarVentana(QWidget* ventana, const QString& texto);
    // The library's own error box (through the Ui service): "Error <number>: <description>",
    // and the routine on a second line when given; buttons Abort/Retry/Ignore with the critical
    // icon unless given; the error's source as title (the program's title when it has none).
    // Returns the answer (4 retry, 5 ignore).
    int MostrarError(const ErrorEjecucion& error, const QString& rutina = QString(),
                     std::optional<int> botones = {});
    // The text cut to at most `maximo` characters (a negative maximum gives an empty text).
    QString RecortarTexto(const QString& texto, int maximo);
    // Number of blank-separated words (runs of blanks, tabs and line breaks separate).
    int CantidadPalabras(const QString& texto);
};

class ClsControles {
  public:
    // The position in `controles` of the control whose field name (the dynamic property
    // "NombreCampo", else its object name) equals `nombre` without regard to case; -1 when none.
    int IndiceControl(const QString& nombre, const QList<QWidget*>& controles);
    // Key treatments of the entry fields; they may change the code. Enter (13) is left as it is
    // so the field's own key-press handler sees it; TeclaCampo moves the focus on Enter to the
    // next control of the window that takes Tab focus. TeclaCampoAbajo leaves every code as it
    // is.
    void TeclaCampo(QWidget* campo, int& tecla);
    void TeclaCampoAbajo(int& tecla);
};

ClsIni& Ini();
ClsEquipo& Equipo();
ClsUtil& Util();
ClsControles& Controles();

}  // namespace margenes
