// The start-up sequence: the command-text grammar, the INI file, the connection window, both
// connections on real database files, and the end of the program when nothing can be opened.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <optional>

#include "db/db_dll.h"
#include "lookup/lib_clscons3.h"
#include "platform/db/codigos.h"
#include "platform/db/connection.h"
#include "platform/db/odbc/controladores.h"
#include "platform/db/recordset.h"
#include "platform/db/sqlite/esquema.h"
#include "platform/ui/ui_guion.h"
#include "runtime/carpeta.h"
#include "runtime/fin.h"
#include "runtime/paso.h"
#include "runtime/texto.h"
#include "startup/config_store.h"
#include "startup/frm_acceso.h"
#include "startup/globales.h"
#include "startup/startup.h"
#include "startup/suite_library.h"
#include "startup/variables_globales.h"

// Readable texts in failure messages.
void PrintTo(const QString& texto, std::ostream* salida) {
    *salida << '"' << texto.toStdString() << '"';
}

namespace margenes {
namespace {

// What the termination hook throws: not a std::exception, so the start-up's own boundary does
// not swallow it.
using FinPrograma = FinDePrograma;

// Title of the box the connection operation shows when opening fails. The leading blank is part of
// the title.
const QString kTituloErrorConexion = QStringLiteral(" Error de Conexion a Base de Datos");

// A connection instance back to its state before start-up: closed, every field empty.
void LimpiarBase(DB_Dll& base) {
    // The connection is closed only when it is not already closed. That call runs inside
    // Silencioso.
    Silencioso([&] {
        if (base.gCnn.State() != db::kStateClosed) base.gCnn.Close();
    });
    base.gCnn.Errors().Clear();
    // The time-out and isolation level go back to the values set here. A test expects 360 and 256
    // after a start, so a value left over from a previous test would make that check meaningless.
    base.gCnn.SetCommandTimeout(30);
    base.gCnn.SetIsolationLevel(4096);
    base.gOpenFlag = false;
    base.gProveedor.clear();
    base.gServidor.clear();
    base.gDBName.clear();
    base.gUsuario.clear();
    base.gEsAdmin = false;
    base.gUserPassWord.clear();
    base.gConnString.clear();
    base.gExtended.clear();
    base.gLogErr.clear();
}

class Arranque : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(carpeta_.isValid());
        ASSERT_TRUE(registro_.isValid());
        qputenv("MARGENES_CARPETA", carpeta_.path().toUtf8());
        // The general error log goes to a folder of the test's own.
        for (const char* variable : {"TEMP", "TMP"}) {
            entornoAnterior_.append(qEnvironmentVariableIsSet(variable)
                                        ? std::optional<QByteArray>(qgetenv(variable))
                                        : std::nullopt);
        }
        // TEMP is given a value too, while LineasDelRegistro reads only the TMP folder. The tests
        // therefore expect the log to follow TMP even when TEMP is set.
        qputenv("TEMP", "x");
        qputenv("TMP", registro_.path().toUtf8());
        auto guion = std::make_unique<UiGuion>();
        guion_ = guion.get();
        uiAnterior_ = InstalarUi(std::move(guion));
        // The hook throws the exit status instead of ending the process; Iniciar catches it and
        // returns it.
        InstalarTerminacion([](int estado) { throw FinPrograma{estado}; });
        // Called both before and after each test, so globals, connections and the process command
        // line never carry over from another test.
        Reiniciar();
    }

    void TearDown() override {
        Reiniciar();
        // An empty hook puts back the default termination.
        InstalarTerminacion({});
        InstalarUi(std::move(uiAnterior_));
        qunsetenv("MARGENES_CARPETA");
        int i = 0;
        for (const char* variable : {"TEMP", "TMP"}) {
            const std::optional<QByteArray>& valor = entornoAnterior_[i++];
            valor ? qputenv(variable, *valor) : qunsetenv(variable);
        }
    }

    // Static and public to the tests, so a loop inside one test can reset everything between its
    // cases.
    static void Reiniciar() {
        LimpiarBase(DB());
        LimpiarBase(DBEstadisticas());
        ReiniciarGlobales();
        // IniciarSistema falls back to this process line when its own text is empty, as the "linea
        // del proceso" cases show, so it must be blank unless a case sets it.
        EstablecerLineaComandoProceso(QString());
    }

    QString Ruta(const QString& nombre) const { return carpeta_.filePath(nombre); }

    // The lines of the general error log.
    QStringList LineasDelRegistro() const {
        // The log is read as Latin-1 and split on CRLF, with empty lines dropped. A missing file
        // gives an empty list, which LeerElIniNoCreaArchivos counts as "nothing logged".
        QFile f(registro_.filePath(QStringLiteral("KXERR.LOG")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    // The rows of Control_Acceso in the demo database.
    int FilasDeAcceso() const {
        // A connection of its own, so the count does not depend on whether the start-up left DB()
        // open.
        db::Connection c;
        c.Open(QStringLiteral("Server=sqlite;Database =%1;").arg(Ruta(QStringLiteral("demo.db"))));
        db::Recordset rs;
        rs.Open(QStringLiteral("SELECT * FROM Control_Acceso"), &c);
        int filas = 0;
        // Rows are counted by stepping through the recordset until Eof.
        for (; !rs.Eof(); rs.MoveNext()) ++filas;
        return filas;
    }

    // The demo database (and, unless told otherwise, the statistics one) in the program folder.
    void CrearBases(bool conEstadisticas = true) const {
        db::CrearBaseIncorporada(Ruta(QStringLiteral("demo.db")));
        // The statistics file goes where the start-up looks for it, under the name
        // ArchivoEstadisticasIncorporado gives.
        if (conEstadisticas) db::CrearBaseEstadisticas(ArchivoEstadisticasIncorporado());
    }

    void EscribirIni(const QString& contenido) const {
        QFile f(Ruta(QStringLiteral("Hexamo.INI")));
        // Truncate makes each call replace what an earlier case wrote.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenido.toUtf8());
    }

    // Runs the start-up; the exit status when it ended the program.
    std::optional<int> Iniciar(QString linea, bool usarIni = false, QString* cadena = nullptr) {
        QString propia;
        // IniciarSistema takes the connection text by reference and may write to it. Callers that
        // do not care get a local string.
        QString& conn = cadena != nullptr ? *cadena : propia;
        try {
            IniciarSistema(usarIni, linea, conn, 3);
        } catch (const FinPrograma& fin) {
            return fin.estado;
        }
        // nullopt means the start-up returned normally, with the program still running.
        return std::nullopt;
    }

    bool AlgunaCajaContiene(const QString& texto) const {
        for (const CajaMostrada& caja : guion_->Cajas()) {
            // Both the text and the title are searched, since a password could leak through
            // either.
            if (caja.texto.contains(texto) || caja.titulo.contains(texto)) return true;
        }
        return false;
    }

    QTemporaryDir carpeta_;
    QTemporaryDir registro_;
    QList<std::optional<QByteArray>> entornoAnterior_;
    UiGuion* guion_ = nullptr;
    std::unique_ptr<Ui> uiAnterior_;
};

// ---- The grammar -----------------------------------------------------------------------------

// The eight values of a reading as one list, in the order of TextoComando.
QStringList Valores(const TextoComando& v) {
    // The order matches the comment in the Caso struct of the grammar test, so the expected lists
    // read left to right in the same order.
    return {v.parametroAdicional, v.menu, v.servidor, v.baseDatos, v.usuario, v.clave,
            v.usuarioLogeado,     v.caja};
}

TEST(LeerTextoComando, GramaticaDelTextoDeComando) {
    struct Caso {
        const char* texto;
        // ParametroAdicional, Menu, Server, DbName, Usuario, Password, UsuarioLogeado, Caja
        QStringList esperado;
    };
    const auto L = [](std::initializer_list<const char*> v) {
        QStringList l;
        for (const char* t : v) l << QString::fromUtf8(t);
        return l;
    };
    // An empty text reads without error, and only Caja gets a value, "1". "@Caja=3" without its
    // closing ";" comes out empty. "@Menu;" has no value and "@Menu X;" gives "X", so a value
    // needs no "=".
    const Caso casos[] = {
        {"", L({"", "", "", "", "", "", "", "1"})},
        {"@server=SRV; @dbname= DB; @usuario= USR; @Password= PWD; @Caja=3;",
         L({"", "", "SRV", "DB", "USR", "PWD", "", "3"})},
        // Any letter case; the first item of a key wins.
        {"@SERVER=UNO; @server=DOS; @dbNAME=B;", L({"", "", "UNO", "B", "", "", "", "1"})},
        // Every "=" goes, then the blanks around.
        {"@server= = SRV =; @Password=a=b=c;", L({"", "", "SRV", "", "", "abc", "", "1"})},
        {"  @Menu;@Caja  =  7  ;", L({"", "", "", "", "", "", "", "7"})},
        {"@Menu X;", L({"", "X", "", "", "", "", "", "1"})},
        // The last item without its ";": empty, but the additional parameter takes 19
        // characters, "=" included.
        {"@server=SRV; @Caja=3", L({"", "", "SRV", "", "", "", "", ""})},
        {"@server=SRV; @usuario=USR", L({"", "", "SRV", "", "", "", "", "1"})},
        {"@ParametroAdicional=ABCDEFGHIJKLMNOPQRSTUVWXYZ",
         L({"ABCDEFGHIJKLMNOPQR", "", "", "", "", "", "", "1"})},
        {"@PARAMETROADICIONAL=abc", L({"abc", "", "", "", "", "", "", "1"})},
        // The text the INI file gives, with its trailing "kelo@".
        {"@server=SRV; @dbname= DB; @usuario= USR; @Password= PWD; @ParametroAdicional=; "
         "@Caja=1;kelo@",
         L({"", "", "SRV", "DB", "USR", "PWD", "", "1"})},
        // "@Usuario" is a key of its own, wherever "@UsuarioLogeado" stands.
        {"@UsuarioLogeado=jefe; @usuario=demo;", L({"", "", "", "", "demo", "", "jefe", "1"})},
        {"@usuario=demo; @UsuarioLogeado=jefe;", L({"", "", "", "", "demo", "", "jefe", "1"})},
        // Other keys, names that only begin like a key, and text without a key are ignored.
        {"@Servidor=X; @Empresa=3; @Usuarios=Y; hola; =;", L({"", "", "", "", "", "", "", "1"})},
        // "@" inside a value is no key unless a key with its "=" follows it.
        {"@usuario=juan@caja; @Password=p@server;",
         L({"", "", "", "", "juan@caja", "p@server", "", "1"})},
        {"@Password=x @menu y;", L({"", "", "", "", "", "x @menu y", "", "1"})},
    };
    for (const Caso& c : casos) {
        const LecturaComando lectura = LeerTextoComando(QString::fromUtf8(c.texto));
        // Every text in this table must be readable. The error text is printed only to explain a
        // failure.
        EXPECT_TRUE(lectura.Leida()) << c.texto << ": " << lectura.error.toStdString();
        EXPECT_EQ(Valores(lectura.valores), c.esperado) << c.texto;
    }
}

// A ";" missing before a key would hand that key and its value to the value before it.
TEST(LeerTextoComando, UnaClaveQueNoEmpiezaUnElementoNoSePuedeLeer) {
    // Each pair is a text and the key with its 1-based position that the error must name. In
    // "@usuario=demo @Password=Zq81x;", "@usuario=demo " is 14 characters, so "@Password" starts
    // at character 15. The key is named in its own spelling, "@Password" even for "@PASSWORD".
    const std::pair<const char*, const char*> casos[] = {
        {"@usuario=demo @Password=Zq81x;", "@Password (carácter 15)"},
        {"@server=SRV; @usuario=demo @PASSWORD = Zq81x", "@Password (carácter 28)"},
        {"@Password=Zq81x @usuario=demo;", "@Usuario (carácter 17)"},
        {"@server=SRV @UsuarioLogeado=jefe;", "@UsuarioLogeado (carácter 13)"},
        {"x@server=SRV;", "@Server (carácter 2)"},
        {"@ParametroAdicional=abc @Caja=2", "@Caja (carácter 25)"},
    };
    for (const auto& [texto, donde] : casos) {
        const LecturaComando lectura = LeerTextoComando(QString::fromUtf8(texto));
        EXPECT_FALSE(lectura.Leida()) << texto;
        EXPECT_TRUE(lectura.error.startsWith(QStringLiteral(
            "No se puede leer el texto de comando: falta un \";\" antes de la clave ")))
            << lectura.error.toStdString();
        EXPECT_TRUE(lectura.error.contains(QString::fromUtf8(donde)))
            << texto << ": " << lectura.error.toStdString();
        // The message quotes no value of the text, so it cannot show a password.
        EXPECT_FALSE(lectura.error.contains(QStringLiteral("Zq81x")));
        EXPECT_FALSE(lectura.error.contains(QStringLiteral("demo")));
        // A text that cannot be read leaves every value at its default, with nothing half-filled
        // from the items before the error.
        EXPECT_EQ(Valores(lectura.valores), Valores(TextoComando{})) << texto;
    }
}

TEST(ServidorSinPuerto, SinProtocoloNiPuerto) {
    // The protocol prefix up to the first "/" and a port after ":" are dropped. "a/b/c:1" gives
    // "b/c", so only the first "/" counts. A named instance after "\" and a leading "#" are kept,
    // and ":1433" leaves nothing.
    const std::pair<const char*, const char*> casos[] = {
        {"SRV01:1433", "SRV01"}, {"tcp/SRV01:1433", "SRV01"},
        {"tcp/SRV01", "SRV01"},  {"SRV01\\INST", "SRV01\\INST"},
        {"SRV01", "SRV01"},      {"a/b/c:1", "b/c"},
        {":1433", ""},           {"", ""},
        {"#ORCL", "#ORCL"},
    };
    for (const auto& [servidor, esperado] : casos) {
        EXPECT_EQ(ServidorSinPuerto(QString::fromUtf8(servidor)), QString::fromUtf8(esperado))
            << servidor;
    }
}

TEST(ServidorPostgreSQL, ElPrefijoDelProtocoloMarcaElServidor) {
    struct Caso {
        const char* servidor;
        const char* texto;  // nullptr: not a PostgreSQL server
    };
    // The "postgresql/" prefix is recognised in any letter case and the blanks around the server
    // are trimmed. The port may follow ":" or ",". The database name is trimmed (" base " becomes
    // "base"), while the password keeps its inner blank. The bare word "postgresql" without "/" is
    // no PostgreSQL server.
    const Caso casos[] = {
        {"postgresql/127.0.0.1:5433",
         "Provider=PostgreSQL;Server=127.0.0.1;Port=5433;Database=base;Uid=ana;Pwd=p w;"},
        {" PostgreSQL/db.tienda ",
         "Provider=PostgreSQL;Server=db.tienda;Database=base;Uid=ana;Pwd=p w;"},
        {"postgresql/srv,6000",
         "Provider=PostgreSQL;Server=srv;Port=6000;Database=base;Uid=ana;Pwd=p w;"},
        {"tcp/SRV01:1433", nullptr},
        {"postgresql", nullptr},
        {"sqlite", nullptr},
    };
    for (const Caso& c : casos) {
        const QString servidor = QString::fromUtf8(c.servidor);
        EXPECT_EQ(EsServidorPostgreSQL(servidor), c.texto != nullptr) << c.servidor;
        if (c.texto == nullptr) continue;
        EXPECT_EQ(TextoConexionPostgreSQL(servidor, QStringLiteral(" base "), QStringLiteral("ana"),
                                          QStringLiteral("p w")),
                  QString::fromUtf8(c.texto))
            << c.servidor;
    }
}

// Every case is a start whose connection cannot be opened (a server other than the embedded
// engine is not reachable in tests, a missing server or user brings the connection window, which
// is closed), so the program ends with status 3 and what the parse left stays visible.
TEST_F(Arranque, TextoDeComandoLlegaALaConexionYALasVariables) {
    struct Caso {
        const char* nombre;
        const char* linea = "";
        const char* proceso = "";
        const char* cadenaDada = "";
        const char* servidor = "";
        const char* base = "";
        const char* usuario = "";
        const char* clave = "";
        // Caja defaults to "1", the value the parser gives when the text has no "@Caja".
        const char* caja = "1";
        const char* menu = "";
        const char* parametro = "";
        const char* logeado = "";
        const char* cadena = "";  // ConnString after the start
        bool ventana = false;
    };
    const Caso casos[] = {
        {.nombre = "sin texto", .ventana = true},
        {.nombre = "completo",
         .linea = "@server=SRV; @dbname= DB; @usuario= USR; @Password= PWD9x; @Caja=3;",
         .servidor = "SRV",
         .base = "DB",
         .usuario = "USR",
         .clave = "PWD9x",
         .caja = "3"},
        {.nombre = "linea del proceso",
         .proceso = "@server=SRV; @usuario=USR; @Password=PWD9x; @Caja=4;",
         .servidor = "SRV",
         .usuario = "USR",
         .clave = "PWD9x",
         .caja = "4"},
        {.nombre = "argumento antes que la linea del proceso",
         .linea = "@server=SRV; @usuario=USR; @Caja=5;",
         .proceso = "@server=OTRO; @usuario=OTRO; @Caja=4;",
         .servidor = "SRV",
         .usuario = "USR",
         .caja = "5"},
        {.nombre = "mayusculas y primera aparicion",
         .linea = "@SERVER=SRV; @DBNAME=DB; @Server=OTRO; @USUARIO=USR; @password=PWD9x;",
         .servidor = "SRV",
         .base = "DB",
         .usuario = "USR",
         .clave = "PWD9x"},
        {.nombre = "iguales de sobra",
         .linea = "@server= = SRV =; @dbname==DB; @usuario=USR; @Password=Cla=ve7;",
         .servidor = "SRV",
         .base = "DB",
         .usuario = "USR",
         .clave = "Clave7"},
        {.nombre = "ultimo sin cierre",
         .linea = "@server=SRV; @dbname=DB; @usuario=USR; @Password=PWD9x; @Caja=3",
         .servidor = "SRV",
         .base = "DB",
         .usuario = "USR",
         .clave = "PWD9x",
         .caja = ""},
        {.nombre = "parametro largo sin cierre",
         .linea = "@server=SRV; @usuario=USR; @ParametroAdicional=ABCDEFGHIJKLMNOPQRSTUVWXYZ",
         .servidor = "SRV",
         .usuario = "USR",
         .parametro = "ABCDEFGHIJKLMNOPQR"},
        // gServidor is the bare name; the connection text keeps the port.
        {.nombre = "puerto y protocolo",
         .linea = "@server=tcp/SRV:1433; @usuario=USR;",
         .servidor = "SRV",
         .usuario = "USR",
         .cadena = "PROVIDER=SQLOLEDB;Server=tcp/SRV:1433;Database =;UId=USR;Pwd=;"},
        {.nombre = "demas claves",
         .linea = "@ParametroAdicional=X1; @Menu= M2 ; @server=SRV; @usuario=USR; "
                  "@UsuarioLogeado=JUAN; @Caja=2;",
         .servidor = "SRV",
         .usuario = "USR",
         .caja = "2",
         .menu = "M2",
         .parametro = "X1",
         .logeado = "JUAN"},
        {.nombre = "usuario logeado antes que el usuario",
         .linea = "@server=SRV; @UsuarioLogeado=JUAN; @usuario=USR;",
         .servidor = "SRV",
         .usuario = "USR",
         .logeado = "JUAN"},
        {.nombre = "como lo arma el INI",
         .linea = "@server=SRV; @dbname= DB; @usuario= USR; @Password= PWD9x; "
                  "@ParametroAdicional=; @Caja=1;kelo@",
         .servidor = "SRV",
         .base = "DB",
         .usuario = "USR",
         .clave = "PWD9x"},
        {.nombre = "usuario sin cierre pide la conexion",
         .linea = "@server=SRV; @dbname=DB; @usuario=USR",
         .servidor = "SRV",
         .base = "DB",
         .ventana = true},
        {.nombre = "oracle",
         .linea = "@server=#ORCL; @dbname=XE; @usuario=scott; @Password=tiger;",
         .servidor = "ORCL",
         .base = "XE",
         .usuario = "scott",
         .clave = "tiger",
         .cadena = "Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=scott;Password=tiger;"},
        {.nombre = "oracle con cadena dada",
         .linea = "@server=#ORCL; @dbname=XE; @usuario=scott; @Password=tiger;",
         .cadenaDada = "Provider=OraOLEDB.Oracle.1;Data Source=OTRA;User Id=a;Password=tiger;",
         .servidor = "ORCL",
         .base = "XE",
         .usuario = "scott",
         .clave = "tiger",
         .cadena = "Provider=OraOLEDB.Oracle.1;Data Source=OTRA;User Id=a;Password=tiger;"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Reiniciar();
        guion_->Olvidar();
        EstablecerLineaComandoProceso(QString::fromUtf8(c.proceso));
        std::optional<QStringList> campos;
        // When the connection window opens, the hook saves its four fields and presses Cancel,
        // which ends the start with status 3.
        guion_->AlMostrarModal([&](QWidget* ventana) {
            auto* acceso = qobject_cast<frmAcceso*>(ventana);
            ASSERT_NE(acceso, nullptr);
            campos = QStringList{acceso->TxtServidor->text(), acceso->TxtDbName->text(),
                                 acceso->TxtUserId->text(), acceso->TxtUserPassword->text()};
            acceso->bcCancelar->click();
        });
        // The given connection text goes in and comes back out through the same string. The Oracle
        // case with a given text shows it kept instead of rebuilt.
        QString cadena = QString::fromUtf8(c.cadenaDada);

        // Every case ends the program with status 3: it is either an unreachable server or a
        // cancelled window.
        EXPECT_EQ(Iniciar(QString::fromUtf8(c.linea), false, &cadena), 3);

        EXPECT_EQ(DB().gServidor, QString::fromUtf8(c.servidor));
        EXPECT_EQ(DB().gDBName, QString::fromUtf8(c.base));
        EXPECT_EQ(DB().gUsuario, QString::fromUtf8(c.usuario));
        EXPECT_EQ(DB().gUserPassWord, QString::fromUtf8(c.clave));
        EXPECT_EQ(gCaja, QString::fromUtf8(c.caja));
        EXPECT_EQ(gMenu, QString::fromUtf8(c.menu));
        EXPECT_EQ(gParametroAdicional, QString::fromUtf8(c.parametro));
        EXPECT_EQ(gUsuarioLogeado, QString::fromUtf8(c.logeado));
        EXPECT_EQ(cadena, QString::fromUtf8(c.cadena));
        EXPECT_FALSE(DB().gOpenFlag);
        EXPECT_FALSE(DBEstadisticas().gOpenFlag);
        EXPECT_TRUE(DBEstadisticas().gDBName.isEmpty()) << "no statistics without a connection";
        // Cases with ventana set are those that lack the server or user, which brings up the
        // window.
        EXPECT_EQ(campos.has_value(), c.ventana);
        if (c.ventana) {
            // The window is filled with what the text gave, before any connection is tried.
            EXPECT_EQ(*campos,
                      (QStringList{QString::fromUtf8(c.servidor), QString::fromUtf8(c.base),
                                   QString::fromUtf8(c.usuario), QString::fromUtf8(c.clave)}));
            EXPECT_TRUE(guion_->Cajas().isEmpty());
        } else {
            // When no window was shown, the one box is the failed connection's own.
            ASSERT_EQ(guion_->Cajas().size(), 1);
            EXPECT_EQ(guion_->Cajas()[0].titulo, kTituloErrorConexion);
        }
        // Only cases with a password check that it appears in no box.
        if (*c.clave != '\0') {
            EXPECT_FALSE(AlgunaCajaContiene(QString::fromUtf8(c.clave)));
        }
    }
}

// ---- Real databases --------------------------------------------------------------------------

TEST_F(Arranque, AbreAmbasBasesYDejaLasVariablesListas) {
    CrearBases();
    // Preset values that differ from what the start-up writes, so the checks below prove the
    // start-up wrote them.
    gColorFondo = 0x123456;
    gColorLetra = 0x654321;
    gCaja = QStringLiteral("9");

    EXPECT_EQ(Iniciar(QStringLiteral("@server=sqlite; @dbname=demo.db; @usuario=u; "
                                     "@Password=p; @UsuarioLogeado=JUAN;")),
              std::nullopt);

    ASSERT_TRUE(DB().gOpenFlag);
    EXPECT_EQ(DB().gCnn.State(), db::kStateOpen);
    EXPECT_EQ(DB().gServidor, QStringLiteral("sqlite"));
    EXPECT_EQ(DB().gDBName, QStringLiteral("demo.db"));
    EXPECT_EQ(DB().gCnn.DefaultDatabase(), QStringLiteral("demo.db"));
    // Opening sets the time-out and isolation level, replacing the 30 and 4096 that LimpiarBase
    // left.
    EXPECT_EQ(DB().gCnn.CommandTimeout(), 360);
    EXPECT_EQ(DB().gCnn.IsolationLevel(), 256);
    EXPECT_FALSE(DB().gEsAdmin) << "u has no row in ta_usuarios";

    EXPECT_TRUE(DBEstadisticas().gOpenFlag);
    EXPECT_EQ(DBEstadisticas().gCnn.State(), db::kStateOpen);
    EXPECT_EQ(DBEstadisticas().gServidor, QStringLiteral("sqlite"));
    EXPECT_EQ(DBEstadisticas().gDBName, ArchivoEstadisticasIncorporado());
    // The statistics file sits in the program folder. Its user and default database are the file's
    // base name, without ".db".
    EXPECT_EQ(DBEstadisticas().gDBName, Ruta(QStringLiteral("DJ_JWQJQDHAWNCO.db")));
    EXPECT_EQ(DBEstadisticas().gUsuario, QStringLiteral("DJ_JWQJQDHAWNCO"));
    EXPECT_EQ(DBEstadisticas().gCnn.DefaultDatabase(), QStringLiteral("DJ_JWQJQDHAWNCO"));

    EXPECT_EQ(gCadenaDSN, QStringLiteral("DSN=demo.db; UID=u; PWD=p"));
    EXPECT_EQ(gTimeOut, 360);
    EXPECT_EQ(gUsuarioLogeado, QStringLiteral("u")) << "the database user wins";
    // The "9" set above is replaced by "1" because the text has no "@Caja".
    EXPECT_EQ(gCaja, QStringLiteral("1"));
    // The global settings come from the demo configuration: light yellow on black.
    EXPECT_EQ(gColorFondo, 12648447);
    EXPECT_EQ(gColorLetra, 0);
    EXPECT_EQ(gTopDefault, QStringLiteral("1000"));
    EXPECT_EQ(gUNegocio, QStringLiteral("   1"));
    EXPECT_EQ(gFlatToolbars.ComoDoble(), 1.0);
    // The lookup catalogue was written, the usage record added, and the time-out key created in
    // the statistics database.
    EXPECT_EQ(QFileInfo(Ruta(QStringLiteral("consultas.kxw"))).size(), 13222);
    EXPECT_EQ(Consultas().gRutaMascaraConsultas, Ruta(QStringLiteral("consultas.kxw")));
    EXPECT_TRUE(Consultas().gUsarMascarasConsultas);
    {
        db::Recordset rs;
        QString sql =
            QStringLiteral("SELECT Usuario, Formulario, NombreUsuario FROM Control_Acceso");
        DB().AbrirRecordset(sql, rs);
        ASSERT_EQ(rs.RecordCount(), 1);
        // The usage record stores the user upper-cased in Usuario and as typed in NombreUsuario.
        EXPECT_EQ(rs[QStringLiteral("Usuario")].ComoTexto(), QStringLiteral("U"));
        EXPECT_EQ(rs[QStringLiteral("NombreUsuario")].ComoTexto(), QStringLiteral("u"));
        DB().CierraRecordset(rs);
        QString aux;
        // A missing key is created with the value read, 0; the connection then uses 360.
        EXPECT_EQ(CfgKX(QStringLiteral("TimeOut"), &aux), QStringLiteral("0"));
    }
    // gPuesto joins the machine name and the operating-system user, both upper-cased, with "|",
    // and is cut to 50 characters.
    EXPECT_EQ(gPuesto, Izquierda(Equipo().NombreEquipo().toUpper() + u'|' +
                                     Equipo().UsuarioWindows().toUpper(),
                                 50));
    EXPECT_EQ(gArchivoAyuda, CarpetaPrograma() + QStringLiteral("htmlhelp/kelorama.chm"));
    // A start that opens both databases shows no message box at all.
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

TEST_F(Arranque, AdministradorSegunTaUsuarios) {
    CrearBases();
    // Only "demo" is an administrator in the demo database; "u" has no row.
    const std::pair<const char*, bool> casos[] = {{"demo", true}, {"u", false}};
    for (const auto& [usuario, admin] : casos) {
        Reiniciar();
        EXPECT_EQ(Iniciar(QStringLiteral("@server=sqlite; @dbname=demo.db; @usuario=%1; "
                                         "@Password=p;")
                              .arg(QString::fromUtf8(usuario))),
                  std::nullopt);
        EXPECT_TRUE(DB().gOpenFlag) << usuario;
        EXPECT_EQ(DB().gEsAdmin, admin) << usuario;
    }
}

TEST_F(Arranque, SinBaseDeEstadisticasSigueConLaPrincipal) {
    CrearBases(false);
    EXPECT_EQ(Iniciar(QStringLiteral("@server=SQLite; @dbname=demo.db; @usuario=u; @Password=p;")),
              std::nullopt);
    EXPECT_TRUE(DB().gOpenFlag);
    EXPECT_FALSE(DBEstadisticas().gOpenFlag);
    // The statistics file name is set even though that connection failed. The main connection
    // still gets the time-out 360.
    EXPECT_EQ(DBEstadisticas().gDBName, ArchivoEstadisticasIncorporado());
    EXPECT_EQ(gTimeOut, 360);
    EXPECT_EQ(DB().gCnn.CommandTimeout(), 360);
    EXPECT_TRUE(guion_->Cajas().isEmpty()) << "the statistics connection shows no error";
}

TEST_F(Arranque, BaseDeEstadisticasConNombreDeAjuste) {
    EscribirIni(QStringLiteral("[Margenes]\nBaseEstadisticas=Estad\n"));
    CrearBases();
    // CrearBases, like the start-up, uses the name from the setting, so the file is Estad.db.
    ASSERT_TRUE(QFile::exists(Ruta(QStringLiteral("Estad.db"))));
    EXPECT_EQ(Iniciar(QStringLiteral("@server=sqlite; @dbname=demo.db; @usuario=u; @Password=p;")),
              std::nullopt);
    EXPECT_TRUE(DBEstadisticas().gOpenFlag);
    EXPECT_EQ(DBEstadisticas().gDBName, Ruta(QStringLiteral("Estad.db")));
    EXPECT_EQ(DBEstadisticas().gCnn.DefaultDatabase(), QStringLiteral("Estad"));
}

// The ODBC driver of each server kind comes from the installation's settings; an absent
// setting keeps the default driver.
TEST_F(Arranque, ControladoresOdbcDeLosAjustes) {
    EscribirIni(QStringLiteral("[Margenes]\nControladorPostgreSQL=PG Propio\n"));
    CrearBases();
    EXPECT_EQ(Iniciar(QStringLiteral("@server=sqlite; @dbname=demo.db; @usuario=u; @Password=p;")),
              std::nullopt);
    EXPECT_EQ(db::ControladorOdbc(db::ClaseServidor::PostgreSQL), QStringLiteral("PG Propio"));
    EXPECT_EQ(db::ControladorOdbc(db::ClaseServidor::SqlServer), QStringLiteral("FreeTDS"));
    // The driver setting outlives the test, so it is reset here. An empty name brings back the
    // default driver, which the last check confirms.
    db::FijarControladorOdbc(db::ClaseServidor::PostgreSQL, QString());
    EXPECT_EQ(db::ControladorOdbc(db::ClaseServidor::PostgreSQL),
              QStringLiteral("PostgreSQL Unicode"));
}

TEST_F(Arranque, YaConectadoSoloRefrescaLoQueNoEsConexion) {
    CrearBases();
    ASSERT_EQ(Iniciar(QStringLiteral("@server=sqlite; @dbname=demo.db; @usuario=u; @Password=p;")),
              std::nullopt);
    ASSERT_TRUE(DB().gOpenFlag);
    gColorFondo = 0;
    gCadenaDSN.clear();

    // A second start while DB() is open ignores the new server, user and cash desk. It only reads
    // the global settings and the DSN text again.
    EXPECT_EQ(Iniciar(QStringLiteral("@server=OTRO; @dbname=otra.db; @usuario=x; @Caja=7;")),
              std::nullopt);
    EXPECT_EQ(gCaja, QStringLiteral("1"));
    EXPECT_EQ(DB().gServidor, QStringLiteral("sqlite"));
    EXPECT_EQ(DB().gCnn.State(), db::kStateOpen);
    EXPECT_EQ(gColorFondo, 12648447);  // the global settings are read again
    EXPECT_EQ(gCadenaDSN, QStringLiteral("DSN=demo.db; UID=u; PWD=p"));
}

// ---- The end of the program ------------------------------------------------------------------

TEST_F(Arranque, ConexionFallidaTerminaConEstado3SinMostrarLaClave) {
    CrearBases();
    // A database file that does not exist cannot be opened, which gives the same end, status 3, as
    // an unreachable server.
    EXPECT_EQ(Iniciar(QStringLiteral("@server=sqlite; @dbname=noexiste.db; @usuario=u; "
                                     "@Password=Secreta77;")),
              3);
    EXPECT_FALSE(DB().gOpenFlag);
    ASSERT_EQ(guion_->Cajas().size(), 1) << "only the connection operation's own box";
    EXPECT_EQ(guion_->Cajas()[0].titulo, kTituloErrorConexion);
    EXPECT_FALSE(AlgunaCajaContiene(QStringLiteral("Secreta77")));
    // When the main connection fails, neither the statistics name nor the DSN text is set.
    EXPECT_TRUE(DBEstadisticas().gDBName.isEmpty());
    EXPECT_TRUE(gCadenaDSN.isEmpty());
}

// A ";" missing before "@Password" used to make "demo @PasswordZq81x" the user name, stored
// in Control_Acceso and shown in the connection box.
TEST_F(Arranque, TextoIlegibleTerminaConEstado2SinConectarNiMostrarLaClave) {
    CrearBases();
    const char* textos[] = {
        "@server=sqlite; @dbname=demo.db; @usuario=demo @Password=Zq81x;",
        "@server=sqlite; @dbname=demo.db; @Password=Zq81x @usuario=demo;",
    };
    for (const char* texto : textos) {
        SCOPED_TRACE(texto);
        Reiniciar();
        guion_->Olvidar();
        bool ventana = false;
        // The hook records whether any window is shown. An unreadable text must end the start
        // before the connection window.
        guion_->AlMostrarModal([&](QWidget* w) {
            ventana = true;
            w->hide();
        });

        // Status 2 tells an unreadable command text apart from a failed connection (3).
        EXPECT_EQ(Iniciar(QString::fromUtf8(texto)), 2);

        ASSERT_EQ(guion_->Cajas().size(), 1);
        EXPECT_TRUE(guion_->Cajas()[0].texto.startsWith(
            QStringLiteral("No se puede leer el texto de comando: falta un \";\"")));
        EXPECT_EQ(guion_->Cajas()[0].estilo, 16);
        EXPECT_FALSE(AlgunaCajaContiene(QStringLiteral("Zq81x")));
        EXPECT_FALSE(ventana);
        EXPECT_FALSE(DB().gOpenFlag);
        EXPECT_TRUE(DB().gUsuario.isEmpty());
        EXPECT_TRUE(DB().gUserPassWord.isEmpty());
    }
    // No usage record was written for either text, because neither start reached the database.
    EXPECT_EQ(FilasDeAcceso(), 0);
}

// A folder named like the lookup catalogue: writing the catalogue fails, and the global
// settings and the usage record are still done; the failure is logged, not shown.
TEST_F(Arranque, UnPasoQueFallaNoImpideLosSiguientes) {
    CrearBases();
    // A folder under the catalogue's name makes writing the catalogue file fail.
    ASSERT_TRUE(QDir().mkpath(Ruta(QStringLiteral("consultas.kxw"))));

    EXPECT_EQ(Iniciar(QStringLiteral("@server=sqlite; @dbname=demo.db; @usuario=u; @Password=p;")),
              std::nullopt);

    EXPECT_TRUE(DB().gOpenFlag);
    EXPECT_EQ(FilasDeAcceso(), 1);
    EXPECT_EQ(gColorFondo, 12648447);  // the demo configuration's colour
    EXPECT_EQ(gTopDefault, QStringLiteral("1000"));
    EXPECT_EQ(gCadenaDSN, QStringLiteral("DSN=demo.db; UID=u; PWD=p"));
    EXPECT_TRUE(guion_->Cajas().isEmpty());
    const QStringList lineas = LineasDelRegistro();
    // Exactly one log line. It names the failed step and records the answer "Ignorar", so the
    // start went on without showing a box.
    ASSERT_EQ(lineas.size(), 1);
    EXPECT_TRUE(lineas[0].contains(
        QStringLiteral(" Rutina: - IniciarSistema: CrearMascarasConsultas Mensaje Ha ocurrido el "
                       "Siguiente Error (")))
        << lineas[0].toStdString();
    EXPECT_TRUE(lineas[0].endsWith(QStringLiteral(" Respondió : Ignorar")));
}

TEST_F(Arranque, VentanaDeConexionAntesDeConectarYAceptada) {
    CrearBases();
    int mostrada = 0;
    // The text has no "@usuario", so the window appears before any connection is tried, already
    // filled from the text. Typing "demo" and accepting lets the start go on with that user.
    guion_->AlMostrarModal([&](QWidget* ventana) {
        ++mostrada;
        auto* acceso = qobject_cast<frmAcceso*>(ventana);
        ASSERT_NE(acceso, nullptr);
        EXPECT_EQ(DB().gCnn.State(), db::kStateClosed) << "no connection tried yet";
        EXPECT_EQ(acceso->TxtServidor->text(), QStringLiteral("sqlite"));
        EXPECT_EQ(acceso->TxtDbName->text(), QStringLiteral("demo.db"));
        EXPECT_EQ(acceso->TxtUserId->text(), QString());
        EXPECT_EQ(acceso->TxtUserPassword->text(), QStringLiteral("p"));
        acceso->TxtUserId->setText(QStringLiteral("demo"));
        acceso->bcAceptar->click();
    });

    EXPECT_EQ(Iniciar(QStringLiteral("@server=sqlite; @dbname=demo.db; @Password=p;")),
              std::nullopt);
    EXPECT_EQ(mostrada, 1);
    EXPECT_TRUE(DB().gOpenFlag);
    EXPECT_TRUE(DB().gEsAdmin);
    EXPECT_EQ(gUsuarioLogeado, QStringLiteral("demo"));
    EXPECT_TRUE(DBEstadisticas().gOpenFlag);
    EXPECT_EQ(gCadenaDSN, QStringLiteral("DSN=demo.db; UID=demo; PWD=p"));
}

TEST_F(Arranque, VentanaDeConexionCanceladaTerminaElPrograma) {
    CrearBases();
    // Filling valid fields and then pressing Cancel still ends the program with status 3, with no
    // connection made and no box shown.
    guion_->AlMostrarModal([](QWidget* ventana) {
        auto* acceso = qobject_cast<frmAcceso*>(ventana);
        ASSERT_NE(acceso, nullptr);
        acceso->TxtServidor->setText(QStringLiteral("sqlite"));
        acceso->TxtDbName->setText(QStringLiteral("demo.db"));
        acceso->TxtUserId->setText(QStringLiteral("demo"));
        acceso->bcCancelar->click();
    });
    EXPECT_EQ(Iniciar(QString()), 3);
    EXPECT_FALSE(DB().gOpenFlag);
    EXPECT_EQ(DB().gCnn.State(), db::kStateClosed);
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

// ---- The INI file ----------------------------------------------------------------------------

TEST_F(Arranque, ConexionDesdeElIni) {
    CrearBases();
    // The connection section is named after the upper-cased machine and user joined by "|",
    // followed by "BaseDeDatos".
    const QString seccion = Equipo().NombreEquipo().toUpper() + u'|' +
                            Equipo().UsuarioWindows().toUpper() + QStringLiteral("BaseDeDatos");
    struct Caso {
        const char* nombre;
        QString ini;
        bool usarIni;
        const char* linea;
        const char* usuario;
        const char* clave;
    };
    // In the first case the user and password are stored encoded, and every "|" is removed from
    // the values read, so "sq|lite" becomes "sqlite". In the second case the section has no user
    // or password, and the start-up uses its defaults. In the third case a command text is given,
    // and it wins over the section.
    const Caso casos[] = {
        {"claves codificadas y barras quitadas",
         QStringLiteral("[%1]\nServidor=sq|lite\nDbName=de|mo.db\nUsuario=%2\nUserPassWord=%3\n")
             .arg(seccion, Util().Codificar(QStringLiteral("de|mo")),
                  Util().Codificar(QStringLiteral("Cla|ve"))),
         true, "", "demo", "Clave"},
        {"usuario y clave predeterminados",
         QStringLiteral("[%1]\nServidor=sqlite\nDbName=demo.db\n").arg(seccion), true, "", "Pivora",
         "quimera"},
        {"el texto de comando antes que el INI",
         QStringLiteral("[%1]\nServidor=OTRO\nDbName=otra.db\n").arg(seccion), true,
         "@server=sqlite; @dbname=demo.db; @usuario=u; @Password=p;", "u", "p"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Reiniciar();
        EscribirIni(c.ini);
        EXPECT_EQ(Iniciar(QString::fromUtf8(c.linea), c.usarIni), std::nullopt);
        EXPECT_TRUE(DB().gOpenFlag);
        EXPECT_EQ(DB().gServidor, QStringLiteral("sqlite"));
        EXPECT_EQ(DB().gDBName, QStringLiteral("demo.db"));
        EXPECT_EQ(DB().gUsuario, QString::fromUtf8(c.usuario));
        EXPECT_EQ(DB().gUserPassWord, QString::fromUtf8(c.clave));
        // The logged-in user follows the database user in every case.
        EXPECT_EQ(gUsuarioLogeado, QString::fromUtf8(c.usuario));
        EXPECT_EQ(gCaja, QStringLiteral("1"));
        EXPECT_EQ(gParametroAdicional, QString());
    }
}

// A program started by the launcher gets the command text in its environment: read when the
// command line has none, and never left there for programs this one starts.
TEST_F(Arranque, TextoDeComandoDelEntorno) {
    CrearBases();
    struct Caso {
        const char* nombre;
        const char* linea;
        const char* proceso;
        const char* usuario;
        const char* caja;
    };
    for (const Caso& c :
         {Caso{"sin linea de comando", "", "", "desdeEntorno", "4"},
          Caso{"la linea del proceso antes", "",
               "@server=sqlite; @dbname=demo.db; @usuario=proc; @Password=p;", "proc", "1"},
          Caso{"el texto dado antes",
               "@server=sqlite; @dbname=demo.db; "
               "@usuario=dado; @Password=p;",
               "", "dado", "1"}}) {
        SCOPED_TRACE(c.nombre);
        Reiniciar();
        EstablecerLineaComandoProceso(QString::fromUtf8(c.proceso));
        // The variable holds text in the launcher's format: leading " ; ", the "kelo@" item and
        // blanks around "=".
        qputenv("MARGENES_COMANDO",
                " ; @server=sqlite; @dbname=demo.db; @usuario=desdeEntorno; @Password=x; "
                "@ParametroAdicional=; kelo@ ; @UsuarioLogeado = desdeEntorno; @Caja=4;");
        EXPECT_EQ(Iniciar(QString::fromUtf8(c.linea)), std::nullopt);
        EXPECT_TRUE(DB().gOpenFlag);
        EXPECT_EQ(DB().gUsuario, QString::fromUtf8(c.usuario));
        EXPECT_EQ(gCaja, QString::fromUtf8(c.caja));
        // The start-up removes the variable after reading it, whichever source won.
        EXPECT_FALSE(qEnvironmentVariableIsSet("MARGENES_COMANDO"));
    }
    // The environment's password, "x", appears in no box.
    EXPECT_FALSE(AlgunaCajaContiene(QStringLiteral("x;")));
}

// Reading the INI file writes nothing: the defaults of user and password are used as they are,
// not encoded first (which would create the key file, and fail in a read-only folder).
TEST_F(Arranque, LeerElIniNoCreaArchivos) {
    EscribirIni(QStringLiteral("[%1|%2BaseDeDatos]\nServidor=SRV\nDbName=Ventas\n")
                    .arg(Equipo().NombreEquipo().toUpper(), Equipo().UsuarioWindows().toUpper()));
    const QDir carpeta(carpeta_.path());
    const QStringList antes = carpeta.entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    const QFile::Permissions permisos = QFile::permissions(carpeta_.path());
    // The program folder is made read-only, so any file the start-up tried to create would fail.
    // The folder listing taken before is compared with the one after.
    ASSERT_TRUE(QFile::setPermissions(
        carpeta_.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser));

    const std::optional<int> estado = Iniciar(QString(), true);
    // Permissions are restored before the checks, so the temporary folder can still be removed
    // when a check fails.
    QFile::setPermissions(carpeta_.path(), permisos);

    // SRV cannot be reached in tests: the connection box, then the end.
    EXPECT_EQ(estado, 3);
    EXPECT_EQ(DB().gServidor, QStringLiteral("SRV"));
    EXPECT_EQ(DB().gDBName, QStringLiteral("Ventas"));
    // The section has no user or password, so the defaults are used exactly as they are.
    EXPECT_EQ(DB().gUsuario, QStringLiteral("Pivora"));
    EXPECT_EQ(DB().gUserPassWord, QStringLiteral("quimera"));
    EXPECT_EQ(carpeta.entryList(QDir::AllEntries | QDir::Hidden | QDir::System), antes);
    EXPECT_TRUE(LineasDelRegistro().isEmpty());
}

TEST_F(Arranque, SinUsarIniNoLoLee) {
    CrearBases();
    EscribirIni(QStringLiteral("[%1|%2BaseDeDatos]\nServidor=sqlite\nDbName=demo.db\n")
                    .arg(Equipo().NombreEquipo().toUpper(), Equipo().UsuarioWindows().toUpper()));
    bool mostrada = false;
    guion_->AlMostrarModal([&](QWidget* ventana) {
        mostrada = true;
        ventana->hide();
    });
    // Without usarIni the INI section is not read. The window opens with an empty server and is
    // hidden, so the start ends with status 3.
    EXPECT_EQ(Iniciar(QString(), false), 3);
    EXPECT_TRUE(mostrada);
    EXPECT_EQ(DB().gServidor, QString());
}

// A long user name makes gPuesto longer than 50: the toolbar style is read under the cut name,
// the connection section under the whole one.
TEST_F(Arranque, PuestoCortadoA50SoloParaElEstiloDeBarras) {
    const QByteArray usuarioAnterior = qgetenv("USER");
    // The user name is 66 characters long, so the machine name, "|" and the user together always
    // exceed 50.
    const QString largo = QStringLiteral("usuario_con_un_nombre_larguisimo_").repeated(2);
    qputenv("USER", largo.toUtf8());
    CrearBases();
    const QString completo = Equipo().NombreEquipo().toUpper() + u'|' + largo.toUpper();
    ASSERT_GT(completo.size(), 50);
    // The cut name's section sets FlatToolbars to 0 and the whole name's to 2. A result of 0 shows
    // that the style is read under the cut name. The connection section exists only under the
    // whole name, so the open connection shows that it was found there.
    EscribirIni(QStringLiteral("[%1]\nFlatToolbars=0\n[%2]\nFlatToolbars=2\n"
                               "[%2BaseDeDatos]\nServidor=sqlite\nDbName=demo.db\n")
                    .arg(completo.left(50), completo));

    EXPECT_EQ(Iniciar(QString(), true), std::nullopt);
    // USER is restored right after the start, before any check can stop the test.
    if (usuarioAnterior.isNull()) {
        qunsetenv("USER");
    } else {
        qputenv("USER", usuarioAnterior);
    }

    EXPECT_EQ(gPuesto, completo.left(50));
    EXPECT_EQ(gFlatToolbars.ComoDoble(), 0.0);
    EXPECT_TRUE(DB().gOpenFlag) << "connection section found under the whole name";
    EXPECT_EQ(DB().gUsuario, QStringLiteral("Pivora"));
}

// ---- Window icon and toolbar style -----------------------------------------------------------

TEST_F(Arranque, IconoYEstiloDeBarras) {
    QImage imagen(16, 16, QImage::Format_ARGB32);
    imagen.fill(Qt::red);
    // A 16x16 icon file in the folder that becomes the current directory. AsignarIconoForm loads
    // it from there.
    ASSERT_TRUE(imagen.save(Ruta(QStringLiteral("pivora.ico")), "ICO"));
    const QString carpetaAnterior = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(carpeta_.path()));
    // The style that a window with a bar should receive.
    gFlatToolbars = Valor(0.0);

    struct Caso {
        const char* nombre;
        const char* objeto;
        bool conBarra;
        bool conIcono;
        std::optional<double> estilo;
        int eventos;
    };
    // Only a window that has a "TBarRep1" child and is not the main window gets StyleBar and one
    // processed event. The main window is recognised in either letter case. A window's own icon is
    // kept, and the others get the 16x16 file icon.
    const Caso casos[] = {
        {"ventana con barra", "frmRp_Quenaro", true, false, 0.0, 1},
        {"ventana sin barra", "frmOtra", false, false, std::nullopt, 1},
        {"ventana principal", "FRMMDI", true, false, std::nullopt, 0},
        {"principal en minusculas", "frmMdi", true, false, std::nullopt, 0},
        {"ventana con icono propio", "frmRp_Quenaro", true, true, 0.0, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        guion_->Olvidar();
        const int eventosAntes = guion_->EventosProcesados();
        QWidget ventana;
        ventana.setObjectName(QString::fromUtf8(c.objeto));
        QObject* barra = nullptr;
        if (c.conBarra) {
            // The child QObject is owned by the window and deleted with it at the end of each
            // iteration.
            barra = new QObject(&ventana);
            barra->setObjectName(QStringLiteral("TBarRep1"));
        }
        QPixmap propio(8, 8);
        propio.fill(Qt::blue);
        if (c.conIcono) ventana.setWindowIcon(QIcon(propio));

        AsignarIconoForm(&ventana);

        EXPECT_FALSE(ventana.windowIcon().isNull());
        if (c.conIcono) {
            EXPECT_EQ(ventana.windowIcon().availableSizes(), QList<QSize>{QSize(8, 8)});
        } else {
            EXPECT_TRUE(ventana.windowIcon().availableSizes().contains(QSize(16, 16)));
        }
        if (barra != nullptr) {
            const QVariant estilo = barra->property("StyleBar");
            EXPECT_EQ(estilo.isValid(), c.estilo.has_value());
            if (c.estilo) {
                EXPECT_EQ(estilo.toDouble(), *c.estilo);
            }
        }
        // The scripted UI counts processed event rounds, so the difference shows how many rounds
        // AsignarIconoForm asked for.
        EXPECT_EQ(guion_->EventosProcesados() - eventosAntes, c.eventos);
    }
    QDir::setCurrent(carpetaAnterior);
}

TEST_F(Arranque, SinArchivoDeIconoLaVentanaQuedaComoEstaba) {
    const QString carpetaAnterior = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(carpeta_.path()));
    QWidget ventana;
    AsignarIconoForm(&ventana);
    // With no icon file, setWindowIcon is never called, so the attribute stays unset.
    EXPECT_FALSE(ventana.testAttribute(Qt::WA_SetWindowIcon));
    QDir::setCurrent(carpetaAnterior);
}

}  // namespace
}  // namespace margenes

int main(int argc, char** argv) {
    // The offscreen platform lets the widgets and QApplication work without a display, unless the
    // caller already chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
