/*
 * Tests the text helpers: a lenient number reader, case-insensitive search, replace, equality and
 * containment, trimming of spaces only, and substring functions that count positions from 1 and
 * clip at the end of the text. Arguments below their allowed range raise the invalid-call run-time
 * error, which NumeroDeError reads.
 */
#include "runtime/texto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "error_prueba.h"

namespace margenes {
namespace {

using prueba::NumeroDeError;

// ValorNumericoTexto skips leading spaces, tabs and newlines but not a carriage return, so "\r5"
// reads 0. It then takes the longest leading part that forms a number. An incomplete exponent is
// dropped, so "2e" and "2e+" give 2, and a comma or a second point ends the number. Text with no
// leading number gives 0.
TEST(Texto, ValorNumericoTomaElNumeroInicialYNuncaFalla) {
    struct Caso {
        const char* texto;
        double valor;
    };
    const Caso casos[] = {
        {"12abc", 12},  {" -3.5x", -3.5}, {"abc", 0},    {"", 0},         {" ", 0},
        {"1e3", 1000},  {"\t\n 7", 7},    {"+.5", 0.5},  {"5.", 5},       {".", 0},
        {"-", 0},       {"2e", 2},        {"2e+", 2},    {"2E-2", 0.02},  {"1.2.3", 1.2},
        {" 12 34", 12}, {"\r5", 0},       {"1e-999", 0}, {"0.1", 0.1},    {"007", 7},
        {"-0", 0},      {"1,5", 1},       {"$5", 0},     {"12.5%", 12.5},
    };
    for (const Caso& caso : casos) {
        const double valor = ValorNumericoTexto(QString::fromLatin1(caso.texto));
        EXPECT_EQ(valor, caso.valor) << caso.texto;
        // A negative zero is never returned, not even for "-0".
        EXPECT_FALSE(std::signbit(valor) && valor == 0) << caso.texto;
    }
    // An out-of-range exponent gives an infinity of the matching sign rather than 0 or an error.
    EXPECT_EQ(ValorNumericoTexto(QStringLiteral("1e999")), std::numeric_limits<double>::infinity());
    EXPECT_EQ(ValorNumericoTexto(QStringLiteral("-1e999")),
              -std::numeric_limits<double>::infinity());
}

// PosTexto returns a position counted from 1, or 0 when nothing is found, and desde also counts
// from 1. An empty search text is found at desde itself while desde is at most the length plus
// one: in "abc" it gives 4 at 4 and 0 at 5. A start past the end gives 0, not an error.
TEST(Texto, PosTextoIgnoraMayusculas) {
    struct Caso {
        const char* texto;
        const char* buscado;
        int desde;
        int posicion;
    };
    const Caso casos[] = {
        {"Hola Mundo", "mundo", 1, 6},
        {"abcABC", "abc", 2, 4},
        {"SELECT * from T", "FROM", 1, 10},
        {"abc", "x", 1, 0},
        {"abc", "a", 4, 0},
        {"abc", "abcd", 1, 0},
        {"abc", "", 2, 2},
        {"abc", "", 4, 4},
        {"abc", "", 5, 0},
        {"", "", 1, 1},
        {"", "a", 1, 0},
        {"abc", "c", 9, 0},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(PosTexto(QString::fromLatin1(caso.texto), QString::fromLatin1(caso.buscado),
                           caso.desde),
                  caso.posicion)
            << caso.texto << " / " << caso.buscado << " / " << caso.desde;
    }
    // Case folding also covers letters beyond ASCII, and a start of 0 is an invalid call rather
    // than a miss.
    EXPECT_EQ(PosTexto(QStringLiteral("Ñandú"), QStringLiteral("ANDÚ")), 2);
    EXPECT_EQ(NumeroDeError([] { PosTexto(QStringLiteral("abc"), QStringLiteral("a"), 0); }),
              err::kLlamadaNoValida);
}

// Matches are replaced left to right, ignoring case. An empty search text leaves the input as it
// was, and a match covering the whole input leaves only the new text.
TEST(Texto, ReemplazarTodoIgnoraMayusculas) {
    struct Caso {
        const char* texto;
        const char* buscado;
        const char* nuevo;
        const char* resultado;
    };
    const Caso casos[] = {
        {"Select * FROM t from u", "from", "de", "Select * de t de u"},
        {"aa", "a", "aA", "aAaA"},  // the replacement is not searched again
        {"abc", "", "x", "abc"},
        {"ISNULL(a,0)+isnull(b,0)", "ISNULL(", "NVL(", "NVL(a,0)+NVL(b,0)"},
        {"= ''", "= ''", " IS NULL ", " IS NULL "},
        {"abc", "X", "y", "abc"},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(ReemplazarTodo(QString::fromLatin1(caso.texto), QString::fromLatin1(caso.buscado),
                                 QString::fromLatin1(caso.nuevo)),
                  QString::fromLatin1(caso.resultado))
            << caso.texto;
    }
}

// Equality and containment ignore case, including accented letters, but a trailing space still
// makes two texts differ.
TEST(Texto, IgualdadYContenidoIgnoranMayusculas) {
    EXPECT_TRUE(IgualTexto(QStringLiteral("Aux_Articulos"), QStringLiteral("AUX_ARTICULOS")));
    EXPECT_TRUE(IgualTexto(QStringLiteral("ÁRBOL.RPT"), QStringLiteral("árbol.rpt")));
    EXPECT_FALSE(IgualTexto(QStringLiteral("SI "), QStringLiteral("SI")));
    EXPECT_TRUE(
        ContieneTexto(QStringLiteral("select * from x WHERE a=1"), QStringLiteral("where ")));
    EXPECT_FALSE(ContieneTexto(QStringLiteral("abc"), QStringLiteral("abd")));
}

// Only the space character counts as blank. Tabs, newlines and the non-breaking space U+00A0 are
// kept, and an all-space text trims to an empty QString.
TEST(Texto, RecortarQuitaSoloBlancos) {
    EXPECT_EQ(Recortar(QStringLiteral("  a b \t ")), QStringLiteral("a b \t"));
    EXPECT_EQ(Recortar(QStringLiteral("\ta\n")), QStringLiteral("\ta\n"));
    EXPECT_EQ(Recortar(QStringLiteral("   ")), QString());
    EXPECT_EQ(RecortarIzq(QStringLiteral("  a  ")), QStringLiteral("a  "));
    EXPECT_EQ(RecortarDer(QStringLiteral("  a  ")), QStringLiteral("  a"));
    EXPECT_EQ(Recortar(QString::fromUtf8("\u00a0a\u00a0")), QString::fromUtf8("\u00a0a\u00a0"));
}

// Positions count from 1, and lengths are clipped to the text, so asking for more than is there
// returns what there is. A start past the end, or a length of 0, gives an empty string. Only a
// negative count, a start of 0 or a negative length is an invalid call.
TEST(Texto, IzquierdaDerechaYMedioNoFallanConTextosCortos) {
    const QString texto = QStringLiteral("abcdef");
    EXPECT_EQ(Izquierda(texto, 2), QStringLiteral("ab"));
    EXPECT_EQ(Izquierda(texto, 50), texto);
    EXPECT_EQ(Izquierda(texto, 0), QString());
    EXPECT_EQ(Derecha(texto, 2), QStringLiteral("ef"));
    EXPECT_EQ(Derecha(texto, 50), texto);
    EXPECT_EQ(Medio(texto, 2, 3), QStringLiteral("bcd"));
    EXPECT_EQ(Medio(texto, 3), QStringLiteral("cdef"));
    EXPECT_EQ(Medio(texto, 5, 50), QStringLiteral("ef"));
    EXPECT_EQ(Medio(texto, 7), QString());
    EXPECT_EQ(Medio(texto, 70, 2), QString());
    EXPECT_EQ(Medio(texto, 2, 0), QString());

    EXPECT_EQ(NumeroDeError([&] { Izquierda(texto, -1); }), err::kLlamadaNoValida);
    EXPECT_EQ(NumeroDeError([&] { Derecha(texto, -1); }), err::kLlamadaNoValida);
    EXPECT_EQ(NumeroDeError([&] { Medio(texto, 0); }), err::kLlamadaNoValida);
    EXPECT_EQ(NumeroDeError([&] { Medio(texto, 1, -2); }), err::kLlamadaNoValida);
}

}  // namespace
}  // namespace margenes
