#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace margenes {

// The options of a batch run: the report window's controls, set from the command line.
struct OpcionesLote {
    QString lista;
    QStringList comparar;
    int clase = 4;
    QString margen;
    QString rubro[2], familia[2], proveedor[2], marca[2];
    bool oferta = false;
    int agrupar = 3;  // OptGROUP index: 0 rubro, 1 familia, 2 proveedor, 3 ninguno
    QString salida;
    bool impresora = false;
    QString comando;  // the command text: the arguments that are not batch options
};

// True when the arguments ask for a batch run (any argument starting with "--").
bool EsLote(const QStringList& argumentos);

// Reads the batch options; an error text when they are not valid.
std::optional<OpcionesLote> LeerOpcionesLote(const QStringList& argumentos, QString& error);

// The text shown for --ayuda and after an option error.
QString UsoLote();

// Runs the report without showing any window; returns the exit status: 0 written without any
// message, 1 a message was shown, 2 bad options, 3 no connection.
int EjecutarLote(const OpcionesLote& opciones);

}  // namespace margenes
