#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "db/sql_literals.h"

namespace margenes {

// The program's statement list, run in one transaction by GActualizarDatoScript.
inline QStringList gSentencias;

// Runs the non-blank entries of `Sentencias` as one transaction on DB(): COMMIT on success; on
// a server error ROLLBACK, an AUX_ERR row, and the composed message (shown when
// `MostrarMensaje`).
void GActualizarDatoScript(QStringList& Sentencias, bool& HuboError, long& NumeroError,
                           bool SoloMensajeClave, bool SoloMensajeReferencia, QString& Script,
                           QString& Mensaje, bool MostrarMensaje);

// Builds one INSERT (or UPDATE) for `Tabla` from `Pares` and appends it to `Sentencias`,
// followed by one empty entry. Without `Conservar` the pair list is emptied afterwards.
void ArmaSentencia(CamposValores& Pares, QStringList& Sentencias, const QString& Tabla,
                   bool EsUpdate, QString& Where, bool Conservar);

// ---- Scripts on Oracle connections --------------------------------------------------------
// A script written for SQL Server is cut into single statements at the keywords that start
// one, and its transaction statements become the connection's own transaction calls.

struct PasoOracle {
    enum class Clase { Comenzar, Confirmar, Deshacer, Sentencia };
    Clase clase = Clase::Sentencia;
    QString texto;  // the statement, trimmed and not yet translated

    bool operator==(const PasoOracle&) const = default;
};

// The script without SET NOCOUNT and GO, on one line, with BEGIN/COMMIT/ROLLBACK TRANSACTION
// (or TRANS) written as SET TRANSACTION, COMMIT and ROLLBACK.
QString NormalizaScriptOracle(const QString& Script);
// The steps of a script, in order (the script is normalised first). Text before the first
// keyword belongs to no statement.
QList<PasoOracle> PasosScriptOracle(const QString& Script);
// A translated statement that is not sent: blank, or a SET NOCOUNT or IF NOT EXISTS part that
// Oracle has no use for.
bool DescartadaEnOracle(const QString& Traducida);

}  // namespace margenes
