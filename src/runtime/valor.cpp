/*
 * Implements the conversions of the variant value Valor. Each Como* method switches on the
 * alternative it holds and either returns it directly or passes it through a helper in the
 * anonymous namespace. When a conversion cannot be made, the helper Error raises ErrorEjecucion.
 * Dates and numbers meet through serial day numbers: SerialDe turns a date into one and
 * FechaDeSerial reads one back. Texts are read through the strict number reader of numero_texto.h,
 * or through a fixed list of Qt date formats. Null raises 94 in every conversion; Empty gives 0,
 * false or an empty text, except in ComoFecha, where it is a type mismatch.
 */
#include "runtime/valor.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "runtime/error_ejecucion.h"
#include "runtime/numero_texto.h"
#include "runtime/texto.h"

namespace margenes {

namespace {

// Marked noreturn so the switch cases that call it need no break or return after it.
[[noreturn]] void Error(long numero) {
    throw ErrorEjecucion::De(numero);
}

// Serial day numbers count days from 30/12/1899; the time is the fraction, which keeps its sign
// apart from the day's (-1.25 is 29/12/1899 06:00).
constexpr qint64 kMsPorDia = 86400000;
// FechaDeSerial accepts serials from kPrimerSerial up to, but not including, kFinSerial.
constexpr double kPrimerSerial = -657434.0;  // 01/01/0100
constexpr double kFinSerial = 2958466.0;     // just after 31/12/9999

QDate OrigenSerial() {
    return QDate(1899, 12, 30);
}

// The whole days come from daysTo the origin. The time fraction is added for days on or after the
// origin and subtracted for days before it, so 29/12/1899 06:00 gives -1 - 0.25 = -1.25. An
// invalid QDateTime raises 13.
double SerialDe(const QDateTime& fecha) {
    if (!fecha.isValid()) Error(err::kTiposNoCoinciden);
    const auto dias = static_cast<double>(OrigenSerial().daysTo(fecha.date()));
    const double fraccion =
        static_cast<double>(fecha.time().msecsSinceStartOfDay()) / static_cast<double>(kMsPorDia);
    return dias >= 0 ? dias + fraccion : dias - fraccion;
}

// Inverse of SerialDe: the truncated part is the day offset and the absolute fractional part, in
// whole milliseconds, is the time. For example, -1.25 gives day -1 (29/12/1899) and 0.25 *
// 86400000 = 21600000 ms, which is 06:00. NaN, infinities and serials outside the range raise 6.
QDateTime FechaDeSerial(double serial) {
    if (!std::isfinite(serial) || serial < kPrimerSerial || serial >= kFinSerial) {
        Error(err::kDesbordamiento);
    }
    const double dias = std::trunc(serial);
    // llround can give exactly 86400000 for a fraction within half a millisecond of 1; the check
    // below carries that into the next day.
    qint64 ms = std::llround(std::fabs(serial - dias) * static_cast<double>(kMsPorDia));
    QDate dia = OrigenSerial().addDays(static_cast<qint64>(dias));
    if (ms >= kMsPorDia) {  // rounded up to the next midnight
        dia = dia.addDays(1);
        ms = 0;
    }
    return QDateTime(dia, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

// Whole number nearest to `valor`, ties to even; NaN and values outside 64 bits overflow.
qint64 RedondearEntero(double valor) {
    // 2^63 is exact as a double; every double below it in magnitude fits once rounded.
    constexpr double kLimite = 9223372036854775808.0;
    // Exactly 2^63 is rejected while -2^63 is accepted, which matches the qint64 range.
    if (!std::isfinite(valor) || valor >= kLimite || valor < -kLimite) Error(err::kDesbordamiento);
    return static_cast<qint64>(std::nearbyint(valor));  // the default mode rounds ties to even
}

// Shortest text that reads back as the same double, plain up to 15 integer digits and down to
// 0.00001, otherwise with an exponent ("1E+20", "1.5E-07").
QString TextoDoble(double valor) {
    if (valor == 0.0) return QStringLiteral("0");  // never "-0"
    if (std::isnan(valor)) return QStringLiteral("NaN");
    if (std::isinf(valor)) return valor > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");
    char buffer[64];
    // Scientific to_chars with no precision gives the shortest round-trip digits, for example
    // 1234.5 as "1.2345e+03". The loop below drops the sign and the point to leave "12345", and
    // the exponent read after 'e' is 3.
    const auto resultado =
        std::to_chars(buffer, buffer + sizeof buffer, valor, std::chars_format::scientific);
    const std::string cientifico(buffer, resultado.ptr);
    const std::size_t e = cientifico.find('e');
    const bool negativo = cientifico[0] == '-';
    std::string digitos;
    for (std::size_t i = negativo ? 1 : 0; i < e; ++i) {
        if (cientifico[i] != '.') digitos += cientifico[i];
    }
    const int exponente = std::stoi(cientifico.substr(e + 1));
    std::string texto;
    // An exponent of 15 and up, or below -5, keeps the scientific form with at least two exponent
    // digits: 1.5e-07 becomes "1.5E-07" and 1e20 becomes "1E+20".
    if (exponente >= 15 || exponente < -5) {
        texto = digitos.substr(0, 1);
        if (digitos.size() > 1) texto += '.' + digitos.substr(1);
        const int magnitud = std::abs(exponente);
        texto += exponente < 0 ? "E-" : "E+";
        if (magnitud < 10) texto += '0';
        texto += std::to_string(magnitud);
    } else if (exponente < 0) {
        // Exponents from -1 to -5 put leading zeros before the digits: 1.5e-03 gives "0." + "00" +
        // "15" = "0.0015".
        texto = "0." + std::string(static_cast<std::size_t>(-exponente - 1), '0') + digitos;
    } else if (digitos.size() <= static_cast<std::size_t>(exponente) + 1) {
        // When every digit lies before the point, zeros are padded on: 1.2e+05 gives "12" + "0000"
        // = "120000".
        texto = digitos + std::string(exponente + 1 - digitos.size(), '0');
    } else {
        // Otherwise the point goes after exponent + 1 digits: "12345" with exponent 3 gives
        // "1234.5".
        texto = digitos.substr(0, exponente + 1) + '.' + digitos.substr(exponente + 1);
    }
    if (negativo) texto.insert(texto.begin(), '-');
    return QString::fromLatin1(texto);
}

// An invalid date gives an empty text. The time is appended only when the hour, minute or second
// is non-zero, so milliseconds alone do not show it.
QString TextoFecha(const QDateTime& fecha) {
    if (!fecha.isValid()) return QString();
    QString texto = fecha.date().toString(QStringLiteral("dd/MM/yyyy"));
    const QTime hora = fecha.time();
    if (hora.hour() != 0 || hora.minute() != 0 || hora.second() != 0) {
        texto += hora.toString(QStringLiteral(" HH:mm:ss"));
    }
    return texto;
}

// The strict reading of a text as a double: a number with blanks around it, else 13.
double DobleDeTexto(const QString& texto) {
    detalle::NumeroLeido numero;
    if (!detalle::LeerNumeroEstricto(texto, numero)) Error(err::kTiposNoCoinciden);
    const double valor = detalle::ComoDoble(numero);
    // A text that reads as a number but exceeds the double range raises 6 rather than 13.
    if (std::isinf(valor)) Error(err::kDesbordamiento);
    return valor;
}

// Tries the date-time formats first and then the plain date formats, returning the first valid
// reading; a plain date becomes the start of that day. Only blanks are trimmed, so a tab around
// the text makes every format fail and raises 13.
QDateTime FechaDeTexto(const QString& texto) {
    const QString limpio = Recortar(texto);
    static const char* const kFormatosFechaHora[] = {
        "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss",
        "yyyy-MM-ddTHH:mm:ss",     "yyyy-MM-dd HH:mm",        "yyyy-MM-ddTHH:mm",
        "d/M/yyyy H:mm:ss",        "d/M/yyyy H:mm",
    };
    for (const char* formato : kFormatosFechaHora) {
        const QDateTime fecha = QDateTime::fromString(limpio, QString::fromLatin1(formato));
        if (fecha.isValid()) return fecha;
    }
    for (const char* formato : {"yyyy-MM-dd", "d/M/yyyy"}) {
        const QDate dia = QDate::fromString(limpio, QString::fromLatin1(formato));
        if (dia.isValid()) return dia.startOfDay();
    }
    Error(err::kTiposNoCoinciden);
}

}  // namespace

// Null is an alternative of its own, apart from the default-constructed Empty (monostate), so it
// needs this factory.
Valor Valor::Nulo() {
    Valor valor;
    valor.dato_ = NuloT{};
    return valor;
}

Valor::Tipo Valor::tipo() const {
    // The order of the alternatives is the order of Tipo.
    return static_cast<Tipo>(dato_.index());
}

bool Valor::EsNumero() const {
    switch (tipo()) {
        case Tipo::Booleano:
        case Tipo::Entero:
        case Tipo::Doble:
        case Tipo::Moneda:
            return true;
        default:
            return false;
    }
}

QString Valor::ComoTexto() const {
    switch (tipo()) {
        case Tipo::Vacio:
            return QString();
        case Tipo::Nulo:
            Error(err::kUsoNoValidoDeNull);
        case Tipo::Booleano:
            return std::get<bool>(dato_) ? QStringLiteral("True") : QStringLiteral("False");
        case Tipo::Entero:
            return QString::number(std::get<qint64>(dato_));
        case Tipo::Doble:
            return TextoDoble(std::get<double>(dato_));
        case Tipo::Moneda:
            return std::get<Moneda>(dato_).Texto();
        case Tipo::Texto:
            return std::get<QString>(dato_);
        case Tipo::Fecha:
            return TextoFecha(std::get<QDateTime>(dato_));
    }
    return QString();
}

double Valor::ComoDoble() const {
    switch (tipo()) {
        case Tipo::Vacio:
            return 0.0;
        case Tipo::Nulo:
            Error(err::kUsoNoValidoDeNull);
        case Tipo::Booleano:
            return std::get<bool>(dato_) ? -1.0 : 0.0;
        case Tipo::Entero:
            return static_cast<double>(std::get<qint64>(dato_));
        case Tipo::Doble:
            return std::get<double>(dato_);
        case Tipo::Moneda:
            return std::get<Moneda>(dato_).ComoDoble();
        case Tipo::Texto:
            return DobleDeTexto(std::get<QString>(dato_));
        case Tipo::Fecha:
            return SerialDe(std::get<QDateTime>(dato_));
    }
    return 0.0;
}

Moneda Valor::ComoMoneda() const {
    switch (tipo()) {
        case Tipo::Vacio:
            return Moneda();
        case Tipo::Nulo:
            Error(err::kUsoNoValidoDeNull);
        case Tipo::Booleano:
            // True converts to -1, as in every numeric conversion of a Boolean here.
            return Moneda::DesdeEntero(std::get<bool>(dato_) ? -1 : 0);
        case Tipo::Entero:
            return Moneda::DesdeEntero(std::get<qint64>(dato_));
        case Tipo::Doble:
            return Moneda::DesdeDoble(std::get<double>(dato_));
        case Tipo::Moneda:
            return std::get<Moneda>(dato_);
        // A text that Moneda::DesdeTexto cannot read gives no value and raises 13.
        case Tipo::Texto: {
            // Read as decimal, not through a double, so "0.00015" rounds as written.
            const std::optional<Moneda> moneda = Moneda::DesdeTexto(std::get<QString>(dato_));
            if (!moneda) Error(err::kTiposNoCoinciden);
            return *moneda;
        }
        case Tipo::Fecha:
            // A date converts through its serial as a double, so the time fraction is rounded to
            // the currency scale.
            return Moneda::DesdeDoble(SerialDe(std::get<QDateTime>(dato_)));
    }
    return Moneda();
}

qint64 Valor::ComoEntero() const {
    switch (tipo()) {
        case Tipo::Vacio:
            return 0;
        case Tipo::Nulo:
            Error(err::kUsoNoValidoDeNull);
        case Tipo::Booleano:
            return std::get<bool>(dato_) ? -1 : 0;
        case Tipo::Entero:
            return std::get<qint64>(dato_);
        case Tipo::Doble:
            return RedondearEntero(std::get<double>(dato_));
        // Rounds the scaled integer half to even in integer arithmetic. With scale S, a raw 2.5·S
        // gives cociente 2, and doble equals S with an even cociente, so the result stays 2. A raw
        // 3.5·S has an odd cociente and becomes 4, and -2.5·S stays -2.
        case Tipo::Moneda: {
            const qint64 crudo = std::get<Moneda>(dato_).Crudo();
            qint64 cociente = crudo / Moneda::kEscala;
            const qint64 resto = crudo % Moneda::kEscala;  // carries the sign of crudo
            const qint64 doble = 2 * (resto < 0 ? -resto : resto);
            if (doble > Moneda::kEscala || (doble == Moneda::kEscala && cociente % 2 != 0)) {
                cociente += crudo < 0 ? -1 : 1;
            }
            return cociente;
        }
        case Tipo::Texto: {
            // Exact, so whole numbers up to the 64-bit limits survive.
            detalle::NumeroLeido numero;
            if (!detalle::LeerNumeroEstricto(std::get<QString>(dato_), numero)) {
                Error(err::kTiposNoCoinciden);
            }
            const std::optional<qint64> entero = detalle::ComoEscalado(numero, 0);
            if (!entero) Error(err::kDesbordamiento);
            return *entero;
        }
        case Tipo::Fecha:
            return RedondearEntero(SerialDe(std::get<QDateTime>(dato_)));
    }
    return 0;
}

bool Valor::ComoBooleano() const {
    switch (tipo()) {
        case Tipo::Vacio:
            return false;
        case Tipo::Nulo:
            Error(err::kUsoNoValidoDeNull);
        case Tipo::Booleano:
            return std::get<bool>(dato_);
        case Tipo::Entero:
            return std::get<qint64>(dato_) != 0;
        case Tipo::Doble:
            return std::get<double>(dato_) != 0.0;
        case Tipo::Moneda:
            return std::get<Moneda>(dato_).Crudo() != 0;
        case Tipo::Texto: {
            // The text is trimmed before the True/False match, so " true " is true. Any other text
            // must be a strict number: "0" is false and "abc" raises 13.
            const QString texto = Recortar(std::get<QString>(dato_));
            if (IgualTexto(texto, QStringLiteral("True"))) return true;
            if (IgualTexto(texto, QStringLiteral("False"))) return false;
            return DobleDeTexto(texto) != 0.0;
        }
        case Tipo::Fecha:
            return SerialDe(std::get<QDateTime>(dato_)) != 0.0;
    }
    return false;
}

// Empty and Boolean fall to the default and raise 13. Numbers become a serial through ComoDoble,
// so 1.5 is 31/12/1899 12:00.
QDateTime Valor::ComoFecha() const {
    switch (tipo()) {
        case Tipo::Nulo:
            Error(err::kUsoNoValidoDeNull);
        case Tipo::Fecha:
            return std::get<QDateTime>(dato_);
        case Tipo::Texto:
            return FechaDeTexto(std::get<QString>(dato_));
        case Tipo::Entero:
        case Tipo::Doble:
        case Tipo::Moneda:
            return FechaDeSerial(ComoDoble());
        default:
            Error(err::kTiposNoCoinciden);
    }
}

// Compares the variants, so a different alternative is unequal even for the same number (Entero 1
// and Doble 1.0 differ). Two Null values are equal through NuloT's defaulted ==.
bool Valor::operator==(const Valor& otro) const {
    return dato_ == otro.dato_;
}

}  // namespace margenes
