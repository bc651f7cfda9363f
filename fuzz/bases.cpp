// The lines of BASES.TXT, the registered connections (Latin-1 text).
#include "fuzz/comun.h"
#include "runtime/texto.h"
#include "startup/bases_txt.h"

using namespace margenes;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
    const QString linea = QString::fromLatin1(fuzz::Bytes(datos, largo));
    const LineaBases leida = LeerLineaBases(linea);
    const std::optional<QString> escrita = EscribirLineaBases(leida);
    // Whatever a line without inner line breaks holds can be written again, and reads back as
    // the same trimmed fields.
    QString cuerpo = linea;
    if (cuerpo.endsWith(u'\r')) cuerpo.chop(1);
    if (cuerpo.contains(u'\r') || cuerpo.contains(u'\n')) return 0;
    MARGENES_FUZZ_CUMPLE(escrita.has_value());
    const LineaBases otra = LeerLineaBases(*escrita);
    MARGENES_FUZZ_CUMPLE(
        otra == (LineaBases{Recortar(leida.Nombre), Recortar(leida.Dbname), Recortar(leida.Usuario),
                            Recortar(leida.Password), Recortar(leida.Servidor)}));
    return 0;
}
