#pragma once

// Shared pieces of the libFuzzer harnesses: the input as bytes, its first line, a file holding
// it, and the check of a property the parser promises.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace margenes::fuzz {

inline QByteArray Bytes(const uint8_t* datos, size_t largo) {
    return QByteArray(reinterpret_cast<const char*>(datos), static_cast<qsizetype>(largo));
}

// The input split at its first line break: the first line (without a trailing CR) and the rest.
inline std::pair<QByteArray, QByteArray> PartirPrimeraLinea(const QByteArray& bytes) {
    const qsizetype salto = bytes.indexOf('\n');
    if (salto < 0) return {bytes, QByteArray()};
    QByteArray primera = bytes.left(salto);
    if (primera.endsWith('\r')) primera.chop(1);
    return {primera, bytes.mid(salto + 1)};
}

// Writes `contenido` to the file `nombre` of a temporary folder kept for the whole run (the
// readers under test take a path) and returns its path.
inline QString EnArchivo(const QString& nombre, const QByteArray& contenido) {
    static QTemporaryDir carpeta;
    if (!carpeta.isValid()) std::abort();
    const QString ruta = carpeta.filePath(nombre);
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(contenido) != contenido.size()) {
        std::abort();
    }
    return ruta;
}

// A broken promise of the parser is a fault like a crash: libFuzzer keeps the input.
#define MARGENES_FUZZ_CUMPLE(condicion)                                                       \
    do {                                                                                      \
        if (!(condicion)) {                                                                   \
            std::fprintf(stderr, "%s:%d: no se cumple %s\n", __FILE__, __LINE__, #condicion); \
            std::abort();                                                                     \
        }                                                                                     \
    } while (false)

}  // namespace margenes::fuzz
