#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace margenes {

// One column name and its literal text.
using CampoValor = QPair<QString, QString>;
using CamposValores = QList<CampoValor>;

// The program's field/value list, from which ArmaSentencia builds INSERT and UPDATE texts.
inline CamposValores gCamposValores;

// Appends one pair to gCamposValores (a new list when `Inicializar`). Every "'" is removed from
// `Valor` first (the caller's variable too); the value "NULL" in any case is stored as Null.
void AgregaCampoValor(const QString& Campo, QString& Valor, const QString& Tipo, bool Inicializar);

// A text between single quotes with every inner quote doubled: no value can end the literal
// early. Used wherever the program writes a value into SQL text.
QString TextoSql(const QString& valor);

}  // namespace margenes
