// Faults with a real server, the PostgreSQL test server of scripts/postgres: a server restarted
// or stopped in the middle of a margin run, a statement the server did whose answer was lost,
// wrong logins and servers that do not answer at start-up, several copies of the program at once,
// and the SQL Server (FreeTDS) and Oracle connection texts through the start-up.
//
// The server is named by MARGENES_POSTGRESQL, the command text "scripts/postgres start" prints;
// every test works on a fresh database of its own. Without the server these tests fail: a
// server test that does not run proves nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "db/db_dll.h"
#include "motor_prueba.h"
#include "platform/db/bloqueo.h"
#include "platform/db/codigos.h"
#include "platform/db/connection.h"
#include "platform/db/fabrica.h"
#include "platform/db/fallas/motor_con_fallas.h"
#include "platform/db/odbc/controladores.h"
#include "platform/db/recordset.h"
#include "platform/ui/ui_guion.h"
#include "progress/dll_display.h"
#include "progress/lbf_ctrl_display.h"
#include "report/frm_rp_quenaro.h"
#include "report/margin_table.h"
#include "runtime/fin.h"
#include "runtime/paso.h"
#include "startup/globales.h"
#include "startup/startup.h"

// Readable texts in failure messages.
void PrintTo(const QString& texto, std::ostream* salida) {
    *salida << '"' << texto.toStdString() << '"';
}

namespace margenes {
namespace {

const QString kAviso = QStringLiteral("AVISO AL OPERADOR");
const QString kErrorConexion = QStringLiteral(" Error de Conexion a Base de Datos");
// Articles of the test data: list 1 holds the first kEnLista1, list 3 all of them.
constexpr int kEnLista1 = 4000;
constexpr int kArticulos = 20000;
// The server's number of a refused login.
constexpr long kLoginFallido = 18456;
// The article of a run at which the server goes away.
constexpr int kArticuloDeLaFalla = 500;

// ---- the server --------------------------------------------------------------------------------

// The value of a key of a command text ("@server=...; @dbname=...;").
QString ValorDe(const QString& comando, const char* clave) {
    const QRegularExpression forma(QStringLiteral("@%1\\s*=([^;]*);").arg(QLatin1String(clave)),
                                   QRegularExpression::CaseInsensitiveOption);
    return forma.match(comando).captured(1).trimmed();
}

// The command text with one key's value replaced.
QString ConValor(const QString& comando, const char* clave, const QString& valor) {
    const QRegularExpression forma(QStringLiteral("(@%1\\s*=)[^;]*;").arg(QLatin1String(clave)),
                                   QRegularExpression::CaseInsensitiveOption);
    QString texto = comando;
    return texto.replace(forma, QStringLiteral("\\1") + valor + u';');
}

// The platform's connection text of a server command text, as the start-up builds it.
QString TextoConexion(const QString& comando) {
    return TextoConexionPostgreSQL(ValorDe(comando, "server"), ValorDe(comando, "dbname"),
                                   ValorDe(comando, "usuario"), ValorDe(comando, "Password"));
}

// Runs "scripts/postgres <orden>"; true when it succeeded.
bool Postgres(const QString& orden) {
    QProcess p;
    p.start(QStringLiteral("bash"), {QStringLiteral(MARGENES_RAIZ "/scripts/postgres"), orden});
    if (!p.waitForFinished(180000)) return false;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "scripts/postgres " << orden.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

QString Q(const QString& t) {
    return u'\'' + QString(t).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// The test articles, loaded once: every article is stored (no threshold), so a run's rows are
// exactly the articles of its reference list.
void CargarArticulos(db::Connection& c) {
    auto rs = c.Execute(
        QStringLiteral("SELECT count(*) AS n FROM MA_ARTICULOS WHERE IdArticulo LIKE 'SRV%'"));
    if ((*rs)[QStringLiteral("n")].ComoEntero() == kArticulos) return;
    c.Execute(QStringLiteral("DELETE FROM MA_PRECIOS WHERE IdArticulo LIKE 'SRV%'"));
    c.Execute(QStringLiteral("DELETE FROM MA_ARTICULOS WHERE IdArticulo LIKE 'SRV%'"));
    for (const char* lista : {"   1", "   2", "   3"}) {
        c.Execute(QStringLiteral("INSERT INTO MA_PRECIOSCAB (IdLista, Nombre, TipoLista) SELECT "
                                 "%1, %1, 'V' WHERE NOT EXISTS (SELECT 1 FROM MA_PRECIOSCAB "
                                 "WHERE IdLista = %1)")
                      .arg(Q(QLatin1String(lista))));
    }
    c.Execute(QStringLiteral(
                  "INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, Rubro, IdFamilia, "
                  "CuentaProveedor, Tipo, Costo, TasaIva, Exento, MkTeorico, Suspendido) "
                  "SELECT concat('SRV', lpad(cast(g AS varchar), 6, '0')), concat('Articulo ', "
                  "g), '   1', '11', '200001', '   1', 10 + g % 50, 21, g % 7 / 6, 30, 0 "
                  "FROM generate_series(1, %1) AS g")
                  .arg(kArticulos));
    const auto precios = [&](const char* lista, const QString& donde) {
        c.Execute(QStringLiteral("INSERT INTO MA_PRECIOS (IdArticulo, IdLista, ConIva, Precio1, "
                                 "Precio2, Precio3, Precio4, Precio5, Precio6, Precio7, Precio8) "
                                 "SELECT concat('SRV', lpad(cast(g AS varchar), 6, '0')), %1, g "
                                 "% 2, 20 + g % 90, 21, 22, 23, 24, 25, 26, 27 FROM "
                                 "generate_series(1, %2) AS g %3")
                      .arg(Q(QLatin1String(lista)))
                      .arg(kArticulos)
                      .arg(donde));
    };
    precios("   1", QStringLiteral("WHERE g <= %1").arg(kEnLista1));
    precios("   2", QStringLiteral("WHERE g <= %1 AND g % 2 = 1").arg(kEnLista1));
    precios("   3", QString());
}

// Article codes stored under a key, with how often each occurs. A connection of its own, so it
// reads the server whatever happened to the program's.
QMap<QString, int> Filas(const QString& comando, const QString& clave) {
    db::Connection c;
    c.Open(ValorDe(comando, "server") == QLatin1String("sqlite")
               ? QStringLiteral("Server=sqlite;Database =%1;").arg(ValorDe(comando, "dbname"))
               : TextoConexion(comando));
    auto rs = c.Execute(QStringLiteral("SELECT idarticulo FROM Aux_Articulos WHERE usuario = ") +
                        Q(clave));
    QMap<QString, int> filas;
    for (; !rs->Eof(); rs->MoveNext()) ++filas[(*rs)[QStringLiteral("idarticulo")].ComoTexto()];
    return filas;
}

// Every file under a folder whose bytes hold `texto`.
QStringList ArchivosCon(const QString& carpeta, const QString& texto) {
    QStringList con;
    QDirIterator it(carpeta, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) &&
            (f.readAll().contains(texto.toUtf8()) || f.fileName().contains(texto))) {
            con << f.fileName();
        }
    }
    return con;
}

// ---- the scripted operator ---------------------------------------------------------------------

// Answers boxes through a test's callback (0: the scripted answer, which stops) and runs a hook
// on every event pump, where a run's progress can be watched.
class UiServidor : public UiGuion {
  public:
    std::function<int(const QString& titulo)> responder;
    std::function<void()> alProcesar;

    int MsgBox(const QString& texto, int estilo, const QString& titulo) override {
        if (responder) {
            const int respuesta = responder(titulo);
            if (respuesta != 0) ResponderCon(respuesta);
        }
        return UiGuion::MsgBox(texto, estilo, titulo);
    }
    void DoEvents() override {
        UiGuion::DoEvents();
        if (alProcesar) alProcesar();
    }
};

// The article a run is at, from the progress window ("12  de 340").
int Posicion() {
    return Display().Ventana()->LblCtrol[2]->text().section(u' ', 0, 0).toInt();
}

// ---- the fixture -------------------------------------------------------------------------------

class Servidor : public ::testing::Test {
  protected:
    void SetUp() override {
        try {
            base_ = std::make_unique<prueba::BaseNueva>(motor_);
        } catch (const ErrorEjecucion& e) {
            FAIL() << e.Descripcion().toStdString();
        }
        comando_ = base_->TextoComando();
        ASSERT_TRUE(carpeta_.isValid());
        ASSERT_TRUE(registro_.isValid());
        qputenv("MARGENES_CARPETA", carpeta_.path().toUtf8());
        for (const char* variable : {"TEMP", "TMP"}) {
            entornoAnterior_.append(qEnvironmentVariableIsSet(variable)
                                        ? std::optional<QByteArray>(qgetenv(variable))
                                        : std::nullopt);
        }
        qputenv("TEMP", "x");
        qputenv("TMP", registro_.path().toUtf8());
        auto guion = std::make_unique<UiServidor>();
        guion_ = guion.get();
        uiAnterior_ = InstalarUi(std::move(guion));
        InstalarTerminacion([](int estado) { throw FinDePrograma{estado}; });
        Reiniciar();
    }

    void TearDown() override {
        Display().CartelCerrar();
        Reiniciar();
        base_.reset();
        db::InstalarEnvoltorioMotor({});
        InstalarTerminacion({});
        InstalarUi(std::move(uiAnterior_));
        qunsetenv("MARGENES_CARPETA");
        int i = 0;
        for (const char* variable : {"TEMP", "TMP"}) {
            const std::optional<QByteArray>& valor = entornoAnterior_[i++];
            valor ? qputenv(variable, *valor) : qunsetenv(variable);
        }
    }

    static void Reiniciar() {
        DB().Reiniciar();
        DBEstadisticas().Reiniciar();
        ReiniciarGlobales();
        EstablecerLineaComandoProceso(QString());
    }

    void PrepararArticulos() {
        db::Connection c;
        c.Open(TextoConexion(comando_));
        CargarArticulos(c);
    }

    // The report window loaded on the server, the reference list 1 and list 2 to compare.
    std::unique_ptr<frmRp_Quenaro> Ventana() {
        auto v = std::make_unique<frmRp_Quenaro>();
        v->Cargar(comando_);
        v->txtfields[v->IndiceCampo(QStringLiteral("ListaDesde"))]->setText(QStringLiteral("1"));
        return v;
    }

    // One margin run of the window; false when it was cancelled.
    static bool Generar(frmRp_Quenaro& v, bool& fallida) {
        qint16 clase = 1;
        std::array<QString, 5> listas{QStringLiteral("1"), QStringLiteral("2"), QString(),
                                      QString(), QString()};
        return VerificaCampos(v, clase, listas, &fallida);
    }

    // The rows of a run without any fault: what a run with one is held to.
    QMap<QString, int> Referencia(frmRp_Quenaro& v) {
        bool fallida = true;
        EXPECT_FALSE(Generar(v, fallida));
        EXPECT_FALSE(fallida);
        const QMap<QString, int> filas = Filas(comando_, ClaveUsuario());
        EXPECT_EQ(filas.size(), kEnLista1);
        for (auto it = filas.begin(); it != filas.end(); ++it) EXPECT_EQ(it.value(), 1);
        return filas;
    }

    // The server session of the program's connection.
    static qint64 Sesion() {
        auto rs = DB().gCnn.Execute(QStringLiteral("SELECT pg_backend_pid() AS pid"));
        return (*rs)[QStringLiteral("pid")].ComoEntero();
    }

    // The batch program with the report options and a command text, in the test's folders.
    std::unique_ptr<QProcess> Lote(const QString& comando, const QStringList& opciones,
                                   const QString& programa = QStringLiteral(MARGENES_PROGRAMA)) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("MARGENES_CARPETA"), carpeta_.path());
        entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        entorno.insert(QStringLiteral("TEMP"), QStringLiteral("x"));
        entorno.insert(QStringLiteral("TMP"), registro_.path());
        // The report runner reaches the database through the machine's ODBC data source named
        // after it, as on a shop's workstation.
        entorno.insert(QStringLiteral("ODBCINI"), OrigenDeDatos(comando));
        p->setProcessEnvironment(entorno);
        p->start(programa, QStringList(opciones) << comando);
        return p;
    }

    // An odbc.ini naming the command text's database as a data source of the PostgreSQL driver.
    QString OrigenDeDatos(const QString& comando) {
        const QString archivo = carpeta_.filePath(QStringLiteral("odbc.ini"));
        const auto direccion = db::LeerDireccionServidor(ValorDe(comando, "server"));
        QFile f(archivo);
        if (direccion && f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(QStringLiteral("[%1]\nDriver = %2\nServername = %3\nPort = %4\n"
                                   "Database = %1\n")
                        .arg(ValorDe(comando, "dbname"),
                             db::ControladorOdbc(db::ClaseServidor::PostgreSQL), direccion->host,
                             QString::number(direccion->puerto.value_or(5432)))
                        .toUtf8());
        }
        return archivo;
    }

    void CopiarInformes() {
        const QString junto = QFileInfo(QStringLiteral(MARGENES_PROGRAMA)).absolutePath();
        for (const char* nombre : {"RP_Quenaro.rpt", "RP_Quenaro_SinGrupo.rpt"}) {
            ASSERT_TRUE(QFile::copy(junto + u'/' + QLatin1String(nombre),
                                    carpeta_.filePath(QLatin1String(nombre))));
        }
    }

    static QString ClaveDe(const QString& programa) {
        return QSysInfo::machineHostName().trimmed() + QStringLiteral("|margenes|") + programa;
    }

    prueba::Motor motor_ = prueba::Motor::PostgreSQL;
    std::unique_ptr<prueba::BaseNueva> base_;
    QString comando_;
    QTemporaryDir carpeta_;
    QTemporaryDir registro_;
    UiServidor* guion_ = nullptr;
    std::unique_ptr<Ui> uiAnterior_;
    QList<std::optional<QByteArray>> entornoAnterior_;
};

// Tests that stop or restart the server: nothing else may use it meanwhile (RUN_SERIAL), and
// the server runs again after each, whatever happened.
class Reinicio : public Servidor {
  protected:
    void TearDown() override {
        EXPECT_TRUE(Postgres(QStringLiteral("start")));
        Servidor::TearDown();
    }
};

// ---- a server that goes away in the middle of a run
// ----------------------------------------------

// The server restarts while the run waits between two articles: the next store meets the lost
// connection, which is opened again at once, and the store runs again by itself, no box shown.
TEST_F(Reinicio, ReinicioRapidoSeReejecutaSinPreguntar) {
    PrepararArticulos();
    auto v = Ventana();
    const QMap<QString, int> esperadas = Referencia(*v);
    const qint64 antes = Sesion();

    bool reiniciado = false;
    guion_->alProcesar = [&] {
        if (!reiniciado && Posicion() >= kArticuloDeLaFalla) {
            reiniciado = true;
            EXPECT_TRUE(Postgres(QStringLiteral("restart")));
        }
    };
    bool fallida = true;
    EXPECT_FALSE(Generar(*v, fallida));
    guion_->alProcesar = nullptr;
    ASSERT_TRUE(reiniciado);
    EXPECT_FALSE(fallida);
    EXPECT_TRUE(guion_->Cajas().isEmpty()) << guion_->Cajas().first().texto.toStdString();
    EXPECT_NE(Sesion(), antes);  // the program works on a new session of the restarted server
    EXPECT_EQ(Filas(comando_, ClaveUsuario()), esperadas);
}

// The server is down: the automatic reconnection fails, the operator is asked, and Yes (once
// the server is back) reconnects and the run goes on to the end, every article stored once.
TEST_F(Reinicio, ServidorCaidoPreguntaYSiSigue) {
    PrepararArticulos();
    auto v = Ventana();
    const QMap<QString, int> esperadas = Referencia(*v);

    bool detenido = false;
    guion_->alProcesar = [&] {
        if (!detenido && Posicion() >= kArticuloDeLaFalla) {
            detenido = true;
            EXPECT_TRUE(Postgres(QStringLiteral("stop")));
        }
    };
    guion_->responder = [&](const QString& titulo) {
        if (titulo != kAviso) return 0;
        EXPECT_TRUE(Postgres(QStringLiteral("start")));
        return 6;
    };
    bool fallida = true;
    EXPECT_FALSE(Generar(*v, fallida));
    guion_->alProcesar = nullptr;
    ASSERT_TRUE(detenido);
    EXPECT_FALSE(fallida);
    ASSERT_EQ(guion_->Cajas().size(), 1);
    const CajaMostrada& caja = guion_->Cajas().first();
    EXPECT_EQ(caja.titulo, kAviso);
    EXPECT_EQ(caja.estilo, 4 + 16);
    EXPECT_EQ(caja.texto,
              QStringLiteral("\r\n\r\n\r\nSe perdio la conexion con la base de datos ") +
                  base_->Nombre() +
                  QStringLiteral("\r\n Servidor 127.0.0.1\r\n\r\nElija SI para reintentar "
                                 "conectarse\r\nElija NO para cerrar la aplicacion\r\n\r\n\r\n"));
    EXPECT_EQ(Filas(comando_, ClaveUsuario()), esperadas);
}

// A restart started by another process while the run goes on: wherever it meets the run (in a
// store, between two), the run ends with every article stored exactly once.
TEST_F(Reinicio, ReinicioDesdeOtroProcesoEnMedioDeLaCorrida) {
    PrepararArticulos();
    auto v = Ventana();
    const QMap<QString, int> esperadas = Referencia(*v);
    const qint64 antes = Sesion();

    QProcess reinicio;
    guion_->alProcesar = [&] {
        if (reinicio.state() == QProcess::NotRunning && reinicio.exitCode() == 0 &&
            reinicio.program().isEmpty() && Posicion() >= kArticuloDeLaFalla) {
            reinicio.start(
                QStringLiteral("bash"),
                {QStringLiteral(MARGENES_RAIZ "/scripts/postgres"), QStringLiteral("restart")});
        }
    };
    // The operator answers Yes once the server is back.
    guion_->responder = [&](const QString& titulo) {
        if (titulo != kAviso) return 0;
        if (reinicio.state() != QProcess::NotRunning) reinicio.waitForFinished(120000);
        return 6;
    };
    bool fallida = true;
    EXPECT_FALSE(Generar(*v, fallida));
    guion_->alProcesar = nullptr;
    ASSERT_FALSE(reinicio.program().isEmpty());
    if (reinicio.state() != QProcess::NotRunning) ASSERT_TRUE(reinicio.waitForFinished(120000));
    EXPECT_EQ(reinicio.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(reinicio.exitCode(), 0) << reinicio.readAllStandardError().toStdString();
    EXPECT_FALSE(fallida);
    for (const CajaMostrada& caja : guion_->Cajas()) EXPECT_EQ(caja.titulo, kAviso);
    EXPECT_NE(Sesion(), antes);
    EXPECT_EQ(Filas(comando_, ClaveUsuario()), esperadas);
}

// The batch mode answers No: the program ends at once, with the box on standard error and no
// report written.
TEST_F(Reinicio, ServidorCaidoEnLoteTerminaElPrograma) {
    PrepararArticulos();
    CopiarInformes();
    // Stopped once the run has stored some articles (none of an earlier run are left).
    const QString clave = ClaveDe(QStringLiteral("margenes"));
    db::Connection lector;
    lector.Open(TextoConexion(comando_));
    lector.Execute(QStringLiteral("DELETE FROM Aux_Articulos WHERE usuario = ") + Q(clave));
    const QString salida = carpeta_.filePath(QStringLiteral("informe.csv"));
    auto p = Lote(comando_, {QStringLiteral("--lista"), QStringLiteral("3"),
                             QStringLiteral("--salida"), salida});
    bool detenido = false;
    while (!p->waitForFinished(20)) {
        auto rs = lector.Execute(
            QStringLiteral("SELECT count(*) AS n FROM Aux_Articulos WHERE usuario = ") + Q(clave));
        if ((*rs)[QStringLiteral("n")].ComoEntero() >= kArticuloDeLaFalla) {
            lector.Close();
            detenido = Postgres(QStringLiteral("stop"));
            break;
        }
    }
    ASSERT_TRUE(detenido) << "la corrida terminó antes de detener el servidor: "
                          << p->readAllStandardError().toStdString();
    ASSERT_TRUE(p->waitForFinished(120000));
    const QString error = QString::fromUtf8(p->readAllStandardError());
    const QString normal = QString::fromUtf8(p->readAllStandardOutput());
    EXPECT_EQ(p->exitCode(), 1) << error.toStdString();
    EXPECT_TRUE(
        error.contains(QStringLiteral("AVISO AL OPERADOR: Se perdio la conexion con la base de "
                                      "datos ") +
                       base_->Nombre() +
                       QStringLiteral(" Servidor 127.0.0.1 Elija SI para reintentar conectarse "
                                      "Elija NO para cerrar la aplicacion [Sí/No]")))
        << error.toStdString();
    EXPECT_FALSE(normal.contains(QStringLiteral("Informe escrito")));
    EXPECT_FALSE(QFileInfo::exists(salida));
    EXPECT_FALSE(error.contains(ValorDe(comando_, "Password")));

    // The ended run could not let its request lock go (the server was down): the next run of
    // the same key finds it abandoned, takes it over and writes its report.
    ASSERT_TRUE(Postgres(QStringLiteral("start")));
    auto otra = Lote(comando_, {QStringLiteral("--lista"), QStringLiteral("1"),
                                QStringLiteral("--salida"), salida});
    ASSERT_TRUE(otra->waitForFinished(300000));
    EXPECT_EQ(otra->exitCode(), 0) << otra->readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(salida));
    const QMap<QString, int> filas = Filas(comando_, clave);
    EXPECT_EQ(filas.size(), kEnLista1);
    EXPECT_EQ(filas.values(), QList<int>(kEnLista1, 1));
}

// The server did the store and the link broke before its answer came back: the store runs
// again after the reconnection, and the article is still stored once.
TEST_F(Servidor, AltaHechaSinRespuestaNoSeDuplica) {
    PrepararArticulos();
    auto control = std::make_shared<db::ControlFallas>();
    db::InstalarEnvoltorioMotor([control](std::unique_ptr<db::Motor> real) {
        return std::make_unique<db::MotorConFallas>(std::move(real), control);
    });
    auto v = Ventana();
    const QMap<QString, int> esperadas = Referencia(*v);

    bool cortada = false;
    guion_->alProcesar = [&] {
        if (!cortada && Posicion() >= kArticuloDeLaFalla) {
            cortada = true;
            control->perdidasTrasEjecutar = 1;
        }
    };
    bool fallida = true;
    EXPECT_FALSE(Generar(*v, fallida));
    guion_->alProcesar = nullptr;
    ASSERT_TRUE(cortada);
    EXPECT_EQ(control->perdidasProducidas, 1);
    EXPECT_FALSE(fallida);
    EXPECT_TRUE(guion_->Cajas().isEmpty());
    EXPECT_EQ(Filas(comando_, ClaveUsuario()), esperadas);
}

// The same losses on the embedded engine, where rows are stored in batches inside a
// transaction: a loss before a statement and one after it, in the middle of a batch. The batch
// is undone with the connection, sent again row by row after the reconnection, and every
// article ends stored once. The data: the demo generator's, with its awkward cases.
class Incorporado : public Servidor {
  protected:
    Incorporado() { motor_ = prueba::Motor::Incorporado; }
};

TEST_F(Incorporado, PerdidaEnMedioDeUnLoteNiPierdeNiDuplicaFilas) {
    QProcess demo;
    demo.start(QStringLiteral(MARGENES_DEMO),
               {QStringLiteral("--articulos"), QStringLiteral("3000"), QStringLiteral("--salida"),
                base_->Nombre(), QStringLiteral("--reemplazar")});
    ASSERT_TRUE(demo.waitForFinished(120000));
    ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
    auto control = std::make_shared<db::ControlFallas>();
    db::InstalarEnvoltorioMotor([control](std::unique_ptr<db::Motor> real) {
        return std::make_unique<db::MotorConFallas>(std::move(real), control);
    });
    auto v = std::make_unique<frmRp_Quenaro>();
    v->Cargar(comando_);
    v->txtfields[v->IndiceCampo(QStringLiteral("ListaDesde"))]->setText(QStringLiteral("1"));
    bool fallida = true;
    ASSERT_FALSE(Generar(*v, fallida));
    ASSERT_FALSE(fallida);
    const QMap<QString, int> esperadas = Filas(comando_, ClaveUsuario());
    ASSERT_GT(esperadas.size(), 1000);

    for (const bool despues : {false, true}) {
        SCOPED_TRACE(despues ? "tras ejecutar" : "antes de ejecutar");
        guion_->Olvidar();
        const int antes = control->perdidasProducidas;
        bool cortada = false;
        guion_->alProcesar = [&] {
            // Past the first batch: the loss meets the second one.
            if (!cortada && Posicion() >= 700) {
                cortada = true;
                (despues ? control->perdidasTrasEjecutar : control->perdidasPendientes) = 1;
            }
        };
        fallida = true;
        EXPECT_FALSE(Generar(*v, fallida));
        guion_->alProcesar = nullptr;
        ASSERT_TRUE(cortada);
        EXPECT_EQ(control->perdidasProducidas - antes, 1);
        EXPECT_FALSE(fallida);
        EXPECT_TRUE(guion_->Cajas().isEmpty());
        EXPECT_EQ(Filas(comando_, ClaveUsuario()), esperadas);
    }
}

// ---- start-up against a server that refuses or does not answer ----------------------------------

struct ConexionImposible {
    const char* caso;
    QString comando;
    long nativo;           // the native number the box shows
    QStringList secretos;  // texts that must appear nowhere
};

// The cases: a wrong password, a closed local port, a server that accepts and never answers
// (given up after the connection time-out, 15 seconds by default).
std::vector<ConexionImposible> CasosImposibles(const QString& comando, quint16 puertoMudo) {
    const QString clave = ValorDe(comando, "Password");
    const QString equivocada = QStringLiteral("Clave_Equivocada_2468");
    return {
        {"clave equivocada",
         ConValor(comando, "Password", equivocada),
         kLoginFallido,
         {equivocada, clave}},
        {"puerto cerrado",
         ConValor(ConValor(comando, "server", QStringLiteral("postgresql/127.0.0.1:1")), "Password",
                  QStringLiteral("Secreta_Puerto_1357")),
         db::nativo::kServidorNoExiste,
         {QStringLiteral("Secreta_Puerto_1357")}},
        {"servidor mudo",
         ConValor(
             ConValor(comando, "server", QStringLiteral("postgresql/127.0.0.1:%1").arg(puertoMudo)),
             "Password", QStringLiteral("Secreta_Muda_9753")),
         db::nativo::kServidorNoExiste,
         {QStringLiteral("Secreta_Muda_9753")}},
    };
}

// Batch mode: exit status 3, the connection error box as a line on standard error with the
// driver's own message, and the password nowhere.
TEST_F(Servidor, LoteSinConexionTerminaConEstado3) {
    QTcpServer mudo;  // listens, never accepts nor answers
    ASSERT_TRUE(mudo.listen(QHostAddress::LocalHost));
    for (const ConexionImposible& c : CasosImposibles(comando_, mudo.serverPort())) {
        SCOPED_TRACE(c.caso);
        const QString salida = carpeta_.filePath(QStringLiteral("informe.csv"));
        auto p = Lote(c.comando, {QStringLiteral("--lista"), QStringLiteral("1"),
                                  QStringLiteral("--salida"), salida});
        ASSERT_TRUE(p->waitForFinished(120000));
        const QString error = QString::fromUtf8(p->readAllStandardError());
        const QString normal = QString::fromUtf8(p->readAllStandardOutput());
        EXPECT_EQ(p->exitCode(), 3) << error.toStdString();
        EXPECT_TRUE(
            error.startsWith(QStringLiteral("Error de Conexion a Base de Datos: Estado de Sql: ")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("Codigo Nativo: %1 ").arg(c.nativo)))
            << error.toStdString();
        // The driver's own words come through.
        EXPECT_TRUE(error.contains(QStringLiteral("Descripcion: ")) &&
                    error.section(QStringLiteral("Descripcion: "), 1)
                            .section(QStringLiteral(" Codigo Nativo"), 0, 0)
                            .size() > 10)
            << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("[Sí/No]")));
        EXPECT_FALSE(QFileInfo::exists(salida));
        for (const QString& secreto : c.secretos) {
            EXPECT_FALSE(error.contains(secreto)) << error.toStdString();
            EXPECT_FALSE(normal.contains(secreto));
            EXPECT_EQ(ArchivosCon(carpeta_.path(), secreto), QStringList());
            EXPECT_EQ(ArchivosCon(registro_.path(), secreto), QStringList());
        }
    }
}

// The window's start-up: the connection error box with the driver's message; No ends the
// program with status 3.
TEST_F(Servidor, VentanaSinConexionMuestraElErrorDelControlador) {
    QTcpServer mudo;
    ASSERT_TRUE(mudo.listen(QHostAddress::LocalHost));
    for (const ConexionImposible& c : CasosImposibles(comando_, mudo.serverPort())) {
        SCOPED_TRACE(c.caso);
        Reiniciar();
        guion_->Olvidar();
        std::optional<int> estado;
        try {
            frmRp_Quenaro v;
            v.Cargar(c.comando);
        } catch (const FinDePrograma& fin) {
            estado = fin.estado;
        }
        EXPECT_EQ(estado, 3);
        ASSERT_EQ(guion_->Cajas().size(), 1);
        const CajaMostrada& caja = guion_->Cajas().first();
        EXPECT_EQ(caja.titulo, kErrorConexion);
        EXPECT_EQ(caja.estilo, 4 + 16);
        EXPECT_TRUE(caja.texto.startsWith(QStringLiteral(" Estado de Sql: ")));
        EXPECT_TRUE(caja.texto.contains(QStringLiteral("\rCodigo Nativo: %1\r").arg(c.nativo)))
            << caja.texto.toStdString();
        EXPECT_TRUE(caja.texto.contains(QStringLiteral("\nNombre de Proceso: test_servidor\r")));
        EXPECT_TRUE(caja.texto.contains(
            QStringLiteral("por ejemplo : 127.0.0.1\\VEXTRA\r\n3. Verifique si el inicio de "
                           "sesion para el usuario margenes existe")));
        for (const QString& secreto : c.secretos) {
            EXPECT_FALSE(caja.texto.contains(secreto)) << caja.texto.toStdString();
            EXPECT_EQ(ArchivosCon(carpeta_.path(), secreto), QStringList());
            EXPECT_EQ(ArchivosCon(registro_.path(), secreto), QStringList());
        }
    }
}

// ---- several copies of the program at once ------------------------------------------------------

// The server has one login: the eight runs differ in the program's name, the last part of the
// per-user key (as eight programs of the suite sharing the table would). Each run gets exactly
// the rows a run alone gets, under its own key.
TEST_F(Servidor, OchoCorridasALaVezCadaUnaSusFilas) {
    PrepararArticulos();
    CopiarInformes();
    QTemporaryDir programas;
    ASSERT_TRUE(programas.isValid());
    const QStringList opciones{QStringLiteral("--lista"), QStringLiteral("1"),
                               QStringLiteral("--comparar"), QStringLiteral("2")};
    auto sola =
        Lote(comando_, QStringList(opciones) << QStringLiteral("--salida")
                                             << carpeta_.filePath(QStringLiteral("sola.csv")));
    ASSERT_TRUE(sola->waitForFinished(300000));
    ASSERT_EQ(sola->exitCode(), 0) << sola->readAllStandardError().toStdString();
    const QMap<QString, int> esperadas = Filas(comando_, ClaveDe(QStringLiteral("margenes")));
    ASSERT_EQ(esperadas.size(), kEnLista1);

    std::vector<std::unique_ptr<QProcess>> corridas;
    for (int i = 0; i < 8; ++i) {
        // A hard link: the program sees its own name, and needs no copy of its bytes.
        const QString nombre = programas.filePath(QStringLiteral("margenes_u%1").arg(i));
        ASSERT_EQ(::link(MARGENES_PROGRAMA, QFile::encodeName(nombre).constData()), 0);
        corridas.push_back(Lote(comando_,
                                QStringList(opciones)
                                    << QStringLiteral("--salida")
                                    << carpeta_.filePath(QStringLiteral("u%1.csv").arg(i)),
                                nombre));
    }
    for (size_t i = 0; i < corridas.size(); ++i) {
        ASSERT_TRUE(corridas[i]->waitForFinished(300000));
        EXPECT_EQ(corridas[i]->exitCode(), 0) << corridas[i]->readAllStandardError().toStdString();
        EXPECT_EQ(Filas(comando_, ClaveDe(QStringLiteral("margenes_u%1").arg(i))), esperadas) << i;
    }
}

// Four runs of one key at once, with the lock table not yet created (the first requests race to
// create it): each run writes its report or is refused with the clear message, and the table
// ends with one result, every article once.
TEST_F(Servidor, UnaMismaClaveALaVezNoMezclaFilas) {
    PrepararArticulos();
    CopiarInformes();
    const QStringList opciones{QStringLiteral("--lista"), QStringLiteral("1")};
    auto sola =
        Lote(comando_, QStringList(opciones) << QStringLiteral("--salida")
                                             << carpeta_.filePath(QStringLiteral("sola.csv")));
    ASSERT_TRUE(sola->waitForFinished(300000));
    ASSERT_EQ(sola->exitCode(), 0) << sola->readAllStandardError().toStdString();
    const QString clave = ClaveDe(QStringLiteral("margenes"));
    const QMap<QString, int> esperadas = Filas(comando_, clave);
    ASSERT_EQ(esperadas.size(), kEnLista1);
    {
        db::Connection c;
        c.Open(TextoConexion(comando_));
        c.Execute(QStringLiteral("DROP TABLE IF EXISTS sys_bloqueos"));
    }

    std::vector<std::unique_ptr<QProcess>> corridas;
    for (int i = 0; i < 4; ++i) {
        corridas.push_back(
            Lote(comando_, QStringList(opciones)
                               << QStringLiteral("--salida")
                               << carpeta_.filePath(QStringLiteral("informe%1.csv").arg(i))));
    }
    int escritas = 0;
    for (size_t i = 0; i < corridas.size(); ++i) {
        QProcess& p = *corridas[i];
        ASSERT_TRUE(p.waitForFinished(300000));
        const QString error = QString::fromUtf8(p.readAllStandardError());
        const QString salida = carpeta_.filePath(QStringLiteral("informe%1.csv").arg(i));
        if (p.exitCode() == 0) {
            ++escritas;
            QFile f(salida);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll().trimmed().split('\n').size() - 1, esperadas.size()) << i;
        } else {
            EXPECT_EQ(p.exitCode(), 1) << error.toStdString();
            EXPECT_TRUE(
                error.contains(QStringLiteral("ya hay un informe en curso para este usuario")))
                << error.toStdString();
            EXPECT_FALSE(QFileInfo::exists(salida)) << i;
        }
    }
    EXPECT_GE(escritas, 1);
    EXPECT_EQ(Filas(comando_, clave), esperadas);
}

// The request lock on the server, straight: eight sessions take a lock at once on a database
// without the lock table (each creates it on first use), four of them the same name. Every
// session gets an answer, no error: each distinct name is taken, one name by one session only.
TEST_F(Servidor, BloqueosALaVezSinTablaDeBloqueos) {
    for (int vuelta = 0; vuelta < 5; ++vuelta) {
        SCOPED_TRACE(vuelta);
        {
            db::Connection c;
            c.Open(TextoConexion(comando_));
            c.Execute(QStringLiteral("DROP TABLE IF EXISTS sys_bloqueos"));
        }
        constexpr int kSesiones = 8;
        std::vector<std::unique_ptr<db::Connection>> conexiones;
        for (int i = 0; i < kSesiones; ++i) {
            conexiones.push_back(std::make_unique<db::Connection>());
            conexiones.back()->Open(TextoConexion(comando_));
        }
        std::vector<std::unique_ptr<db::BloqueoNombrado>> bloqueos(kSesiones);
        std::vector<int> tomados(kSesiones, -1);  // 1 taken, 0 refused, -1 error
        std::vector<QString> errores(kSesiones);
        std::vector<std::unique_ptr<QThread>> hilos;
        for (int i = 0; i < kSesiones; ++i) {
            bloqueos[i] = std::make_unique<db::BloqueoNombrado>();
            hilos.emplace_back(QThread::create([&, i] {
                // Sessions 0 to 3 ask for one name, the others for a name each.
                const QString nombre = i < 4 ? QStringLiteral("margenes|comun")
                                             : QStringLiteral("margenes|propio%1").arg(i);
                try {
                    tomados[i] = bloqueos[i]->Tomar(*conexiones[i], nombre) ? 1 : 0;
                } catch (const ErrorEjecucion& e) {
                    errores[i] = e.Descripcion();
                }
            }));
        }
        for (auto& h : hilos) h->start();
        for (auto& h : hilos) ASSERT_TRUE(h->wait(60000));
        int comun = 0;
        for (int i = 0; i < kSesiones; ++i) {
            EXPECT_NE(tomados[i], -1) << i << ": " << errores[i].toStdString();
            if (i < 4) {
                comun += tomados[i] == 1 ? 1 : 0;
            } else {
                EXPECT_EQ(tomados[i], 1) << i;
            }
        }
        EXPECT_EQ(comun, 1);
        bloqueos.clear();
    }
}

// ---- SQL Server through FreeTDS, Oracle ---------------------------------------------------------

// The server forms of a command text reach FreeTDS's driver with server, port (1433 when none),
// database, login and password; a closed local port is refused by the real driver, shown in
// the connection error box.
TEST_F(Servidor, SqlServerPorFreeTds) {
    const struct {
        const char* servidor;
        const char* puerto;
        const char* nombre;  // gServidor, the name the messages show
    } casos[] = {
        {"127.0.0.1", "1433", "127.0.0.1"},
        {"127.0.0.1:1", "1", "127.0.0.1"},
        {"127.0.0.1,1", "1", "127.0.0.1,1"},
        {"tcp/127.0.0.1:1", "1", "127.0.0.1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.servidor);
        Reiniciar();
        guion_->Olvidar();
        std::optional<int> estado;
        try {
            frmRp_Quenaro v;
            v.Cargar(QStringLiteral("@server=%1; @dbname=Ventas; @usuario=ana; "
                                    "@Password=Secreta_Tds_8642;")
                         .arg(QLatin1String(c.servidor)));
        } catch (const FinDePrograma& fin) {
            estado = fin.estado;
        }
        EXPECT_EQ(estado, 3);
        EXPECT_EQ(DB().gServidor, QLatin1String(c.nombre));
        // The driver's text, as the engine builds it from the connection text the start-up used.
        const db::ParametrosConexion p = db::LeerTextoConexion(DB().gConnString);
        const QString texto = db::TextoConexionOdbc(
            p, db::ClaseServidor::SqlServer, db::ControladorOdbc(db::ClaseServidor::SqlServer),
            db::TiempoConexion(p).value_or(-1));
        EXPECT_EQ(db::OcultarClave(texto),
                  QStringLiteral("DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=%1;TDS_Version=7.4;"
                                 "ClientCharset=UTF-8;DATABASE=Ventas;UID=ana;PWD=****;")
                      .arg(QLatin1String(c.puerto)));
        EXPECT_TRUE(texto.contains(QStringLiteral("PWD=Secreta_Tds_8642;")));
        ASSERT_EQ(guion_->Cajas().size(), 1);
        const CajaMostrada& caja = guion_->Cajas().first();
        EXPECT_EQ(caja.titulo, kErrorConexion);
        EXPECT_TRUE(caja.texto.contains(QStringLiteral("[FreeTDS][SQL Server]Unable to connect")))
            << caja.texto.toStdString();
        EXPECT_TRUE(caja.texto.contains(
            QStringLiteral("\rCodigo Nativo: %1\r").arg(db::nativo::kServidorNoExiste)))
            << caja.texto.toStdString();
        EXPECT_FALSE(caja.texto.contains(QStringLiteral("Secreta_Tds_8642")));
    }
}

// Oracle connection texts go to the driver the ControladorOracle setting names; without one
// installed the refusal names the driver and the setting, in the window's box and in batch mode.
TEST_F(Servidor, OracleSinControladorNombraElAjuste) {
    const QString comando =
        QStringLiteral("@server=#ORCL; @dbname=XE; @usuario=scott; @Password=Tigre_Secreto_1;");
    for (const char* controlador : {"", "Oracle 21 ODBC driver"}) {
        SCOPED_TRACE(controlador);
        const QString nombre =
            *controlador == '\0' ? QStringLiteral("Oracle") : QString::fromLatin1(controlador);
        {
            QFile ini(carpeta_.filePath(QStringLiteral("Hexamo.INI")));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            if (*controlador != '\0') {
                ini.write(QByteArrayLiteral("[Margenes]\r\nControladorOracle=") + controlador +
                          QByteArrayLiteral("\r\n"));
            }
        }
        const QString esperado =
            QStringLiteral(
                "No se encuentra el controlador ODBC \"%1\" en la configuración de "
                "ODBC del equipo (odbcinst.ini), o no se puede cargar. Instálelo, o "
                "indique el nombre de otro en el ajuste ControladorOracle de la "
                "sección [Margenes] de Hexamo.INI.")
                .arg(nombre);

        auto p = Lote(comando,
                      {QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--salida"),
                       carpeta_.filePath(QStringLiteral("oracle.csv"))});
        ASSERT_TRUE(p->waitForFinished(120000));
        const QString error = QString::fromUtf8(p->readAllStandardError());
        EXPECT_EQ(p->exitCode(), 3) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("Descripcion: ") + esperado))
            << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("Tigre_Secreto_1")));

        Reiniciar();
        guion_->Olvidar();
        std::optional<int> estado;
        try {
            frmRp_Quenaro v;
            v.Cargar(comando);
        } catch (const FinDePrograma& fin) {
            estado = fin.estado;
        }
        EXPECT_EQ(estado, 3);
        EXPECT_EQ(DB().gConnString.section(u';', 0, 1),
                  QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=XE"));
        ASSERT_EQ(guion_->Cajas().size(), 1);
        EXPECT_TRUE(guion_->Cajas().first().texto.contains(QStringLiteral("\rDescripcion: ") +
                                                           esperado + u'\r'))
            << guion_->Cajas().first().texto.toStdString();
        EXPECT_FALSE(guion_->Cajas().first().texto.contains(QStringLiteral("Tigre_Secreto_1")));
        db::FijarControladorOdbc(db::ClaseServidor::Oracle, QString());
    }
}

}  // namespace
}  // namespace margenes

int main(int argc, char** argv) {
    QApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
