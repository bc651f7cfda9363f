// The program launcher: the program each form names, the command text, a real program started
// with the text in its environment and not on its command line, and a program that is missing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "db/db_dll.h"
#include "platform/ui/ui_guion.h"
#include "startup/globales.h"
#include "startup/menu_exes.h"
#include "startup/startup.h"

// gtest uses this overload when it prints a QString in a failure message, so mismatches show the
// text between quotes instead of raw bytes.
inline void PrintTo(const QString& texto, std::ostream* os) {
    *os << '"' << texto.toStdString() << '"';
}

namespace margenes {
namespace {

// Turns a UTF-8 literal into a QString; the expected command texts and program names below are all
// built through it.
QString T(const char* texto) {
    return QString::fromUtf8(texto);
}

// Each test gets its own program folder (MARGENES_CARPETA) and TMP folder, a scripted UI that
// records every message box instead of showing it, and connection fields filled with fixed values.
// TearDown puts the previous UI and TMP back.
class Lanzador : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(carpeta_.isValid());
        ASSERT_TRUE(registro_.isValid());
        // ProgramaMenuExes resolves a bare program name against this folder, as the Carpeta()
        // cases below expect.
        qputenv("MARGENES_CARPETA", carpeta_.path().toUtf8());
        tmpAnterior_ = qgetenv("TMP");
        qputenv("TMP", registro_.path().toUtf8());
        // guion_ keeps a plain pointer while ownership passes to InstalarUi; it stays valid until
        // TearDown installs anterior_ again.
        auto guion = std::make_unique<UiGuion>();
        guion_ = guion.get();
        anterior_ = InstalarUi(std::move(guion));
        DB().gServidor = T("sqlite");
        DB().gDBName = T("demo.db");
        DB().gUsuario = T("ana");
        // The password holds a ";", so the expected command text shows the password copied as it
        // is.
        DB().gUserPassWord = T("S3creta;x");
        gUsuarioLogeado = T("ANA");
        // Cleared so the first expectation sees an empty "@Caja=" item.
        gCaja.clear();
    }
    void TearDown() override {
        DB().Reiniciar();
        gUsuarioLogeado.clear();
        gCaja.clear();
        InstalarUi(std::move(anterior_));
        qunsetenv("MARGENES_CARPETA");
        qputenv("TMP", tmpAnterior_);
    }
    QString Carpeta() const { return carpeta_.path() + u'/'; }

    QTemporaryDir carpeta_;
    QTemporaryDir registro_;
    QByteArray tmpAnterior_;
    UiGuion* guion_ = nullptr;
    std::unique_ptr<Ui> anterior_;
};

TEST_F(Lanzador, ProgramaDeCadaFormaYTextoDeComando) {
    struct Caso {
        const char* programa;
        QString iniciado;
    };
    // The "SHELL:" prefix is dropped in either letter case. A bare name, with or without the
    // prefix, lands in the program folder. An absolute Windows or Unix path is kept unchanged.
    for (const Caso& c : {Caso{"SHELL:V_TA_TABLAS", Carpeta() + T("V_TA_TABLAS")},
                          Caso{"shell:V_MA_ARTICULOS", Carpeta() + T("V_MA_ARTICULOS")},
                          Caso{"Stock", Carpeta() + T("Stock")},
                          Caso{"SHELL:C:\\APP\\V_TA_TABLAS.EXE", T("C:\\APP\\V_TA_TABLAS.EXE")},
                          Caso{"SHELL:/opt/suite/stock", T("/opt/suite/stock")}}) {
        SCOPED_TRACE(c.programa);
        EXPECT_EQ(ProgramaMenuExes(T(c.programa)), c.iniciado);
    }
    // An empty extra parameter and an empty cash desk still give their items.
    EXPECT_EQ(TextoComandoMenuExes(QString()),
              T(" ; @server=sqlite; @dbname=demo.db; @usuario=ana; @Password=S3creta;x; "
                "@ParametroAdicional=; kelo@ ; @UsuarioLogeado = ANA; @Caja=;"));
    gCaja = T("3");
    // Round trip: the text the launcher builds is read back by the start-up's own parser, and the
    // extra parameter comes back as parametroAdicional.
    const LecturaComando lectura = LeerTextoComando(TextoComandoMenuExes(T("V_MA_ARTICULOS")));
    ASSERT_TRUE(lectura.Leida()) << lectura.error.toStdString();
    EXPECT_EQ(lectura.valores.servidor, T("sqlite"));
    EXPECT_EQ(lectura.valores.usuario, T("ana"));
    EXPECT_EQ(lectura.valores.parametroAdicional, T("V_MA_ARTICULOS"));
    EXPECT_EQ(lectura.valores.usuarioLogeado, T("ANA"));
    EXPECT_EQ(lectura.valores.caja, T("3"));
}

TEST_F(Lanzador, ProgramaIniciadoSinClaveEnSuLineaDeComando) {
    DB().gUserPassWord = T("S3creta");
    // A program that writes what it got: its arguments and the variable.
    const QString salida = Carpeta() + T("salida.txt");
    const QString programa = Carpeta() + T("V_TA_TABLAS");
    {
        QFile f(programa);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes the argument count and the arguments, then the variable, into a ".tmp"
        // file and renames it at the end. The result file therefore appears only when complete,
        // and the polling loop below never reads half of it.
        f.write(QStringLiteral("#!/bin/sh\nprintf 'args=%s|%s\\n' \"$#\" \"$*\" > \"$0.tmp\"\n"
                               "printf 'env=%s\\n' \"$MARGENES_COMANDO\" >> \"$0.tmp\"\n"
                               "mv \"$0.tmp\" '%1'\n")
                    .arg(salida)
                    .toUtf8());
        // Without the owner's execute bit the script could not be started.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    qint32 resultado = 0;
    MenuExes(T("SHELL:V_TA_TABLAS"), T("ALTA"), resultado);
    EXPECT_GT(resultado, 0);
    // A successful start shows no message box.
    EXPECT_TRUE(guion_->Cajas().isEmpty());
    // The child runs on its own, so the test polls every 20 ms for up to 20 seconds until the file
    // exists.
    QDeadlineTimer espera(20000);
    while (!QFile::exists(salida) && !espera.hasExpired()) QThread::msleep(20);
    QFile f(salida);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString recibido = QString::fromUtf8(f.readAll());
    // "args=0|" means no argument was passed. The variable holds exactly the text built for
    // "ALTA", password included.
    EXPECT_EQ(recibido, T("args=0|\nenv=") + TextoComandoMenuExes(T("ALTA")) + u'\n');
    // Our own environment keeps nothing of it.
    EXPECT_FALSE(qEnvironmentVariableIsSet(kVariableComando));
}

TEST_F(Lanzador, ProgramaQueNoExiste) {
    // Ignore goes on to the notice; Abort leaves without it.
    struct Caso {
        int respuesta;
        bool aviso;
    };
    for (const Caso& c : {Caso{5, true}, Caso{3, false}}) {
        SCOPED_TRACE(c.respuesta);
        guion_->Olvidar();
        guion_->ResponderCon(c.respuesta);
        // Starts at -1, so the check below proves MenuExes wrote 0.
        qint32 resultado = -1;
        MenuExes(T("SHELL:NO_EXISTE"), QString(), resultado);
        EXPECT_EQ(resultado, 0);
        // The first box always names the missing program. The second, the notice, appears only for
        // the first answer.
        ASSERT_EQ(guion_->Cajas().size(), c.aviso ? 2 : 1);
        EXPECT_TRUE(guion_->Cajas()[0].texto.contains(T("NO_EXISTE")));
        if (c.aviso) {
            EXPECT_EQ(guion_->Cajas()[1].texto,
                      T("Opcion no Implementada!\nComuniquese con su proveedor de sistemas"));
            EXPECT_EQ(guion_->Cajas()[1].titulo, T("Atención"));
            EXPECT_EQ(guion_->Cajas()[1].estilo, estilo::kOk + estilo::kCritico);
        }
        // No box of either run may show the password set in SetUp.
        for (const CajaMostrada& caja : guion_->Cajas()) {
            EXPECT_FALSE(caja.texto.contains(T("S3creta")));
        }
    }
}

}  // namespace
}  // namespace margenes

int main(int argc, char** argv) {
    // The offscreen platform lets QApplication start without a display, unless the caller already
    // chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
