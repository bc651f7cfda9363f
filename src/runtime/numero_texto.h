#pragma once

// Internal to the runtime layer: the one reader of numbers written as text, shared by the
// lenient reading (ValorNumericoTexto), the strict conversions of Valor and Moneda::DesdeTexto.

#include <QString>
#include <optional>
#include <string>

namespace margenes::detalle {

// A decimal number as written: digits (integer and fraction digits together, no point),
// how many of them are fraction digits, and the written exponent.
struct NumeroLeido {
    bool negativo = false;
    std::string digitos;
    long decimales = 0;
    long exponente = 0;
};

// Reads the number at `pos` (sign, digits, one ".", an exponent "e"/"E" with optional sign);
// returns the position after it, or `pos` when no digit is there.
qsizetype LeerNumero(const QString& texto, qsizetype pos, NumeroLeido& numero);

// The whole text is one number, with blanks or tabs allowed around it.
bool LeerNumeroEstricto(const QString& texto, NumeroLeido& numero);

// The number as the nearest double; beyond the double range it gives +-infinity, below it 0.
double ComoDoble(const NumeroLeido& numero);

// The exact number times 10^escala, rounded half to even to a whole number; std::nullopt when it
// does not fit in 64 bits.
std::optional<qint64> ComoEscalado(const NumeroLeido& numero, int escala);

}  // namespace margenes::detalle
