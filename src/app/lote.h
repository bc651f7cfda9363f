#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace margenes {

// The options of a batch run: the report window's controls, set from the command line.
struct OpcionesLote {
    QString lista;
    QStringList comparar;
    int clase = 4;
    QString margen;  // a number with "." as decimal separator, or empty
    QString rubro[2], familia[2], proveedor[2], marca[2];
    bool oferta = false;
    int agrupar = 3;  // OptGROUP index: 0 rubro, 1 familia, 2 proveedor, 3 ninguno
    QString salida;
    bool impresora = false;
    QString comando;  // the command text: the arguments that are not batch options
};

// The program's arguments as the system passed them, without the program's name.
QList<QByteArray> ArgumentosDelSistema(int argc, char* argv[]);

// True when the arguments ask for a batch run (an argument starting with "--", or "-h").
bool EsLote(const QList<QByteArray>& argumentos);

// Readies the process for a batch run; called before the QApplication is created.
void PrepararLote();

// Reads the batch options; an error text when they are not valid, no options and no error when
// the usage was asked for.
std::optional<OpcionesLote> LeerOpcionesLote(const QList<QByteArray>& argumentos, QString& error);

// The text shown for --ayuda and after an option error.
QString UsoLote();

// Runs the report without showing any window; returns the exit status: 0 written without any
// message, 1 a message was shown, 2 bad options, 3 no connection.
int EjecutarLote(const OpcionesLote& opciones);

}  // namespace margenes
