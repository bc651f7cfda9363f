/*
 * Turns a text typed in a lookup's search box into a LIKE pattern and a full condition. Wildcards
 * appear only where the chosen mode asks for them, every other special character is escaped with a
 * backslash, and TextoSql quotes the whole pattern.
 */
#include "lookup/busqueda_sql.h"

#include "db/sql_literals.h"

namespace margenes {

namespace {

constexpr QChar kEscape = u'\\';

QString Escapado(QChar c) {
    switch (c.unicode()) {
        case u'%':
        case u'_':
        case u'[':
        case u'\\':
            return QString(kEscape) + c;
        default:
            return QString(c);
    }
}

}  // namespace

QString PatronBusqueda(const QString& texto, bool enCualquierParte) {
    QString patron;
    if (enCualquierParte) patron += u'%';
    for (const QChar c : texto) {
        if (enCualquierParte && c == u' ') {
            patron += u'%';
        } else if (!enCualquierParte && c == u'*') {
            patron += u'%';
        } else {
            patron += Escapado(c);
        }
    }
    // The closing wildcard is added in both modes, so the anywhere form is always '%…%' and the
    // starting form matches any tail: 'ab' gives 'ab%'.
    patron += u'%';
    return TextoSql(patron);
}

QString CondicionBusqueda(const QString& columna, const QString& texto, bool enCualquierParte) {
    return columna + QStringLiteral(" like ") + PatronBusqueda(texto, enCualquierParte) +
           QStringLiteral(" ESCAPE '\\' ");
}

}  // namespace margenes
