// The batch mode, run as the user runs it: the built program with options and a command text.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace {

namespace db = margenes::db;

// Result of one run: the exit code (-1 when the program did not end normally), then standard error
// and standard output as UTF-8 text.
struct Corrida {
    int estado = -1;
    QString error;
    QString salida;
};

// Each test gets a fresh temporary folder holding its own demo database and report layouts, so
// tests can change or delete them independently.
class Lote : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(carpeta_.isValid());
        base_ = carpeta_.filePath(QStringLiteral("demo.db"));
        QProcess demo;
        // Builds a 300-article demo database with the demo tool, waiting up to 60 seconds; a
        // failure stops the test and shows the tool's standard error.
        demo.start(QStringLiteral(MARGENES_DEMO),
                   {QStringLiteral("--articulos"), QStringLiteral("300"),
                    QStringLiteral("--salida"), base_});
        ASSERT_TRUE(demo.waitForFinished(60000));
        ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
        // The report layouts live beside the program.
        const QString junto = QFileInfo(QStringLiteral(MARGENES_PROGRAMA)).absolutePath();
        for (const char* nombre : {"RP_Quenaro.rpt", "RP_Quenaro_SinGrupo.rpt"}) {
            ASSERT_TRUE(QFile::copy(junto + u'/' + QLatin1String(nombre),
                                    carpeta_.filePath(QLatin1String(nombre))));
        }
    }

    // Adds a default PDF output unless the caller chose --salida or --sin-salida. --sin-salida is
    // only a marker for this helper and is removed, so the program then runs with no output
    // option. The connection text always goes last; its password x is the one checked for leaks.
    Corrida Correr(QStringList argumentos, const QString& servidor = QStringLiteral("sqlite")) {
        if (!argumentos.contains(QStringLiteral("--salida")) &&
            !argumentos.contains(QStringLiteral("--sin-salida"))) {
            argumentos << QStringLiteral("--salida")
                       << carpeta_.filePath(QStringLiteral("informe.pdf"));
        }
        argumentos.removeAll(QStringLiteral("--sin-salida"));
        argumentos << QStringLiteral("@server=%1; @dbname=demo.db; @usuario=demo; @Password=x;")
                          .arg(servidor);
        return Lanzar(argumentos);
    }

    // As from cron or over ssh: no display, no platform chosen, no runtime folder.
    QProcessEnvironment Entorno() const {
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        // The program is pointed at the test's folder for its database, layouts and settings.
        entorno.insert(QStringLiteral("MARGENES_CARPETA"), carpeta_.path());
        for (const char* variable :
             {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) {
            entorno.remove(QLatin1String(variable));
        }
        return entorno;
    }

    // Runs the program with exactly the given arguments and no connection text; the help checks
    // use this.
    Corrida Lanzar(const QStringList& argumentos) {
        QProcess p;
        p.setProcessEnvironment(Entorno());
        p.start(QStringLiteral(MARGENES_PROGRAMA), argumentos);
        return Esperar(p);
    }

#ifdef Q_OS_UNIX
    // Runs the program with arguments given as bytes, as a shell passes them: QProcess would
    // encode texts, and a name with bytes that are no text could not be given.
    Corrida LanzarBytes(const QList<QByteArray>& argumentos) {
        // Copies are needed because execve takes writable char pointers, which data() on a
        // non-const array gives.
        QByteArray programa = QFile::encodeName(QStringLiteral(MARGENES_PROGRAMA));
        QList<QByteArray> textos = argumentos;
        std::vector<char*> argv{programa.data()};
        for (QByteArray& a : textos) argv.push_back(a.data());
        argv.push_back(nullptr);
        QList<QByteArray> variables;
        for (const QString& v : Entorno().toStringList()) variables << v.toLocal8Bit();
        std::vector<char*> envp;
        for (QByteArray& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);
        QProcess p;
        // In the child, execve replaces the process before QProcess's own start, so the exact
        // bytes of argv and envp reach the program. The program name passed to start only serves
        // QProcess.
        p.setChildProcessModifier([&] { ::execve(argv[0], argv.data(), envp.data()); });
        p.start(QString::fromLocal8Bit(programa), {});
        return Esperar(p);
    }
#endif

    static Corrida Esperar(QProcess& p) {
        // Waits up to two minutes; a timeout is recorded as a failure, but the output read so far
        // is still returned.
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardError()),
                QString::fromUtf8(p.readAllStandardOutput())};
    }

    // Rows stored under this program's key, with their margins.
    QList<double> Margenes() {
        // Opens the demo database directly, not through the program, to see what the run stored.
        db::Connection c;
        c.Open(QStringLiteral("Server=sqlite;Database =%1;").arg(base_));
        db::Recordset rs;
        rs.Open(QStringLiteral("SELECT margen FROM Aux_Articulos WHERE usuario = '%1'")
                    .arg(QSysInfo::machineHostName().trimmed() + QStringLiteral("|demo|margenes")),
                &c);
        QList<double> m;
        for (; !rs.Eof(); rs.MoveNext()) m << rs[QStringLiteral("margen")].ComoDoble();
        return m;
    }

    QTemporaryDir carpeta_;
    QString base_;
};

// With every window option given, each stored margin must be below the 40 threshold. Standard
// output must name the PDF path, and the PDF must exceed 1000 bytes.
TEST_F(Lote, GeneraLaTablaConLasOpcionesDeLaVentana) {
    const Corrida c =
        Correr({QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--comparar"),
                QStringLiteral("2,3,4,5"), QStringLiteral("--clase"), QStringLiteral("1"),
                QStringLiteral("--margen"), QStringLiteral("40"), QStringLiteral("--agrupar"),
                QStringLiteral("rubro")});
    EXPECT_EQ(c.estado, 0) << c.error.toStdString();
    const QList<double> margenes = Margenes();
    EXPECT_FALSE(margenes.isEmpty());
    for (double m : margenes) EXPECT_LT(m, 40.0);
    EXPECT_TRUE(c.salida.contains(carpeta_.filePath(QStringLiteral("informe.pdf"))))
        << c.salida.toStdString();
    EXPECT_GT(QFileInfo(carpeta_.filePath(QStringLiteral("informe.pdf"))).size(), 1000);
}

TEST_F(Lote, CsvConLasMismasFilas) {
    const QString csv = carpeta_.filePath(QStringLiteral("informe.csv"));
    const Corrida c =
        Correr({QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--comparar"),
                QStringLiteral("2"), QStringLiteral("--margen"), QStringLiteral("30"),
                QStringLiteral("--salida"), csv});
    EXPECT_EQ(c.estado, 0) << c.error.toStdString();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Blank lines are dropped before counting, so a trailing line break does not add a line.
    const QStringList lineas = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // A header line and one line per stored row.
    EXPECT_EQ(lineas.size(), Margenes().size() + 1);
}

TEST_F(Lote, SinDisenoAvisaYTerminaConUno) {
    // Without --agrupar the ungrouped layout is the one needed; deleting it must give exit 1 with
    // its name in the message and no PDF.
    QFile::remove(carpeta_.filePath(QStringLiteral("RP_Quenaro_SinGrupo.rpt")));
    const Corrida c = Correr({QStringLiteral("--lista"), QStringLiteral("1")});
    EXPECT_EQ(c.estado, 1);
    EXPECT_TRUE(c.error.contains(QStringLiteral("RP_Quenaro_SinGrupo"))) << c.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(carpeta_.filePath(QStringLiteral("informe.pdf"))));
    EXPECT_FALSE(Margenes().isEmpty());  // the rows are stored all the same
}

TEST_F(Lote, SalidaQueNoSePuedeEscribirTerminaConUno) {
    // The output's folders do not exist, so writing fails and the run must end with 1 and a
    // message.
    const Corrida c =
        Correr({QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--salida"),
                carpeta_.filePath(QStringLiteral("no/existe/informe.pdf"))});
    EXPECT_EQ(c.estado, 1) << c.error.toStdString();
    EXPECT_FALSE(c.error.isEmpty());
}

TEST_F(Lote, OpcionesMalasTerminanConDos) {
    const QList<QStringList> casos{
        {QStringLiteral("--comparar"), QStringLiteral("2")},
        {QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--clase"),
         QStringLiteral("9")},
        {QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--agrupar"),
         QStringLiteral("marca")},
        {QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--rubro"),
         QStringLiteral("10")},
        {QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--desconocida")},
        {QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--comparar"),
         QStringLiteral("1,2,3,4,5")},
        {QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--comparar"),
         QStringLiteral("99")},
        {QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--sin-salida")},
        {QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--salida"),
         QStringLiteral("informe.txt")},
        // A threshold is a number that is not negative, taken whole.
        {QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--margen"),
         QStringLiteral("abc")},
        {QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--margen"),
         QStringLiteral("-5")},
        {QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--margen"),
         QStringLiteral("12,5.3")},
        {QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--margen"),
         QStringLiteral("1.23456")},
        // A value that is the next option is a missing value.
        {QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--margen"),
         QStringLiteral("--oferta")},
        {QStringLiteral("--lista"), QStringLiteral("--comparar"), QStringLiteral("2")},
        {QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--salida"),
         QStringLiteral("--impresora")},
        // The reference list is a sale list that exists (10 is a cost list).
        {QStringLiteral("--lista"), QStringLiteral("10")},
        {QStringLiteral("--lista"), QStringLiteral("99")},
        // A value longer than its field is refused, not cut.
        {QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--rubro"),
         QString(51, u'9') + u':'},
        {QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--marca"),
         u':' + QString(51, u'Z')},
        {QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--lista"),
         QStringLiteral("2")},
    };
    // Every case must end with 2 and a message on standard error.
    for (const QStringList& argumentos : casos) {
        const Corrida c = Correr(argumentos);
        EXPECT_EQ(c.estado, 2) << argumentos.join(u' ').toStdString() << c.error.toStdString();
        EXPECT_FALSE(c.error.isEmpty());
    }
    // None of the rejected runs may have stored rows.
    EXPECT_TRUE(Margenes().isEmpty());
}

TEST_F(Lote, MargenConDecimalesSeTomaEntero) {
    // Articles with no cost have a margin of exactly 100: a threshold cut to "100." or read as
    // 100 would leave them out.
    for (const char* tope : {"100.9", "100,9"}) {
        const Corrida c = Correr({QStringLiteral("--lista"), QStringLiteral("1"),
                                  QStringLiteral("--margen"), QString::fromLatin1(tope)});
        EXPECT_EQ(c.estado, 0) << tope << c.error.toStdString();
        const QList<double> margenes = Margenes();
        EXPECT_TRUE(std::any_of(margenes.begin(), margenes.end(), [](double m) {
            return m >= 100.0;
        })) << tope;
        for (double m : margenes) EXPECT_LT(m, 100.9) << tope;
    }
}

TEST_F(Lote, SinPantallaNiAvisosDeQt) {
    // With the display variables removed, every help form must end with 0, print the usage text
    // and write nothing to standard error.
    for (const char* ayuda : {"--ayuda", "--help", "-h"}) {
        const Corrida c = Lanzar({QString::fromLatin1(ayuda)});
        EXPECT_EQ(c.estado, 0) << ayuda << c.error.toStdString();
        EXPECT_TRUE(c.salida.startsWith(QStringLiteral("Uso: margenes"))) << ayuda;
        EXPECT_TRUE(c.error.isEmpty()) << ayuda << ": " << c.error.toStdString();
    }
    // A full grouped run without a display must still produce the PDF and leave standard error
    // empty, which also rules out platform warnings from Qt.
    const Corrida c =
        Correr({QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--comparar"),
                QStringLiteral("2,3"), QStringLiteral("--agrupar"), QStringLiteral("familia")});
    EXPECT_EQ(c.estado, 0) << c.error.toStdString();
    EXPECT_GT(QFileInfo(carpeta_.filePath(QStringLiteral("informe.pdf"))).size(), 1000);
    // Standard error holds the program's messages, and there were none.
    EXPECT_TRUE(c.error.isEmpty()) << c.error.toStdString();
}

#ifdef Q_OS_UNIX
TEST_F(Lote, SalidaConNombreQueNoEsTextoSeRechaza) {
    // An output name whose bytes are not valid text must give exit 2 naming --salida, and no PDF
    // of any name may appear in the folder.
    const QByteArray nombre = QFile::encodeName(carpeta_.path()) + "/informe-\xff.pdf";
    const Corrida c = LanzarBytes({"--lista", "1", "--salida", nombre,
                                   "@server=sqlite; @dbname=demo.db; @usuario=demo; @Password=x;"});
    EXPECT_EQ(c.estado, 2) << c.error.toStdString();
    EXPECT_TRUE(c.error.contains(QStringLiteral("--salida"))) << c.error.toStdString();
    EXPECT_TRUE(QDir(carpeta_.path()).entryList({QStringLiteral("*.pdf")}).isEmpty());
}
#endif

TEST_F(Lote, SinConexionTerminaConTresYSinClave) {
    // An unreachable server must give exit 3, and the error text must not repeat the password
    // given in the connection text.
    const Corrida c =
        Correr({QStringLiteral("--lista"), QStringLiteral("1")}, QStringLiteral("SRV-INEXISTENTE"));
    EXPECT_EQ(c.estado, 3) << c.error.toStdString();
    EXPECT_FALSE(c.error.contains(QStringLiteral("Password=x"))) << c.error.toStdString();
}

TEST_F(Lote, UnMensajeEnElCaminoTerminaConUno) {
    {
        // The connection lives in its own block so it is gone before the program opens the
        // database.
        db::Connection c;
        c.Open(QStringLiteral("Server=sqlite;Database =%1;").arg(base_));
        c.Execute(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'abc' WHERE CLAVE = 'PIVA'"));
    }
    const Corrida c = Correr({QStringLiteral("--lista"), QStringLiteral("1")});
    // A non-numeric PIVA setting must stop the run with exit 1 and a message from the field check.
    EXPECT_EQ(c.estado, 1) << c.error.toStdString();
    EXPECT_TRUE(c.error.contains(QStringLiteral("VerificaCampos")) ||
                c.error.contains(QStringLiteral("coinciden")))
        << c.error.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    // The QCoreApplication exists before any test so QProcess and the database classes have an
    // application object.
    QCoreApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
