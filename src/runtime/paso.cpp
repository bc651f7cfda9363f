/*
 * Paso runs one step inside a retry loop. Any exception is turned into an ErrorEjecucion and
 * handed to the Tratamiento, whose answer decides whether to retry, go on or leave. Silencioso
 * swallows every failure of its step. Both rethrow FinDePrograma untouched, so a termination hook
 * can unwind through them to its installer.
 */
#include "runtime/paso.h"

#include "runtime/fin.h"

#include <QString>
#include <exception>

namespace margenes {

namespace {

int Tratar(const Tratamiento& trata, const ErrorEjecucion& error, std::string_view rutina) {
    // Without a treatment nobody can answer Retry or Ignore: leave.
    if (!trata) return resp::kAnular;
    return trata(error, rutina);
}

}  // namespace

bool Paso(const Tratamiento& trata, std::string_view rutina, const std::function<void()>& paso) {
    for (;;) {
        int respuesta = 0;
        try {
            paso();
            return true;
        } catch (const FinDePrograma&) {
            throw;
        } catch (const ErrorEjecucion& error) {
            respuesta = Tratar(trata, error, rutina);
        } catch (const std::exception& otro) {
            respuesta = Tratar(
                trata, ErrorEjecucion(err::kErrorInterno, QString::fromUtf8(otro.what())), rutina);
        } catch (...) {
            respuesta = Tratar(trata, ErrorEjecucion::De(err::kErrorInterno), rutina);
        }
        // Retry loops and runs the step again, and Ignore returns true. Any other answer returns
        // false, and so does a missing treatment, which answers kAnular.
        if (respuesta != resp::kReintentar) return respuesta == resp::kOmitir;
    }
}

void Silencioso(const std::function<void()>& paso) {
    try {
        paso();
    } catch (const FinDePrograma&) {
        throw;
    } catch (...) {
        // Passing over the failure is the point.
    }
}

}  // namespace margenes
