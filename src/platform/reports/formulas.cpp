/*
 * Parses a formula text into a tree of Nodo values, evaluates that tree for one row through the
 * callbacks of a Contexto, lists the fields and formulas it refers to, and turns it into an SQL
 * condition with placeholders where it can. Lector makes tokens one at a time as Analizador asks
 * for them, and Analizador builds the tree by precedence, bounding both open nesting and tree
 * height by kMaxNivelesFormula. Evaluador and TraductorSql each walk the finished tree
 * recursively, which is why that height is bounded. Every tree Analizar returns has a Raiz node
 * that carries the formula's name and has no operand when the text is blank. Faults in the text or
 * during evaluation are thrown as ErrorFormula with a 1-based position.
 */
#include "platform/reports/formulas.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "runtime/error_ejecucion.h"
#include "runtime/texto.h"

namespace margenes::reportes {

namespace {

// The one place the message is worded, so the text given to runtime_error and the one Texto()
// returns are the same sentence.
QString TextoError(const QString& formula, int posicion, const QString& mensaje) {
    return QStringLiteral("La fórmula %1 tiene un error en la posición %2: %3.")
        .arg(formula)
        .arg(posicion)
        .arg(mensaje);
}

}  // namespace

// The parts are kept apart as well as joined into the runtime_error message, so Texto() can
// rebuild the sentence from them.
ErrorFormula::ErrorFormula(QString formula, int posicion, QString mensaje)
    : std::runtime_error(TextoError(formula, posicion, mensaje).toStdString()),
      formula_(std::move(formula)),
      posicion_(posicion),
      mensaje_(std::move(mensaje)) {}

QString ErrorFormula::Texto() const {
    return TextoError(formula_, posicion_, mensaje_);
}

// OperadorSql gives each of these its SQL spelling, and Comparar turns each into a test on the
// sign of a three-way comparison.
enum class Operador { Igual, Distinto, Menor, MenorIgual, Mayor, MayorIgual };

// A node of the parsed tree; which fields matter depends on `clase`, and the operands are Formula
// handles built from shared_ptr<Nodo>.
struct Nodo {
    enum class Clase { Raiz, Constante, Campo, Formula, Suma, Comparacion, Y, O, No };
    Clase clase = Clase::Raiz;
    int posicion = 0;  // 1-based; for operators, where the (first) operator is written
    int altura = 0;    // operators on the longest way down to a value; 0 for a value
    Valor constante;
    QString tabla;   // Campo
    QString nombre;  // Campo: the field; Formula: the name; Raiz: the formula's own name
    Operador operador = Operador::Igual;
    // Raiz and No: one (Raiz: none for an empty formula); Comparacion: two. Suma, Y and O hold
    // a whole chain "a + b + c ...", so that a long chain is walked in a loop, not a recursion
    // per term, and `posiciones` says where each of its operators is written.
    std::vector<Formula> operandos;
    // One entry per operator of a chain, so one fewer than `operandos`; entry i is the operator
    // written before operand i+1.
    std::vector<int> posiciones;
};

namespace {

// ---------------------------------------------------------------------------------------------
// Tokens

enum class Ficha {
    // Also what Lector hands back at the end of the text, with the position one past the last
    // character.
    Fin,
    Texto,
    Numero,
    Campo,
    Formula,
    Mas,
    Comparacion,
    Y,
    O,
    No,
    Abre,
    Cierra,
};

struct Token {
    Ficha ficha = Ficha::Fin;
    int posicion = 0;
    Valor valor;     // Texto, Numero
    QString tabla;   // Campo
    QString nombre;  // Campo (the field), Formula
    Operador operador = Operador::Igual;
};

// Any Unicode letter or digit counts, as QChar judges it, so names are not limited to ASCII.
bool EsLetraNombre(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// Only these four are skipped; any other space character, such as a non-breaking space, is refused
// as an unexpected character.
bool EsBlanco(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// ASCII digits only, unlike QChar::isDigit, which also accepts the decimal digits of other
// scripts.
bool EsDigito(QChar c) {
    return c >= u'0' && c <= u'9';
}

QString Citado(QChar c) {
    return QStringLiteral("'%1'").arg(c);
}

// Reads tokens on demand, so that the first fault in the text is the one reported.
class Lector {
  public:
    // Both strings are held by reference and must outlive the Lector; in Analizar they are its own
    // arguments, alive for the whole parse.
    Lector(const QString& nombre, const QString& texto) : nombre_(nombre), texto_(texto) {}

    // Skips blanks, records the 1-based position of the token's first character, then chooses by
    // that character. Two-character operators are read greedily: "<>" is Distinto and "<=" is
    // MenorIgual, while "=<" gives Igual and then a separate Menor. A '-' is refused, so a number
    // literal is never negative.
    Token Siguiente() {
        while (i_ < texto_.size() && EsBlanco(texto_[i_])) ++i_;
        Token t;
        t.posicion = Pos(i_);
        if (i_ >= texto_.size()) return t;
        const QChar c = texto_[i_];
        if (c == u'\'' || c == u'"') return LeerTexto(t);
        if (EsDigito(c)) return LeerNumero(t);
        if (c == u'{') return LeerReferencia(t);
        if (c.isLetter() || c == u'_') return LeerPalabra(t);
        ++i_;
        switch (c.unicode()) {
            case u'+':
                t.ficha = Ficha::Mas;
                return t;
            case u'(':
                t.ficha = Ficha::Abre;
                return t;
            case u')':
                t.ficha = Ficha::Cierra;
                return t;
            case u'=':
                return Comparacion(t, Operador::Igual);
            case u'<':
                if (Sigue(u'=')) return Comparacion(t, Operador::MenorIgual);
                if (Sigue(u'>')) return Comparacion(t, Operador::Distinto);
                return Comparacion(t, Operador::Menor);
            case u'>':
                if (Sigue(u'=')) return Comparacion(t, Operador::MayorIgual);
                return Comparacion(t, Operador::Mayor);
            default:
                break;
        }
        // Falla throws, so control never reaches the end of this function without a return.
        Falla(t.posicion, QStringLiteral("carácter inesperado %1").arg(Citado(c)));
    }

    [[noreturn]] void Falla(int posicion, const QString& mensaje) const {
        throw ErrorFormula(nombre_, posicion, mensaje);
    }

  private:
    // Turns the 0-based index into the 1-based column that every message uses.
    static int Pos(qsizetype indice) { return static_cast<int>(indice) + 1; }

    // Consumes `c` only when it is the next character; otherwise nothing moves.
    bool Sigue(char16_t c) {
        if (i_ < texto_.size() && texto_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }

    static Token Comparacion(Token t, Operador op) {
        t.ficha = Ficha::Comparacion;
        t.operador = op;
        return t;
    }

    // A doubled quote inside stands for one quote.
    Token LeerTexto(Token t) {
        // Either kind of quote opens a text and only the same kind closes it, so the other kind is
        // plain inside: 'it''s' reads as it's, and "it's" needs no doubling.
        const QChar comilla = texto_[i_++];
        QString valor;
        for (;;) {
            // The fault is reported at the opening quote, not at the end of the text.
            if (i_ >= texto_.size()) Falla(t.posicion, QStringLiteral("texto sin cerrar"));
            const QChar c = texto_[i_++];
            if (c == comilla) {
                if (i_ < texto_.size() && texto_[i_] == comilla) {
                    ++i_;
                } else {
                    break;
                }
            }
            valor += c;
        }
        t.ficha = Ficha::Texto;
        t.valor = valor;
        return t;
    }

    // Whole numbers stay whole; decimals of up to four places are exact currency values, which
    // is what prices and margins are stored as; longer ones are doubles.
    Token LeerNumero(Token t) {
        // Examples: "12" becomes a whole number, "1.5" (one decimal) a currency, and "1.23456"
        // (five decimals) a double. A whole number too large for 64 bits makes toLongLong fail and
        // becomes a double as well. "1." is refused.
        const qsizetype inicio = i_;
        while (i_ < texto_.size() && EsDigito(texto_[i_])) ++i_;
        int decimales = -1;
        if (i_ < texto_.size() && texto_[i_] == u'.') {
            ++i_;
            const qsizetype desde = i_;
            while (i_ < texto_.size() && EsDigito(texto_[i_])) ++i_;
            // The reported position is the character just after the dot.
            if (i_ == desde) Falla(Pos(i_), QStringLiteral("se esperaba un dígito después de '.'"));
            decimales = static_cast<int>(i_ - desde);
        }
        const QString escrito = texto_.mid(inicio, i_ - inicio);
        t.ficha = Ficha::Numero;
        if (decimales < 0) {
            bool ok = false;
            const qint64 entero = escrito.toLongLong(&ok);
            t.valor = ok ? Valor(static_cast<long long>(entero)) : Valor(escrito.toDouble());
            return t;
        }
        if (decimales <= 4) {
            try {
                // When DesdeTexto yields nothing, or throws because the value is out of the
                // currency range, the code falls through to a double.
                if (const auto m = Moneda::DesdeTexto(escrito)) {
                    t.valor = *m;
                    return t;
                }
            } catch (const ErrorEjecucion&) {
                // beyond the currency range: a double below
            }
        }
        t.valor = escrito.toDouble();
        return t;
    }

    // Can return an empty name; each caller checks for that and reports its own fault.
    QString LeerNombre() {
        const qsizetype inicio = i_;
        while (i_ < texto_.size() && EsLetraNombre(texto_[i_])) ++i_;
        return texto_.mid(inicio, i_ - inicio);
    }

    // On a mismatch the position reported is that of the character actually found.
    void Esperar(char16_t c) {
        if (i_ < texto_.size() && texto_[i_] == c) {
            ++i_;
            return;
        }
        Falla(Pos(i_), QStringLiteral("se esperaba %1").arg(Citado(QChar(c))));
    }

    // {table.field} or {@Name}.
    Token LeerReferencia(Token t) {
        // Skips the '{'. No blanks are allowed inside the braces: LeerNombre stops at a blank, and
        // Esperar then fails. For example, "{@Total}" is a formula reference, "{art.precio}" is a
        // field, and "{ art.precio}" is refused.
        ++i_;
        if (Sigue(u'@')) {
            t.ficha = Ficha::Formula;
            t.nombre = LeerNombre();
            if (t.nombre.isEmpty()) {
                Falla(Pos(i_), QStringLiteral("se esperaba el nombre de una fórmula"));
            }
            Esperar(u'}');
            return t;
        }
        t.ficha = Ficha::Campo;
        t.tabla = LeerNombre();
        if (t.tabla.isEmpty()) Falla(Pos(i_), QStringLiteral("se esperaba el nombre de una tabla"));
        Esperar(u'.');
        t.nombre = LeerNombre();
        if (t.nombre.isEmpty()) Falla(Pos(i_), QStringLiteral("se esperaba el nombre de un campo"));
        Esperar(u'}');
        return t;
    }

    // Any word other than the three keywords is refused, so a bare name can never stand for a
    // field or a formula; references must be written in braces. The fault points at the start of
    // the word.
    Token LeerPalabra(Token t) {
        const QString palabra = LeerNombre();
        if (IgualTexto(palabra, QStringLiteral("and"))) {
            t.ficha = Ficha::Y;
        } else if (IgualTexto(palabra, QStringLiteral("or"))) {
            t.ficha = Ficha::O;
        } else if (IgualTexto(palabra, QStringLiteral("not"))) {
            t.ficha = Ficha::No;
        } else {
            Falla(t.posicion, QStringLiteral("palabra desconocida '%1'").arg(palabra));
        }
        return t;
    }

    // References to the caller's strings, not copies.
    const QString& nombre_;
    const QString& texto_;
    qsizetype i_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Parser: or < and < not < comparison < +

class Analizador {
  public:
    // Reads the first token at once, so `actual_` always holds the token under examination; a
    // fault in that first token already throws here.
    Analizador(const QString& nombre, const QString& texto) : lector_(nombre, texto) { Avanzar(); }

    // A blank text gives nullptr, which Analizar keeps as a Raiz with no operand. After O() only
    // Fin is accepted, and the token found says why: "1 = 2 = 3" stops at the second '=' and is
    // refused as chained comparisons.
    Formula Todo() {
        if (actual_.ficha == Ficha::Fin) return nullptr;
        Formula f = O();
        switch (actual_.ficha) {
            case Ficha::Fin:
                return f;
            case Ficha::Cierra:
                // Each Falla is [[noreturn]], so these cases never fall through into one another.
                Falla(QStringLiteral("sobra ')'"));
            case Ficha::Comparacion:
                Falla(QStringLiteral("no se pueden encadenar comparaciones"));
            default:
                Falla(QStringLiteral("se esperaba un operador"));
        }
    }

  private:
    // The parser recurses once per level of nesting, so the functions on that way keep their
    // frames small: reading a token, building a value and failing are done out of line.
    enum class Falta { SeEsperabaCierre, SeEsperabaValor, Demasiados };

    Q_NEVER_INLINE void Avanzar() { actual_ = lector_.Siguiente(); }

    [[noreturn]] void Falla(const QString& mensaje) const {
        lector_.Falla(actual_.posicion, mensaje);
    }

    // The first two cases throw from inside the switch; only Demasiados breaks out, to the message
    // that names the limit.
    [[noreturn]] Q_NEVER_INLINE void Falla(Falta falta, int posicion) const {
        switch (falta) {
            case Falta::SeEsperabaCierre:
                lector_.Falla(posicion, QStringLiteral("se esperaba ')'"));
            case Falta::SeEsperabaValor:
                lector_.Falla(posicion, QStringLiteral("se esperaba un valor"));
            case Falta::Demasiados:
                break;
        }
        lector_.Falla(posicion,
                      QStringLiteral("hay más de %1 niveles anidados").arg(kMaxNivelesFormula));
    }

    // One more level of parentheses or "not" around what follows.
    void Entrar() {
        // The count rises before the nested part is parsed, and Primario and No lower it again
        // afterwards; a throw abandons the whole parse, so a count left raised does not matter.
        if (++anidamiento_ > kMaxNivelesFormula) Falla(Falta::Demasiados, actual_.posicion);
    }

    // An operator node over its operands, refused when it would go deeper than allowed.
    Formula Cerrar(std::shared_ptr<Nodo> n) const {
        // A node's height is one more than that of its tallest operand, and leaves have height 0.
        // In "1 + (2 = 3)" the comparison has height 1 and the sum height 2, because parentheses
        // add no node. This bounds the depth of the evaluation recursion, while `anidamiento_`
        // bounds the recursion of the parse itself.
        for (const Formula& o : n->operandos) n->altura = std::max(n->altura, o->altura + 1);
        if (n->altura > kMaxNivelesFormula) Falla(Falta::Demasiados, n->posicion);
        return n;
    }

    // The position given is the operator's, so faults in the node point at the operator.
    static std::shared_ptr<Nodo> Nuevo(Nodo::Clase clase, int posicion, Formula primero) {
        auto n = std::make_shared<Nodo>();
        n->clase = clase;
        n->posicion = posicion;
        n->operandos.push_back(std::move(primero));
        return n;
    }

    // a op b op c ...: one node for the whole chain.
    template <typename Siguiente>
    Formula Cadena(Nodo::Clase clase, Ficha ficha, Siguiente siguiente) {
        // "1 + 2 + 3" gives a single Suma node with three operands, the positions of both pluses,
        // and a node position at the first plus. A lone operand is returned unchanged, with no
        // node around it.
        Formula f = (this->*siguiente)();
        if (actual_.ficha != ficha) return f;
        auto n = Nuevo(clase, actual_.posicion, std::move(f));
        while (actual_.ficha == ficha) {
            n->posiciones.push_back(actual_.posicion);
            Avanzar();
            n->operandos.push_back((this->*siguiente)());
        }
        return Cerrar(std::move(n));
    }

    // The lowest precedence level, so "a and b or c" groups as (a and b) or c.
    Formula O() { return Cadena(Nodo::Clase::O, Ficha::O, &Analizador::Y); }

    Formula Y() { return Cadena(Nodo::Clase::Y, Ficha::Y, &Analizador::No); }

    // "not not not ..." is read in a loop; each "not" is a level.
    Formula No() {
        // For "not not x" the positions are collected first, then the nodes are built from the
        // last "not" outwards, so the first "not" written ends up outermost.
        std::vector<int> negaciones;
        while (actual_.ficha == Ficha::No) {
            Entrar();
            negaciones.push_back(actual_.posicion);
            Avanzar();
        }
        Formula f = Comparacion();
        for (auto p = negaciones.crbegin(); p != negaciones.crend(); ++p) {
            f = Cerrar(Nuevo(Nodo::Clase::No, *p, std::move(f)));
        }
        anidamiento_ -= static_cast<int>(negaciones.size());
        return f;
    }

    // Only one comparison operator is taken here; a second one is left in `actual_` for the caller
    // to report.
    Formula Comparacion() {
        Formula f = Suma();
        if (actual_.ficha != Ficha::Comparacion) return f;
        auto n = Nuevo(Nodo::Clase::Comparacion, actual_.posicion, std::move(f));
        n->operador = actual_.operador;
        Avanzar();
        n->operandos.push_back(Suma());
        return Cerrar(std::move(n));
    }

    Formula Suma() { return Cadena(Nodo::Clase::Suma, Ficha::Mas, &Analizador::Primario); }

    // Parentheses create no node of their own: they only raise the nesting count while their
    // content is parsed.
    Formula Primario() {
        if (actual_.ficha != Ficha::Abre) return Hoja();
        Entrar();
        Avanzar();
        Formula dentro = O();
        if (actual_.ficha != Ficha::Cierra) Falla(Falta::SeEsperabaCierre, actual_.posicion);
        Avanzar();
        --anidamiento_;
        return dentro;
    }

    // A text, number, field or formula.
    Q_NEVER_INLINE Formula Hoja() {
        // Any other token, such as ')' or the end of the text, is reported as "se esperaba un
        // valor" at its own position.
        auto n = std::make_shared<Nodo>();
        n->posicion = actual_.posicion;
        switch (actual_.ficha) {
            case Ficha::Texto:
            case Ficha::Numero:
                n->clase = Nodo::Clase::Constante;
                n->constante = actual_.valor;
                break;
            case Ficha::Campo:
                n->clase = Nodo::Clase::Campo;
                n->tabla = actual_.tabla;
                n->nombre = actual_.nombre;
                break;
            case Ficha::Formula:
                n->clase = Nodo::Clase::Formula;
                n->nombre = actual_.nombre;
                break;
            default:
                Falla(Falta::SeEsperabaValor, actual_.posicion);
        }
        Avanzar();
        return n;
    }

    Lector lector_;
    Token actual_;
    int anidamiento_ = 0;  // parentheses and "not" open around the current token
};

// ---------------------------------------------------------------------------------------------
// Evaluation

bool SinValor(const Valor& v) {
    // Empty and Null count alike everywhere in evaluation.
    return v.EsNulo() || v.EsVacio();
}

// Words for the kind of a value, used in messages; the return after the switch is reached only for
// a type the switch does not list.
QString Clase(const Valor& v) {
    switch (v.tipo()) {
        case Valor::Tipo::Vacio:
        case Valor::Tipo::Nulo:
            return QStringLiteral("un valor nulo");
        case Valor::Tipo::Booleano:
            return QStringLiteral("un valor lógico");
        case Valor::Tipo::Entero:
        case Valor::Tipo::Doble:
        case Valor::Tipo::Moneda:
            return QStringLiteral("un número");
        case Valor::Tipo::Texto:
            return QStringLiteral("un texto");
        case Valor::Tipo::Fecha:
            return QStringLiteral("una fecha");
    }
    return QString();
}

// Keeps booleans out of arithmetic, although they may pass a number test elsewhere, as in
// CompararNumeros and Logico.
bool EsNumeroPropio(const Valor& v) {
    return v.EsNumero() && v.tipo() != Valor::Tipo::Booleano;
}

int Signo(auto a, auto b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Whole numbers and currencies compare exactly; a double involved makes it a double comparison.
int CompararNumeros(const Valor& a, const Valor& b) {
    using T = Valor::Tipo;
    // Otherwise neither value is a double: each is scaled to raw currency units in 128 bits, so
    // multiplying a large whole number by kEscala cannot overflow.
    if (a.tipo() == T::Doble || b.tipo() == T::Doble) return Signo(a.ComoDoble(), b.ComoDoble());
    const auto escalado = [](const Valor& v) -> __int128 {
        if (v.tipo() == T::Moneda) return v.ComoMoneda().Crudo();
        return static_cast<__int128>(v.ComoEntero()) * Moneda::kEscala;
    };
    return Signo(escalado(a), escalado(b));
}

// As the suite's server compares texts: letter case and trailing blanks do not count.
int CompararTextos(const QString& a, const QString& b) {
    // Signo reduces compare()'s result, which may be any negative or positive number, to -1, 0 or
    // 1.
    const int c = QString::compare(RecortarDer(a), RecortarDer(b), Qt::CaseInsensitive);
    return Signo(c, 0);
}

class Evaluador {
  public:
    // Holds the name and the context by reference; both must outlive the evaluator, as they do in
    // Evaluar below.
    Evaluador(const QString& nombre, const Contexto& contexto)
        : nombre_(nombre), contexto_(contexto) {}

    // Recursion only goes down the levels of the tree, which the parser keeps few, and keeps
    // its frame small: values are read and combined out of line. The operands of a chain are
    // taken in a loop.
    Valor Evaluar(const Nodo& n) {
        switch (n.clase) {
            case Nodo::Clase::Raiz:
                // A Raiz with no operand goes to Hoja's default branch and yields an empty text.
                return n.operandos.empty() ? Hoja(n) : Evaluar(*n.operandos.front());
            case Nodo::Clase::Constante:
            case Nodo::Clase::Campo:
            case Nodo::Clase::Formula:
                return Hoja(n);
            case Nodo::Clase::Suma: {
                // Left to right: 1 + 2 + 'a' is "3a".
                Valor total = Evaluar(*n.operandos.front());
                for (size_t i = 1; i < n.operandos.size(); ++i) {
                    // Once the running total is a text, every remaining step is a join. So 'a' + 1
                    // + 2 gives "a12", not "a3".
                    if (total.tipo() == Valor::Tipo::Texto) return Unir(n, i, total.ComoTexto());
                    // posiciones[i - 1] is the plus written before operand i, so a fault points at
                    // that operator.
                    total = Sumar(n.posiciones[i - 1], total, Evaluar(*n.operandos[i]));
                }
                return total;
            }
            case Nodo::Clase::Comparacion: {
                const Valor a = Evaluar(*n.operandos[0]);
                return Comparar(n, a, Evaluar(*n.operandos[1]));
            }
            case Nodo::Clase::Y:
            case Nodo::Clase::O: {
                // Every operand is evaluated, so that a fault shows whatever the row holds.
                const bool y = n.clase == Nodo::Clase::Y;
                bool resultado = y;
                for (size_t i = 0; i < n.operandos.size(); ++i) {
                    // The first operand has no operator before it, so its faults point at the
                    // chain's first operator.
                    const int posicion = n.posiciones[i == 0 ? 0 : i - 1];
                    const bool v = Logico(posicion, n.clase, Evaluar(*n.operandos[i]));
                    resultado = y ? resultado && v : resultado || v;
                }
                return resultado;
            }
            case Nodo::Clase::No:
                // A Null operand counts as false, so "not {t.c}" is true when the field is Null.
                return !Logico(n.posicion, n.clase, Evaluar(*n.operandos.front()));
        }
        return Valor();
    }

  private:
    [[noreturn]] void Falla(int posicion, const QString& mensaje) const {
        throw ErrorFormula(nombre_, posicion, mensaje);
    }

    // A constant, a field, a formula; "" for an empty formula.
    Q_NEVER_INLINE Valor Hoja(const Nodo& n) const {
        switch (n.clase) {
            case Nodo::Clase::Constante:
                return n.constante;
            case Nodo::Clase::Campo:
                if (!contexto_.campo) {
                    Falla(n.posicion,
                          QStringLiteral("no se conoce el campo {%1.%2}").arg(n.tabla, n.nombre));
                }
                return contexto_.campo(n.tabla, n.nombre);
            case Nodo::Clase::Formula:
                if (!contexto_.formula) {
                    Falla(n.posicion,
                          QStringLiteral("no se conoce la fórmula {@%1}").arg(n.nombre));
                }
                return contexto_.formula(n.nombre);
            default:
                // Reached only for a Raiz with no operand.
                return QString(QLatin1String(""));
        }
    }

    // The rest of a sum from operand `desde` on, once its value is a text: every step is then
    // a join (a Null joins as ""), done in place so that a long chain is not copied at each.
    Q_NEVER_INLINE Valor Unir(const Nodo& n, size_t desde, QString texto) {
        for (size_t i = desde; i < n.operandos.size(); ++i) {
            const Valor v = Evaluar(*n.operandos[i]);
            if (!SinValor(v)) texto += v.ComoTexto();
        }
        return texto;
    }

    // A text on either side joins both, with Null taken as "". Two proper numbers add. Null with a
    // number, or Null with Null, gives Null. Everything else fails: for example, true + 1 is
    // refused because a boolean is not a proper number here, and a date plus a number is refused
    // as well.
    Q_NEVER_INLINE Valor Sumar(int posicion, const Valor& a, const Valor& b) const {
        using T = Valor::Tipo;
        if (a.tipo() == T::Texto || b.tipo() == T::Texto) {
            const auto texto = [](const Valor& v) {
                return SinValor(v) ? QString() : v.ComoTexto();
            };
            return texto(a) + texto(b);
        }
        if (EsNumeroPropio(a) && EsNumeroPropio(b)) return SumarNumeros(posicion, a, b);
        if ((SinValor(a) || EsNumeroPropio(a)) && (SinValor(b) || EsNumeroPropio(b))) {
            return Valor::Nulo();
        }
        Falla(posicion, QStringLiteral("no se pueden sumar %1 y %2").arg(Clase(a), Clase(b)));
    }

    Valor SumarNumeros(int posicion, const Valor& a, const Valor& b) const {
        using T = Valor::Tipo;
        if (a.tipo() == T::Doble || b.tipo() == T::Doble) return a.ComoDoble() + b.ComoDoble();
        if (a.tipo() == T::Entero && b.tipo() == T::Entero) {
            qint64 suma = 0;
            // When two whole numbers overflow 64 bits, the sum falls back to a double instead of
            // failing.
            if (!__builtin_add_overflow(a.ComoEntero(), b.ComoEntero(), &suma)) {
                return static_cast<long long>(suma);
            }
            return a.ComoDoble() + b.ComoDoble();
        }
        // What is left mixes a whole number with a currency, or adds two currencies; the result is
        // a currency, and an ErrorEjecucion from that sum is reported as a result too large.
        try {
            return a.ComoMoneda() + b.ComoMoneda();
        } catch (const ErrorEjecucion&) {
            Falla(posicion, QStringLiteral("el resultado de la suma es demasiado grande"));
        }
    }

    Q_NEVER_INLINE Valor Comparar(const Nodo& n, const Valor& a, const Valor& b) const {
        using T = Valor::Tipo;
        // A Null side makes every operator false, "<>" included: when c is Null, "{t.c} <> 1" is
        // false and "not ({t.c} = 1)" is true. TraductorSql's `negado` exists to reproduce exactly
        // this in SQL.
        if (SinValor(a) || SinValor(b)) return false;
        int orden = 0;
        // Numbers of different kinds compare with one another; a text against a number, or a date
        // against a text, is refused.
        if (a.EsNumero() && b.EsNumero()) {
            orden = CompararNumeros(a, b);
        } else if (a.tipo() == T::Texto && b.tipo() == T::Texto) {
            orden = CompararTextos(a.ComoTexto(), b.ComoTexto());
        } else if (a.tipo() == T::Fecha && b.tipo() == T::Fecha) {
            orden = Signo(a.ComoFecha(), b.ComoFecha());
        } else {
            Falla(n.posicion,
                  QStringLiteral("no se pueden comparar %1 y %2").arg(Clase(a), Clase(b)));
        }
        switch (n.operador) {
            case Operador::Igual:
                return orden == 0;
            case Operador::Distinto:
                return orden != 0;
            case Operador::Menor:
                return orden < 0;
            case Operador::MenorIgual:
                return orden <= 0;
            case Operador::Mayor:
                return orden > 0;
            case Operador::MayorIgual:
                return orden >= 0;
        }
        return false;
    }

    // The operand of and, or, not as a boolean.
    Q_NEVER_INLINE bool Logico(int posicion, Nodo::Clase operador, const Valor& v) const {
        // Texts and dates are refused; a number, or any value that passes EsNumero, is read
        // through ComoBooleano.
        if (SinValor(v)) return false;
        if (v.EsNumero()) return v.ComoBooleano();
        const QString nombre = operador == Nodo::Clase::Y   ? QStringLiteral("and")
                               : operador == Nodo::Clase::O ? QStringLiteral("or")
                                                            : QStringLiteral("not");
        Falla(
            posicion,
            QStringLiteral("'%1' se aplica a valores lógicos y recibió %2").arg(nombre, Clase(v)));
    }

    const QString& nombre_;
    const Contexto& contexto_;
};

// ---------------------------------------------------------------------------------------------
// References and SQL

void Referencias(const Nodo* n, Nodo::Clase clase, QStringList& lista) {
    // Walks the tree depth-first and records references in the order they first appear; a repeat
    // that differs only in letter case is dropped, keeping the first spelling. "{a.x} + {A.X}"
    // gives only "a.x".
    if (!n) return;
    if (n->clase == clase) {
        const QString ref = clase == Nodo::Clase::Campo ? n->tabla + u'.' + n->nombre : n->nombre;
        if (!lista.contains(ref, Qt::CaseInsensitive)) lista.append(ref);
    }
    for (const Formula& o : n->operandos) Referencias(o.get(), clase, lista);
}

QString OperadorSql(Operador op) {
    switch (op) {
        case Operador::Igual:
            return QStringLiteral("=");
        case Operador::Distinto:
            return QStringLiteral("<>");
        case Operador::Menor:
            return QStringLiteral("<");
        case Operador::MenorIgual:
            return QStringLiteral("<=");
        case Operador::Mayor:
            return QStringLiteral(">");
        case Operador::MayorIgual:
            return QStringLiteral(">=");
    }
    return QString();
}

class TraductorSql {
  public:
    using Columna = std::function<QString(const QString&, const QString&)>;
    // Keeps a reference to the callback, which must outlive the translator, as it does in
    // ComoCondicionSql.
    explicit TraductorSql(const Columna& columna) : columna_(columna) {}

    // `negado`: under a "not", where the three-valued logic of SQL would keep a row whose field
    // is Null out of "NOT (x = ?)", while the formula's comparison with Null is plainly false.
    std::optional<QString> Traducir(const Nodo& n, bool negado) {
        switch (n.clase) {
            case Nodo::Clase::Comparacion:
                return Comparacion(n, negado);
            case Nodo::Clase::Y:
            case Nodo::Clase::O: {
                const QString op =
                    n.clase == Nodo::Clase::Y ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
                QString texto;
                for (size_t i = 0; i < n.operandos.size(); ++i) {
                    // Every operand inherits the same `negado`, and a single operand that cannot
                    // be translated fails the whole chain.
                    const auto parte = Operando(n, *n.operandos[i], negado);
                    if (!parte) return std::nullopt;
                    if (i > 0) texto += op;
                    texto += *parte;
                }
                return texto;
            }
            case Nodo::Clase::No: {
                const Nodo& dentro = *n.operandos.front();
                // The inner part is always translated as negated, so each field comparison inside
                // it carries its IS NOT NULL guards.
                const auto a = Traducir(dentro, true);
                if (!a) return std::nullopt;
                // A comparison under "not" comes already in parentheses.
                if (dentro.clase == Nodo::Clase::Comparacion) return QStringLiteral("NOT ") + *a;
                // If `columna` gives c1 and c2, "not ({a.x} = 1 or {a.y} = 2)" becomes "NOT ((c1 =
                // ? AND c1 IS NOT NULL) OR (c2 = ? AND c2 IS NOT NULL))".
                return QStringLiteral("NOT (%1)").arg(*a);
            }
            default:
                return std::nullopt;
        }
    }

    // One value per '?', in the order the placeholders appear in the text, left side before right
    // within each comparison.
    QList<Valor> valores;

  private:
    // An "or" inside an "and" keeps its parentheses; the rest binds as in SQL.
    std::optional<QString> Operando(const Nodo& padre, const Nodo& hijo, bool negado) {
        const auto texto = Traducir(hijo, negado);
        if (!texto) return std::nullopt;
        if (padre.clase == Nodo::Clase::Y && hijo.clase == Nodo::Clase::O) {
            return QStringLiteral("(%1)").arg(*texto);
        }
        return texto;
    }

    // Accepts a field against a field, or a field against a constant on either side; a constant
    // against a constant, or anything computed, is refused. Under "not", "{art.precio} > 10"
    // becomes "(c > ? AND c IS NOT NULL)". For a Null price that inner part is FALSE, not NULL, so
    // the NOT around it gives TRUE, as Comparar does.
    std::optional<QString> Comparacion(const Nodo& n, bool negado) {
        const Nodo& a = *n.operandos[0];
        const Nodo& b = *n.operandos[1];
        const bool campoA = a.clase == Nodo::Clase::Campo;
        const bool campoB = b.clase == Nodo::Clase::Campo;
        if (!campoA && !campoB) return std::nullopt;
        if ((!campoA && a.clase != Nodo::Clase::Constante) ||
            (!campoB && b.clase != Nodo::Clase::Constante)) {
            return std::nullopt;
        }
        QStringList noNulos;
        const auto lado = [&](const Nodo& x) {
            if (x.clase == Nodo::Clase::Constante) {
                valores.append(x.constante);
                return QStringLiteral("?");
            }
            const QString columna = columna_(x.tabla, x.nombre);
            noNulos.append(columna + QStringLiteral(" IS NOT NULL"));
            return columna;
        };
        // The left side is built first so that `valores` follows the order of the '?' marks.
        const QString izquierda = lado(a);
        const QString derecha = lado(b);
        const QString texto = izquierda + u' ' + OperadorSql(n.operador) + u' ' + derecha;
        if (!negado) return texto;
        return QStringLiteral("(%1 AND %2)").arg(texto, noNulos.join(QStringLiteral(" AND ")));
    }

    const Columna& columna_;
};

}  // namespace

// The length is checked before any token is read, and the fault's position is just past the limit.
// A Raiz is returned even for a blank text, with position 1.
Formula Analizar(const QString& nombre, const QString& texto) {
    if (texto.size() > kMaxLargoFormula) {
        throw ErrorFormula(
            nombre, kMaxLargoFormula + 1,
            QStringLiteral("el texto tiene más de %1 caracteres").arg(kMaxLargoFormula));
    }
    Analizador analizador(nombre, texto);
    auto raiz = std::make_shared<Nodo>();
    raiz->clase = Nodo::Clase::Raiz;
    raiz->posicion = 1;
    raiz->nombre = nombre;
    if (Formula f = analizador.Todo()) raiz->operandos.push_back(std::move(f));
    return raiz;
}

// An empty name for a null handle.
QString Nombre(const Formula& f) {
    return f ? f->nombre : QString();
}

// A null handle and a blank text both count as empty.
bool EsVacia(const Formula& f) {
    return !f || f->operandos.empty();
}

// The Raiz counts as one level: an empty formula or a lone constant gives 1, and "1 + 2" gives 2.
int Niveles(const Formula& f) {
    return EsVacia(f) ? 1 : f->operandos.front()->altura + 1;
}

// An empty formula evaluates to an empty text, not to Null.
Valor Evaluar(const Formula& f, const Contexto& contexto) {
    if (EsVacia(f)) return QString(QLatin1String(""));
    Evaluador evaluador(f->nombre, contexto);
    return evaluador.Evaluar(*f);
}

// Each entry is "table.field", spelled as first written.
QStringList CamposUsados(const Formula& f) {
    QStringList lista;
    Referencias(f.get(), Nodo::Clase::Campo, lista);
    return lista;
}

QStringList FormulasUsadas(const Formula& f) {
    QStringList lista;
    Referencias(f.get(), Nodo::Clase::Formula, lista);
    return lista;
}

// An empty formula gives a CondicionSql with default members; a formula that cannot be translated
// gives nullopt. The translation starts at the root's operand, not at the Raiz itself.
std::optional<CondicionSql> ComoCondicionSql(
    const Formula& f,
    const std::function<QString(const QString& tabla, const QString& campo)>& columna) {
    if (EsVacia(f)) return CondicionSql{};
    TraductorSql traductor(columna);
    auto texto = traductor.Traducir(*f->operandos.front(), false);
    if (!texto) return std::nullopt;
    return CondicionSql{*texto, traductor.valores};
}

// Splits at the first '=': "Total = {a.b} = 1" gives the name "Total" and the value "{a.b} = 1".
// The trimmed name must be non-empty and made only of name characters, and the value may be empty.
// On false, neither output is touched.
bool PartirAsignacion(const QString& texto, QString& nombre, QString& valor) {
    const qsizetype igual = texto.indexOf(u'=');
    if (igual < 0) return false;
    const QString izquierda = texto.left(igual).trimmed();
    if (izquierda.isEmpty()) return false;
    for (const QChar c : izquierda) {
        if (!EsLetraNombre(c)) return false;
    }
    nombre = izquierda;
    valor = texto.mid(igual + 1).trimmed();
    return true;
}

}  // namespace margenes::reportes
