// The same report on both engines: one seed of demo data in a database file and in a database
// of the PostgreSQL test server (MARGENES_POSTGRESQL), the batch report run on each with the
// same options gives the same CSV file byte for byte, and the PDF on the server has pages. Also
// the start-up against the server opens the statistics database there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "db/db_dll.h"
#include "motor_prueba.h"
#include "platform/db/connection.h"
#include "platform/ui/ui_guion.h"
#include "runtime/error_ejecucion.h"
#include "runtime/fin.h"
#include "runtime/paso.h"
#include "startup/config_store.h"
#include "startup/globales.h"
#include "startup/startup.h"
#include "startup/suite_library.h"

namespace margenes {
namespace {

struct Corrida {
    int estado = -1;
    QString salida;
    QString errores;
};

Corrida Correr(const QString& programa, const QStringList& argumentos,
               const QProcessEnvironment& entorno = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(entorno);
    p.start(programa, argumentos);
    Corrida c;
    if (!p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished();
        return c;
    }
    c.estado = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    c.salida = QString::fromUtf8(p.readAllStandardOutput());
    c.errores = QString::fromUtf8(p.readAllStandardError());
    return c;
}

QByteArray Leer(const QString& archivo) {
    QFile f(archivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The test server's command text, read as the start-up reads it.
TextoComando ServidorDePrueba() {
    const LecturaComando lectura = LeerTextoComando(qEnvironmentVariable("MARGENES_POSTGRESQL"));
    return lectura.valores;
}

bool HayServidor() {
    const TextoComando v = ServidorDePrueba();
    return EsServidorPostgreSQL(v.servidor) && !v.baseDatos.isEmpty();
}

constexpr const char* kSinServidor =
    "Falta el servidor PostgreSQL de prueba: MARGENES_POSTGRESQL debe tener la línea que imprime "
    "\"scripts/postgres start\" (scripts/test lo arranca y la define).";

// The program folder of the runs, shared by the tests of this file: the demo data of one seed
// as a database file and as a fresh database of the server, the report layouts, and in
// Hexamo.INI a statistics database of their own on the server with the test server's login (its
// password encoded with a key file of this folder).
class Motores : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        carpeta_ = new QTemporaryDir();
        qputenv("MARGENES_CARPETA", carpeta_->path().toUtf8());
        if (!HayServidor()) return;
        const TextoComando v = ServidorDePrueba();
        try {
            servidor_ = new prueba::BaseNueva(prueba::Motor::PostgreSQL);
            // The statistics database of these runs: one of their own, since the start-up writes
            // there (a copy of the main schema holds the same configuration table).
            estadisticas_ = new prueba::BaseNueva(prueba::Motor::PostgreSQL);
        } catch (const ErrorEjecucion& e) {
            problema_ = e.Descripcion();
            return;
        }
        base_ = servidor_->Nombre();
        comandoServidor_ = servidor_->TextoComando();

        // Offers around today, so that --oferta finds running ones.
        const QStringList semilla{"--articulos", "2000", "--semilla", "7"};
        const Corrida archivo = Correr(QStringLiteral(MARGENES_DEMO),
                                       QStringList(semilla) << "--salida" << Ruta("demo.db"));
        const Corrida servidor = Correr(QStringLiteral(MARGENES_DEMO),
                                        QStringList(semilla) << "--salida" << comandoServidor_);
        preparado_ = archivo.estado == 0 && servidor.estado == 0;
        if (!preparado_) {
            problema_ = archivo.errores + servidor.errores;
            return;
        }

        const QString junto = QFileInfo(QStringLiteral(MARGENES_PROGRAMA)).absolutePath();
        for (const char* nombre : {"RP_Quenaro.rpt", "RP_Quenaro_SinGrupo.rpt"}) {
            QFile::copy(junto + u'/' + QLatin1String(nombre), Ruta(nombre));
        }
        // A file beside the program named like the server's database, as the program itself
        // is named like the usual one: the report must still read the server.
        QFile homonimo(Ruta(base_));
        if (homonimo.open(QIODevice::WriteOnly)) homonimo.write(QByteArray(4096, 'x'));

        // The statistics database is reached with the test server's login.
        const QString clave = Util().Codificar(v.clave);
        QFile ini(Ruta("Hexamo.INI"));
        if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            ini.write(
                QStringLiteral("[Margenes]\r\nBaseEstadisticas=%1\r\nUsuarioEstadisticas=%2\r\n"
                               "ClaveEstadisticas=%3\r\n")
                    .arg(estadisticas_->Nombre(), v.usuario, clave)
                    .toUtf8());
        }
    }

    static void TearDownTestSuite() {
        delete servidor_;
        servidor_ = nullptr;
        delete estadisticas_;
        estadisticas_ = nullptr;
        qunsetenv("MARGENES_CARPETA");
        delete carpeta_;
        carpeta_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(HayServidor()) << kSinServidor;
        ASSERT_TRUE(preparado_) << problema_.toStdString();
    }

    static QString Ruta(const QString& nombre) { return carpeta_->filePath(nombre); }
    static QString Ruta(const char* nombre) { return Ruta(QString::fromUtf8(nombre)); }

    // A batch run with the program folder of this file.
    static Corrida Lote(const QStringList& opciones, const QString& comando) {
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("MARGENES_CARPETA"), carpeta_->path());
        entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return Correr(QStringLiteral(MARGENES_PROGRAMA), QStringList(opciones) << comando, entorno);
    }

    static QString ComandoArchivo() {
        return QStringLiteral("@server=sqlite; @dbname=demo.db; @usuario=demo; @Password=demo;");
    }

    static QTemporaryDir* carpeta_;
    static prueba::BaseNueva* servidor_;
    static prueba::BaseNueva* estadisticas_;
    static QString base_;
    static QString comandoServidor_;
    static bool preparado_;
    static QString problema_;
};

QTemporaryDir* Motores::carpeta_ = nullptr;
prueba::BaseNueva* Motores::servidor_ = nullptr;
prueba::BaseNueva* Motores::estadisticas_ = nullptr;
QString Motores::base_;
QString Motores::comandoServidor_;
bool Motores::preparado_ = false;
QString Motores::problema_;

// Four compared lists, a price class, a threshold, every range and each grouping: the CSV of
// the server is the CSV of the file, byte for byte.
TEST_F(Motores, ElMismoCsvEnAmbosMotores) {
    const QStringList comunes{"--lista", "1",    "--comparar",  "2,3,4,5",
                              "--clase", "4",    "--margen",    "35,5",
                              "--rubro", "2:10", "--proveedor", "200005:200050"};
    const QList<QStringList> casos{
        {"--agrupar", "rubro", "--familia", "2:8", "--marca", "3:25"},
        {"--agrupar", "familia", "--familia", "3*:", "--marca", ":20"},
        {"--agrupar", "proveedor", "--oferta"},
        {"--agrupar", "ninguno", "--clase", "6", "--margen", ""},
    };
    for (const QStringList& caso : casos) {
        const QString nombre = caso.join(u' ');
        QStringList opciones = comunes;
        // A later --clase or --margen of the case replaces the common one.
        for (qsizetype i = 0; i + 1 < caso.size(); i += 2) {
            const qsizetype ya = opciones.indexOf(caso[i]);
            if (ya >= 0) opciones.remove(ya, 2);
        }
        opciones << caso;
        const QString csvArchivo = Ruta("archivo.csv");
        const QString csvServidor = Ruta("servidor.csv");
        const Corrida a = Lote(QStringList(opciones) << "--salida" << csvArchivo, ComandoArchivo());
        const Corrida s =
            Lote(QStringList(opciones) << "--salida" << csvServidor, comandoServidor_);
        ASSERT_EQ(a.estado, 0) << nombre.toStdString() << "\n" << a.errores.toStdString();
        ASSERT_EQ(s.estado, 0) << nombre.toStdString() << "\n" << s.errores.toStdString();
        const QByteArray uno = Leer(csvArchivo);
        const QByteArray otro = Leer(csvServidor);
        EXPECT_GT(uno.count('\n'), 10) << nombre.toStdString();
        if (uno != otro) {
            const QList<QByteArray> lineasUno = uno.split('\n');
            const QList<QByteArray> lineasOtro = otro.split('\n');
            for (qsizetype i = 0; i < std::min(lineasUno.size(), lineasOtro.size()); ++i) {
                if (lineasUno[i] == lineasOtro[i]) continue;
                ADD_FAILURE() << nombre.toStdString() << ": line " << i + 1
                              << "\n  file:   " << lineasUno[i].toStdString()
                              << "\n  server: " << lineasOtro[i].toStdString();
                break;
            }
            EXPECT_EQ(lineasUno.size(), lineasOtro.size()) << nombre.toStdString();
        }
        QFile::remove(csvArchivo);
        QFile::remove(csvServidor);
    }
}

TEST_F(Motores, ElPdfEnElServidorTienePaginas) {
    const QString pdf = Ruta("servidor.pdf");
    const Corrida c = Lote({"--lista", "1", "--comparar", "2,3,4,5", "--clase", "1", "--margen",
                            "40", "--agrupar", "rubro", "--salida", pdf},
                           comandoServidor_);
    ASSERT_EQ(c.estado, 0) << c.errores.toStdString();
    EXPECT_TRUE(Leer(pdf).startsWith("%PDF"));
    static const QRegularExpression paginas(
        QStringLiteral("\\((\\d+) páginas, (\\d+) artículos\\)"));
    const QRegularExpressionMatch m = paginas.match(c.salida + c.errores);
    ASSERT_TRUE(m.hasMatch()) << (c.salida + c.errores).toStdString();
    EXPECT_GT(m.captured(1).toInt(), 0);
    EXPECT_GT(m.captured(2).toInt(), 0);
}

// The start-up against the server opens the statistics database on the same server: a value
// written with GrabaCfgKX is in its configuration table, and CfgKX reads it back.
TEST_F(Motores, ElArranqueAbreLaBaseDeEstadisticasEnElServidor) {
    auto guion = std::make_unique<UiGuion>();
    UiGuion* cajas = guion.get();
    std::unique_ptr<Ui> anterior = InstalarUi(std::move(guion));
    InstalarTerminacion([](int estado) { throw FinDePrograma{estado}; });
    QString linea = comandoServidor_;
    QString conexion;
    std::optional<int> fin;
    try {
        IniciarSistema(false, linea, conexion, 3);
    } catch (const FinDePrograma& f) {
        fin = f.estado;
    }
    const QString clave =
        QStringLiteral("PRUEBA_MOTORES_%1").arg(QCoreApplication::applicationPid());
    const bool abierta = DBEstadisticas().gOpenFlag;
    QString leido;
    if (abierta) {
        GrabaCfgKX(clave, Valor(QStringLiteral("en el servidor")), QString(), false,
                   QStringLiteral("Pruebas"), true);
        leido = CfgKX(clave);
    }
    Silencioso([] { DBEstadisticas().gCnn.Close(); });
    Silencioso([] { DB().gCnn.Close(); });
    DBEstadisticas().gOpenFlag = false;
    DB().gOpenFlag = false;
    InstalarTerminacion({});
    InstalarUi(std::move(anterior));

    ASSERT_FALSE(fin.has_value()) << *fin;
    for (const CajaMostrada& caja : cajas->Cajas()) ADD_FAILURE() << caja.texto.toStdString();
    ASSERT_TRUE(abierta);
    EXPECT_EQ(leido, QStringLiteral("en el servidor"));

    // The row is in the statistics database of the server.
    db::Connection estadisticas;
    estadisticas.Open(estadisticas_->TextoConexion());
    const auto r = estadisticas.ConMotor([&](db::Motor& m) {
        return m.Ejecutar(
            QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = '%1'").arg(clave));
    });
    ASSERT_EQ(r.size(), 1);
    ASSERT_EQ(r.first().filas.size(), 1);
    EXPECT_EQ(r.first().filas.first().first().ComoTexto(), QStringLiteral("en el servidor"));
}

}  // namespace
}  // namespace margenes

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
