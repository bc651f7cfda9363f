#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace margenes {

// Records that the logged user opened the program: one Control_Acceso row, with the menu task
// under which the user holds it. An empty `Formulario` stands for the executable's own name.
void RegistrarAcceso(const QString& Formulario);

// Date and time format patterns of the suite: "dd/mm/yy hh:mm", "dd/mm/yy", "hh:mm".
QString FormatoFechaHora();
QString FormatoFecha();
QString FormatoHora();
// A moment written with one of those patterns ("mm" after "hh" is minutes).
QString FormatearFecha(const QDateTime& momento, const QString& patron);

// The program-name lists of the usage record (names compared without regard to case).
struct AliasPrograma {
    QString nombre;
    QString comun;
};
QList<AliasPrograma> AliasDeProgramas();
QStringList ProgramasSinConsultaDePermisos();
QString ProgramaDeCopias();

}  // namespace margenes
