/*
 * Tests Paso and Silencioso. Paso runs a step; when the step throws, it passes the error and the
 * routine's name to a treatment function, whose answer decides whether the step is retried,
 * skipped or ends the routine. Silencioso runs an action and ignores whatever it throws.
 * Respondedor stands in for the treatment: it records each error it is shown and answers from a
 * fixed list in turn. Paso returns true when the routine may go on, and a FinDePrograma thrown
 * inside either call must pass straight through.
 */
#include "runtime/paso.h"

#include "runtime/fin.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace margenes {
namespace {

// A treatment that gives the listed answers in turn and records what it was shown.
struct Respondedor {
    // The answers are consumed in order, one per error received.
    explicit Respondedor(std::vector<int> r = {}) : respuestas(std::move(r)) {}

    std::vector<int> respuestas;
    std::vector<long> numeros;
    std::vector<QString> descripciones;
    std::vector<std::string> rutinas;

    // The lambda captures this, so the Respondedor must outlive every Paso given the returned
    // treatment. The answer is picked by how many errors have been recorded so far. respuestas.at
    // throws std::out_of_range if more errors arrive than answers were given.
    Tratamiento Funcion() {
        return [this](const ErrorEjecucion& error, std::string_view rutina) {
            numeros.push_back(error.Numero());
            descripciones.push_back(error.Descripcion());
            rutinas.emplace_back(rutina);
            const int respuesta = respuestas.at(numeros.size() - 1);
            return respuesta;
        };
    }
};

// Two retry answers let the step fail twice and succeed on its third run. The treatment is
// consulted once per failure, sees the same routine name each time, and receives 13 as the number
// of kTiposNoCoinciden.
TEST(Paso, ReintentarRepiteElPasoHastaQueSaleBien) {
    Respondedor trata({resp::kReintentar, resp::kReintentar});
    int intentos = 0;
    const bool seguir = Paso(trata.Funcion(), "VerificaCampos", [&] {
        if (++intentos < 3) throw ErrorEjecucion::De(err::kTiposNoCoinciden);
    });
    EXPECT_TRUE(seguir);
    EXPECT_EQ(intentos, 3);
    EXPECT_EQ(trata.numeros, (std::vector<long>{13, 13}));
    EXPECT_EQ(trata.descripciones[0], QStringLiteral("No coinciden los tipos"));
    EXPECT_EQ(trata.rutinas, (std::vector<std::string>{"VerificaCampos", "VerificaCampos"}));
}

// Only the skip answer lets the routine continue; every other answer stops it, including the
// unknown 0. No answer in this list reruns the step, so it runs exactly once.
TEST(Paso, LaRespuestaDecideSiLaRutinaSigue) {
    struct Caso {
        int respuesta;
        bool seguir;
    };
    const Caso casos[] = {
        {resp::kOmitir, true},    {resp::kAnular, false}, {resp::kAceptar, false},
        {resp::kCancelar, false}, {resp::kNo, false},     {0, false},
    };
    for (const Caso& caso : casos) {
        Respondedor trata({caso.respuesta});
        int intentos = 0;
        const bool seguir = Paso(trata.Funcion(), "Rutina", [&] {
            ++intentos;
            throw ErrorEjecucion::De(err::kDivisionPorCero);
        });
        EXPECT_EQ(seguir, caso.seguir) << caso.respuesta;
        EXPECT_EQ(intentos, 1) << caso.respuesta;
    }
}

// A routine written as its steps read: leaving stops the later steps, ignoring goes on.
std::vector<int> Rutina(const Tratamiento& trata) {
    std::vector<int> hechos;
    // Each step's result is checked at once, and a false return ends the routine with the steps
    // done so far.
    if (!Paso(trata, "Rutina", [&] { hechos.push_back(1); })) return hechos;
    if (!Paso(trata, "Rutina", [&] { throw ErrorEjecucion::De(err::kArchivoNoEncontrado); })) {
        return hechos;
    }
    if (!Paso(trata, "Rutina", [&] { hechos.push_back(3); })) return hechos;
    return hechos;
}

// With skip, the failing second step is passed over and step 3 still runs. With abort, the routine
// returns after step 1, and the treatment saw the file-not-found error as 53.
TEST(Paso, UnaRutinaSigueTrasOmitirYSaleTrasAnular) {
    Respondedor omitir({resp::kOmitir});
    EXPECT_EQ(Rutina(omitir.Funcion()), (std::vector<int>{1, 3}));
    Respondedor anular({resp::kAnular});
    EXPECT_EQ(Rutina(anular.Funcion()), (std::vector<int>{1}));
    EXPECT_EQ(anular.numeros, (std::vector<long>{53}));
}

// Exceptions other than ErrorEjecucion reach the treatment as number 51. A std::exception brings
// its what() text as the description, and any other thrown value brings the fixed text Error
// interno.
TEST(Paso, OtraExcepcionLlegaComoErrorInternoConSuTexto) {
    Respondedor trata({resp::kOmitir, resp::kOmitir});
    EXPECT_TRUE(Paso(trata.Funcion(), "R", [] { throw std::runtime_error("disco lleno"); }));
    EXPECT_TRUE(Paso(trata.Funcion(), "R", [] { throw 42; }));
    EXPECT_EQ(trata.numeros, (std::vector<long>{51, 51}));
    EXPECT_EQ(trata.descripciones[0], QStringLiteral("disco lleno"));
    EXPECT_EQ(trata.descripciones[1], QStringLiteral("Error interno"));
}

// A step that succeeds never calls the treatment, so an empty answer list is enough here. With a
// null treatment, a failing step makes Paso return false.
TEST(Paso, SinErrorNoSeConsultaElTratamiento) {
    Respondedor trata;
    int veces = 0;
    EXPECT_TRUE(Paso(trata.Funcion(), "R", [&] { ++veces; }));
    EXPECT_EQ(veces, 1);
    EXPECT_TRUE(trata.numeros.empty());
    // With no treatment at all an error leaves.
    EXPECT_FALSE(Paso(nullptr, "R", [] { throw ErrorEjecucion::De(err::kDesbordamiento); }));
}

// Silencioso swallows run-time errors, standard exceptions and non-exception throws alike, and it
// still runs an action that does not throw.
TEST(Paso, SilenciosoPasaPorAltoCualquierError) {
    int despues = 0;
    Silencioso([] { throw ErrorEjecucion::De(err::kDesbordamiento); });
    Silencioso([] { throw std::logic_error("x"); });
    Silencioso([] { throw 1; });
    Silencioso([&] { ++despues; });
    EXPECT_EQ(despues, 1);
}

// Ending the program from inside a step (a lost connection the user gives up, in batch mode
// or under a test's hook) unwinds through the steps: it is not an error to retry or ignore.
TEST(Paso, ElFinDelProgramaAtraviesaLosPasos) {
    Respondedor trata({resp::kOmitir});
    // The skip answer is ready but must go unused. FinDePrograma reaches this catch with its exit
    // status intact, and the treatment records nothing.
    try {
        Paso(trata.Funcion(), "R", [] { throw FinDePrograma{3}; });
        ADD_FAILURE() << "Paso swallowed the end of the program";
    } catch (const FinDePrograma& fin) {
        EXPECT_EQ(fin.estado, 3);
    }
    EXPECT_TRUE(trata.numeros.empty());
    // Silencioso ignores every other kind of throw, but it must let FinDePrograma through as well.
    try {
        Silencioso([] { throw FinDePrograma{1}; });
        ADD_FAILURE() << "Silencioso swallowed the end of the program";
    } catch (const FinDePrograma& fin) {
        EXPECT_EQ(fin.estado, 1);
    }
}

}  // namespace
}  // namespace margenes
