/*
 * TerminarPrograma runs the installed hook first and then calls std::exit. A hook that throws
 * FinDePrograma unwinds instead, so exit is never reached.
 */
#include "runtime/fin.h"

#include <cstdlib>

namespace margenes {

namespace {
std::function<void(int)>& Gancho() {
    static std::function<void(int)> gancho;
    return gancho;
}
}  // namespace

void TerminarPrograma(int estado) {
    if (Gancho()) Gancho()(estado);
    std::exit(estado);
}

void InstalarTerminacion(std::function<void(int)> gancho) {
    Gancho() = std::move(gancho);
}

}  // namespace margenes
