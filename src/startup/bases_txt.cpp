/*
 * Reads and writes the five-field lines of the registered connections file. Both directions walk
 * the fields through Campos, which gives pointers in the fixed order Nombre, Dbname, Usuario,
 * Password, Servidor, so a field's position is the same when reading and writing. Writing refuses
 * any field that the reader would not give back unchanged.
 */
#include "startup/bases_txt.h"

#include <array>

#include "runtime/texto.h"

namespace margenes {

namespace {

constexpr int kCampos = 5;

// The non-const overload lets the reader fill the fields in place; the const one lets the writer
// compare a pointer with &Nombre to leave out the leading comma.
std::array<QString*, kCampos> Campos(LineaBases& l) {
    return {&l.Nombre, &l.Dbname, &l.Usuario, &l.Password, &l.Servidor};
}

std::array<const QString*, kCampos> Campos(const LineaBases& l) {
    return {&l.Nombre, &l.Dbname, &l.Usuario, &l.Password, &l.Servidor};
}

// The text of one field as written: quoted only when it holds a comma.
std::optional<QString> CampoEscrito(const QString& campo) {
    const QString t = Recortar(campo);
    // An inner quote matters only with a comma: "x\"y" is written as is, while "a,b" becomes
    // "\"a,b\"".
    if (t.contains(u'\r') || t.contains(u'\n') || t.startsWith(u'"')) return std::nullopt;
    if (!t.contains(u',')) return t;
    if (t.contains(u'"')) return std::nullopt;
    return u'"' + t + u'"';
}

}  // namespace

LineaBases LeerLineaBases(const QString& linea) {
    LineaBases resultado;
    const QStringView l =
        linea.endsWith(u'\r') ? QStringView(linea).chopped(1) : QStringView(linea);
    const qsizetype n = l.size();
    qsizetype i = 0;
    for (QString* campo : Campos(resultado)) {
        // When no comma is found, i is set to n+1. For "A,B" (n=3), "A" leaves i=2, "B" leaves
        // i=4, and the last three fields stay empty.
        if (i > n) break;  // the line ended before this field
        while (i < n && l[i] == u' ') ++i;
        qsizetype fin;
        if (i < n && l[i] == u'"') {
            // For "\"a,b\" x,c" the field is a,b; the text " x" up to the next comma is skipped
            // and the next field is c.
            const qsizetype cierre = l.indexOf(u'"', i + 1);
            const qsizetype hasta = cierre < 0 ? n : cierre;
            *campo = l.mid(i + 1, hasta - i - 1).toString();
            fin = cierre < 0 ? n : l.indexOf(u',', cierre + 1);
        } else {
            fin = l.indexOf(u',', i);
            *campo = Recortar(l.mid(i, (fin < 0 ? n : fin) - i).toString());
        }
        // Past the comma; without one, past the end, so the fields left stay empty.
        i = fin < 0 ? n + 1 : fin + 1;
    }
    return resultado;
}

std::optional<QString> EscribirLineaBases(const LineaBases& campos) {
    QString linea;
    for (const QString* campo : Campos(campos)) {
        const std::optional<QString> escrito = CampoEscrito(*campo);
        if (!escrito) return std::nullopt;
        if (campo != &campos.Nombre) linea += u',';
        linea += *escrito;
    }
    return linea;
}

}  // namespace margenes
