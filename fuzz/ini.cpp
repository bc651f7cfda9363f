// The INI files of the suite. Input: the section on the first line, the key on the second, the
// file's bytes after them.
#include "fuzz/comun.h"
#include "startup/suite_library.h"

using namespace margenes;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
    const auto [seccion, resto] = fuzz::PartirPrimeraLinea(fuzz::Bytes(datos, largo));
    const auto [clave, contenido] = fuzz::PartirPrimeraLinea(resto);
    const QString archivo = fuzz::EnArchivo(QStringLiteral("Hexamo.INI"), contenido);
    const QString pred = QStringLiteral("<pred>");
    Ini().LeerIni(archivo, QString::fromUtf8(seccion), QString::fromUtf8(clave), pred);
    return 0;
}
