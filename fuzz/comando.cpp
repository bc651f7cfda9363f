// The command text the suite passes to the program: "@server=...; @dbname=...; ...".
#include "fuzz/comun.h"
#include "startup/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
    const QString texto = QString::fromUtf8(margenes::fuzz::Bytes(datos, largo));
    for (const char* clave : {"@ParametroAdicional", "@Menu", "@Server", "@DbName", "@Usuario",
                              "@Password", "@UsuarioLogeado", "@Caja"}) {
        const QString valor = margenes::ValorDeClave(texto, QString::fromLatin1(clave),
                                                     QStringLiteral("1"), QString());
        margenes::ServidorSinPuerto(valor);
    }
    return 0;
}
