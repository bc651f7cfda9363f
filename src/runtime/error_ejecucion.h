#pragma once

#include <QString>
#include <exception>
#include <string>

namespace margenes {

// Run-time error numbers the program raises itself (the suite's language numbering).
namespace err {
constexpr long kLlamadaNoValida = 5;    // invalid procedure call or argument
constexpr long kDesbordamiento = 6;     // overflow
constexpr long kFueraDeIntervalo = 9;   // subscript out of range
constexpr long kDivisionPorCero = 11;   // division by zero
constexpr long kTiposNoCoinciden = 13;  // type mismatch
constexpr long kErrorInterno = 51;      // internal error (an unexpected C++ exception)
constexpr long kArchivoNoEncontrado = 53;
constexpr long kUsoNoValidoDeNull = 94;  // invalid use of Null
}  // namespace err

// The run-time error object: number, description and source, raised by every failing step,
// errors of the database and file layers included.
class ErrorEjecucion : public std::exception {
  public:
    // An empty description takes the standard one of the number.
    ErrorEjecucion(long numero, QString descripcion, QString origen = QString());

    long Numero() const { return numero_; }
    const QString& Descripcion() const { return descripcion_; }
    const QString& Origen() const { return origen_; }

    const char* what() const noexcept override { return what_.c_str(); }

    // The standard Spanish description for the numbers above ("No coinciden los tipos", ...).
    static QString DescripcionDe(long numero);
    static ErrorEjecucion De(long numero, const QString& origen = QString());

  private:
    long numero_;
    QString descripcion_;
    QString origen_;
    std::string what_;
};

}  // namespace margenes
