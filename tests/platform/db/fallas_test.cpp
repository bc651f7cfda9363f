// The fault-injecting wrapper that the database class's lost-connection tests stand on, and
// the program folder rule for relative database files.
#include "base_prueba.h"
#include "motor_prueba.h"
#include "platform/db/codigos.h"
#include "platform/db/fabrica.h"
#include "platform/db/fallas/motor_con_fallas.h"

namespace margenes::prueba {
namespace {

class ConFallas : public MotorPrueba {
  protected:
    // SetUp runs the base setup first, then hands the factory a wrapper that takes the real engine
    // and returns a MotorConFallas holding it together with control_, so each test schedules
    // faults by setting counters on control_.
    void SetUp() override {
        MotorPrueba::SetUp();
        control_ = std::make_shared<db::ControlFallas>();
        // The lambda copies the shared_ptr, so the control stays alive for as long as the
        // installed wrapper does, apart from the fixture member.
        db::InstalarEnvoltorioMotor([control = control_](std::unique_ptr<db::Motor> real) {
            return std::make_unique<db::MotorConFallas>(std::move(real), control);
        });
    }
    // An empty function replaces this fixture's wrapper before the base teardown runs, so later
    // tests are not wrapped with this test's control.
    void TearDown() override {
        db::InstalarEnvoltorioMotor({});
        MotorPrueba::TearDown();
    }
    std::shared_ptr<db::ControlFallas> control_;
};

TEST_P(ConFallas, ConexionCortadaFallaHastaReabrirse) {
    db::Connection c;
    Abrir(c);
    // Only one loss is scheduled, yet the loop shows that both statements fail with 08S01 while
    // perdidasProducidas stays at 1: the connection stays lost until it is closed and opened
    // again.
    control_->perdidasPendientes = 1;
    for (int i = 0; i < 2; ++i) {
        const ErrorEjecucion e = Error([&] { c.Execute(QStringLiteral("SELECT 1")); });
        EXPECT_EQ(e.Numero(), db::error::kFalloGenerico);
        ASSERT_EQ(c.Errors().Count(), 1);
        EXPECT_EQ(c.Errors().Item(0).SQLState, QStringLiteral("08S01"));
    }
    EXPECT_EQ(control_->perdidasProducidas, 1);
    c.Close();
    c.Open(c.ConnectionString());
    db::Recordset rs;
    rs.Open(QStringLiteral("SELECT 1 AS uno"), &c);
    EXPECT_EQ(rs[QStringLiteral("uno")].ComoEntero(), 1);
    // Two openings are counted: one by Abrir and one after Close.
    EXPECT_EQ(control_->aperturas, 2);
}

TEST_P(ConFallas, AperturaRechazadaYErrorElegidoDelServidor) {
    db::Connection c;
    // One refused opening is scheduled, so the first Abrir fails and leaves the connection closed,
    // and the second Abrir succeeds.
    control_->aperturasFallidas = 1;
    EXPECT_EQ(Error([&] { Abrir(c); }).Numero(), db::error::kFalloGenerico);
    EXPECT_EQ(c.State(), db::kStateClosed);
    EXPECT_EQ(c.Errors().Item(0).NativeError, db::nativo::kServidorNoExiste);
    Abrir(c);

    control_->errorElegido = {QStringLiteral("22001"), db::error::kErrorComando,
                              QStringLiteral("Los datos de cadena o binarios se truncarían."),
                              db::nativo::kTruncado, QStringLiteral("servidor")};
    // The chosen server error applies only to the next statement; its number and native code reach
    // Errors() as given in errorElegido.
    control_->erroresPendientes = 1;
    EXPECT_EQ(Error([&] { c.Execute(QStringLiteral("SELECT 1")); }).Numero(),
              db::error::kErrorComando);
    EXPECT_EQ(c.Errors().Item(0).NativeError, db::nativo::kTruncado);
    c.Execute(QStringLiteral("SELECT 1"));  // only the next statement fails
    // Both Execute calls are recorded in textos, the failing one included.
    EXPECT_EQ(control_->textos.size(), 2);
}

TEST_F(BasePrueba, ArchivoRelativoSeTomaDeLaCarpetaDelPrograma) {
    // The database name prueba.db has no folder, so it is taken from the folder in
    // MARGENES_CARPETA; the variable is unset afterwards so other tests do not see it.
    qputenv("MARGENES_CARPETA", carpeta_.path().toUtf8());
    db::Connection c;
    c.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database =prueba.db;UId=u;Pwd=p;"));
    EXPECT_EQ(c.State(), db::kStateOpen);
    qunsetenv("MARGENES_CARPETA");
}

EN_AMBOS_MOTORES(ConFallas);

}  // namespace
}  // namespace margenes::prueba
