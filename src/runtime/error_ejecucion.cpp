/*
 * Holds one run-time error with its number, description and source. The `what()` text is built
 * once, as "number: description", and kept in a std::string member, so the pointer it returns
 * stays valid as long as the error object lives. DescripcionDe maps the numbers in `err` to their
 * fixed Spanish texts, and De builds an error from a number alone.
 */
#include "runtime/error_ejecucion.h"

#include <utility>

namespace margenes {

ErrorEjecucion::ErrorEjecucion(long numero, QString descripcion, QString origen)
    : numero_(numero),
      descripcion_(descripcion.isEmpty() ? DescripcionDe(numero) : std::move(descripcion)),
      origen_(std::move(origen)),
      what_(QStringLiteral("%1: %2").arg(numero_).arg(descripcion_).toStdString()) {}

QString ErrorEjecucion::DescripcionDe(long numero) {
    switch (numero) {
        case err::kLlamadaNoValida:
            return QStringLiteral("Llamada a procedimiento o argumento no válido");
        case err::kDesbordamiento:
            return QStringLiteral("Desbordamiento");
        case err::kFueraDeIntervalo:
            return QStringLiteral("Subíndice fuera del intervalo");
        case err::kDivisionPorCero:
            return QStringLiteral("División por cero");
        case err::kTiposNoCoinciden:
            return QStringLiteral("No coinciden los tipos");
        case err::kErrorInterno:
            return QStringLiteral("Error interno");
        case err::kArchivoNoEncontrado:
            return QStringLiteral("No se ha encontrado el archivo");
        case err::kUsoNoValidoDeNull:
            return QStringLiteral("Uso no válido de Null");
        // Any number not listed above, kLlamadaNoValida's neighbours included, gets this generic
        // text.
        default:
            return QStringLiteral("Error definido por la aplicación o por el objeto");
    }
}

ErrorEjecucion ErrorEjecucion::De(long numero, const QString& origen) {
    return ErrorEjecucion(numero, DescripcionDe(numero), origen);
}

}  // namespace margenes
