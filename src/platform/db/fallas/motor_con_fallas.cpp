/*
 * Wraps a real engine and makes openings, statements and schema calls fail on request, using
 * counters in a ControlFallas shared with a test, while recording what it received. Abrir spends
 * failed openings before it reaches the real engine. Statements go through Antes, then the real
 * engine, then Despues, so a drop can strike before the work or after it. A drop sets cortada_ on
 * this wrapper only, until a real opening succeeds or Cerrar runs; the counters themselves are
 * shared, so every wrapper draws from the same budget.
 */
#include "platform/db/fallas/motor_con_fallas.h"

#include "platform/db/codigos.h"

namespace margenes::db {

MotorConFallas::MotorConFallas(std::unique_ptr<Motor> real, std::shared_ptr<ControlFallas> control)
    : real_(std::move(real)), control_(std::move(control)) {}

ErrorProveedor MotorConFallas::ErrorPerdida() {
    return {QStringLiteral("08S01"), error::kFalloGenerico,
            QStringLiteral("[DBNETLIB][ConnectionWrite (send()).]Error general de red. "
                           "Consulte la documentación de red."),
            nativo::kEnlacePerdido, QStringLiteral("Microsoft OLE DB Provider for SQL Server")};
}

void MotorConFallas::Abrir(const ParametrosConexion& parametros) {
    // Counted before any injected failure, so refused openings are counted too.
    ++control_->aperturas;
    if (control_->aperturasFallidas > 0) {
        --control_->aperturasFallidas;
        throw ErrorMotor(ErrorProveedor{
            QStringLiteral("08001"), error::kFalloGenerico,
            QStringLiteral("[DBNETLIB][ConnectionOpen (Connect()).]No existe el servidor SQL "
                           "Server o se ha denegado el acceso al mismo."),
            nativo::kServidorNoExiste, QStringLiteral("Microsoft OLE DB Provider for SQL Server")});
    }
    real_->Abrir(parametros);
    // Cleared only after the real engine opened; if it throws, the cut link stays cut.
    cortada_ = false;
}

void MotorConFallas::Cerrar() {
    real_->Cerrar();
    cortada_ = false;
}

bool MotorConFallas::Abierto() const {
    return real_->Abierto();
}

void MotorConFallas::Antes() {
    // A pending drop is spent only on a link not yet cut, so one count cuts one wrapper once;
    // later calls fail through cortada_ without spending more.
    if (control_->perdidasPendientes > 0 && !cortada_) {
        --control_->perdidasPendientes;
        ++control_->perdidasProducidas;
        cortada_ = true;
    }
    if (cortada_) throw ErrorMotor(ErrorPerdida());
    // A chosen error whose Number is 0 is ignored and its count is left untouched; a drop wins
    // over it.
    if (control_->erroresPendientes > 0 && control_->errorElegido.Number != 0) {
        --control_->erroresPendientes;
        throw ErrorMotor(control_->errorElegido);
    }
}

void MotorConFallas::Despues() {
    // The real engine has already done the work, so its result is discarded; only Ejecutar and
    // EjecutarConParametros call this.
    if (control_->perdidasTrasEjecutar > 0 && !cortada_) {
        --control_->perdidasTrasEjecutar;
        ++control_->perdidasProducidas;
        cortada_ = true;
        throw ErrorMotor(ErrorPerdida());
    }
}

QList<Resultado> MotorConFallas::Ejecutar(const QString& sql) {
    // Recorded before Antes, so statements refused by an injected fault also appear in sentencias
    // and textos.
    ++control_->sentencias;
    control_->textos << sql;
    Antes();
    QList<Resultado> resultados = real_->Ejecutar(sql);
    Despues();
    return resultados;
}

Resultado MotorConFallas::EjecutarConParametros(const QString& sql, const QList<Valor>& valores) {
    ++control_->sentencias;
    control_->textos << sql;
    Antes();
    Resultado resultado = real_->EjecutarConParametros(sql, valores);
    Despues();
    return resultado;
}

}  // namespace margenes::db
