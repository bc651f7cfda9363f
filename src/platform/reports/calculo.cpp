/*
 * Keeps the named formulas, looked-up values and row columns of one report run, all keyed by
 * lower-case name, and evaluates layout expressions against them. Examinar, Recorrer and
 * AnalisisDe walk the formulas an expression uses, collecting the fields read, whether the result
 * depends on row or page, and the nesting levels; each named formula's result is memoised in
 * analisis_. Evaluar builds a Contexto whose callbacks read the current row or call ValorFormula,
 * which caches results in constantes_ for the whole run or in deEstaEvaluacion_ until the
 * outermost Evaluar ends. DefinirFormulas and DefinirValor empty both caches, so they belong
 * before evaluation starts.
 */
#include "platform/reports/calculo.h"

#include <algorithm>
#include <cmath>

#include "runtime/error_ejecucion.h"
#include "runtime/texto.h"

namespace margenes::reportes {

namespace {

// The origin given to every ErrorEjecucion raised by this file.
const QString kOrigen = QStringLiteral("MotorReportes");

// The runner's own values. Those of the page and the footer change while the report is drawn.
const QString kPaginaN = QStringLiteral("paginan");
const QString kPaginaM = QStringLiteral("paginam");
const QString kCantidad = QStringLiteral("cantidad");
const QString kFecha = QStringLiteral("fechaimpresion");
const QString kHora = QStringLiteral("horaimpresion");

// Page number, page count and footer row count change while drawing, so a formula that reads them
// is never constant.
bool EsPropiaVariable(const QString& clave) {
    return clave == kPaginaN || clave == kPaginaM || clave == kCantidad;
}
// The print date and time come from the constructor and stay fixed for the run, so they keep a
// formula constant.
bool EsPropiaFija(const QString& clave) {
    return clave == kFecha || clave == kHora;
}

// Every failure in this file, formula faults included, becomes an ErrorEjecucion with
// kLlamadaNoValida.
[[noreturn]] void Fallar(const QString& texto) {
    throw ErrorEjecucion(err::kLlamadaNoValida, texto, kOrigen);
}

}  // namespace

Calculador::Calculador(QDateTime impresion) : impresion_(std::move(impresion)) {}

// Names are lower-cased, so "Total" and "TOTAL" are one formula and the later text wins; a bad
// text stops the loop at that formula by throwing.
void Calculador::DefinirFormulas(const QList<QPair<QString, QString>>& formulas) {
    for (const auto& [nombre, texto] : formulas) {
        try {
            formulas_.insert(nombre.toLower(), Analizar(nombre, texto));
        } catch (const ErrorFormula& e) {
            Fallar(e.Texto());
        }
    }
    constantes_.clear();
    analisis_.clear();
}

// A value is looked up before constantes_ in ValorFormula, so it shadows a formula of the same
// name; the caches go because their results may have used the old meaning.
void Calculador::DefinirValor(const QString& nombre, const Valor& valor) {
    valores_.insert(nombre.toLower(), valor);
    constantes_.clear();
    analisis_.clear();
}

// Positions follow list order; a repeated name keeps the later position, since insert replaces.
// The per-node cache holds old positions, so it is emptied too.
void Calculador::DefinirCampos(const QStringList& campos) {
    campos_.clear();
    camposPorNodo_.clear();
    for (int i = 0; i < campos.size(); ++i) campos_.insert(campos[i].toLower(), i);
}

// True for formulas, looked-up values and the runner's five own names, in any letter case.
bool Calculador::Existe(const QString& nombre) const {
    const QString clave = nombre.toLower();
    return formulas_.contains(clave) || valores_.contains(clave) || EsPropiaVariable(clave) ||
           EsPropiaFija(clave);
}

Formula Calculador::FormulaDe(const QString& nombre) const {
    return formulas_.value(nombre.toLower());
}

void Calculador::DemasiadosNiveles(const QString& origen) {
    Fallar(QStringLiteral("La fórmula %1, con las fórmulas que usa, anida más de %2 niveles.")
               .arg(origen)
               .arg(kMaxNivelesFormula));
}

// `niveles`: what the formulas of `camino` take together; the expression at its top counts
// nothing, as in the evaluation.
void Calculador::Recorrer(const Formula& f, Analisis& a, QStringList& camino, int niveles,
                          const QString& origen) const {
    // Any field read makes the expression depend on the row; fields are kept once each,
    // case-insensitively, in the order first met.
    for (const QString& campo : reportes::CamposUsados(f)) {
        a.constante = false;
        if (!a.campos.contains(campo, Qt::CaseInsensitive)) a.campos << campo;
    }
    for (const QString& nombre : FormulasUsadas(f)) {
        const QString clave = nombre.toLower();
        if (EsPropiaVariable(clave)) {
            a.constante = false;
            continue;
        }
        // Fixed runner values and looked-up values add no fields, levels or row dependence.
        if (EsPropiaFija(clave) || valores_.contains(clave)) continue;
        // A direct use of the top expression's own name, e.g. formula A containing {@a}, is
        // refused before any descent.
        if (IgualTexto(clave, origen)) {
            Fallar(QStringLiteral("La fórmula %1 se usa a sí misma.").arg(nombre));
        }
        const Analisis usada = AnalisisDe(nombre, camino, niveles, origen);
        for (const QString& campo : usada.campos) {
            if (!a.campos.contains(campo, Qt::CaseInsensitive)) a.campos << campo;
        }
        // A formula is constant only if every formula it uses is; its levels are those of its
        // deepest use.
        a.constante = a.constante && usada.constante;
        a.niveles = std::max(a.niveles, usada.niveles);
    }
}

Calculador::Analisis Calculador::AnalisisDe(const QString& nombre, QStringList& camino, int niveles,
                                            const QString& origen) const {
    const QString clave = nombre.toLower();
    // A memoised result stores only the levels from that formula down, so it is still checked
    // against the depth of the current path: at 3 levels, a cached 5 fails any limit below 8.
    if (const auto hecho = analisis_.constFind(clave); hecho != analisis_.constEnd()) {
        if (niveles + hecho->niveles > kMaxNivelesFormula) DemasiadosNiveles(origen);
        return *hecho;
    }
    const Formula usada = formulas_.value(clave);
    // The message names the formula that made the use: the last one on the path, or the top
    // expression when the path is empty.
    if (!usada) {
        Fallar(QStringLiteral("La fórmula %1 usa {@%2}, que no existe en el reporte.")
                   .arg(camino.isEmpty() ? origen : camino.last(), nombre));
    }
    // `camino` holds the names on the current path, so A -> B -> A is caught at the second A.
    if (camino.contains(clave, Qt::CaseInsensitive)) {
        Fallar(QStringLiteral("La fórmula %1 se usa a sí misma.").arg(nombre));
    }
    // Checked on the way down, so that a long chain is refused before it is walked.
    const int propios = Niveles(usada);
    if (niveles + propios > kMaxNivelesFormula) DemasiadosNiveles(origen);
    // The name is pushed for the walk below it and popped after, so sibling branches do not see it
    // as a cycle.
    camino << nombre;
    Analisis a;
    Recorrer(usada, a, camino, niveles + propios, origen);
    camino.removeLast();
    // Own levels are added to the deepest use: a formula of 2 levels using one of 3 gives 5.
    a.niveles += propios;
    analisis_.insert(clave, a);
    return a;
}

// The top expression's own levels are not counted, and an empty origin falls back to the
// expression's name for messages.
Calculador::Analisis Calculador::Examinar(const Formula& f, const QString& origen) const {
    QStringList camino;
    Analisis a;
    Recorrer(f, a, camino, 0, origen.isEmpty() ? Nombre(f) : origen);
    return a;
}

// Used only for its errors; the walks still fill analisis_ for later calls.
void Calculador::Verificar(const QList<QPair<QString, Formula>>& expresiones) const {
    for (const auto& [nombre, f] : expresiones) Examinar(f, nombre);
}

QStringList Calculador::CamposDe(const Formula& f) const {
    return Examinar(f, QString()).campos;
}

bool Calculador::Constante(const Formula& f) const {
    return Examinar(f, QString()).constante;
}

// Runner names are checked first, so a formula or value with one of those names is never reached.
// Then come looked-up values, run constants, this evaluation's results, and finally a fresh
// evaluation.
Valor Calculador::ValorFormula(const QString& nombre, const Estado& estado) const {
    const QString clave = nombre.toLower();
    if (clave == kPaginaN) return Valor(estado.pagina);
    if (clave == kPaginaM) return Valor(estado.paginas);
    if (clave == kCantidad) return Valor(estado.cantidad);
    if (clave == kFecha) return Valor(impresion_.toString(QStringLiteral("dd/MM/yyyy")));
    if (clave == kHora) return Valor(impresion_.toString(QStringLiteral("HH:mm")));
    if (const auto v = valores_.constFind(clave); v != valores_.constEnd()) return *v;
    if (const auto v = constantes_.constFind(clave); v != constantes_.constEnd()) return *v;
    if (const auto v = deEstaEvaluacion_.constFind(clave); v != deEstaEvaluacion_.constEnd()) {
        return *v;
    }
    const Formula f = formulas_.value(clave);
    if (!f) Fallar(QStringLiteral("La fórmula {@%1} no existe en el reporte.").arg(nombre));
    // The in-course set catches a cycle at run time, e.g. through a formula defined after
    // Verificar was called.
    if (enCurso_.contains(clave))
        Fallar(QStringLiteral("La fórmula %1 se usa a sí misma.").arg(nombre));
    const int niveles = Niveles(f);
    // The running total of levels bounds the depth of nested Evaluar calls.
    if (nivelesEnCurso_ + niveles > kMaxNivelesFormula) DemasiadosNiveles(nombre);
    enCurso_.insert(clave);
    nivelesEnCurso_ += niveles;
    Valor v;
    try {
        v = Evaluar(f, estado);
    } catch (...) {
        enCurso_.remove(clave);
        nivelesEnCurso_ -= niveles;
        throw;
    }
    enCurso_.remove(clave);
    nivelesEnCurso_ -= niveles;
    // Formulas that read no row are worked out once per run; the others once per evaluation.
    QStringList camino;
    // A fresh path each time; the analysis is memoised, so this walk is normally a lookup.
    if (AnalisisDe(nombre, camino, 0, nombre).constante) {
        constantes_.insert(clave, v);
    } else {
        deEstaEvaluacion_.insert(clave, v);
    }
    return v;
}

Valor Calculador::Evaluar(const Formula& f, const Estado& estado) const {
    // The outermost evaluation forgets, when it ends, the values worked out for its state.
    struct Vuelta {
        const Calculador& c;
        // Only the outermost Vuelta sees the counter reach zero, so nested formula calls share one
        // deEstaEvaluacion_.
        explicit Vuelta(const Calculador& calculador) : c(calculador) { ++c.evaluaciones_; }
        ~Vuelta() {
            if (--c.evaluaciones_ == 0) c.deEstaEvaluacion_.clear();
        }
    } vuelta(*this);
    Contexto contexto;
    contexto.campo = [&](const QString& tabla, const QString& campo) -> Valor {
        // Found by name once per place in a formula, not once per row: the names are those of
        // the formula's node, and a copy of them kept here keeps their text from being reused.
        int i = -1;
        // A hit needs the node's address and the data of both names to match; otherwise the
        // position is looked up as lower-case "table.field" and stored, a miss (-1) included.
        const auto hecho = camposPorNodo_.constFind(&tabla);
        if (hecho != camposPorNodo_.cend() && hecho->tabla.constData() == tabla.constData() &&
            hecho->campo.constData() == campo.constData()) {
            i = hecho->indice;
        } else {
            i = campos_.value((tabla + u'.' + campo).toLower(), -1);
            camposPorNodo_.insert(&tabla, CampoDeNodo{tabla, campo, i});
        }
        // An unknown field fails even where there is no row, so a bad name shows up in the page
        // header too.
        if (i < 0) {
            Fallar(QStringLiteral("El campo {%1.%2} no está entre los datos del reporte.")
                       .arg(tabla, campo));
        }
        // In the page header (no row) or for a row shorter than the columns, a field reads as
        // Null.
        if (estado.fila == nullptr || i >= estado.fila->size()) return Valor::Nulo();
        return (*estado.fila)[i];
    };
    contexto.formula = [&](const QString& nombre) { return ValorFormula(nombre, estado); };
    try {
        return reportes::Evaluar(f, contexto);
    } catch (const ErrorFormula& e) {
        Fallar(e.Texto());
    }
}

// Empty and Null show as "", text is trimmed, and any other value uses ComoTexto as it stands.
QString Calculador::Texto(const Formula& f, const Estado& estado) const {
    const Valor v = Evaluar(f, estado);
    switch (v.tipo()) {
        case Valor::Tipo::Vacio:
        case Valor::Tipo::Nulo:
            return QString();
        case Valor::Tipo::Texto:
            return Recortar(v.ComoTexto());
        default:
            return v.ComoTexto();
    }
}

// Null is false, while Empty or blank text is true, so a blank condition lets the section through;
// anything else goes by ComoBooleano.
bool Calculador::Verdadero(const Formula& f, const Estado& estado) const {
    const Valor v = Evaluar(f, estado);
    if (v.EsNulo()) return false;
    if (v.EsVacio() || (v.tipo() == Valor::Tipo::Texto && Recortar(v.ComoTexto()).isEmpty())) {
        return true;
    }
    return v.ComoBooleano();
}

Valor Redondear(const Valor& v, int decimales) {
    if (!v.EsNumero() || v.tipo() == Valor::Tipo::Booleano) return v;
    // Decimals are clamped to 0..4. The currency's raw integer is divided by 10^(4-d); with d = 2
    // the factor is 100, and raw 12350 gives quotient 123 and remainder 50. Because 2 x 50 >= 100
    // it becomes 124, so 12400; raw -12350 becomes -12400.
    const int d = decimales < 0 ? 0 : (decimales > 4 ? 4 : decimales);
    try {
        const Moneda m =
            v.tipo() == Valor::Tipo::Entero ? Moneda::DesdeEntero(v.ComoEntero()) : v.ComoMoneda();
        qint64 factor = 1;
        for (int i = d; i < 4; ++i) factor *= 10;
        const qint64 crudo = m.Crudo();
        qint64 cociente = crudo / factor;
        const qint64 resto = crudo % factor;
        if (2 * (resto < 0 ? -resto : resto) >= factor) cociente += crudo < 0 ? -1 : 1;
        return Valor(Moneda::DesdeCrudo(cociente * factor));
    } catch (const ErrorEjecucion&) {
        // A value outside the currency range is rounded as a double; std::round also rounds half
        // away from zero.
        const double escala = std::pow(10.0, d);
        return Valor(std::round(v.ComoDoble() * escala) / escala);
    }
}

QString TextoNumero(const Valor& v, int decimales, bool miles, const QLocale& idioma) {
    if (v.EsNulo() || v.EsVacio()) return QString();
    if (v.EsNumero() && v.tipo() != Valor::Tipo::Booleano) {
        QLocale l = idioma;
        l.setNumberOptions(miles ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
        const double d = v.ComoDoble();
        // d == 0.0 also holds for -0.0, which is replaced by +0.0 so a zero never prints with a
        // sign.
        return l.toString(d == 0.0 ? 0.0 : d, 'f', decimales);
    }
    // Booleans and other non-numbers take this branch, and only text is trimmed.
    return v.tipo() == Valor::Tipo::Texto ? Recortar(v.ComoTexto()) : v.ComoTexto();
}

QString TextoNumeroPlano(const Valor& v, int decimales) {
    if (v.EsNulo() || v.EsVacio()) return QString();
    if (v.EsNumero() && v.tipo() != Valor::Tipo::Booleano) {
        const double d = v.ComoDoble();
        // QString::number does not use a locale, so the decimal point is always "." and there is
        // no grouping.
        return QString::number(d == 0.0 ? 0.0 : d, 'f', decimales);
    }
    return v.tipo() == Valor::Tipo::Texto ? Recortar(v.ComoTexto()) : v.ComoTexto();
}

Valor MargenDe(const Valor& precio, const Valor& costo, int decimales) {
    // Anything that is not a number counts as 0. Price 150 and cost 100 give 50 x 100 / 100 = 50;
    // a cost of 0 gives 100, or 0 when the price is 0 too.
    const auto numero = [](const Valor& v) { return v.EsNumero() ? v.ComoDoble() : 0.0; };
    const double p = numero(precio);
    const double c = numero(costo);
    if (c == 0.0) return Valor(Moneda::DesdeEntero(p == 0.0 ? 0 : 100));
    // Currency sums subtract exactly.
    double diferencia = p - c;
    if (precio.tipo() == Valor::Tipo::Moneda && costo.tipo() == Valor::Tipo::Moneda) {
        diferencia = (precio.ComoMoneda() - costo.ComoMoneda()).ComoDoble();
    }
    return Redondear(Valor(diferencia * 100.0 / c), decimales);
}

}  // namespace margenes::reportes
