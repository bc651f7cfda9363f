// The report formula language: values of the formulas the program builds and the layouts use,
// faults in the text with their position, faults of values, the selection formula as a WHERE
// condition (checked against a real database) and the "Name = value" texts.
#include "platform/reports/formulas.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDate>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include "platform/db/sqlite/esquema.h"
#include "platform/db/sqlite/motor_sqlite.h"
#include "platform/reports/calculo.h"
#include "runtime/error_ejecucion.h"

// Lets gtest print a QString in failure messages as quoted text instead of raw bytes; gtest looks
// for a PrintTo overload for the argument's type when it shows values.
void PrintTo(const QString& texto, std::ostream* os) {
    *os << '"' << texto.toStdString() << '"';
}

namespace margenes {

// Readable failure messages: the kind and the text of a value.
void PrintTo(const Valor& v, std::ostream* os) {
    // Indexed by the numeric value of Valor::Tipo, so the names must follow that enumeration's
    // order with one entry per kind, or a failure message shows the wrong kind.
    static const char* const tipos[] = {"Vacio", "Nulo",   "Booleano", "Entero",
                                        "Doble", "Moneda", "Texto",    "Fecha"};
    *os << tipos[static_cast<int>(v.tipo())];
    // A Null value prints only its kind, since it has no text; every other kind adds its text in
    // brackets, e.g. Moneda:[120.5].
    if (!v.EsNulo()) *os << ":[" << v.ComoTexto().toStdString() << "]";
}

namespace reportes {
namespace {

// The literals in these tests hold accented characters such as "Almacén" and "fórmula"; reading
// them as UTF-8 keeps those characters intact in the QString.
QString U(const char* texto) {
    return QString::fromUtf8(texto);
}

// One report row and the report's named formulas, as the runner would provide them.
class Fila {
  public:
    // Keys are lower-case "table.field" because contexto() lowers the requested name before
    // looking it up. The values cover each kind a formula may meet: texts with leading or trailing
    // blanks, a Null description, a Moneda, a double, a negative integer, two dates and a boolean.
    Fila() {
        campos_ = {
            {"v_ta_rubros.idrubro", Valor("   1")},
            {"v_ta_rubros.descripcion", Valor(U("Almacén"))},
            {"v_ta_familias.idfamilia", Valor("  12")},
            {"v_ta_familias.descripcion", Valor("Bebidas")},
            {"ma_cuentas.codigo", Valor(" 305")},
            {"ma_cuentas.descripcion", Valor::Nulo()},
            {"aux_articulos.usuario", Valor("pc|USER|margenes   ")},
            {"aux_articulos.precioref", Valor(Moneda::DesdeTexto("120.5").value())},
            {"aux_articulos.auxiliar", Valor(100.25)},
            {"aux_articulos.margen", Valor(-3LL)},
            {"aux_articulos.fecha", Valor(QDate(2026, 3, 1))},
            {"t.fecha2", Valor(QDate(2026, 3, 2))},
            {"t.grande", Valor(1234567.5)},
            {"t.verdad", Valor(true)},
            {"t.nulo", Valor::Nulo()},
        };
        // Formula names are stored lower-case for the same case-blind lookup. "titulo" uses two
        // other formulas, and "vacia" is an empty text, which evaluates as an empty string.
        formulas_ = {
            {"lista1", "'   1'"},
            {"cantlistasprecios", "3"},
            {"agrupamiento", "'Por Rubro'"},
            {"vacia", ""},
            {"titulo", "'Lista ' + {@Lista1} + ' de ' + {@CantListasPrecios}"},
        };
    }

    // The returned Contexto's callbacks capture this, so it is usable only while the Fila lives;
    // in Valer the temporary Fila lasts until the end of the full expression that evaluates.
    Contexto contexto() const {
        Contexto c;
        c.campo = [this](const QString& tabla, const QString& campo) {
            // Lowering the joined name makes {V_TA_RUBROS.IdRubro} and {v_ta_rubros.idrubro} read
            // the same entry.
            const QString clave = (tabla + u'.' + campo).toLower();
            // An unknown field throws std::out_of_range rather than returning a default Valor;
            // LoQueFaltaEnElContextoLoDiceElContexto checks that this exception reaches the caller
            // unchanged.
            if (!campos_.contains(clave)) throw std::out_of_range("campo " + clave.toStdString());
            return campos_.value(clave);
        };
        c.formula = [this](const QString& nombre) {
            const QString clave = nombre.toLower();
            if (!formulas_.contains(clave)) throw std::out_of_range("fórmula");
            // A named formula is parsed and evaluated anew on each use, with a fresh context so
            // that names inside it resolve too. For example, {@Titulo} gives "Lista " + "   1" + "
            // de " + 3, which is "Lista    1 de 3". The name keeps the caller's spelling as the
            // formula's name.
            return Evaluar(Analizar(nombre, U(formulas_.value(clave))), contexto());
        };
        return c;
    }

  private:
    QHash<QString, Valor> campos_;
    // The values point at string literals, so they stay valid for the whole run.
    QHash<QString, const char*> formulas_;
};

// Parses under the name "F" and evaluates against a new Fila; parse faults throw ErrorFormula out
// of this helper.
Valor Valer(const char* texto) {
    return Evaluar(Analizar(QStringLiteral("F"), U(texto)), Fila().contexto());
}

TEST(Formulas, ValoresDeLasFormulasValidas) {
    // A decimal literal is a Moneda, so "1.5 + 2" must equal this currency value and not a double.
    const Moneda m3_5 = Moneda::DesdeTexto("3.5").value();
    struct Caso {
        const char* texto;
        Valor esperado;
    };
    // Traced example: "1 + 2 + 'a' + {t.nulo} + 3.5 + {aux_articulos.fecha}" adds 1 + 2 to get 3.
    // Joining 'a' then gives "3a", and the Null joins as nothing. 3.5 and the date are then joined
    // as text, giving "3a3.501/03/2026". Likewise " 305" joined with a Null description gives "
    // 305   ", and an integer sum past the 64-bit maximum becomes a double.
    const Caso casos[] = {
        // The texts the report launch builds, value part after "Name=".
        {"'   1'", Valor("   1")},
        {"3", Valor(3LL)},
        {"{v_ta_rubros.idrubro}+\"   \"+ {v_ta_rubros.descripcion}", Valor(U("   1   Almacén"))},
        {"{v_ta_familias.idfamilia}+\"   \"+ {v_ta_familias.descripcion}", Valor("  12   Bebidas")},
        {"{ma_cuentas.codigo}+\"   \"+ {ma_cuentas.descripcion}", Valor(" 305   ")},
        {"'Por Rubro'", Valor("Por Rubro")},
        {"'Sin Agrupamiento'", Valor("Sin Agrupamiento")},
        {"'Distribuidora del Sur'", Valor("Distribuidora del Sur")},
        {"' '", Valor(" ")},
        {"{aux_articulos.usuario}='PC|user|margenes'", Valor(true)},
        {"{aux_articulos.usuario}='PC|otro|margenes'", Valor(false)},
        // Texts: both quotes, doubled quotes, the other quote inside.
        {"'Distribuidora O''Brien'", Valor("Distribuidora O'Brien")},
        {"\"dice \"\"hola\"\"\"", Valor("dice \"hola\"")},
        {"\"it's\" + 'a \"b\"'", Valor("it'sa \"b\"")},
        {"''", Valor("")},
        {"", Valor("")},
        {"   ", Valor("")},
        // + adds numbers; currencies stay exact.
        {"1 + 2", Valor(3LL)},
        {"1.5 + 2", Valor(m3_5)},
        {"0.1 + 0.2 = 0.3", Valor(true)},
        {"9223372036854775807 + 1", Valor(9223372036854775808.0)},
        {"1.23456 + 0", Valor(1.23456)},
        {"{aux_articulos.precioref} + {aux_articulos.margen}",
         Valor(Moneda::DesdeTexto("117.5").value())},
        {"{aux_articulos.auxiliar} + 1", Valor(101.25)},
        // A text on either side joins; left to right.
        {"'Precio: ' + 12.5", Valor("Precio: 12.5")},
        {"{t.grande} + ' u'", Valor("1234567.5 u")},
        {"1 + 2 + 'a'", Valor("3a")},
        {"'a' + 1 + 2", Valor("a12")},
        {"'a' + (1 + 2)", Valor("a3")},
        {"1 + 2 + 'a' + {t.nulo} + 3.5 + {aux_articulos.fecha}", Valor("3a3.501/03/2026")},
        {"{aux_articulos.margen} + '%'", Valor("-3%")},
        {"{t.nulo} + 'x' + {t.nulo}", Valor("x")},
        {"'el ' + {aux_articulos.fecha}", Valor("el 01/03/2026")},
        {"{t.nulo} + 1", Valor::Nulo()},
        // Comparisons: texts ignore case and trailing blanks, not leading ones.
        {"'abc' = 'ABC  '", Valor(true)},
        {"'abc' = '  abc'", Valor(false)},
        {"'abc' <> 'ABC'", Valor(false)},
        {"'b' > 'A'", Valor(true)},
        {"'abc' < 'abd'", Valor(true)},
        {"'ab' < 'abc'", Valor(true)},
        {"'2' < '10'", Valor(false)},
        {"2 < 10", Valor(true)},
        {"3 = 3.0", Valor(true)},
        {"1.5 <= 1.50", Valor(true)},
        {"{aux_articulos.auxiliar} > 100.2", Valor(true)},
        {"{aux_articulos.margen} >= 0", Valor(false)},
        {"{aux_articulos.fecha} < {t.fecha2}", Valor(true)},
        {"{aux_articulos.fecha} >= {t.fecha2}", Valor(false)},
        // A comparison with Null is false, whichever operator.
        {"{t.nulo} = 'x'", Valor(false)},
        {"{t.nulo} <> 'x'", Valor(false)},
        {"not ({t.nulo} = 'x')", Valor(true)},
        {"{t.nulo} = {t.nulo}", Valor(false)},
        // Precedence: or < and < not < comparison < +.
        {"1 + 2 = 3", Valor(true)},
        {"not 1 = 2", Valor(true)},
        {"not not 1 = 1", Valor(true)},
        {"1 = 1 or 1 = 2 and 1 = 2", Valor(true)},
        {"(1 = 1 or 1 = 2) and 1 = 2", Valor(false)},
        {"not 1 = 1 or 1 = 1", Valor(true)},
        {"not (1 = 1 or 1 = 1)", Valor(false)},
        {"1 = 1 AnD 'a' = 'A' OR 1 = 2", Valor(true)},
        // Numbers in logic: non-zero is true; booleans as they are; Null is false.
        {"not 0", Valor(true)},
        {"2 and 1 = 1", Valor(true)},
        {"{t.verdad} and not {t.nulo}", Valor(true)},
        // Named formulas, including one that names others and an empty one.
        {"{@Lista1}", Valor("   1")},
        {"{@lista1} = '1  '", Valor(false)},
        {"{@Titulo}", Valor("Lista    1 de 3")},
        {"{@Vacia} + 'x'", Valor("x")},
        {"{@CantListasPrecios} + 1", Valor(4LL)},
    };
    for (const Caso& c : casos) {
        // The formula text is printed with any failure, so a broken case is identified within the
        // table.
        SCOPED_TRACE(c.texto);
        // Comparison uses Valor's equality; a mismatch is shown through the PrintTo overloads
        // above as kind and text.
        EXPECT_EQ(Valer(c.texto), c.esperado);
    }
}

TEST(Formulas, CamposYFormulasUsados) {
    // The text uses {a.x} and {A.X}, and {@Uno} and {@uno}, to show that repeated uses are listed
    // once.
    const Formula f = Analizar(
        QStringLiteral("F"),
        QStringLiteral("{a.x} + {@Uno} = {B.y} or not {A.X} = {@uno} + {@Dos} and {c.z} = 1"));
    // Fields are listed in order of first appearance with their first spelling: "a.x" hides the
    // later "A.X", and "B.y" keeps its capital.
    EXPECT_EQ(CamposUsados(f), QStringList({"a.x", "B.y", "c.z"}));
    // Formula names follow the same rule, so "Uno" is listed but the later "uno" is not.
    EXPECT_EQ(FormulasUsadas(f), QStringList({"Uno", "Dos"}));
    EXPECT_EQ(Nombre(f), QStringLiteral("F"));
    EXPECT_FALSE(EsVacia(f));
    // A text of blanks only counts as an empty formula.
    EXPECT_TRUE(EsVacia(Analizar(QStringLiteral("F"), QStringLiteral("  "))));
    // A null QString parses without error and uses no fields.
    EXPECT_TRUE(CamposUsados(Analizar(QStringLiteral("F"), QString())).isEmpty());
}

TEST(Formulas, TextoMalEscritoDaLaPosicionYLaFalta) {
    struct Caso {
        const char* texto;
        int posicion;
        const char* mensaje;
    };
    // Positions count characters from 1 and point at the offending character, or one past the end
    // when the text stops early. In "{aux precio}" the blank at 5 is where '.' was expected; in "1
    // +" position 4 is past the end.
    const Caso casos[] = {
        {"{aux.precio + 1", 12, "se esperaba '}'"},
        {"{v_ta_rubros.idrubro", 21, "se esperaba '}'"},
        {"{aux precio}", 5, "se esperaba '.'"},
        {"{.precio}", 2, "se esperaba el nombre de una tabla"},
        {"{ aux.precio}", 2, "se esperaba el nombre de una tabla"},
        {"{aux.}", 6, "se esperaba el nombre de un campo"},
        {"{@}", 3, "se esperaba el nombre de una fórmula"},
        {"{@Lista1", 9, "se esperaba '}'"},
        {"'abc", 1, "texto sin cerrar"},
        {"1 + \"ab", 5, "texto sin cerrar"},
        {"'it''s", 1, "texto sin cerrar"},
        {"'a' + 'b", 7, "texto sin cerrar"},
        {"1 # 2", 3, "carácter inesperado '#'"},
        {"1 - 2", 3, "carácter inesperado '-'"},
        {"'a' & 'b'", 5, "carácter inesperado '&'"},
        {"(1 + 2", 7, "se esperaba ')'"},
        {"((1 = 1) and (2 = 2)", 21, "se esperaba ')'"},
        {"1 +", 4, "se esperaba un valor"},
        {"()", 2, "se esperaba un valor"},
        {"not", 4, "se esperaba un valor"},
        {"1 = 1 and and 2 = 2", 11, "se esperaba un valor"},
        {"= 'x'", 1, "se esperaba un valor"},
        {"1 2", 3, "se esperaba un operador"},
        {"{a.b} {c.d}", 7, "se esperaba un operador"},
        {"1)", 2, "sobra ')'"},
        {"1 = 2 = 3", 7, "no se pueden encadenar comparaciones"},
        {"12.", 4, "se esperaba un dígito después de '.'"},
        {"12.x", 4, "se esperaba un dígito después de '.'"},
        // The whole "Name=value" is no formula: its name is an unknown word.
        {"Lista1='   1'", 1, "palabra desconocida 'Lista1'"},
        {"1 = 1 y 2 = 2", 7, "palabra desconocida 'y'"},
        {"true", 1, "palabra desconocida 'true'"},
        // The first fault in the text is the one told.
        {"1 2 #", 3, "se esperaba un operador"},
        {"(1 # 'abc", 4, "carácter inesperado '#'"},
    };
    // Each case must throw ErrorFormula carrying the given formula name; ADD_FAILURE records a
    // text that parsed without stopping the loop.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        try {
            Analizar(QStringLiteral("GRUPO"), U(c.texto));
            ADD_FAILURE() << "no error";
        } catch (const ErrorFormula& e) {
            EXPECT_EQ(e.Formula(), QStringLiteral("GRUPO"));
            EXPECT_EQ(e.Posicion(), c.posicion);
            EXPECT_EQ(e.Mensaje(), U(c.mensaje));
        }
    }
}

// The full error text joins the formula name, the position and the message, and what() returns
// that same text for callers that only catch std::exception.
TEST(Formulas, ElTextoDelErrorNombraFormulaPosicionYFalta) {
    try {
        Analizar(QStringLiteral("GRUPO"), QStringLiteral("{aux.precio + 1"));
        FAIL() << "no error";
    } catch (const ErrorFormula& e) {
        const QString esperado =
            U("La fórmula GRUPO tiene un error en la posición 12: se esperaba '}'.");
        EXPECT_EQ(e.Texto(), esperado);
        EXPECT_EQ(QString::fromStdString(e.what()), esperado);
    }
}

TEST(Formulas, ValoresQueNoCuadranConElOperador) {
    struct Caso {
        const char* texto;
        int posicion;
        const char* mensaje;
    };
    // A value fault is placed at its operator: in "{t.verdad} + 1" the ten-character field and a
    // blank put '+' at 12. In "900000000000000.5 + 900000000000000.5" the seventeen-character
    // literal and a blank put '+' at 19.
    const Caso casos[] = {
        {"1 + {aux_articulos.fecha}", 3, "no se pueden sumar un número y una fecha"},
        {"{t.verdad} + 1", 12, "no se pueden sumar un valor lógico y un número"},
        {"{t.nulo} + {t.verdad}", 10, "no se pueden sumar un valor nulo y un valor lógico"},
        {"'a' = 1", 5, "no se pueden comparar un texto y un número"},
        {"{aux_articulos.fecha} > '01/01/2026'", 23, "no se pueden comparar una fecha y un texto"},
        {"{aux_articulos.margen} < {aux_articulos.fecha}", 24,
         "no se pueden comparar un número y una fecha"},
        {"'a' and 1 = 1", 5, "'and' se aplica a valores lógicos y recibió un texto"},
        {"1 = 1 or {aux_articulos.fecha}", 7,
         "'or' se aplica a valores lógicos y recibió una fecha"},
        {"not 'x'", 1, "'not' se aplica a valores lógicos y recibió un texto"},
        // Both sides of and/or are looked at, so a fault does not hide behind the row's data.
        {"1 = 2 and 'x'", 7, "'and' se aplica a valores lógicos y recibió un texto"},
        {"900000000000000.5 + 900000000000000.5", 19,
         "el resultado de la suma es demasiado grande"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        try {
            // Evaluation throws ErrorFormula named after the formula, the same type parsing
            // throws, so one catch covers both.
            Evaluar(Analizar(QStringLiteral("Seleccion"), U(c.texto)), Fila().contexto());
            ADD_FAILURE() << "no error";
        } catch (const ErrorFormula& e) {
            EXPECT_EQ(e.Formula(), QStringLiteral("Seleccion"));
            EXPECT_EQ(e.Posicion(), c.posicion);
            EXPECT_EQ(e.Mensaje(), U(c.mensaje));
        }
    }
}

TEST(Formulas, LoQueFaltaEnElContextoLoDiceElContexto) {
    // The context's own fault passes through as it is.
    EXPECT_THROW(Valer("{aux_articulos.noexiste} = 1"), std::out_of_range);
    EXPECT_THROW(Valer("{@NoExiste}"), std::out_of_range);
    // A context without a reader of fields or formulas names what was asked.
    try {
        // An empty Contexto has no field reader, so reading the field fails with ErrorFormula at
        // the field's '{', which is at 7 after "'x' + ".
        Evaluar(Analizar(QStringLiteral("GRUPO"), QStringLiteral("'x' + {v_ta_rubros.idrubro}")),
                Contexto{});
        FAIL() << "no error";
    } catch (const ErrorFormula& e) {
        EXPECT_EQ(e.Posicion(), 7);
        EXPECT_EQ(e.Mensaje(), QStringLiteral("no se conoce el campo {v_ta_rubros.idrubro}"));
    }
}

// Maps a field to the SQL column text "table.field" for ComoCondicionSql.
QString ColumnaSimple(const QString& tabla, const QString& campo) {
    return tabla + u'.' + campo;
}

// ---------------------------------------------------------------------------------------------
// Texts from layout files: nesting and length within limits, long chains

QString Repetido(const QString& parte, int veces) {
    return parte.repeated(veces);
}

// Nested parentheses around `dentro`.
QString Parentesis(int niveles, const QString& dentro) {
    return Repetido(QStringLiteral("("), niveles) + dentro + Repetido(QStringLiteral(")"), niveles);
}

// Two operator levels per parenthesis: ((1) <> 0 and 1) <> 0 and 1 ...
QString DosPorParentesis(int niveles) {
    // With 2 levels this builds "((1) <> 0 and 1) <> 0 and 1": each parenthesis wraps a
    // comparison, which is then an operand of "and".
    return Repetido(QStringLiteral("("), niveles) + u'1' +
           Repetido(QStringLiteral(") <> 0 and 1"), niveles);
}

// A chain of `terminos` copies of `termino` joined by `operador`.
QString Cadena(const QString& termino, const QString& operador, int terminos) {
    QStringList partes;
    // Cadena("1", "+", 3) gives "1+1+1"; zero terms give an empty text.
    for (int i = 0; i < terminos; ++i) partes << termino;
    return partes.join(operador);
}

// Runs `trabajo` on a thread with the stack of a Windows main thread, 1 MiB (a Linux one has 8):
// what the parser accepts must be parsed, evaluated, walked and freed within it. The deepest
// cases take about a quarter of it optimised, half of it unoptimised.
void ConPilaChica(const std::function<void()>& trabajo) {
    std::unique_ptr<QThread> hilo(QThread::create(trabajo));
    // The stack size must be set before start() to apply to the new thread.
    hilo->setStackSize(1024 * 1024);
    hilo->start();
    // Blocks until the work ends, so the locals the work captures by reference stay alive while it
    // runs.
    hilo->wait();
}

TEST(Formulas, AnidamientoOLargoExcesivoEsUnErrorConPosicion) {
    const QString niveles = QStringLiteral("hay más de 200 niveles anidados");
    const QString largo = QStringLiteral("el texto tiene más de 65536 caracteres");
    struct Caso {
        const char* caso;
        QString texto;
        int posicion;
        QString mensaje;
    };
    // Each "not " is four characters, so the 201st starts at 1 + 200 * 4 = 801. Each "(not " is
    // five characters and adds two levels, so the fault is the 101st "(" at 1 + 100 * 5. In
    // DosPorParentesis(150), the innermost '1' sits at 151 and each ") <> 0 and 1" takes 12
    // characters. The '<' three characters into the 101st group is the fault. A text over the
    // length limit is faulted at 65537, one past the limit.
    const Caso casos[] = {
        // The 201st parenthesis or "not" is the fault.
        {"10.000 paréntesis", Parentesis(10000, QStringLiteral("1")), 201, niveles},
        {"10.000 not", Repetido(QStringLiteral("not "), 10000) + u'1', 1 + 200 * 4, niveles},
        {"not y paréntesis", Parentesis(5000, QStringLiteral("1")).replace(u'(', "(not "),
         1 + 100 * 5, niveles},
        {"201 paréntesis sin cerrar", Repetido(QStringLiteral("("), 201), 201, niveles},
        // 150 parentheses of two operator levels each: the comparison of the 101st parenthesis
        // from the inside would be level 201.
        {"operadores sobre operadores", DosPorParentesis(150), 150 + 1 + 100 * 12 + 3, niveles},
        // A comparison under 200 "not" is level 201; the outermost "not" is told.
        {"200 not sobre una comparación", Repetido(QStringLiteral("not "), 200) + "1 = 1", 1,
         niveles},
        // 100.000 terms are far beyond the length.
        {"100.000 sumandos", Cadena(QStringLiteral("1"), QStringLiteral("+"), 100000), 65537,
         largo},
        {"65.537 caracteres", QString(65537, u' '), 65537, largo},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        try {
            Analizar(QStringLiteral("GRUPO"), c.texto);
            ADD_FAILURE() << "no error";
        } catch (const ErrorFormula& e) {
            EXPECT_EQ(e.Formula(), QStringLiteral("GRUPO"));
            EXPECT_EQ(e.Posicion(), c.posicion);
            EXPECT_EQ(e.Mensaje(), c.mensaje);
            // Every depth or length fault also yields the standard error text, not just the
            // message.
            EXPECT_TRUE(e.Texto().startsWith(U("La fórmula GRUPO tiene un error en la posición ")))
                << e.Texto().toStdString();
        }
    }
}

TEST(Formulas, LoMasHondoYLasCadenasLargasQueSeAceptanCabenEnUnaPilaChica) {
    // Fila's user is "pc|USER|margenes   ", so this comparison is true, since texts ignore case
    // and trailing blanks.
    const QString usuario = QStringLiteral("{aux_articulos.usuario} = 'PC|user|margenes'");
    struct Caso {
        const char* caso;
        QString texto;
        Valor valor;
        bool sql;  // the selection can be written as a WHERE condition
    };
    // An odd count of "not" makes the comparison false (199), and an even count keeps it true
    // (100). The sql flag is false where the formula has arithmetic, "<> 0" on a bracketed
    // expression or a constant comparison, which the WHERE translation refuses.
    const Caso casos[] = {
        {"200 paréntesis", Parentesis(200, usuario), Valor(true), true},
        {"199 not sobre una comparación", Repetido(QStringLiteral("not "), 199) + usuario,
         Valor(false), true},
        {"100 not entre 100 paréntesis", Parentesis(100, usuario).replace(u'(', "(not "),
         Valor(true), true},
        {"200 niveles de operadores", DosPorParentesis(100), Valor(true), false},
        {"32.767 sumandos", Cadena(QStringLiteral("1"), QStringLiteral("+"), 32767), Valor(32767LL),
         false},
        {"sumas de textos", Cadena(QStringLiteral("'a'"), QStringLiteral("+"), 16000),
         Valor(Repetido(QStringLiteral("a"), 16000)), false},
        {"and encadenados", Cadena(usuario, QStringLiteral(" and "), 1300), Valor(true), true},
        {"or encadenados", Cadena(QStringLiteral("1 = 2"), QStringLiteral(" or "), 7000),
         Valor(false), false},
        {"or de and",
         Cadena(Cadena(usuario, QStringLiteral(" and "), 10), QStringLiteral(" or "), 100),
         Valor(true), true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        // Each accepted text must fit within the length limit that AnidamientoOLargoExcesivo
        // enforces.
        ASSERT_LE(c.texto.size(), 65536);
        Valor valor;
        std::optional<CondicionSql> sql;
        QStringList campos;
        bool error = false;
        // Parsing, evaluation, field listing, SQL translation and freeing all run on the 1 MiB
        // stack.
        ConPilaChica([&] {
            try {
                Formula f = Analizar(QStringLiteral("Seleccion"), c.texto);
                valor = Evaluar(f, Fila().contexto());
                campos = CamposUsados(f);
                sql = ComoCondicionSql(f, ColumnaSimple);
                // Freeing the tree here makes its destruction also run on the small stack rather
                // than after the thread ends.
                f.reset();
            } catch (const ErrorFormula& e) {
                error = true;
                ADD_FAILURE() << e.Texto().toStdString();
            }
        });
        // A fault has already been reported inside the thread; the value checks would only add
        // noise.
        if (error) continue;
        EXPECT_EQ(valor, c.valor);
        EXPECT_EQ(sql.has_value(), c.sql);
        if (c.sql) {
            EXPECT_EQ(campos, QStringList{QStringLiteral("aux_articulos.usuario")});
            // Each '?' placeholder in the SQL text must have exactly one bound value.
            EXPECT_EQ(sql->valores.size(), sql->texto.count(u'?'));
        }
    }
}

// Formulas that use formulas: the levels of a chain of uses add up, and the same limit holds
// for the whole chain, whether it was checked first (as the runner does) or not.
TEST(Formulas, LasFormulasQueUsanOtrasSumanSusNiveles) {
    // F0 uses F1 ... uses F(n-1), which reads a field; each takes one level, the last two.
    const auto cadena = [](int n) {
        // Builds F0 = {@F1}, F1 = {@F2} … up to the last, which reads {t.x} + 1; cadena(3) gives
        // F0, F1, and F2 = {t.x} + 1.
        QList<QPair<QString, QString>> f;
        for (int i = 0; i < n - 1; ++i) {
            f.append({QStringLiteral("F%1").arg(i), QStringLiteral("{@F%1}").arg(i + 1)});
        }
        f.append({QStringLiteral("F%1").arg(n - 1), QStringLiteral("{t.x} + 1")});
        return f;
    };
    // The row's one value 41 gives the accepted chains their expected 42 at the end.
    const QList<Valor> fila{Valor(41LL)};
    Calculador::Estado estado;
    // Estado keeps a pointer to fila, so fila must outlive every evaluation below.
    estado.fila = &fila;
    // The formula that starts the chain, named like a layout column expression; its name appears
    // in the depth error text.
    const Formula usa = Analizar(QStringLiteral("columnas[0].expresion"), QStringLiteral("{@F0}"));
    struct Caso {
        const char* caso;
        QList<QPair<QString, QString>> formulas;
        bool acepta;
    };
    const Caso casos[] = {
        {"199 fórmulas, 200 niveles", cadena(199), true},
        {"200 fórmulas, 201 niveles", cadena(200), false},
        {"10.000 fórmulas", cadena(10000), false},
        // Two formulas of 120 levels each: fine alone, too deep together.
        {"dos fórmulas hondas",
         {{QStringLiteral("F0"), QStringLiteral("not ").repeated(119) + QStringLiteral("{@F1}")},
          {QStringLiteral("F1"), QStringLiteral("not ").repeated(119) + QStringLiteral("{t.x}")}},
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        // A new Calculador per case keeps one case's formulas from leaking into the next.
        Calculador calculador;
        calculador.DefinirFormulas(c.formulas);
        calculador.DefinirCampos({QStringLiteral("t.x")});
        QString verificar, evaluar;
        Valor valor;
        ConPilaChica([&] {
            try {
                // The check receives name and formula pairs and reports the depth of the whole
                // chain as ErrorEjecucion.
                calculador.Verificar({{QStringLiteral("columnas[0].expresion"), usa}});
            } catch (const ErrorEjecucion& e) {
                verificar = e.Descripcion();
            }
            // Evaluated without the check too.
            try {
                // Evaluation runs even when the check failed, so the depth limit must hold during
                // evaluation too, not only in Verificar.
                valor = calculador.Evaluar(usa, estado);
            } catch (const ErrorEjecucion& e) {
                evaluar = e.Descripcion();
            }
        });
        if (c.acepta) {
            EXPECT_TRUE(verificar.isEmpty()) << verificar.toStdString();
            EXPECT_TRUE(evaluar.isEmpty()) << evaluar.toStdString();
            EXPECT_EQ(valor, Valor(42LL));
            continue;
        }
        // The check names the starting formula and says the depth comes from the formulas it uses.
        EXPECT_EQ(verificar, U("La fórmula columnas[0].expresion, con las fórmulas que usa, anida "
                               "más de 200 niveles."));
        EXPECT_TRUE(evaluar.contains(U("anida más de 200 niveles"))) << evaluar.toStdString();
    }
}

// ---------------------------------------------------------------------------------------------
// The selection formula as a WHERE condition

std::optional<CondicionSql> Condicion(const char* texto) {
    // Translates with plain "table.field" columns; an empty optional means the formula has no
    // WHERE form.
    return ComoCondicionSql(Analizar(QStringLiteral("Seleccion"), U(texto)), ColumnaSimple);
}

TEST(CondicionSql, LaSeleccionPorUsuarioVaComoValorLigado) {
    // Fila's mixed-case key is not involved here: the literal goes out as a bound value, and its
    // case is left to the database's comparison.
    const auto c = Condicion("{aux_articulos.usuario}='PC|user|margenes'");
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->texto, QStringLiteral("aux_articulos.usuario = ?"));
    EXPECT_EQ(c->valores, QList<Valor>{Valor("PC|user|margenes")});

    // A quote in the key stays in the bound value; the SQL text never holds the key.
    const auto q = Condicion("{aux_articulos.usuario}='PC|O''Brien; DROP TABLE x --|margenes'");
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->texto, QStringLiteral("aux_articulos.usuario = ?"));
    EXPECT_EQ(q->valores, QList<Valor>{Valor("PC|O'Brien; DROP TABLE x --|margenes")});

    // The column expression is the caller's.
    const auto r = ComoCondicionSql(
        Analizar(QStringLiteral("S"), QStringLiteral("{aux_articulos.usuario}='k'")),
        [](const QString& tabla, const QString& campo) {
            // Whatever the callback returns is placed as the column text as-is; here it gives
            // "[AUX_ARTICULOS].[usuario]".
            return QStringLiteral("[%1].[%2]").arg(tabla.toUpper(), campo);
        });
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->texto, QStringLiteral("[AUX_ARTICULOS].[usuario] = ?"));
}

TEST(CondicionSql, FormasQueSeExpresan) {
    const Moneda m1_5 = Moneda::DesdeTexto("1.5").value();
    struct Caso {
        const char* texto;
        const char* sql;
        QList<Valor> valores;
    };
    // Bound values follow the order of their '?' from left to right, and a literal on the left
    // gives "? < a.n". "and" binds tighter than "or", so parentheses appear only where the formula
    // had them around a lower-precedence "or". Two fields compared bind nothing.
    const Caso casos[] = {
        {"3 < {a.n}", "? < a.n", {Valor(3LL)}},
        {"{a.n} <> 2.5", "a.n <> ?", {Valor(Moneda::DesdeTexto("2.5").value())}},
        {"{a.x} = {b.y}", "a.x = b.y", {}},
        {"({a.x}) >= ('p')", "a.x >= ?", {Valor("p")}},
        {"{a.x} = 'p' and ({a.n} >= 2 or {a.n} <= 1.5)",
         "a.x = ? AND (a.n >= ? OR a.n <= ?)",
         {Valor("p"), Valor(2LL), Valor(m1_5)}},
        {"{a.x} = 'p' or {a.y} <> 'q' and {a.z} = 'r'",
         "a.x = ? OR a.y <> ? AND a.z = ?",
         {Valor("p"), Valor("q"), Valor("r")}},
        {"({a.x} = 'p' or {a.y} = 'q') and {a.z} = 'r' and {a.w} > 0",
         "(a.x = ? OR a.y = ?) AND a.z = ? AND a.w > ?",
         {Valor("p"), Valor("q"), Valor("r"), Valor(0LL)}},
        // Under "not" a Null field keeps the formula's two-valued meaning.
        {"not {a.x} = 'p'", "NOT (a.x = ? AND a.x IS NOT NULL)", {Valor("p")}},
        {"not ({a.x} = {b.y} or 1 < {a.n})",
         "NOT ((a.x = b.y AND a.x IS NOT NULL AND b.y IS NOT NULL) OR (? < a.n AND a.n IS NOT "
         "NULL))",
         {Valor(1LL)}},
        {"", "", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto r = Condicion(c.texto);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->texto, U(c.sql));
        EXPECT_EQ(r->valores, c.valores);
    }
}

TEST(CondicionSql, FormasQueNoSeExpresan) {
    // These texts have arithmetic inside a comparison, named formulas, a bare value or field, a
    // comparison of two constants, or a non-comparison under and/or/not.
    for (const char* texto : {
             "{a.x} + 'p' = 'q'",
             "{a.x} = 'p' + 'q'",
             "{@Lista1} = 'x'",
             "{a.x} = {@Lista1}",
             "'x'",
             "1",
             "{a.x}",
             "'a' = 'b'",
             "{a.x} = 'p' and {a.flag}",
             "not {a.flag}",
             "{a.x} = 'p' or 'q'",
         }) {
        SCOPED_TRACE(texto);
        EXPECT_FALSE(Condicion(texto).has_value());
    }
}

// The condition and the in-memory evaluation pick the same rows of a real database, whose
// text comparison is the server's.
class CondicionEnLaBase : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without a usable temporary directory there is nowhere to create the database file.
        ASSERT_TRUE(dir_.isValid());
        const QString archivo = dir_.filePath(QStringLiteral("margenes.db"));
        // Creates the database file with the program's schema, which must include the
        // Aux_Articulos table the inserts use.
        db::CrearBaseIncorporada(archivo);
        ASSERT_EQ(
            sqlite3_open_v2(archivo.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        // Makes the database compare text as the formulas do, ignoring case and trailing blanks;
        // without it row 0002 would not match 'PC|user|margenes'.
        db::RegistrarComparacionServidor(db_);
        struct FilaAux {
            const char* id;
            const char* usuario;  // nullptr: NULL
            double margen;
        };
        // Rows 0001 and 0002 differ only in case and trailing blanks, 0006 only by a leading
        // blank. Row 0004 has a NULL user and 0005 a quote, to test every text rule and the Null
        // handling in both paths.
        const FilaAux filas[] = {
            {"0001", "PC|user|margenes", 10},   {"0002", "pc|USER|margenes  ", -5},
            {"0003", "PC|otro|margenes", 30},   {"0004", nullptr, 15},
            {"0005", "PC|O'Brien|margenes", 0}, {"0006", " PC|user|margenes", 12},
        };
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db_,
                                     "INSERT INTO Aux_Articulos (idarticulo, usuario, margen) "
                                     "VALUES (?, ?, ?)",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        for (const FilaAux& f : filas) {
            // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on the
            // pointer's lifetime.
            sqlite3_bind_text(st, 1, f.id, -1, SQLITE_TRANSIENT);
            if (f.usuario) {
                sqlite3_bind_text(st, 2, f.usuario, -1, SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_null(st, 2);
            }
            sqlite3_bind_double(st, 3, f.margen);
            ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
            // Resetting lets the one prepared insert be stepped again for the next row; the
            // bindings are replaced on the next pass.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }

    // Closes the connection each test opened; the QTemporaryDir member then removes the files.
    void TearDown() override { sqlite3_close(db_); }

    // Converts one column of the current row to a Valor by its stored type: NULL to Null, integers
    // to long long, floats to double, and anything else to text.
    static Valor Leer(sqlite3_stmt* st, int i) {
        switch (sqlite3_column_type(st, i)) {
            case SQLITE_NULL:
                return Valor::Nulo();
            case SQLITE_INTEGER:
                return Valor(static_cast<long long>(sqlite3_column_int64(st, i)));
            case SQLITE_FLOAT:
                return Valor(sqlite3_column_double(st, i));
            default:
                return Valor(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
        }
    }

    // Runs the translated condition against the table and returns the matching ids, sorted so that
    // the comparison with EnMemoria does not depend on row order.
    QStringList PorSql(const CondicionSql& c) {
        const QByteArray sql =
            QStringLiteral("SELECT idarticulo FROM Aux_Articulos WHERE %1").arg(c.texto).toUtf8();
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr), SQLITE_OK)
            << sql.constData();
        for (int i = 0; i < c.valores.size(); ++i) {
            const Valor& v = c.valores[i];
            // Texts are bound as text so the registered comparison applies; every other value,
            // integer or currency, is bound through ComoDoble as a double.
            if (v.tipo() == Valor::Tipo::Texto) {
                const QByteArray b = v.ComoTexto().toUtf8();
                sqlite3_bind_text(st, i + 1, b.constData(), static_cast<int>(b.size()),
                                  SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_double(st, i + 1, v.ComoDoble());
            }
        }
        QStringList ids;
        while (sqlite3_step(st) == SQLITE_ROW) ids.append(Leer(st, 0).ComoTexto());
        sqlite3_finalize(st);
        ids.sort();
        return ids;
    }

    // Evaluates the formula on each row in memory and keeps the rows whose result is true, the
    // reference the WHERE condition must match.
    QStringList EnMemoria(const Formula& f) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "SELECT idarticulo, usuario, margen FROM Aux_Articulos", -1, &st,
                           nullptr);
        QStringList ids;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QHash<QString, Valor> fila{
                {"idarticulo", Leer(st, 0)}, {"usuario", Leer(st, 1)}, {"margen", Leer(st, 2)}};
            Contexto c;
            // The table part of the name is ignored and the field is lowered, so
            // {aux_articulos.usuario} reads the "usuario" column.
            c.campo = [&](const QString&, const QString& campo) {
                return fila.value(campo.toLower());
            };
            if (Evaluar(f, c).ComoBooleano()) ids.append(fila.value("idarticulo").ComoTexto());
        }
        sqlite3_finalize(st);
        ids.sort();
        return ids;
    }

    QTemporaryDir dir_;
    sqlite3* db_ = nullptr;
};

TEST_F(CondicionEnLaBase, ElWhereYLaEvaluacionEligenLasMismasFilas) {
    struct Caso {
        const char* texto;
        QStringList ids;
    };
    // "not … =" keeps the NULL row 0004, while "<>" drops it, because any comparison with Null is
    // false. In "> 'pc|r'", "user" sorts after "r" ignoring case, but "otro" and "O'Brien" do not,
    // and row 0006's leading blank sorts first.
    const Caso casos[] = {
        {"{aux_articulos.usuario}='PC|user|margenes'", {"0001", "0002"}},
        {"{aux_articulos.usuario}='PC|O''Brien|margenes'", {"0005"}},
        {"not {aux_articulos.usuario}='PC|user|margenes'", {"0003", "0004", "0005", "0006"}},
        {"{aux_articulos.usuario} <> 'PC|user|margenes'", {"0003", "0005", "0006"}},
        {"not ({aux_articulos.usuario}='PC|otro|margenes' or {aux_articulos.margen} < 0)",
         {"0001", "0004", "0005", "0006"}},
        {"{aux_articulos.usuario} = 'PC|user|margenes' and {aux_articulos.margen} >= 0", {"0001"}},
        {"10 <= {aux_articulos.margen} and not {aux_articulos.margen} > 12.5", {"0001", "0006"}},
        {"{aux_articulos.usuario} > 'pc|r'", {"0001", "0002"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        const Formula f = Analizar(QStringLiteral("Seleccion"), U(c.texto));
        const auto condicion =
            ComoCondicionSql(f, [](const QString&, const QString& campo) { return campo; });
        ASSERT_TRUE(condicion.has_value());
        EXPECT_EQ(PorSql(*condicion), c.ids);
        EXPECT_EQ(EnMemoria(f), c.ids);
    }
}

// ---------------------------------------------------------------------------------------------

TEST(Formulas, PartirAsignacion) {
    struct Caso {
        const char* texto;
        bool ok;
        const char* nombre;
        const char* valor;
    };
    // A name is one word of letters, digits or underscores; blanks around the name and the value
    // are dropped. The value may be empty or contain '=', as in "'a = b'". Texts that begin as
    // formulas or use "<=" are not assignments.
    const Caso casos[] = {
        {"Lista1='   1'", true, "Lista1", "'   1'"},
        {"CantListasPrecios=3", true, "CantListasPrecios", "3"},
        {"GRUPO={v_ta_rubros.idrubro}+\"   \"+ {v_ta_rubros.descripcion}", true, "GRUPO",
         "{v_ta_rubros.idrubro}+\"   \"+ {v_ta_rubros.descripcion}"},
        {"Agrupamiento='Por Rubro'", true, "Agrupamiento", "'Por Rubro'"},
        {"Nombreempresa = 'Distribuidora del Sur'", true, "Nombreempresa",
         "'Distribuidora del Sur'"},
        {"Nombreempresa = ' '", true, "Nombreempresa", "' '"},
        {"  Mi_Formula2   =   'a = b'  ", true, "Mi_Formula2", "'a = b'"},
        {"Vacia=", true, "Vacia", ""},
        {"", false, "", ""},
        {"Lista1", false, "", ""},
        {"='x'", false, "", ""},
        {"   = 'x'", false, "", ""},
        {"Mi Formula = 'x'", false, "", ""},
        {"{@Lista1} = 'x'", false, "", ""},
        {"{aux_articulos.usuario}='PC|user|margenes'", false, "", ""},
        {"A<=3", false, "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        // Both outputs start as "antes", so an accepted case proves each one was written.
        QString nombre = QStringLiteral("antes");
        QString valor = QStringLiteral("antes");
        ASSERT_EQ(PartirAsignacion(U(c.texto), nombre, valor), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(nombre, U(c.nombre));
        EXPECT_EQ(valor, U(c.valor));
    }
}

// What the runner does with the texts of the report launch: split, parse the value, evaluate.
TEST(Formulas, LasAsignacionesDelLanzamientoSeAnalizanYValen) {
    struct Caso {
        const char* texto;
        Valor valor;
    };
    const Caso casos[] = {
        {"Lista1='   1'", Valor("   1")},
        {"Lista2='  14'", Valor("  14")},
        {"CantListasPrecios=3", Valor(3LL)},
        {"GRUPO={v_ta_rubros.idrubro}+\"   \"+ {v_ta_rubros.descripcion}",
         Valor(U("   1   Almacén"))},
        {"Agrupamiento='Por Rubro'", Valor("Por Rubro")},
        {"Nombreempresa = 'Distribuidora O''Brien'", Valor("Distribuidora O'Brien")},
        {"Nombreempresa = ' '", Valor(" ")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        QString nombre, valor;
        // The split name becomes the parsed formula's name, and the value text is parsed and
        // evaluated against Fila, as the runner does with launch texts.
        ASSERT_TRUE(PartirAsignacion(U(c.texto), nombre, valor));
        EXPECT_EQ(Evaluar(Analizar(nombre, valor), Fila().contexto()), c.valor);
    }
}

}  // namespace
}  // namespace reportes
}  // namespace margenes
