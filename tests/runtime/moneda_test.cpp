/*
 * Checks the fixed-point currency type Moneda, whose raw integer holds the amount times 10000, as
 * the pairs 12.5 and 125000 show. The tests cover conversions from doubles, whole numbers and
 * text, the text form, arithmetic, division and ordering. Any result outside the raw range is
 * expected to raise the overflow run-time error rather than wrap or saturate, and NumeroDeError
 * reads that error's number.
 */
#include "runtime/moneda.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "error_prueba.h"

namespace margenes {
namespace {

using prueba::NumeroDeError;

// These are the raw limits. As amounts they print as 922337203685477.5807 and
// -922337203685477.5808 in the text test below.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// Rounding works on the double's exact binary value and goes half to even only on exact binary
// ties. For example, 0.03125 is exactly representable, so its raw 312.5 goes to the even 312, and
// 0.09375 gives 937.5, which goes to 938.
TEST(Moneda, DesdeDobleRedondeaLaMitadAlParSobreElValorBinario) {
    struct Caso {
        double valor;
        qint64 crudo;
    };
    // Several of these are ties only in decimal: their binary value lies on one side of the
    // half, and a product computed in doubles (x * 10000) would round them the wrong way.
    const Caso casos[] = {
        {1234.56789, 12345679},
        {0.00015, 1},  // binary 0.000149999...
        {0.00005, 1},  // binary 0.0000500000...02
        {0.00025, 3},  // binary 0.000250000...005
        {0.12355, 1235},
        {123456789.12345, 1234567891234},
        {2.00005, 20000},
        {0.03125, 312},  // exact binary ties go to the even neighbour
        {0.09375, 938},
        {-0.03125, -312},
        {-0.09375, -938},
        {-1234.56789, -12345679},
        {1e-300, 0},
        {-0.0, 0},
        {922337203685477.5, 9223372036854775000},
        {-922337203685477.5, -9223372036854775000},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(Moneda::DesdeDoble(caso.valor).Crudo(), caso.crudo) << caso.valor;
    }
}

// Doubles of this size lie 0.125 apart, so 922337203685477.625 is the next double above
// 922337203685477.5, which the previous test accepts. Its raw value 9223372036854776250 passes the
// maximum 9223372036854775807. NaN and the infinities give the same overflow error.
TEST(Moneda, DesdeDobleFueraDeRangoDesborda) {
    for (double valor :
         {922337203685477.625, -922337203685477.625, 1e300, std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(NumeroDeError([&] { Moneda::DesdeDoble(valor); }), err::kDesbordamiento) << valor;
    }
    // DesdeEntero takes whole units. 922337203685478 * 10000 exceeds the raw maximum, while
    // -922337203685477 * 10000 = -9223372036854770000 still fits.
    EXPECT_EQ(NumeroDeError([] { Moneda::DesdeEntero(922337203685478); }), err::kDesbordamiento);
    EXPECT_EQ(Moneda::DesdeEntero(-922337203685477).Crudo(), -9223372036854770000);
}

// Texto uses no grouping separator and a point as the decimal mark. It drops trailing fractional
// zeros and the point itself when nothing is left: 125000 gives 12.5 and 1000000 gives 100.
TEST(Moneda, TextoSinAgrupacionYConPuntoDecimal) {
    struct Caso {
        qint64 crudo;
        const char* texto;
    };
    const Caso casos[] = {
        {125000, "12.5"},
        {1000000, "100"},
        {-1, "-0.0001"},
        {0, "0"},
        {-10000, "-1"},
        {12345678, "1234.5678"},
        {123456789012345, "12345678901.2345"},
        {kMax, "922337203685477.5807"},
        {kMin, "-922337203685477.5808"},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(Moneda::DesdeCrudo(caso.crudo).Texto(), QString::fromLatin1(caso.texto));
    }
}

// DesdeTexto rounds the written decimal digits half to even at the fourth place. 0.00015 is raw
// 1.5 and goes to 2; 0.00025 (2.5) goes to 2; 0.00035 (3.5) goes to 4. Any nonzero digit after the
// tie, as in 0.000250001, pushes it up to 3. -0.00005 is -0.5 and goes to 0.
TEST(Moneda, DesdeTextoLeeElDecimalEscritoSinPasarPorDoble) {
    struct Caso {
        const char* texto;
        qint64 crudo;
    };
    // The last case has an exponent far past any range but a zero mantissa, and it must still read
    // as 0 rather than overflow.
    const Caso casos[] = {
        {"0.00015", 2},  // a decimal tie, rounded to even (its double would give 1)
        {"0.00025", 2},
        {"0.00035", 4},
        {"0.000250001", 3},
        {"-0.00005", 0},
        {" 12.5 ", 125000},
        {"\t-3\t", -30000},
        {"+.5", 5000},
        {"7.", 70000},
        {"1e3", 10000000},
        {"1.5E-4", 2},
        {"000123.40000", 1234000},
        {"922337203685477.5807", kMax},
        {"-922337203685477.5808", kMin},
        {"0e999999999999", 0},
    };
    for (const Caso& caso : casos) {
        const auto moneda = Moneda::DesdeTexto(QString::fromLatin1(caso.texto));
        ASSERT_TRUE(moneda.has_value()) << caso.texto;
        EXPECT_EQ(moneda->Crudo(), caso.crudo) << caso.texto;
    }
    // Text that is not wholly a number gives std::nullopt rather than an error. This covers a
    // comma, an inner space, trailing letters, a lone sign or point, an exponent with no mantissa,
    // and hex notation.
    for (const char* texto : {"abc", " ", "", "1,5", "1 2", "12abc", "-", ".", "e3", "0x10"}) {
        EXPECT_FALSE(Moneda::DesdeTexto(QString::fromLatin1(texto)).has_value()) << texto;
    }
    // Well-formed text whose value is out of range raises overflow instead of returning empty.
    // 1e15 is past the maximum of about 9.2e14.
    for (const char* texto : {"922337203685477.5808", "-922337203685477.5809", "1e15", "1e999"}) {
        EXPECT_EQ(NumeroDeError([&] { Moneda::DesdeTexto(QString::fromLatin1(texto)); }),
                  err::kDesbordamiento)
            << texto;
    }
}

// Each operation checks its true result against the raw range. The maximum plus one raw unit
// overflows, and so does the minimum minus one. Negating the minimum overflows because -kMin has
// no qint64. 10000 * 1e12 is 1e16, past the maximum. The last four checks show that results
// landing exactly on a limit are kept.
TEST(Moneda, AritmeticaQueSaleDelRangoDesborda) {
    const Moneda max = Moneda::DesdeCrudo(kMax);
    const Moneda min = Moneda::DesdeCrudo(kMin);
    const Moneda uno = Moneda::DesdeEntero(1);
    const Moneda diezmil = Moneda::DesdeEntero(10000);
    const Moneda centavo = Moneda::DesdeCrudo(1);
    EXPECT_EQ(NumeroDeError([&] { (void)(max + centavo); }), err::kDesbordamiento);
    EXPECT_EQ(NumeroDeError([&] { (void)(min - centavo); }), err::kDesbordamiento);
    EXPECT_EQ(NumeroDeError([&] { (void)(-min); }), err::kDesbordamiento);
    EXPECT_EQ(NumeroDeError([&] { (void)(diezmil * Moneda::DesdeDoble(1e12)); }),
              err::kDesbordamiento);
    EXPECT_EQ((max - centavo + centavo).Crudo(), kMax);
    EXPECT_EQ((-max).Crudo(), -kMax);
    EXPECT_EQ((max * uno).Crudo(), kMax);
    EXPECT_EQ((min * uno).Crudo(), kMin);
}

// Multiplication scales the raw product down by 10000 and rounds half to even. 5 * 5000 = 25000,
// which is raw 2.5 and goes to 2. 15 * 5000 gives 7.5, which goes to 8. 1 * 1 gives raw 0.0001,
// which goes to 0. 11050 * 11050 gives 12210.25, which goes to 12210.
TEST(Moneda, ProductoRedondeaLaMitadAlPar) {
    struct Caso {
        qint64 a, b, producto;
    };
    const Caso casos[] = {
        {5, 5000, 2},   // 0.0005 * 0.5 = 0.00025
        {15, 5000, 8},  // 0.00075
        {-5, 5000, -2},
        {-15, 5000, -8},
        {25, 5000, 12},
        {26, 5000, 13},
        {12345678, 20000, 24691356},
        {1, 1, 0},
        {11050, 11050, 12210},  // 1.105 squared = 1.221025
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ((Moneda::DesdeCrudo(caso.a) * Moneda::DesdeCrudo(caso.b)).Crudo(), caso.producto)
            << caso.a << " * " << caso.b;
    }
}

// Dividing two amounts gives a plain double ratio, not a Moneda. A zero divisor raises the
// division-by-zero error even when the dividend is also zero. The default-constructed Moneda
// serves as zero here.
TEST(Moneda, DivisionDaUnDobleYElDivisorCeroEsError11) {
    EXPECT_DOUBLE_EQ(Moneda::DesdeEntero(1) / Moneda::DesdeEntero(3), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(Moneda::DesdeDoble(10.5) / Moneda::DesdeDoble(1.05), 10.0);
    EXPECT_EQ(NumeroDeError([] { (void)(Moneda::DesdeEntero(1) / Moneda()); }),
              err::kDivisionPorCero);
    EXPECT_EQ(NumeroDeError([] { (void)(Moneda() / Moneda()); }), err::kDivisionPorCero);
}

// Each raw value survives the trip to a double and back through DesdeDoble's rounding. Raw
// 12345679 becomes exactly the double literal 1234.5679. Moneda values are ordered, and one
// negative raw unit sorts below the default value.
TEST(Moneda, ComoDobleYVuelta) {
    for (qint64 crudo : {qint64{0}, qint64{1}, qint64{-1}, qint64{12345679}, qint64{10000},
                         qint64{123456789012345}, qint64{-99999999999}}) {
        const Moneda m = Moneda::DesdeCrudo(crudo);
        EXPECT_EQ(Moneda::DesdeDoble(m.ComoDoble()), m) << crudo;
    }
    EXPECT_EQ(Moneda::DesdeCrudo(12345679).ComoDoble(), 1234.5679);
    EXPECT_LT(Moneda::DesdeCrudo(-1), Moneda());
}

}  // namespace
}  // namespace margenes
