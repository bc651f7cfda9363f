/*
 * Tests Valor, a value that holds one of these kinds: empty, null, boolean, integer, double,
 * currency, text or date. It also tests the conversions between them. Null fails every conversion,
 * and empty reads as zero, false or empty text. Text must be wholly numeric to convert to a
 * number. Dates map to serial day numbers with the time of day as the fraction. Failures surface
 * as run-time errors, which NumeroDeError reads.
 */
#include "runtime/valor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <variant>

#include "error_prueba.h"
#include "runtime/texto.h"

namespace margenes {
namespace {

using prueba::NumeroDeError;

// The two readings of a text as a number: "numeric value of the text" takes the leading number
// and never fails; "converted to a currency value" wants the whole text to be a number.
TEST(Valor, LecturaNumericaYConversionEstrictaDeTextos) {
    struct Caso {
        const char* texto;
        double valorNumerico;
        std::variant<qint64, long> estricta;  // raw currency, or the error number
    };
    // The lenient and strict readings can disagree: "12abc" reads 12 leniently but fails strictly
    // with the type-mismatch error. The strict parse accepts surrounding spaces and tabs but not a
    // leading newline, and text too large for currency overflows.
    const Caso casos[] = {
        {"12.5", 12.5, qint64{125000}},
        {" -3 ", -3, qint64{-30000}},
        {"\t7\t", 7, qint64{70000}},
        {"1e3", 1000, qint64{10000000}},
        {"10.5", 10.5, qint64{105000}},
        {"abc", 0, err::kTiposNoCoinciden},
        {" ", 0, err::kTiposNoCoinciden},  // a missing configuration key reads as one blank
        {"", 0, err::kTiposNoCoinciden},
        {"12abc", 12, err::kTiposNoCoinciden},
        {"1,5", 1, err::kTiposNoCoinciden},
        {"\n7", 7, err::kTiposNoCoinciden},
        {"1e999", std::numeric_limits<double>::infinity(), err::kDesbordamiento},
    };
    for (const Caso& caso : casos) {
        const QString texto = QString::fromLatin1(caso.texto);
        EXPECT_EQ(ValorNumericoTexto(texto), caso.valorNumerico) << caso.texto;
        // ComoMoneda, ComoDoble and ComoEntero are expected to fail the same way on the same text,
        // so a bad text raises the same error number from each.
        const Valor valor(texto);
        if (const auto* crudo = std::get_if<qint64>(&caso.estricta)) {
            EXPECT_EQ(valor.ComoMoneda().Crudo(), *crudo) << caso.texto;
            // ComoDoble must equal the raw currency value divided by 10000; for example, 125000 /
            // 10000 gives 12.5.
            EXPECT_EQ(valor.ComoDoble(), static_cast<double>(*crudo) / 10000) << caso.texto;
        } else {
            const long numero = std::get<long>(caso.estricta);
            EXPECT_EQ(NumeroDeError([&] { valor.ComoMoneda(); }), numero) << caso.texto;
            EXPECT_EQ(NumeroDeError([&] { valor.ComoDoble(); }), numero) << caso.texto;
            EXPECT_EQ(NumeroDeError([&] { valor.ComoEntero(); }), numero) << caso.texto;
        }
    }
}

// Every conversion of null raises the invalid-use-of-null error, the conversion to text included,
// and its description is checked below. Null is not the same as empty.
TEST(Valor, NuloEsUsoNoValidoEnTodaConversion) {
    const Valor nulo = Valor::Nulo();
    EXPECT_TRUE(nulo.EsNulo());
    EXPECT_FALSE(nulo.EsVacio());
    EXPECT_EQ(NumeroDeError([&] { nulo.ComoTexto(); }), err::kUsoNoValidoDeNull);
    EXPECT_EQ(NumeroDeError([&] { nulo.ComoDoble(); }), err::kUsoNoValidoDeNull);
    EXPECT_EQ(NumeroDeError([&] { nulo.ComoMoneda(); }), err::kUsoNoValidoDeNull);
    EXPECT_EQ(NumeroDeError([&] { nulo.ComoEntero(); }), err::kUsoNoValidoDeNull);
    EXPECT_EQ(NumeroDeError([&] { nulo.ComoBooleano(); }), err::kUsoNoValidoDeNull);
    EXPECT_EQ(NumeroDeError([&] { nulo.ComoFecha(); }), err::kUsoNoValidoDeNull);
    try {
        nulo.ComoMoneda();
        FAIL();
    } catch (const ErrorEjecucion& error) {
        EXPECT_EQ(error.Descripcion(), QStringLiteral("Uso no válido de Null"));
    }
}

// The empty value converts to empty text, 0, zero currency and false, but it still fails as a date
// with the type-mismatch error.
TEST(Valor, VacioEsCeroYTextoVacio) {
    const Valor vacio;
    EXPECT_TRUE(vacio.EsVacio());
    EXPECT_EQ(vacio.ComoTexto(), QString());
    EXPECT_EQ(vacio.ComoDoble(), 0.0);
    EXPECT_EQ(vacio.ComoMoneda(), Moneda());
    EXPECT_EQ(vacio.ComoEntero(), 0);
    EXPECT_FALSE(vacio.ComoBooleano());
    EXPECT_EQ(NumeroDeError([&] { vacio.ComoFecha(); }), err::kTiposNoCoinciden);
}

// ComoEntero rounds halves to even for doubles, currency and numeric text alike. Raw -25001 is
// -2.5001, which is not a tie and goes to -3. Text at the qint64 limits converts exactly to them.
// True gives -1, and a date gives its serial day number, which is 2 for the date here.
TEST(Valor, ComoEnteroRedondeaLaMitadAlPar) {
    struct Caso {
        Valor valor;
        qint64 entero;
    };
    const Caso casos[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {2.4999, 2},
        {Moneda::DesdeCrudo(25000), 2},
        {Moneda::DesdeCrudo(35000), 4},
        {Moneda::DesdeCrudo(-25000), -2},
        {Moneda::DesdeCrudo(-35000), -4},
        {Moneda::DesdeCrudo(-25001), -3},
        {"2.5", 2},
        {" 3.5 ", 4},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {true, -1},
        {false, 0},
        {QDate(1900, 1, 1), 2},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(caso.valor.ComoEntero(), caso.entero) << caso.valor.ComoTexto().toStdString();
    }
    // Values beyond the qint64 range raise overflow, and so does NaN. 9.3e18 exceeds
    // 9223372036854775807, and so does the text one above it.
    for (const Valor& valor :
         {Valor(9.3e18), Valor(-9.3e18), Valor(std::numeric_limits<double>::quiet_NaN()),
          Valor("9223372036854775808")}) {
        EXPECT_EQ(NumeroDeError([&] { valor.ComoEntero(); }), err::kDesbordamiento);
    }
}

// Booleans print True and False, and text comes back untouched. Doubles print as short as
// possible: 1/3 takes 16 significant digits and -0.0 prints 0. From 1e15 up, and for -1.5e-7,
// doubles switch to an E form with a sign and two exponent digits, while 0.00001 stays plain.
// Dates print day/month/year, and a date-time adds hh:mm:ss.
TEST(Valor, ComoTextoDeCadaTipo) {
    struct Caso {
        Valor valor;
        const char* texto;
    };
    const Caso casos[] = {
        {true, "True"},
        {false, "False"},
        {42, "42"},
        {-7LL, "-7"},
        {0.1, "0.1"},
        {100.0, "100"},
        {-0.0, "0"},
        {1234567.0, "1234567"},
        {1.0 / 3.0, "0.3333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {1e20, "1E+20"},
        {-1.5e-7, "-1.5E-07"},
        {0.00001, "0.00001"},
        {Moneda::DesdeCrudo(125000), "12.5"},
        {"  texto ", "  texto "},
        {QDate(2026, 3, 5), "05/03/2026"},
        {QDateTime(QDate(2026, 3, 5), QTime(10, 30, 0)), "05/03/2026 10:30:00"},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(caso.valor.ComoTexto(), QString::fromLatin1(caso.texto)) << caso.texto;
    }
}

// Text reads as true or false ignoring case and surrounding spaces, or as a number where nonzero
// means true. Other words, and empty text, are type mismatches. Numbers of every kind are true
// when nonzero, so 0.5 is true.
TEST(Valor, ComoBooleano) {
    struct Caso {
        Valor valor;
        bool resultado;
    };
    const Caso casos[] = {
        {"true", true}, {" FALSE ", false}, {"True", true},    {"0", false},
        {"2", true},    {"-1", true},       {0.0, false},      {0.5, true},
        {7, true},      {0, false},         {Moneda(), false}, {Moneda::DesdeCrudo(1), true},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(caso.valor.ComoBooleano(), caso.resultado)
            << caso.valor.ComoTexto().toStdString();
    }
    for (const char* texto : {"abc", "", "si", "yes"}) {
        EXPECT_EQ(NumeroDeError([&] { Valor(texto).ComoBooleano(); }), err::kTiposNoCoinciden)
            << texto;
    }
}

// Dates are read from year-month-day, with an optional time after a space or T and optional
// milliseconds. They are also read from day/month/year, with a time with or without seconds, and
// surrounding spaces are trimmed. Impossible dates, a month of 13 and trailing junk all fail with
// the type mismatch.
TEST(Valor, FechasDesdeTextoYNumerosDeSerie) {
    const QDateTime diaSolo(QDate(2026, 12, 12), QTime(0, 0));
    const QDateTime conHora(QDate(2026, 12, 12), QTime(10, 30, 0));
    struct Caso {
        const char* texto;
        QDateTime fecha;
    };
    const Caso casos[] = {
        {"2026-12-12", diaSolo},          {"2026-12-12 10:30:00", conHora},
        {"2026-12-12T10:30:00", conHora}, {"2026-12-12 10:30:00.000", conHora},
        {"12/12/2026", diaSolo},          {" 12/12/2026 10:30:00 ", conHora},
        {"12/12/2026 10:30", conHora},    {"5/3/2026", QDateTime(QDate(2026, 3, 5), QTime(0, 0))},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(Valor(caso.texto).ComoFecha(), caso.fecha) << caso.texto;
    }
    for (const char* texto : {"31/02/2026", "abc", "", "2026-13-01", "12/12/26x"}) {
        EXPECT_EQ(NumeroDeError([&] { Valor(texto).ComoFecha(); }), err::kTiposNoCoinciden)
            << texto;
    }

    // The text form reads back as the same date.
    EXPECT_EQ(Valor(Valor(conHora).ComoTexto()).ComoFecha(), conHora);

    struct Serie {
        QDateTime fecha;
        double serial;
    };
    // The serial counts days from the first row's date, and its fraction is the time of day. For
    // negative serials the fraction still counts forward within the day, so -1.25 is day -1 at a
    // quarter of the day (06:00), not 1.25 days before the zero.
    const Serie series[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1900, 1, 1), QTime(0, 0)), 2.0},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
        {QDateTime(QDate(2026, 1, 1), QTime(12, 0)), 46023.5},
    };
    for (const Serie& serie : series) {
        EXPECT_EQ(Valor(serie.fecha).ComoDoble(), serie.serial) << serie.serial;
        EXPECT_EQ(Valor(serie.serial).ComoFecha(), serie.fecha) << serie.serial;
    }
    // An integer serial converts as a whole day. 1e7 days is expected to overflow, and a boolean
    // is not accepted as a date.
    EXPECT_EQ(Valor(46023).ComoFecha(), QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    EXPECT_EQ(NumeroDeError([] { Valor(1e7).ComoFecha(); }), err::kDesbordamiento);
    EXPECT_EQ(NumeroDeError([] { Valor(true).ComoFecha(); }), err::kTiposNoCoinciden);
}

// tipo() reports the kind chosen by the constructor: int and long both give Entero. Booleans and
// currency count as numbers, but numeric text does not. Equality needs the same kind and the same
// value, so 1 and 1.0 differ and text compares with case. Null differs from empty, while two nulls
// are equal.
TEST(Valor, TipoEIgualdadDistinguenLaClase) {
    EXPECT_EQ(Valor().tipo(), Valor::Tipo::Vacio);
    EXPECT_EQ(Valor::Nulo().tipo(), Valor::Tipo::Nulo);
    EXPECT_EQ(Valor(true).tipo(), Valor::Tipo::Booleano);
    EXPECT_EQ(Valor(1).tipo(), Valor::Tipo::Entero);
    EXPECT_EQ(Valor(1L).tipo(), Valor::Tipo::Entero);
    EXPECT_EQ(Valor(1.0).tipo(), Valor::Tipo::Doble);
    EXPECT_EQ(Valor(Moneda()).tipo(), Valor::Tipo::Moneda);
    EXPECT_EQ(Valor("a").tipo(), Valor::Tipo::Texto);
    EXPECT_EQ(Valor(QDate(2026, 1, 1)).tipo(), Valor::Tipo::Fecha);

    EXPECT_TRUE(Valor(true).EsNumero());
    EXPECT_TRUE(Valor(Moneda()).EsNumero());
    EXPECT_FALSE(Valor("1").EsNumero());
    EXPECT_FALSE(Valor().EsNumero());

    EXPECT_EQ(Valor("a"), Valor(QStringLiteral("a")));
    EXPECT_EQ(Valor(1), Valor(1LL));
    EXPECT_EQ(Valor::Nulo(), Valor::Nulo());
    EXPECT_FALSE(Valor(1) == Valor(1.0));
    EXPECT_FALSE(Valor("a") == Valor("A"));
    EXPECT_FALSE(Valor::Nulo() == Valor());
    EXPECT_FALSE(Valor(0) == Valor());
}

}  // namespace
}  // namespace margenes
