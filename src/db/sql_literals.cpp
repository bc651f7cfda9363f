// How values become SQL literals, the field type classes that choose the rule, and the small
// name-cleaning operations of the database class.
#include "db/sql_literals.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "db/db_dll.h"
#include "runtime/error_ejecucion.h"
#include "runtime/texto.h"
#include "startup/suite_library.h"

namespace margenes {

namespace {

// A field type code given as a number or as its decimal text; nullopt when it is neither.
std::optional<double> CodigoDeTipo(const Valor& Qtype) {
    switch (Qtype.tipo()) {
        case Valor::Tipo::Entero:
        case Valor::Tipo::Doble:
        case Valor::Tipo::Moneda:
            return Qtype.ComoDoble();
        case Valor::Tipo::Texto:
            try {
                return Qtype.ComoDoble();
            } catch (const ErrorEjecucion&) {
                return std::nullopt;  // a text that is no number is no type code
            }
        default:
            return std::nullopt;
    }
}

bool EsCodigoDe(const Valor& Qtype, std::initializer_list<int> codigos) {
    const std::optional<double> codigo = CodigoDeTipo(Qtype);
    if (!codigo) return false;
    return std::any_of(codigos.begin(), codigos.end(),
                       [&](int c) { return *codigo == static_cast<double>(c); });
}

[[noreturn]] void ArgumentoNoValido(const char* rutina) {
    throw ErrorEjecucion::De(err::kLlamadaNoValida, QString::fromLatin1(rutina));
}

}  // namespace

// True only when CodigoDeTipo yields a number equal to one of these codes, so the text "7" and the
// number 7.0 both match, while "7.5", "abc" or a value of another kind match nothing.
bool DB_Dll::adodate(const Valor& Qtype) {
    return EsCodigoDe(Qtype, {7, 64, 133, 134, 135, 137});
}

bool DB_Dll::ADOText(const Valor& Qtype) {
    return EsCodigoDe(Qtype, {8, 129, 130, 200, 201, 202, 203});
}

bool DB_Dll::ADONumeric(const Valor& Qtype) {
    return EsCodigoDe(Qtype, {2, 3, 4, 5, 14, 16, 17, 18, 19, 20, 21, 131});
}

bool DB_Dll::ADOCurrency(const Valor& Qtype) {
    return EsCodigoDe(Qtype, {6});
}

bool DB_Dll::ADOBoolean(const Valor& Qtype) {
    return EsCodigoDe(Qtype, {11});
}

// Dates and texts get a single quote and every other code gets an empty string, so a caller can
// put the result on both sides of a value to build its literal.
QString DB_Dll::ADOComilla(const Valor& Qtype) {
    return adodate(Qtype) || ADOText(Qtype) ? QStringLiteral("'") : QString();
}

// `Tipo` picks the rule: "@" gives a number, "'" a quoted text, anything else the raw text. A null
// gives 0 as a number and NULL otherwise. For example, O'Brien with "'" gives 'O''Brien'.
Valor DB_Dll::SQLValue(const Valor& valor, const QString& Tipo) {
    const bool numerico = Tipo == QLatin1String("@");
    if (valor.EsNulo()) return Valor(numerico ? QStringLiteral("0") : QStringLiteral("NULL"));
    if (numerico) {
        // Moneda::Texto already writes "." and no grouping, whatever the user's locale.
        return Valor(Util().ValorNumerico(valor.ComoTexto()).Texto());
    }
    if (Tipo == QLatin1String("'")) return Valor(TextoSql(valor.ComoTexto()));
    return Valor(valor.ComoTexto());
}

QString DB_Dll::AddBrackets(const QString& rObjName) {
    // "Order Details" becomes "[Order Details]". "Orders" and "[Order Details]" come back
    // unchanged.
    if (rObjName.contains(u' ') && !rObjName.startsWith(u'[')) {
        return u'[' + rObjName + u']';
    }
    return rObjName;
}

QString DB_Dll::StripBrackets(const QString& rsObjName) {
    // Only the first character is checked: the first and last characters are then cut, so "[a b]"
    // gives "a b". A lone "[" raises kLlamadaNoValida.
    if (!rsObjName.startsWith(u'[')) return rsObjName;
    if (rsObjName.size() < 2) ArgumentoNoValido("StripBrackets");
    return rsObjName.mid(1, rsObjName.size() - 2);
}

// Changes the caller's string as well as returning it, cutting up to the first dot only:
// "own.Clientes" gives "Clientes", and "a.b.c" gives "b.c".
QString DB_Dll::StripOwner(QString& rsTblName) {
    const int punto = rsTblName.indexOf(u'.');
    if (punto >= 0) rsTblName = rsTblName.mid(punto + 1);
    return rsTblName;
}

QString DB_Dll::StripConnect(const QString& rsTblName) {
    // PosTexto counts from 1 and gives 0 when the arrow is absent. In "Tabla -> Origen" the arrow
    // is at 7, and 7 - 2 = 5 leaves "Tabla".
    const int flecha = PosTexto(rsTblName, QStringLiteral("->"));
    if (flecha == 0) return rsTblName;
    // "table -> source": the blank before the arrow goes too.
    if (flecha < 2) ArgumentoNoValido("StripConnect");
    return Izquierda(rsTblName, flecha - 2);
}

QString DB_Dll::StripFileName(const QString& rsFileName) {
    // Both separators: the program also runs where paths are written with "/".
    const int barra = std::max(rsFileName.lastIndexOf(u'\\'), rsFileName.lastIndexOf(u'/'));
    // "C:\dir\file.txt" gives "C:\dir", without the final separator; a bare name gives an empty
    // string.
    if (barra < 0) return QString();
    return rsFileName.left(barra);
}

QString DB_Dll::stSTF(QString& rsName, bool rnPart) {
    // Two or more dots go through StripOwner, which also rewrites `rsName`. With one dot, as in
    // "lib.Tabla", `rnPart` true gives "Tabla" and false gives "lib". False with no dot raises
    // kLlamadaNoValida.
    if (rsName.count(u'.') >= 2) return StripOwner(rsName);
    const int punto = rsName.indexOf(u'.');
    if (rnPart) return punto < 0 ? rsName : rsName.mid(punto + 1);
    if (punto < 0) ArgumentoNoValido("stSTF");
    return rsName.left(punto);
}

void AgregaCampoValor(const QString& Campo, QString& Valor, const QString& Tipo, bool Inicializar) {
    if (Inicializar) {
        // Either way the list ends in a blank pair, which the lines below fill in.
        gCamposValores = CamposValores{CampoValor()};
    } else {
        gCamposValores.append(CampoValor());
    }
    Valor.remove(u'\'');
    CampoValor& ultimo = gCamposValores.last();
    ultimo.first = Campo;
    if (Valor.toUpper() == QLatin1String("NULL")) {
        ultimo.second = QStringLiteral("Null");
    } else {
        // Because every quote was already removed, the "'" rule here only wraps the value and has
        // no inner quote to double.
        ultimo.second = DB().SQLValue(::margenes::Valor(Valor), Tipo).ComoTexto();
    }
}

QString TextoSql(const QString& valor) {
    // The copy keeps `replace`, which changes its string, away from the caller's text.
    return u'\'' + QString(valor).replace(u'\'', QStringLiteral("''")) + u'\'';
}

}  // namespace margenes
