// The lookup-definition file, 1202-byte records. Input: the table sought on the first line, the
// file's bytes after it.
#include "lookup/definiciones.h"
#include "fuzz/comun.h"
#include "runtime/texto.h"

using namespace margenes;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
    const auto [tabla, contenido] = fuzz::PartirPrimeraLinea(fuzz::Bytes(datos, largo));
    const QString archivo = fuzz::EnArchivo(QStringLiteral("consultas.kxw"), contenido);
    const QString buscada = QString::fromLatin1(tabla);
    if (const auto m = BuscarMascara(archivo, buscada)) {
        MARGENES_FUZZ_CUMPLE(IgualTexto(m->Tabla, Recortar(buscada)));
    }
    // A record read and written again gives the same bytes (its line end aside).
    const QByteArray registro = contenido.left(MascaraConsulta::kLongitud);
    if (registro.size() == MascaraConsulta::kLongitud) {
        const QByteArray escrito = MascaraConsulta::DesdeRegistro(registro).Registro();
        MARGENES_FUZZ_CUMPLE(escrito.size() == MascaraConsulta::kLongitud);
        MARGENES_FUZZ_CUMPLE(escrito.left(1200) == registro.left(1200));
    }
    return 0;
}
