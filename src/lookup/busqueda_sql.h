#pragma once

#include <QString>

namespace margenes {

// The LIKE pattern of a text typed in a lookup window's search box, as a quoted SQL text with
// its inner quotes doubled. The text's own "%", "_", "[" and the escape character "\" match
// themselves (the condition that uses it carries ESCAPE '\'), so nothing typed changes the
// statement's shape; only the gaps the window asks for are wildcards.
//  - `enCualquierParte` (the window's LIKE setting): the text anywhere, each blank a gap:
//    'a b' -> '%a%b%'.
//  - otherwise the text at the start of the column, "*" standing for any run: 'a*b' -> 'a%b%'.
QString PatronBusqueda(const QString& texto, bool enCualquierParte);

// The whole condition: `columna` like the pattern, with its ESCAPE clause. The column name is
// the window's own (a field name of its statement), never typed text.
QString CondicionBusqueda(const QString& columna, const QString& texto, bool enCualquierParte);

}  // namespace margenes
