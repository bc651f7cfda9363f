#pragma once

#include <functional>
#include <optional>

#include "runtime/error_ejecucion.h"

namespace margenes::prueba {

// The number of the run-time error `accion` raises, or std::nullopt when it raises none.
inline std::optional<long> NumeroDeError(const std::function<void()>& accion) {
    try {
        accion();
    } catch (const ErrorEjecucion& error) {
        return error.Numero();
    }
    return std::nullopt;
}

}  // namespace margenes::prueba
