#pragma once

#include <QString>
#include <QStringList>

namespace margenes {

// Text rules of the program. Keys, table and field names, SQL keywords and file extensions are
// compared without regard to letter case, always through these helpers.

bool IgualTexto(const QString& a, const QString& b);  // case-insensitive equality
// 1-based position of `buscado` in `texto` from position `desde` (case-insensitive), 0 when
// absent; an empty `buscado` is found at `desde` when that lies inside the text (or one past it).
// `desde` below 1 raises 5.
int PosTexto(const QString& texto, const QString& buscado, int desde = 1);
bool ContieneTexto(const QString& texto, const QString& buscado);
// Replaces every occurrence, case-insensitively.
QString ReemplazarTodo(const QString& texto, const QString& buscado, const QString& nuevo);

// Trimming removes blanks (code 32) only; tabs and line breaks stay.
QString Recortar(const QString& texto);
QString RecortarIzq(const QString& texto);
QString RecortarDer(const QString& texto);

// Left$/Right$/Mid$ with the suite's 1-based, forgiving bounds (never fail on short texts).
// As in the suite's language, a negative length or an `inicio` below 1 raises 5; a length of
// -1 in Medio means "to the end".
QString Izquierda(const QString& texto, int n);
QString Derecha(const QString& texto, int n);
QString Medio(const QString& texto, int inicio, int n = -1);

// "Numeric value of the text": the leading number of the text after leading blanks, tabs and
// line feeds (sign, digits, one ".", an exponent), 0 when there is none; never fails.
// "12abc" -> 12, " -3.5x" -> -3.5, "abc" -> 0, "" -> 0, "1e3" -> 1000.
// Beyond the double range it gives +-infinity (a currency conversion of it then overflows).
double ValorNumericoTexto(const QString& texto);

}  // namespace margenes
