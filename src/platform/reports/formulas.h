#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "runtime/valor.h"

namespace margenes::reportes {

// A fault in a formula's text: which formula, where (1-based character position) and what.
class ErrorFormula : public std::runtime_error {
  public:
    ErrorFormula(QString formula, int posicion, QString mensaje);
    const QString& Formula() const { return formula_; }
    int Posicion() const { return posicion_; }
    const QString& Mensaje() const { return mensaje_; }
    // "La fórmula GRUPO tiene un error en la posición 12: ..."
    QString Texto() const;

  private:
    QString formula_;
    int posicion_;
    QString mensaje_;
};

struct Nodo;
using Formula = std::shared_ptr<const Nodo>;

// What a formula text may hold. Layout files come from outside the program, so a formula is
// refused before it could take the stack of the parser, the evaluation or the freeing of its
// tree: at most this many characters, and at most this many levels nested (parentheses, "not",
// and operators over operators). A long chain "a + b + c ..." is one level.
inline constexpr int kMaxLargoFormula = 65536;
inline constexpr int kMaxNivelesFormula = 200;

// Parses the report formula language: texts in single or double quotes, numbers,
// {table.field}, {@Formula}, +, comparisons (=, <>, <, <=, >, >=), and, or, not, parentheses.
// `nombre` names the formula in errors. An empty text is an empty formula (its value is "").
Formula Analizar(const QString& nombre, const QString& texto);

// What a formula reads while it is evaluated.
struct Contexto {
    // The value of {table.field} in the current row (names as written, without braces).
    std::function<Valor(const QString& tabla, const QString& campo)> campo;
    // The value of {@Name}.
    std::function<Valor(const QString& nombre)> formula;
};

// Evaluates: + adds numbers or joins texts (a text and a number join as texts, a Null joins as
// ""), comparisons of texts ignore letter case and trailing blanks, a comparison with a Null is
// false, and/or/not on booleans (a number is true when non-zero, a Null is false). Raises
// ErrorFormula on values that do not fit the operator; the context's functions may raise too.
Valor Evaluar(const Formula& f, const Contexto& contexto);

// The name the formula was parsed with; whether its text was empty (or blank).
QString Nombre(const Formula& f);
bool EsVacia(const Formula& f);
// How deep the formula goes when it is evaluated: 1 for a single value (or an empty formula),
// one more for each operator above it; never more than kMaxNivelesFormula + 1.
int Niveles(const Formula& f);

// The {table.field} references of a formula, as "table.field", in order of first appearance
// (a field named twice, in any letter case, is listed once).
QStringList CamposUsados(const Formula& f);
// The {@Name} references of a formula, in the same way.
QStringList FormulasUsadas(const Formula& f);

// The selection formula as a WHERE condition with bound values ("?" placeholders, values in
// order), when it can be expressed: comparisons between a field and constants, and/or/not,
// parentheses; a comparison between two fields too. `columna` turns table and field into the
// column expression of the query. An empty formula gives an empty text (no condition).
// std::nullopt when it cannot (the caller then filters the rows in memory).
struct CondicionSql {
    QString texto;
    QList<Valor> valores;
};
std::optional<CondicionSql> ComoCondicionSql(
    const Formula& f,
    const std::function<QString(const QString& tabla, const QString& campo)>& columna);

// Splits "Name = value" (blanks around "=" allowed) into name and value text; false when the text
// is not of that form. "Lista1='   1'" gives Lista1 and '   1'.
bool PartirAsignacion(const QString& texto, QString& nombre, QString& valor);

}  // namespace margenes::reportes
