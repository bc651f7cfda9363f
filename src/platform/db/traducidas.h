#pragma once

// What the engines that translate SQL Server's dialect (the embedded engine and PostgreSQL
// through ODBC) do alike with the translated statements: run a batch, accept bound values for
// one statement only, write the insert of an updatable recordset.

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/db/codigos.h"
#include "platform/db/motor.h"
#include "platform/db/tsql/tsql.h"

namespace margenes::db {

// Runs a translated batch on `motor`: transaction statements through its own Comenzar,
// Confirmar and Deshacer; queries and procedure calls through `correr(sentencia, resultados)`,
// which appends what they return.
template <typename Correr>
QList<Resultado> CorrerTraducidas(Motor& motor, const QList<tsql::Sentencia>& sentencias,
                                  Correr&& correr) {
    QList<Resultado> resultados;
    for (const tsql::Sentencia& s : sentencias) {
        switch (s.clase) {
            case tsql::Sentencia::Clase::Comienzo:
                motor.Comenzar();
                break;
            case tsql::Sentencia::Clase::Confirmar:
                motor.Confirmar();
                break;
            case tsql::Sentencia::Clase::Deshacer:
                motor.Deshacer();
                break;
            case tsql::Sentencia::Clase::Consulta:
            case tsql::Sentencia::Clase::Procedimiento:
                correr(s, resultados);
                break;
        }
    }
    return resultados;
}

// The text of the one query a statement with bound values must translate to: a batch would hand
// the values to each of its parts, so anything else is refused as the engine `origen`.
inline QString ConsultaConValores(const QList<tsql::Sentencia>& sentencias, const QString& origen) {
    if (sentencias.size() != 1 || sentencias.first().clase != tsql::Sentencia::Clase::Consulta) {
        throw ErrorMotor(ErrorProveedor{
            QStringLiteral("42000"), error::kErrorComando,
            QStringLiteral("Una consulta con valores enlazados debe ser una sola instrucción."),
            nativo::kSintaxis, origen});
    }
    return sentencias.first().texto;
}

// "INSERT INTO tabla (n1,n2) VALUES (m1,m2)", or "... DEFAULT VALUES" with no column; names and
// marks already written for the engine.
inline QString TextoInsercion(const QString& tabla, const QStringList& nombres,
                              const QStringList& marcas) {
    QString sql = QStringLiteral("INSERT INTO ") + tabla;
    if (nombres.isEmpty()) return sql + QStringLiteral(" DEFAULT VALUES");
    return sql + QStringLiteral(" (") + nombres.join(u',') + QStringLiteral(") VALUES (") +
           marcas.join(u',') + u')';
}

}  // namespace margenes::db
