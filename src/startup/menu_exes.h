#pragma once

#include <QString>

namespace margenes {

// The environment variable that hands the command text to a program started by MenuExes. The
// command text holds the password, and a process's command line can be read by every local
// user; its environment only by its owner. Start-up reads it when the command line is empty.
inline constexpr char kVariableComando[] = "MARGENES_COMANDO";

// The command text a started program receives: the connection, the extra parameter, the
// logged user and the cash desk, in the grammar start-up reads.
QString TextoComandoMenuExes(const QString& Parametro);

// The program file MenuExes starts for `Programa`: a path (it holds "\" or "/") from its 7th
// character on, "SHELL:NAME" as NAME in the program folder, anything else in the program folder.
QString ProgramaMenuExes(const QString& Programa);

// Starts another program of the suite with the open connection, as the list lookup's "N&uevo"
// button does. `Resultado` gets the started process's identifier, 0 when nothing started (then
// "Opcion no Implementada!" is shown). The program is started with an argument vector, never
// through a shell, and gets the command text in kVariableComando, not on its command line.
void MenuExes(const QString& Programa, const QString& Parametro, qint32& Resultado);

}  // namespace margenes
