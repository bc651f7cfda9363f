// The database class: connection texts, the connection-error box and its retry through the
// connection window, the lost-connection handling of AbrirRecordset, closing recordsets.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "db/db_dll.h"
#include "motor_prueba.h"
#include "platform/db/codigos.h"
#include "platform/db/fabrica.h"
#include "platform/db/fallas/motor_con_fallas.h"
#include "platform/db/sqlite/esquema.h"
#include "platform/ui/ui_guion.h"
#include "runtime/carpeta.h"
#include "runtime/fin.h"
#include "startup/frm_acceso.h"

namespace margenes {
namespace {

using FinDelPrograma = FinDePrograma;

// Gives each test a fresh embedded database file in its own temporary folder and a scripted UI
// that records each box and answers from a queue. Every engine made afterwards is wrapped so
// control_ can make opens fail or connections drop, and program termination becomes a thrown
// FinDelPrograma. DB() is one shared instance, so SetUp and TearDown both reset it. TearDown also
// puts back the previous UI and removes the wrapper and the folder variable.
class BaseDeDatos : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(carpeta_.isValid());
        // Points the program's folder at the temporary one, so whatever the code under test writes
        // there goes away with the test.
        qputenv("MARGENES_CARPETA", carpeta_.path().toUtf8());
        archivo_ = carpeta_.filePath(QStringLiteral("demo.db"));
        // The file exists with the schema before any connection, so Conectar can open it by name
        // on the embedded engine.
        db::CrearBaseIncorporada(archivo_);
        control_ = std::make_shared<db::ControlFallas>();
        // Only engines created after this call are wrapped. The lambda holds its own shared_ptr to
        // the same ControlFallas, so counters set by a test reach every wrapped engine and stay
        // valid while any wrapper lives.
        db::InstalarEnvoltorioMotor([control = control_](std::unique_ptr<db::Motor> real) {
            return std::make_unique<db::MotorConFallas>(std::move(real), control);
        });
        auto guion = std::make_unique<UiGuion>();
        // The raw pointer is taken before the move hands ownership to InstalarUi.
        guion_ = guion.get();
        // InstalarUi returns the UI it replaces; anterior_ keeps it for TearDown.
        anterior_ = InstalarUi(std::move(guion));
        // A "No" in the lost-connection box ends the program through this hook. Throwing lets
        // CajaDeConexionPerdidaSiReintentaYNoTermina catch it instead of the test process exiting.
        InstalarTerminacion([](int estado) { throw FinDelPrograma{estado}; });
        // Clears whatever an earlier test left in the shared DB() instance.
        DB().Reiniciar();
    }
    void TearDown() override {
        // The reset runs while the scripted UI and the wrapper are still installed; the other
        // installs are undone after it, in reverse of SetUp.
        DB().Reiniciar();
        InstalarTerminacion({});
        InstalarUi(std::move(anterior_));
        db::InstalarEnvoltorioMotor({});
        qunsetenv("MARGENES_CARPETA");
    }

    // Connects DB() to the test database the way the start-up does: the embedded engine by its
    // file, the server by the connection text made from the command text.
    void Conectar(const QString& usuario = QStringLiteral("ana")) {
        // The caller's user holds only on the embedded engine; the server branch overwrites it
        // below.
        DB().gUsuario = usuario;
        DB().gUserPassWord = QStringLiteral("clave");
        QString cadena;
        // Without a server database the connection goes to the file named by gDBName, with
        // "sqlite" as the server name. cadena stays empty, so the text is built from the fields.
        if (servidor_ == nullptr) {
            DB().gServidor = QStringLiteral("sqlite");
            DB().gDBName = archivo_;
        } else {
            DB().gServidor = QStringLiteral("127.0.0.1");
            DB().gDBName = servidor_->Nombre();
            DB().gProveedor = QStringLiteral("PostgreSQL");
            // The start-up's login: a reconnection gives it again in place of the text's.
            DB().gUsuario = servidor_->Usuario();
            DB().gUserPassWord = servidor_->Clave();
            // A non-empty text is used as it is, as TextosDeConexion shows, so the server's own
            // text decides the connection.
            cadena = servidor_->TextoConexion();
        }
        // The first argument false opens without asking for parameters first;
        // PideParametrosAntesDeConectarYMarcaOracle passes true and gets the window. The last
        // argument true lets a failure show the connection-error box.
        DB().OpenServerADODB(false, 3, cadena, true, true);
    }

    // Counts the recorded statement texts that contain the fragment. A query run once and
    // re-executed once after a loss gives 2.
    int SentenciasCon(const QString& texto) const {
        int n = 0;
        for (const QString& t : control_->textos) n += t.contains(texto) ? 1 : 0;
        return n;
    }

    QTemporaryDir carpeta_;
    QString archivo_;
    std::unique_ptr<prueba::BaseNueva> servidor_;  // set: Conectar goes to the server
    // Shared with the engine wrapper: the test sets aperturasFallidas and perdidasPendientes, and
    // reads aperturas and textos back.
    std::shared_ptr<db::ControlFallas> control_;
    // Not owning: the UI itself belongs to the installed UI slot.
    UiGuion* guion_ = nullptr;
    std::unique_ptr<Ui> anterior_;
};

// The cases that hold on every engine.
class EnCadaMotor : public BaseDeDatos, public ::testing::WithParamInterface<prueba::Motor> {
  protected:
    // The server's database comes before the fault-injecting wrapper, which would take the
    // connection that creates and drops it.
    void SetUp() override {
        if (GetParam() != prueba::Motor::Incorporado) {
            try {
                // Making the database throws ErrorEjecucion when it cannot be created on that
                // engine.
                servidor_ = std::make_unique<prueba::BaseNueva>(GetParam());
            } catch (const ErrorEjecucion& e) {
                // FAIL returns from this SetUp, so the base setup does not run and gtest skips the
                // test body.
                FAIL() << "no hay base de prueba: " << e.Descripcion().toStdString();
            }
        }
        BaseDeDatos::SetUp();
    }
    void TearDown() override {
        // The reverse of SetUp: the wrapper is removed before the server database is dropped, so
        // dropping it goes through an unwrapped engine.
        BaseDeDatos::TearDown();
        servidor_.reset();
    }
};

TEST_F(BaseDeDatos, TextosDeConexion) {
    struct Caso {
        const char* servidor;
        const char* extendido;
        const char* esperado;
    };
    // Any '#' in the server name, at the start or inside, selects the Oracle text, which leaves
    // gExtended out. Otherwise the SQL Server text gets gExtended appended after its last ';'.
    const Caso casos[] = {
        {"SRV01", "", "PROVIDER=SQLOLEDB;Server=SRV01;Database =Ventas;UId=ana;Pwd=x;"},
        {"SRV01", "App=kx", "PROVIDER=SQLOLEDB;Server=SRV01;Database =Ventas;UId=ana;Pwd=x;App=kx"},
        {"#ORCL", "App=kx",
         "Provider=OraOLEDB.Oracle.1;Data Source=Ventas;User Id=ana;Password=x;"},
        {"OR#CL", "", "Provider=OraOLEDB.Oracle.1;Data Source=Ventas;User Id=ana;Password=x;"},
    };
    for (const Caso& c : casos) {
        // A new instance for each case, so no field of the previous case carries over.
        DB_Dll d;
        d.gProveedor = QStringLiteral("OraOLEDB.Oracle.1");  // never used for SQL Server texts
        d.gServidor = QString::fromLatin1(c.servidor);
        d.gDBName = QStringLiteral("Ventas");
        d.gUsuario = QStringLiteral("ana");
        d.gUserPassWord = QStringLiteral("x");
        d.gExtended = QString::fromLatin1(c.extendido);
        QString cadena;
        // The last argument false keeps a failure silent, so no box is expected.
        d.OpenServerADODB(false, 3, cadena, true, false);  // no server answers: silent failure
        EXPECT_EQ(d.gConnString, QString::fromLatin1(c.esperado)) << c.servidor;
        EXPECT_FALSE(d.gOpenFlag);
    }
    DB_Dll vacio;
    QString dada = QStringLiteral("PROVIDER=SQLOLEDB;Server=otra;");
    // With every field empty and a given text, the provider is read from the text's PROVIDER
    // value.
    vacio.OpenServerADODB(false, 3, dada, true, false);
    EXPECT_EQ(vacio.gProveedor, QStringLiteral("SQLOLEDB"));
    EXPECT_EQ(vacio.gConnString, dada);  // a given text is used as it is
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

// Users are stored with Administrador 1 and 2, and only 1 makes gEsAdmin true. The name is matched
// ignoring case and surrounding blanks, so " ANA " is ana. A name with a quote is looked up
// without breaking the query or showing a box.
TEST_F(BaseDeDatos, AbreLaBaseIncorporadaYDecideSiEsAdministrador) {
    {
        // The block closes this connection before DB() opens the same file.
        db::Connection c;
        c.Open(QStringLiteral("Server=sqlite;Database =%1;").arg(archivo_));
        c.Execute(
            QStringLiteral("INSERT INTO ta_usuarios (Nombre, Administrador) VALUES ('ana', 1)"));
        c.Execute(
            QStringLiteral("INSERT INTO ta_usuarios (Nombre, Administrador) VALUES ('beto', 2)"));
    }
    struct Caso {
        const char* usuario;
        bool admin;
    };
    const Caso casos[] = {
        {"ana", true}, {" ANA ", true}, {"beto", false}, {"nadie", false}, {"o'brien", false}};
    for (const Caso& c : casos) {
        // Each case starts from a reset instance, so an admin flag left by the previous login
        // cannot pass the next check.
        DB().Reiniciar();
        Conectar(QString::fromLatin1(c.usuario));
        EXPECT_TRUE(DB().gOpenFlag) << c.usuario;
        EXPECT_EQ(DB().gEsAdmin, c.admin) << c.usuario;
    }
    EXPECT_TRUE(guion_->Cajas().isEmpty());
    // Without MuestraError an existing user table makes every login an administrator.
    DB().Reiniciar();
    DB().gServidor = QStringLiteral("sqlite");
    DB().gDBName = archivo_;
    DB().gUsuario = QStringLiteral("nadie");
    QString cadena;
    // Last argument false: the case without MuestraError that the comment above describes.
    DB().OpenServerADODB(false, 3, cadena, true, false);
    EXPECT_TRUE(DB().gEsAdmin);
}

TEST_F(BaseDeDatos, CajaDeErrorDeConexionYReintentoPorLaVentana) {
    // The first open fails and brings up the error box; the scripted answer 6 then opens the
    // connection window.
    control_->aperturasFallidas = 1;
    guion_->ResponderCon(6);  // Yes: try again through the connection window
    int ventanas = 0;
    // Runs for each modal window shown; an ASSERT inside leaves only this lambda, not the test.
    guion_->AlMostrarModal([&](QWidget* w) {
        auto* v = qobject_cast<frmAcceso*>(w);
        ASSERT_NE(v, nullptr);
        ++ventanas;
        // The window is filled from the current fields: server "sqlite" and the first platform
        // entry.
        EXPECT_EQ(v->TxtServidor->text(), QStringLiteral("sqlite"));
        EXPECT_EQ(v->CboPlataformaDB->currentIndex(), 0);
        v->TxtUserId->setText(QStringLiteral("otro"));
        v->bcAceptar->click();
    });
    Conectar(QStringLiteral("ana"));
    EXPECT_TRUE(DB().gOpenFlag);
    EXPECT_EQ(DB().gCnn.State(), db::kStateOpen);
    // The user typed in the window replaces the one Conectar set. The reconnection succeeds since
    // only one open was set to fail.
    EXPECT_EQ(DB().gUsuario, QStringLiteral("otro"));
    EXPECT_EQ(ventanas, 1);
    ASSERT_EQ(guion_->Cajas().size(), 1);
    const CajaMostrada& caja = guion_->Cajas().first();
    EXPECT_EQ(caja.titulo, QStringLiteral(" Error de Conexion a Base de Datos"));
    EXPECT_EQ(caja.estilo, 20);
    const QString esperado =
        QStringLiteral(
            " Estado de Sql: 08001\rNumero de Error: -2147467259\rDescripcion: "
            "[DBNETLIB][ConnectionOpen (Connect()).]No existe el servidor SQL Server o "
            "se ha denegado el acceso al mismo.\rCodigo Nativo: 17\r\r\n"
            "Nombre de Proceso: ") +
        NombreEjecutable() +
        QStringLiteral(
            "\r\r\n\r\n1. Verifique el Usuario, contraseña y base de datos\r\n"
            "2. Verifique el nombre del servidor, quizas necesite agregarle el nombre "
            "de la instancia, por ejemplo : sqlite\\VEXTRA\r\n"
            "3. Verifique si el inicio de sesion para el usuario ana existe\r\n\r\n\r\n"
            " - Desea Intentarlo Nuevamente??? ");
    // The box names the user given before the window, ana, and the process name from
    // NombreEjecutable.
    EXPECT_EQ(caja.texto, esperado);
    // The password Conectar sets never appears in the box.
    EXPECT_FALSE(caja.texto.contains(QStringLiteral("clave")));
}

// A given connection text whose ";" is missing hands its password to the server name, which
// the provider's error quotes; the connection box masks it and keeps the rest.
TEST_F(BaseDeDatos, CajaDeErrorDeConexionSinClave) {
    QString cadena = QStringLiteral("PROVIDER=SQLOLEDB;Server=SRV Pwd=Secreta77;UId=ana;");
    DB().gUsuario = QStringLiteral("ana");
    DB().OpenServerADODB(false, 3, cadena, true, true);
    EXPECT_FALSE(DB().gOpenFlag);
    ASSERT_EQ(guion_->Cajas().size(), 1);
    const CajaMostrada& caja = guion_->Cajas().first();
    EXPECT_EQ(caja.titulo, QStringLiteral(" Error de Conexion a Base de Datos"));
    EXPECT_FALSE(caja.texto.contains(QStringLiteral("Secreta77"))) << caja.texto.toStdString();
    // The masked value ends where the quoted server name ends, at the \r, so the rest of the
    // message stays.
    EXPECT_TRUE(caja.texto.contains(QStringLiteral("\"SRV Pwd=****\r")))
        << caja.texto.toStdString();
    EXPECT_TRUE(caja.texto.contains(QStringLiteral("para el usuario ana existe")));
}

TEST_F(BaseDeDatos, CajaDeErrorDeConexionNoOVentanaCanceladaNoConecta) {
    // Answer 7 (No) stops at once; answer 6 (Yes) opens the window, which is then cancelled.
    // Either way the connection stays closed after one box.
    for (int respuesta : {7, 6}) {
        DB().Reiniciar();
        // Clears the boxes recorded in the previous round, so the count of one is per round.
        guion_->Olvidar();
        control_->aperturasFallidas = 1;
        guion_->ResponderCon(respuesta);
        // With answer 7 no window opens, so this handler only runs in the round answering 6.
        guion_->AlMostrarModal(
            [](QWidget* w) { qobject_cast<frmAcceso*>(w)->bcCancelar->click(); });
        Conectar();
        EXPECT_FALSE(DB().gOpenFlag) << respuesta;
        EXPECT_EQ(DB().gCnn.State(), db::kStateClosed);
        EXPECT_EQ(guion_->Cajas().size(), 1);
    }
}

// With the first argument true the window is shown before connecting. Choosing the second platform
// entry marks the server with a trailing '#', which selects the Oracle text as in
// TextosDeConexion. The given cadena is not used.
TEST_F(BaseDeDatos, PideParametrosAntesDeConectarYMarcaOracle) {
    guion_->AlMostrarModal([&](QWidget* w) {
        auto* v = qobject_cast<frmAcceso*>(w);
        v->TxtServidor->setText(QStringLiteral("SRVORA"));
        v->TxtDbName->setText(QStringLiteral("XE"));
        v->CboPlataformaDB->setCurrentIndex(1);
        v->bcAceptar->click();
    });
    DB_Dll d;
    QString cadena = QStringLiteral("ignorado");
    d.OpenServerADODB(true, 3, cadena, true, false);
    EXPECT_EQ(d.gServidor, QStringLiteral("SRVORA#"));
    EXPECT_EQ(d.gProveedor, QStringLiteral("OraOLEDB.Oracle.1"));
    EXPECT_TRUE(
        d.gConnString.startsWith(QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=XE;")));
}

// The first execution loses the connection, and the code reconnects and re-executes once. The
// second loss reconnects again but is not retried. The error treatment's box then comes up; its
// answer 3 leaves the recordset closed while the connection stays open.
TEST_P(EnCadaMotor, ConsultaQuePierdeLaConexionDosVecesSeRepiteUnaVezYLlegaAlTratamiento) {
    Conectar();
    ASSERT_TRUE(DB().gOpenFlag);
    // Opens are counted from here on, leaving out the one Conectar made.
    const int aperturas = control_->aperturas;
    control_->perdidasPendientes = 2;
    guion_->ResponderCon(3);  // Abort in the error treatment
    db::Recordset rs;
    QString sql = QStringLiteral("SELECT 1 AS uno");
    DB().AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
    EXPECT_EQ(rs.State(), db::kStateClosed);
    EXPECT_EQ(SentenciasCon(sql), 2);               // first try and one re-execution
    EXPECT_EQ(control_->aperturas - aperturas, 2);  // reconnected after each loss
    ASSERT_EQ(guion_->Cajas().size(), 1);           // then the error treatment, once
    EXPECT_TRUE(guion_->Cajas().first().titulo.contains(QStringLiteral("AbrirRecordset")));
    EXPECT_TRUE(DB().gOpenFlag);

    // A single loss is re-executed after the reconnection without any box.
    guion_->Olvidar();
    control_->perdidasPendientes = 1;
    DB().AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
    ASSERT_EQ(rs.State(), db::kStateOpen);
    EXPECT_EQ(rs[QStringLiteral("uno")].ComoEntero(), 1);
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

TEST_P(EnCadaMotor, CajaDeConexionPerdidaSiReintentaYNoTermina) {
    Conectar();
    const QString texto =
        QStringLiteral("\r\n\r\n\r\nSe perdio la conexion con la base de datos ") + DB().gDBName +
        QStringLiteral("\r\n Servidor ") + DB().gServidor +
        QStringLiteral(
            "\r\n\r\nElija SI para reintentar conectarse\r\n"
            "Elija NO para cerrar la aplicacion\r\n\r\n\r\n");
    // Yes: tries again, reconnects, and the query runs.
    control_->perdidasPendientes = 1;
    // After the loss, the two failing opens keep the reconnection from succeeding on its own,
    // which brings up the lost-connection box once.
    control_->aperturasFallidas = 2;
    // Yes in the lost-connection box: the next open succeeds and the query runs.
    guion_->ResponderCon(6);
    db::Recordset rs;
    QString sql = QStringLiteral("SELECT 2 AS dos");
    DB().AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
    ASSERT_EQ(guion_->Cajas().size(), 1);
    EXPECT_EQ(guion_->Cajas()[0].titulo, QStringLiteral("AVISO AL OPERADOR"));
    EXPECT_EQ(guion_->Cajas()[0].estilo, 20);
    EXPECT_EQ(guion_->Cajas()[0].texto, texto);
    ASSERT_EQ(rs.State(), db::kStateOpen);
    EXPECT_EQ(rs[QStringLiteral("dos")].ComoEntero(), 2);
    // Closed here so the second half starts from a closed recordset.
    DB().CierraRecordset(rs);

    // No: the program ends at once.
    control_->perdidasPendientes = 1;
    control_->aperturasFallidas = 2;
    // No: the termination hook from SetUp throws FinDelPrograma out of AbrirRecordset.
    guion_->ResponderCon(7);
    bool termino = false;
    try {
        DB().AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
    } catch (const FinDelPrograma&) {
        termino = true;
    }
    EXPECT_TRUE(termino);
}

TEST_P(EnCadaMotor, AbrirRecordsetReescribeLaSentenciaYCierraElAnterior) {
    Conectar();
    // As a non-administrator the statement goes through the view rewriting, and AbrirRecordset
    // writes the rewritten text back into the caller's variable.
    DB().gEsAdmin = false;
    db::Recordset rs;
    QString sql = QStringLiteral("SELECT CODIGO FROM MA_CUENTAS WHERE 1=0");
    DB().AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
    // The table name has a blank after it, so it is replaced by its restricted view.
    EXPECT_EQ(sql, QStringLiteral("SELECT CODIGO FROM SS_MA_CUENTAS WHERE 1=0"));
    EXPECT_EQ(rs.State(), db::kStateOpen);
    QString otra = QStringLiteral("SELECT CODIGO FROM @Admin_MA_CUENTAS WHERE 1=0");
    DB().AbrirRecordset(otra, rs, nullptr, 0, 1, -1, true);  // the open recordset is reused
    // The "@Admin_" prefix asks for the table itself: the prefix is removed and the name is not
    // turned into the view.
    EXPECT_EQ(otra, QStringLiteral("SELECT CODIGO FROM MA_CUENTAS WHERE 1=0"));
    EXPECT_EQ(rs.State(), db::kStateOpen);
}

TEST_P(EnCadaMotor, CierraRecordsetConEdicionPendiente) {
    Conectar();
    db::Recordset rs;
    QString sql = QStringLiteral("select  top 1 * from AUX_ERR  with(nolock) ");
    // A dynamic, optimistically locked recordset, so AddNew can be called on it.
    DB().AbrirRecordset(sql, rs, nullptr, db::kCursorDynamic, db::kLockOptimistic, -1, true);
    rs.AddNew();
    rs.Fields().Item(QStringLiteral("Proceso")).SetValue(QStringLiteral("x"));
    // The pending new row is dropped on close rather than written, and no box comes up.
    DB().CierraRecordset(rs);
    EXPECT_EQ(rs.State(), db::kStateClosed);
    EXPECT_TRUE(guion_->Cajas().isEmpty());
    db::Recordset cuenta;
    QString contar = QStringLiteral("SELECT count(*) AS n FROM AUX_ERR");
    DB().AbrirRecordset(contar, cuenta);
    EXPECT_EQ(cuenta[QStringLiteral("n")].ComoEntero(), 0);  // the pending row was not written
    DB().CierraRecordset(cuenta);
    DB().CierraRecordset(cuenta);  // closing a closed recordset is nothing
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

TEST_F(BaseDeDatos, BaseLocalSeAbrePorArchivoYPideOtroSiFalta) {
    DB_Dll d;
    // The named file does not exist, so OpenLocalADODB asks for another; the scripted choice
    // answers with the test database.
    d.gDBName = carpeta_.filePath(QStringLiteral("no_existe.db"));
    guion_->ElegirCon(archivo_);
    QString cadena;
    d.OpenLocalADODB(cadena, QStringLiteral("User ID"), QStringLiteral("Password"));
    EXPECT_EQ(d.gCnn.State(), db::kStateOpen);
    EXPECT_EQ(d.gDBName, archivo_);
    // The text is built with the Jet provider, the chosen file and the two key names the caller
    // passes, each with an empty value.
    EXPECT_EQ(d.gConnString, QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =") +
                                 archivo_ + QStringLiteral(";User ID=;Password=;"));
    // Cancelling the file choice opens nothing.
    DB_Dll otro;
    otro.OpenLocalADODB(cadena, QStringLiteral("User ID"), QStringLiteral("Password"));
    EXPECT_EQ(otro.gCnn.State(), db::kStateClosed);
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

EN_AMBOS_MOTORES(EnCadaMotor);

}  // namespace
}  // namespace margenes

int main(int argc, char** argv) {
    // Offscreen unless the caller set a platform, so widgets such as the connection window can be
    // made without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The QApplication must exist before any test creates frmAcceso or other widgets.
    QApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
