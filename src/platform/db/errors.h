#pragma once

#include <QList>
#include <QString>
#include <stdexcept>

namespace margenes::db {

// One error reported by the provider or the server.
struct ErrorProveedor {
    QString SQLState;
    long Number = 0;  // the client's number (see codigos.h, error::)
    QString Description;
    long NativeError = 0;  // the server's number (see codigos.h, nativo::)
    QString Source;
};

// The connection's error list. A failing operation replaces its content with the new errors;
// a successful one leaves it as it was, so callers inspect it after the fact.
class Errors {
  public:
    int Count() const { return static_cast<int>(lista_.size()); }
    // 0-based; raises ErrorEjecucion 3265 outside the list.
    const ErrorProveedor& Item(int indice) const;
    void Clear() { lista_.clear(); }

    void Reemplazar(QList<ErrorProveedor> nuevos) { lista_ = std::move(nuevos); }
    void Agregar(ErrorProveedor e) { lista_.append(std::move(e)); }

  private:
    QList<ErrorProveedor> lista_;
};

// What an engine throws: the errors of the failed operation, first one first.
class ErrorMotor : public std::runtime_error {
  public:
    explicit ErrorMotor(QList<ErrorProveedor> errores);
    explicit ErrorMotor(ErrorProveedor error);
    const QList<ErrorProveedor>& Errores() const { return errores_; }

  private:
    QList<ErrorProveedor> errores_;
};

}  // namespace margenes::db
