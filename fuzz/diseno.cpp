// The report layout files (.rpt, JSON) and every expression in them.
#include "platform/reports/diseno.h"
#include "fuzz/comun.h"
#include "runtime/error_ejecucion.h"

using namespace margenes;
using namespace margenes::reportes;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
    const QString archivo =
        fuzz::EnArchivo(QStringLiteral("reporte.rpt"), fuzz::Bytes(datos, largo));
    try {
        const Diseno d = LeerDiseno(archivo);
        MARGENES_FUZZ_CUMPLE(!d.columnas.isEmpty());
        for (const auto& [parte, formula] : d.expresiones) {
            CamposUsados(formula);
            FormulasUsadas(formula);
        }
    } catch (const ErrorEjecucion& e) {
        // A file that is not valid is refused with error 5 naming the file.
        MARGENES_FUZZ_CUMPLE(e.Numero() == err::kLlamadaNoValida);
    }
    return 0;
}
