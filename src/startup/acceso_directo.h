#pragma once

#include <QString>
#include <QStringList>

namespace margenes {

// "Crear Acceso Directo" of the connection window. On Linux: a freedesktop launcher named
// "Margenes de Articulos" in the user's desktop folder and in the applications menu folder
// (XDG_DATA_HOME/applications), starting this program by its absolute path, with its icon and
// executable (desktop environments trust only executable launchers). The launcher carries no
// command text: like the suite's shortcut it starts the program bare, so the connection window
// asks for the connection and no password is ever stored in it. On Windows, the suite's shortcut
// file on the desktop. Failures go through the library's error box (Retry repeats the step,
// Ignore goes on with the next one); what was written is then listed in a message.
void CrearAccesoDirecto();

// The launcher's name, and its file names on the desktop and in the applications folder (the
// latter is the installed menu entry's own id, so the user's entry replaces it, not doubles it).
inline const QString kNombreAccesoDirecto = QStringLiteral("Margenes de Articulos");
inline const QString kArchivoAccesoEscritorio = QStringLiteral("Margenes de Articulos.desktop");
inline const QString kArchivoAccesoMenu = QStringLiteral("margenes.desktop");

// One argument of a launcher's Exec line, quoted as the desktop entry rules ask: "%" doubled;
// an argument with a blank or any of "'\><~|&;$*?#()` in double quotes, with " ` $ \ escaped by
// a backslash. The whole line must still go through EscaparValorDesktop.
QString ArgumentoExec(const QString& argumento);

// A text as a string value of a desktop entry: "\" written "\\".
QString EscaparValorDesktop(const QString& texto);

// The launcher's text for the given command (program and arguments) and icon (a file path or a
// theme icon name). Empty when an argument holds a control character (a line break would end
// the entry's line and could add keys of its own).
QString TextoLanzador(const QStringList& comando, const QString& icono);

}  // namespace margenes
