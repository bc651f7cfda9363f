#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace margenes {

// Currency: a 64-bit fixed-point number with four decimals, as the suite's database stores money.
// Every operation that leaves the range raises ErrorEjecucion 6 (overflow).
class Moneda {
  public:
    static constexpr qint64 kEscala = 10000;

    constexpr Moneda() = default;

    // Rounds half to even at the fourth decimal: 1234.56789 -> 1234.5679, 0.00005 -> 0.0000 or
    // 0.0001 by the binary value. NaN, infinities and values beyond the range: overflow.
    static Moneda DesdeDoble(double valor);
    static Moneda DesdeEntero(qint64 valor);
    // A text that is one decimal number with optional blanks around it ("12.5", " -3 ", "1e3"),
    // read exactly and rounded half to even at the fourth decimal ("0.00015" -> 0.0002);
    // std::nullopt when the text is no number ("abc", " ", ""); beyond the range: overflow.
    static std::optional<Moneda> DesdeTexto(const QString& texto);
    // The raw scaled value (units of 1/10000).
    static constexpr Moneda DesdeCrudo(qint64 crudo) {
        Moneda m;
        m.crudo_ = crudo;
        return m;
    }

    constexpr qint64 Crudo() const { return crudo_; }
    double ComoDoble() const;

    // Shortest text with "." as decimal point and no grouping: "12.5", "100", "-0.0001".
    QString Texto() const;

    Moneda operator+(Moneda otra) const;
    Moneda operator-(Moneda otra) const;
    Moneda operator-() const;
    // Product rounded half to even at the fourth decimal.
    Moneda operator*(Moneda otra) const;
    // Quotient as a double, as the suite's language divides currencies; a 0 divisor raises 11.
    double operator/(Moneda otra) const;

    constexpr auto operator<=>(const Moneda&) const = default;

  private:
    qint64 crudo_ = 0;
};

}  // namespace margenes
