// The report formula language: parsing, the references a formula uses, its form as a WHERE
// condition, and its value over a row holding every kind of value.
#include <QDate>

#include "fuzz/comun.h"
#include "platform/reports/formulas.h"
#include "runtime/error_ejecucion.h"
#include "runtime/moneda.h"

using namespace margenes;
using namespace margenes::reportes;

namespace {

// A value of each kind a field or a formula may hold, picked by the name.
Valor ValorPara(const QString& nombre) {
    switch (nombre.size() % 8) {
        case 0:
            return Valor::Nulo();
        case 1:
            return Valor(QStringLiteral("   1"));
        case 2:
            return Valor(Moneda::DesdeTexto(QStringLiteral("120.5")).value());
        case 3:
            return Valor(100.25);
        case 4:
            return Valor(-3LL);
        case 5:
            return Valor(QDate(2026, 3, 1));
        case 6:
            return Valor(true);
        default:
            return Valor(nombre);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
    const QString texto = QString::fromUtf8(fuzz::Bytes(datos, largo));
    QString nombre;
    QString valor;
    PartirAsignacion(texto, nombre, valor);
    try {
        const Formula f = Analizar(QStringLiteral("F"), texto);
        CamposUsados(f);
        FormulasUsadas(f);
        ComoCondicionSql(
            f, [](const QString& tabla, const QString& campo) { return tabla + u'.' + campo; });
        Contexto contexto;
        contexto.campo = [](const QString& tabla, const QString& campo) {
            return ValorPara(tabla + campo);
        };
        contexto.formula = [](const QString& n) { return ValorPara(n); };
        Evaluar(f, contexto);
    } catch (const ErrorFormula&) {
        // Bad text, or values that do not fit an operator: the report shows the message.
    } catch (const ErrorEjecucion&) {
        // Arithmetic beyond the currency range.
    }
    return 0;
}
