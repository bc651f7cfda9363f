/*
 * Moneda stores an amount as a 64-bit count of 1/10000 units. Conversions and products go through
 * 128-bit intermediates and are rounded half to even. EnRango then checks that the result fits in
 * 64 bits. Sums and differences use checked builtin arithmetic. Whatever leaves the 64-bit range
 * goes through Desborde, which raises ErrorEjecucion 6.
 */
#include "runtime/moneda.h"

#include <cmath>
#include <limits>

#include "runtime/error_ejecucion.h"
#include "runtime/numero_texto.h"

namespace margenes {

namespace {

constexpr qint64 kMinimo = std::numeric_limits<qint64>::min();
constexpr qint64 kMaximo = std::numeric_limits<qint64>::max();

[[noreturn]] void Desborde() {
    throw ErrorEjecucion::De(err::kDesbordamiento);
}

// Narrows a 128-bit intermediate to the raw value, raising overflow when it does not fit.
qint64 EnRango(__int128 valor) {
    if (valor < kMinimo || valor > kMaximo) Desborde();
    return static_cast<qint64>(valor);
}

// magnitud / 2^bits, rounded half to even.
unsigned __int128 DividirPotenciaDeDos(unsigned __int128 magnitud, int bits) {
    if (bits == 0) return magnitud;
    const unsigned __int128 uno = 1;
    unsigned __int128 cociente = magnitud >> bits;
    const unsigned __int128 resto = magnitud & ((uno << bits) - 1);
    const unsigned __int128 mitad = uno << (bits - 1);
    if (resto > mitad || (resto == mitad && (cociente & 1) != 0)) ++cociente;
    return cociente;
}

// valor / 10000, rounded half to even.
__int128 DividirEscala(__int128 valor) {
    // Rounding works on the magnitude, so -2.5 and 2.5 round alike. For example, 25000 gives 2 and
    // 35000 gives 4.
    const bool negativo = valor < 0;
    const unsigned __int128 magnitud =
        negativo ? static_cast<unsigned __int128>(-valor) : static_cast<unsigned __int128>(valor);
    unsigned __int128 cociente = magnitud / Moneda::kEscala;
    const unsigned __int128 resto = magnitud % Moneda::kEscala;
    const unsigned __int128 mitad = Moneda::kEscala / 2;
    if (resto > mitad || (resto == mitad && (cociente & 1) != 0)) ++cociente;
    return negativo ? -static_cast<__int128>(cociente) : static_cast<__int128>(cociente);
}

}  // namespace

Moneda Moneda::DesdeDoble(double valor) {
    if (!std::isfinite(valor)) Desborde();
    if (valor == 0.0) return Moneda();
    // Exact arithmetic on the binary value: valor = mantisa * 2^potencia with a 53-bit mantisa,
    // so the product by the scale is exact and only the final rounding happens.
    int exponente = 0;
    // frexp gives a fraction in [0.5, 1). Scaling it by 2^53 gives the exact whole mantissa. For
    // example, 1.5 gives fraction 0.75 and exponent 1, so the mantissa is 3*2^51 and potencia is
    // -52. The product is 3*2^51*10000, and shifting it right by 52 gives raw 15000.
    const double fraccion = std::frexp(valor, &exponente);
    const auto mantisa = static_cast<qint64>(std::ldexp(fraccion, 53));
    const int potencia = exponente - 53;
    const __int128 producto = static_cast<__int128>(mantisa) * kEscala;  // below 2^67
    if (potencia >= 0) {
        if (potencia > 60) Desborde();  // would not fit in 128 bits, let alone 64
        return DesdeCrudo(EnRango(producto * (static_cast<__int128>(1) << potencia)));
    }
    // Shifting 2^67 right by 100 bits or more leaves less than one half.
    if (potencia <= -100) return Moneda();
    const bool negativo = producto < 0;
    // Negating is safe because the product is below 2^67 in magnitude.
    const auto magnitud = static_cast<unsigned __int128>(negativo ? -producto : producto);
    const auto redondeado = static_cast<__int128>(DividirPotenciaDeDos(magnitud, -potencia));
    return DesdeCrudo(EnRango(negativo ? -redondeado : redondeado));
}

Moneda Moneda::DesdeEntero(qint64 valor) {
    return DesdeCrudo(EnRango(static_cast<__int128>(valor) * kEscala));
}

std::optional<Moneda> Moneda::DesdeTexto(const QString& texto) {
    detalle::NumeroLeido numero;
    if (!detalle::LeerNumeroEstricto(texto, numero)) return std::nullopt;
    const std::optional<qint64> crudo = detalle::ComoEscalado(numero, 4);
    // A text that is no number gives nullopt, while a number too large for 64 bits raises overflow
    // instead.
    if (!crudo) Desborde();
    return DesdeCrudo(*crudo);
}

double Moneda::ComoDoble() const {
    // long double holds every 64-bit value exactly, so only the division rounds.
    return static_cast<double>(static_cast<long double>(crudo_) / kEscala);
}

QString Moneda::Texto() const {
    const bool negativo = crudo_ < 0;
    // The magnitude is taken in unsigned arithmetic, so the most negative raw value still works.
    // For example, raw -12500 gives "1", then the fraction "2500" trimmed to "25", making "-1.25".
    // Raw 5 gives "0.0005".
    const quint64 magnitud =
        negativo ? 0 - static_cast<quint64>(crudo_) : static_cast<quint64>(crudo_);
    QString texto = QString::number(magnitud / kEscala);
    if (negativo) texto.prepend(u'-');
    if (const quint64 fraccion = magnitud % kEscala; fraccion != 0) {
        QString decimales = QString::number(fraccion).rightJustified(4, u'0');
        while (decimales.endsWith(u'0')) decimales.chop(1);
        texto += u'.' + decimales;
    }
    return texto;
}

Moneda Moneda::operator+(Moneda otra) const {
    qint64 suma = 0;
    // The raw values share one scale, so they add directly. Wraparound is caught and raises
    // overflow.
    if (__builtin_add_overflow(crudo_, otra.crudo_, &suma)) Desborde();
    return DesdeCrudo(suma);
}

Moneda Moneda::operator-(Moneda otra) const {
    qint64 resta = 0;
    if (__builtin_sub_overflow(crudo_, otra.crudo_, &resta)) Desborde();
    return DesdeCrudo(resta);
}

Moneda Moneda::operator-() const {
    // The most negative 64-bit value has no positive counterpart.
    if (crudo_ == kMinimo) Desborde();
    return DesdeCrudo(-crudo_);
}

Moneda Moneda::operator*(Moneda otra) const {
    // Both raw values carry the scale: one scale too many, removed with rounding.
    const __int128 producto = static_cast<__int128>(crudo_) * otra.crudo_;
    return DesdeCrudo(EnRango(DividirEscala(producto)));
}

double Moneda::operator/(Moneda otra) const {
    if (otra.crudo_ == 0) {
        throw ErrorEjecucion::De(err::kDivisionPorCero);
    }
    // Both raw values carry the scale, so it cancels in the quotient.
    return static_cast<double>(static_cast<long double>(crudo_) / otra.crudo_);
}

}  // namespace margenes
