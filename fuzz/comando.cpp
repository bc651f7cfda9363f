// The command text the suite passes to the program: "@server=...; @dbname=...; ...".
#include <cstdlib>

#include "fuzz/comun.h"
#include "startup/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
    const QString texto = QString::fromUtf8(margenes::fuzz::Bytes(datos, largo));
    const margenes::LecturaComando lectura = margenes::LeerTextoComando(texto);
    if (!lectura.Leida()) return 0;
    const margenes::TextoComando& v = lectura.valores;
    for (const QString* valor : {&v.parametroAdicional, &v.menu, &v.servidor, &v.baseDatos,
                                 &v.usuario, &v.clave, &v.usuarioLogeado, &v.caja}) {
        // Every "=" goes, and a value never runs over the ";" that closes its item.
        if (valor->contains(u'=') || valor->contains(u';')) std::abort();
    }
    margenes::ServidorSinPuerto(v.servidor);
    if (margenes::EsServidorPostgreSQL(v.servidor)) {
        margenes::TextoConexionPostgreSQL(v.servidor, v.baseDatos, v.usuario, v.clave);
    }
    return 0;
}
