#pragma once

#include <QDateTime>
#include <QString>
#include <variant>

#include "runtime/moneda.h"

namespace margenes {

// The variant value held by fields, arguments and cells: Empty, Null, Boolean, whole number,
// double, currency, text or date. Conversions are explicit; a strict conversion that cannot be
// made raises ErrorEjecucion (13 type mismatch, 94 invalid use of Null, 6 overflow).
class Valor {
  public:
    enum class Tipo { Vacio, Nulo, Booleano, Entero, Doble, Moneda, Texto, Fecha };

    Valor() = default;  // Empty
    Valor(bool v) : dato_(v) {}
    Valor(int v) : dato_(static_cast<qint64>(v)) {}
    Valor(long v) : dato_(static_cast<qint64>(v)) {}
    Valor(long long v) : dato_(static_cast<qint64>(v)) {}
    Valor(double v) : dato_(v) {}
    Valor(Moneda v) : dato_(v) {}
    Valor(const QString& v) : dato_(v) {}
    Valor(const char* v) : dato_(QString::fromUtf8(v)) {}
    Valor(const QDateTime& v) : dato_(v) {}
    Valor(const QDate& v) : dato_(v.startOfDay()) {}

    static Valor Nulo();

    Tipo tipo() const;
    bool EsVacio() const { return tipo() == Tipo::Vacio; }
    bool EsNulo() const { return tipo() == Tipo::Nulo; }
    bool EsNumero() const;  // Booleano, Entero, Doble or Moneda

    // Text form. Empty -> "", Boolean -> "True"/"False", numbers with "." as decimal point and
    // no grouping (doubles in their shortest exact form: 0.1 -> "0.1"),
    // dates as "dd/mm/yyyy" (with " hh:mm:ss" when there is a time). Null raises 94.
    QString ComoTexto() const;

    // Strict numeric conversions ("converted to a currency value"): Empty is 0, a Boolean is
    // -1 or 0, a text must be a number with optional blanks around it ("12.5", " -3 ", "1e3"),
    // otherwise 13 ("abc", " ", ""); Null raises 94; a date converts to its serial day number.
    double ComoDoble() const;
    Moneda ComoMoneda() const;
    // Rounds half to even, as the suite's language does; out of the 64-bit range: overflow.
    // Texts are read exactly ("9223372036854775807" survives).
    qint64 ComoEntero() const;
    // Empty -> false; numbers: non-zero; texts "True"/"False" (any case) or a number; else 13.
    bool ComoBooleano() const;
    // Dates; texts in ISO form ("2026-12-12", "2026-12-12 10:30:00", "2026-12-12T10:30:00")
    // or "dd/mm/yyyy" (with " hh:mm:ss" or " hh:mm"); numbers as serial day numbers (days from
    // 30/12/1899, the time as the fraction; outside the years 100 to 9999: overflow); else 13.
    QDateTime ComoFecha() const;

    // Equality of kind and content (used by tests and recordset change tracking).
    bool operator==(const Valor& otro) const;

  private:
    struct NuloT {
        bool operator==(const NuloT&) const = default;
    };
    using Dato =
        std::variant<std::monostate, NuloT, bool, qint64, double, Moneda, QString, QDateTime>;
    Dato dato_;
};

}  // namespace margenes
