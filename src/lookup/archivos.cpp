#include "lookup/archivos.h"

#include <QFile>

namespace margenes {

bool ExisteArchivo(const QString& Ruta) {
    try {
        QString ruta = Ruta;
        // Paths often arrive quoted from command lines and INI values.
        ruta.remove(u'"');
        QFile archivo(ruta);
        const bool abierto = archivo.open(QIODevice::ReadOnly);
        archivo.close();
        return abierto;
    } catch (...) {
        return false;
    }
}

}  // namespace margenes
