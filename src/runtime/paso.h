#pragma once

#include <functional>
#include <string_view>

#include "runtime/error_ejecucion.h"

namespace margenes {

// Answer codes of message boxes and error treatments.
namespace resp {
constexpr int kAceptar = 1;
constexpr int kCancelar = 2;
constexpr int kAnular = 3;
constexpr int kReintentar = 4;
constexpr int kOmitir = 5;
constexpr int kSi = 6;
constexpr int kNo = 7;
}  // namespace resp

// An error treatment: shows or records the error and returns the answer
// (4 retry, 5 ignore, anything else leave).
using Tratamiento = std::function<int(const ErrorEjecucion& error, std::string_view rutina)>;

// Runs one step. On an error, asks `trata` and repeats the step on Retry; returns true to go on
// with the next step (after success or Ignore), false to leave.
// Any other C++ exception is handed to `trata` as ErrorEjecucion 51 with its what() text.
bool Paso(const Tratamiento& trata, std::string_view rutina, const std::function<void()>& paso);

// Runs one step and passes over any error silently.
void Silencioso(const std::function<void()>& paso);

}  // namespace margenes
