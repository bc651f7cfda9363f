#pragma once

#include <functional>

namespace margenes {

// Ends the whole program at once, with no further cleanup (the way the suite's programs end
// when the user gives up a lost connection or a start-up without connection). Tests install a
// hook that throws instead, so they can watch the end happen.
[[noreturn]] void TerminarPrograma(int estado = 0);

// What a hook throws to unwind to its installer instead of ending the process (batch mode, tests).
// The error protocol's steps (Paso, Silencioso) let it through: an end of the program is not an
// error of the step that asked for it.
struct FinDePrograma {
    int estado;
};

// The hook receives the exit status; when it returns, the program ends anyway.
void InstalarTerminacion(std::function<void(int)> gancho);

}  // namespace margenes
