/*
 * Implements lookup in the connection's error list and the engine exception, whose what() text is
 * the first error's description, or a generic text when the list is empty.
 */
#include "platform/db/errors.h"

#include "platform/db/codigos.h"
#include "runtime/error_ejecucion.h"

namespace margenes::db {

namespace {
std::string Resumen(const QList<ErrorProveedor>& errores) {
    if (errores.isEmpty()) return "error del motor de base de datos";
    return errores.first().Description.toStdString();
}
}  // namespace

// Indexes are 0-based: with two errors, Item(2) raises 3265.
const ErrorProveedor& Errors::Item(int indice) const {
    if (indice < 0 || indice >= lista_.size()) {
        throw ErrorEjecucion(error::kElementoNoEncontrado,
                             QStringLiteral("No se encontró el elemento en la colección que "
                                            "corresponde al nombre o al ordinal solicitado."),
                             QStringLiteral("ADODB.Errors"));
    }
    return lista_[indice];
}

// Resumen reads `errores` before it is moved into the member, because the base class is
// initialized first.
ErrorMotor::ErrorMotor(QList<ErrorProveedor> errores)
    : std::runtime_error(Resumen(errores)), errores_(std::move(errores)) {}

ErrorMotor::ErrorMotor(ErrorProveedor error)
    : ErrorMotor(QList<ErrorProveedor>{std::move(error)}) {}

}  // namespace margenes::db
