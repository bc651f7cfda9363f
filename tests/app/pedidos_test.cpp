// Requests of the batch program that must not print a wrong report: a run that fails, several
// copies of the program on one database at once (as on a shop's workstations: runs of one user
// key never mix their rows, runs of different users each keep exactly their own result).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace {

namespace db = margenes::db;

class Pedidos : public ::testing::Test {
  protected:
    void Preparar(const QString& nombreBase, int articulos) {
        ASSERT_TRUE(carpeta_.isValid());
        nombreBase_ = nombreBase;
        base_ = carpeta_.filePath(nombreBase);
        QProcess demo;
        demo.start(QStringLiteral(MARGENES_DEMO),
                   {QStringLiteral("--articulos"), QString::number(articulos),
                    QStringLiteral("--salida"), base_});
        ASSERT_TRUE(demo.waitForFinished(120000));
        ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
        const QString junto = QFileInfo(QStringLiteral(MARGENES_PROGRAMA)).absolutePath();
        for (const char* nombre : {"RP_Quenaro.rpt", "RP_Quenaro_SinGrupo.rpt"}) {
            ASSERT_TRUE(QFile::copy(junto + u'/' + QLatin1String(nombre),
                                    carpeta_.filePath(QLatin1String(nombre))));
        }
    }

    std::unique_ptr<QProcess> Lanzar(const QString& usuario, const QString& salida) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("MARGENES_CARPETA"), carpeta_.path());
        entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(entorno);
        p->start(QStringLiteral(MARGENES_PROGRAMA),
                 {QStringLiteral("--lista"), QStringLiteral("1"), QStringLiteral("--comparar"),
                  QStringLiteral("2,3,4,5"), QStringLiteral("--margen"), QStringLiteral("40"),
                  QStringLiteral("--salida"), carpeta_.filePath(salida),
                  QStringLiteral("@server=sqlite; @dbname=%1; @usuario=%2; @Password=x;")
                      .arg(nombreBase_, usuario)});
        return p;
    }

    // Article codes stored under a user's key, with how often each occurs.
    QMap<QString, int> Filas(const QString& usuario) {
        db::Connection c;
        c.Open(QStringLiteral("Server=sqlite;Database =%1;").arg(base_));
        db::Recordset rs;
        rs.Open(QStringLiteral("SELECT idarticulo FROM Aux_Articulos WHERE usuario = '%1'")
                    .arg(QSysInfo::machineHostName().trimmed() + u'|' + usuario +
                         QStringLiteral("|margenes")),
                &c);
        QMap<QString, int> filas;
        for (; !rs.Eof(); rs.MoveNext()) ++filas[rs[QStringLiteral("idarticulo")].ComoTexto()];
        return filas;
    }

    // The rows a run alone stores, the answer concurrent runs are held to.
    QMap<QString, int> Sola(const QString& usuario) {
        auto sola = Lanzar(usuario, QStringLiteral("sola.csv"));
        EXPECT_TRUE(sola->waitForFinished(300000));
        EXPECT_EQ(sola->exitCode(), 0) << sola->readAllStandardError().toStdString();
        return Filas(usuario);
    }

    // Data lines of a CSV report.
    static int LineasCsv(const QString& archivo) {
        QFile f(archivo);
        if (!f.open(QIODevice::ReadOnly)) return -1;
        return static_cast<int>(f.readAll().trimmed().split('\n').size()) - 1;
    }

    QTemporaryDir carpeta_;
    QString nombreBase_;
    QString base_;
};

// Four runs of one user at once: each either writes its report or is refused with a clear
// message; the table ends with exactly one result, every article once.
TEST_F(Pedidos, UnMismoUsuarioNoMezclaFilas) {
    Preparar(QStringLiteral("demo.db"), 3000);
    const QMap<QString, int> esperadas = Sola(QStringLiteral("demo"));
    ASSERT_GT(esperadas.size(), 100);

    std::vector<std::unique_ptr<QProcess>> corridas;
    for (int i = 0; i < 4; ++i) {
        corridas.push_back(Lanzar(QStringLiteral("demo"), QStringLiteral("informe%1.csv").arg(i)));
    }
    int escritas = 0;
    for (size_t i = 0; i < corridas.size(); ++i) {
        QProcess& p = *corridas[i];
        ASSERT_TRUE(p.waitForFinished(300000));
        const QString error = QString::fromUtf8(p.readAllStandardError());
        const QString salida = carpeta_.filePath(QStringLiteral("informe%1.csv").arg(i));
        if (p.exitCode() == 0) {
            ++escritas;
            EXPECT_EQ(LineasCsv(salida), esperadas.size()) << i;
        } else {
            EXPECT_EQ(p.exitCode(), 1) << error.toStdString();
            EXPECT_TRUE(
                error.contains(QStringLiteral("ya hay un informe en curso para este usuario")))
                << error.toStdString();
            EXPECT_FALSE(QFileInfo::exists(salida)) << i;
        }
    }
    EXPECT_GE(escritas, 1);
    EXPECT_EQ(Filas(QStringLiteral("demo")), esperadas);
}

// Eight users at once: every run completes with its own rows, untouched by the others.
TEST_F(Pedidos, OchoUsuariosCadaUnoSuResultado) {
    Preparar(QStringLiteral("demo.db"), 1000);
    const QMap<QString, int> esperadas = Sola(QStringLiteral("solo"));
    ASSERT_GT(esperadas.size(), 50);

    std::vector<std::unique_ptr<QProcess>> corridas;
    for (int i = 0; i < 8; ++i) {
        corridas.push_back(Lanzar(QStringLiteral("u%1").arg(i), QStringLiteral("u%1.csv").arg(i)));
    }
    for (size_t i = 0; i < corridas.size(); ++i) {
        ASSERT_TRUE(corridas[i]->waitForFinished(300000));
        EXPECT_EQ(corridas[i]->exitCode(), 0) << corridas[i]->readAllStandardError().toStdString();
        EXPECT_EQ(Filas(QStringLiteral("u%1").arg(i)), esperadas) << i;
    }
}

// A run that stops on an error writes no report: an earlier file at that path stays byte for
// byte, nothing claims a report was written, and the exit status says a message was shown.
TEST_F(Pedidos, UnaGeneracionFallidaNoPisaElInformeAnterior) {
    Preparar(QStringLiteral("demo.db"), 300);
    {
        db::Connection c;
        c.Open(QStringLiteral("Server=sqlite;Database =%1;").arg(base_));
        c.Execute(
            QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'diez' WHERE CLAVE = 'PIVA'"));
    }
    for (const char* nombre : {"anterior.pdf", "anterior.csv"}) {
        SCOPED_TRACE(nombre);
        const QString salida = carpeta_.filePath(QLatin1String(nombre));
        const QByteArray bueno("el informe de ayer");
        {
            QFile f(salida);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bueno);
        }
        auto p = Lanzar(QStringLiteral("demo"), QLatin1String(nombre));
        ASSERT_TRUE(p->waitForFinished(300000));
        const QString error = QString::fromUtf8(p->readAllStandardError());
        EXPECT_EQ(p->exitCode(), 1) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("No se emitió el informe")))
            << error.toStdString();
        EXPECT_FALSE(QString::fromUtf8(p->readAllStandardOutput())
                         .contains(QStringLiteral("Informe escrito")));
        QFile f(salida);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bueno);
    }
    // And no file at all where there was none.
    auto p = Lanzar(QStringLiteral("demo"), QStringLiteral("nuevo.pdf"));
    ASSERT_TRUE(p->waitForFinished(300000));
    EXPECT_EQ(p->exitCode(), 1);
    EXPECT_FALSE(QFileInfo::exists(carpeta_.filePath(QStringLiteral("nuevo.pdf"))));
}

// A database file whose name holds the word "oracle" is still the embedded engine with its own
// dialect: the report comes out with its rows.
TEST_F(Pedidos, UnNombreDeArchivoNoCambiaElDialecto) {
    Preparar(QStringLiteral("oracle_demo.db"), 300);
    auto p = Lanzar(QStringLiteral("demo"), QStringLiteral("oracle.csv"));
    ASSERT_TRUE(p->waitForFinished(300000));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    EXPECT_GT(LineasCsv(carpeta_.filePath(QStringLiteral("oracle.csv"))), 10);
    EXPECT_GT(Filas(QStringLiteral("demo")).size(), 10);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
