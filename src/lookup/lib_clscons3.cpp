#include "lookup/lib_clscons3.h"

#include "runtime/paso.h"
#include "runtime/texto.h"
#include "startup/config_store.h"

namespace margenes {

namespace {

// A stock colour: the configured number, 0 when the key holds nothing.
Valor NivelStock(const char* clave) {
    const QString valor = Cfg(QString::fromLatin1(clave));
    return valor.isEmpty() ? Valor(0) : Valor(valor);
}

}  // namespace

Lib_ClsCons3::Lib_ClsCons3() {
    Silencioso([&] { MuestraStock = Cfg(QStringLiteral("MostrarStockenConsultas")); });
    Silencioso([&] { StkNivel1 = NivelStock("Stk_Nivel1"); });
    Silencioso([&] { StkNivel2 = NivelStock("Stk_Nivel2"); });
    Silencioso([&] { StkNivel3 = NivelStock("Stk_Nivel3"); });
    Silencioso([&] { StkNivel4 = NivelStock("Stk_Nivel4"); });
    Silencioso([&] {
        usaConsultaLike_ = IgualTexto(Cfg(QStringLiteral("UsaConsultaLike")), QStringLiteral("SI"));
    });
}

Lib_ClsCons3& Consultas() {
    static Lib_ClsCons3 instancia;
    return instancia;
}

}  // namespace margenes
