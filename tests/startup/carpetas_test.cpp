// Where the program's files live (beside a built program, in the user's folders for an installed
// one, all in MARGENES_CARPETA when set), and the desktop launcher of the connection window.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "db/db_dll.h"
#include "platform/db/fabrica.h"
#include "platform/ui/ui_guion.h"
#include "report/report_files.h"
#include "runtime/carpeta.h"
#include "runtime/paso.h"
#include "startup/acceso_directo.h"
#include "startup/ajustes.h"
#include "startup/frm_acceso.h"
#include "startup/startup.h"
#include "startup/suite_library.h"

void PrintTo(const QString& texto, std::ostream* salida) {
    *salida << '"' << texto.toStdString() << '"';
}

namespace margenes {
namespace {

// Environment variables that SetUp overrides and TearDown puts back. anteriores_ is indexed by
// position in this array, so both loops must walk it in the same order.
const char* const kVariables[] = {
    "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "MARGENES_CARPETA", "TEMP", "TMP"};

// True only when the file opens and every byte is written. QIODevice::WriteOnly truncates a file
// that already exists, so the text replaces any earlier contents.
bool Escribir(const QString& ruta, const QByteArray& texto) {
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly) && f.write(texto) == texto.size();
}

// An unreadable or missing file gives an empty array, the same as an empty file.
QByteArray Leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lists every entry under carpeta, hidden ones included, with names relative to carpeta. A folder
// appears by itself and then as "folder/name" for each entry inside it. A missing folder gives an
// empty list.
QStringList Archivos(const QString& carpeta) {
    QStringList nombres;
    QDir dir(carpeta);
    for (const QFileInfo& i :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        nombres << i.fileName();
        if (i.isDir()) {
            // Recursion: the subfolder's own names get the subfolder prefixed, so "a/b/c" stays
            // distinct from a top-level "c".
            for (const QString& n : Archivos(i.filePath())) nombres << i.fileName() + u'/' + n;
        }
    }
    return nombres;
}

// A home of the test's own (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME), an installed program's tree
// (prefix/bin, read-only, and prefix/share/margenes with the layouts and a default INI) and a
// built program's folder.
class Carpetas : public ::testing::Test {
  protected:
    // Each variable's previous value is stored as nullopt when unset, so TearDown can tell unset
    // from set-but-empty and restore exactly that.
    void SetUp() override {
        ASSERT_TRUE(raiz_.isValid());
        for (const char* v : kVariables) {
            anteriores_.append(qEnvironmentVariableIsSet(v) ? std::optional(qgetenv(v))
                                                            : std::nullopt);
        }
        // No test starts with the override. Cases that need MARGENES_CARPETA set it themselves.
        qunsetenv("MARGENES_CARPETA");
        qputenv("HOME", Ruta("casa").toUtf8());
        qputenv("XDG_CONFIG_HOME", Ruta("casa/.config").toUtf8());
        qputenv("XDG_DATA_HOME", Ruta("casa/.local/share").toUtf8());
        // TEMP gets a value that is not a folder, while TMP points to a real folder under the
        // temporary root.
        qputenv("TEMP", "x");
        qputenv("TMP", Ruta("tmp").toUtf8());
        // prefijo/bin plays the installed program's folder and build plays a built program's
        // folder. casa is the home named by HOME and the XDG variables.
        for (const char* c : {"casa", "tmp", "prefijo/bin", "prefijo/share/margenes", "build"}) {
            ASSERT_TRUE(QDir().mkpath(Ruta(c)));
        }
        // The same layout goes into both the installed share folder and the build folder, so
        // report lookup can be checked against each layout.
        for (const char* c : {"prefijo/share/margenes/", "build/"}) {
            ASSERT_TRUE(Escribir(Ruta(c) + "RP_Quenaro.rpt", "{}"));
        }
        // The shipped INI. Its BaseEstadisticas value is what ajuste::BaseEstadisticas returns
        // until the user's copy is edited.
        ASSERT_TRUE(Escribir(Ruta("prefijo/share/margenes/Hexamo.INI"),
                             "[Margenes]\nBaseEstadisticas=ESTAD_PRUEBA\n"));
        // No write bit for anyone on prefijo/bin, so the module sees a program folder it cannot
        // write to. On its own this looks like an installed program, unless the user running the
        // test can write anyway.
        ASSERT_TRUE(QFile::setPermissions(
            Ruta("prefijo/bin"), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                     QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        // InstalarUi takes ownership of the scripted Ui and returns the one it replaces. guion_ is
        // only a borrowed pointer, valid until TearDown reinstalls the previous Ui.
        guion_ = new UiGuion;
        uiAnterior_ = InstalarUi(std::unique_ptr<Ui>(guion_));
    }

    // Reinstalls the earlier Ui, clears the executable-folder override, gives the owner write
    // access back on prefijo/bin before the temporary tree is removed, then restores the
    // environment.
    void TearDown() override {
        InstalarUi(std::move(uiAnterior_));
        FijarCarpetaEjecutable(QString());
        QFile::setPermissions(Ruta("prefijo/bin"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Walks kVariables in the same order SetUp filled anteriores_. A variable that was unset
        // before is unset again rather than left empty.
        int i = 0;
        for (const char* v : kVariables) {
            const std::optional<QByteArray>& valor = anteriores_[i++];
            valor ? qputenv(v, *valor) : qunsetenv(v);
        }
    }

    // Ruta gives an absolute path under the temporary root. Carpeta adds the trailing slash, the
    // form the folder functions return, so EXPECT_EQ compares like with like.
    QString Ruta(const char* relativa) const { return raiz_.filePath(QLatin1String(relativa)); }
    QString Carpeta(const char* relativa) const { return Ruta(relativa) + u'/'; }

    QTemporaryDir raiz_;
    QList<std::optional<QByteArray>> anteriores_;
    UiGuion* guion_ = nullptr;
    std::unique_ptr<Ui> uiAnterior_;
};

TEST_F(Carpetas, CadaCasoDecideDondeVivenLosArchivos) {
    struct Caso {
        const char* nombre;
        const char* ejecutable;
        const char* entorno;  // MARGENES_CARPETA
        bool delUsuario;
        const char* recursos;
        const char* configuracion;
        const char* datos;
    };
    // A writable built folder keeps everything beside the program. The read-only bin with
    // prefijo/share/margenes present reads resources from share and writes settings and data to
    // the XDG folders plus "margenes". MARGENES_CARPETA overrides all three even for the installed
    // tree. A blank value is ignored.
    const Caso casos[] = {
        {"programa compilado", "build", nullptr, false, "build", "build", "build"},
        {"programa instalado", "prefijo/bin", nullptr, true, "prefijo/share/margenes",
         "casa/.config/margenes", "casa/.local/share/margenes"},
        {"MARGENES_CARPETA manda", "prefijo/bin", "otra", false, "otra", "otra", "otra"},
        {"MARGENES_CARPETA en blanco no cuenta", "build", "  ", false, "build", "build", "build"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        FijarCarpetaEjecutable(Ruta(c.ejecutable));
        if (c.entorno != nullptr) {
            // A blank value is passed through untouched so the module sees the blanks. Any other
            // value is made an absolute path under the temporary root.
            qputenv("MARGENES_CARPETA", QByteArray(c.entorno).trimmed().isEmpty()
                                            ? QByteArray(c.entorno)
                                            : Ruta(c.entorno).toUtf8());
        } else {
            qunsetenv("MARGENES_CARPETA");
        }
        EXPECT_EQ(EnCarpetasDelUsuario(), c.delUsuario);
        EXPECT_EQ(CarpetaRecursos(), Carpeta(c.recursos));
        EXPECT_EQ(CarpetaConfiguracion(), Carpeta(c.configuracion));
        EXPECT_EQ(CarpetaDatos(), Carpeta(c.datos));
    }
    qunsetenv("MARGENES_CARPETA");
}

TEST_F(Carpetas, UnaCarpetaDeSoloLecturaSinInstalacionUsaLasDelUsuario) {
    FijarCarpetaEjecutable(Ruta("prefijo/bin"));
    // The same folder with nothing installed beside it.
    ASSERT_TRUE(QDir(Ruta("prefijo/share/margenes")).removeRecursively());
    // A root user can write to a folder without write bits. Then the folder does not look
    // read-only, so the case cannot be shown.
    if (QFileInfo(Ruta("prefijo/bin")).isWritable()) {
        GTEST_SKIP() << "el usuario de la prueba escribe en carpetas de solo lectura (root)";
    }
    EXPECT_TRUE(EnCarpetasDelUsuario());
    // With nothing installed beside it, resources are read from the program's own folder, while
    // settings and data still go to the user's folders.
    EXPECT_EQ(CarpetaRecursos(), Carpeta("prefijo/bin"));
    EXPECT_EQ(CarpetaConfiguracion(), Carpeta("casa/.config/margenes"));
    EXPECT_EQ(CarpetaDatos(), Carpeta("casa/.local/share/margenes"));
}

// The places that build the paths of the program's files ask the module: an installed program
// writes only under the user's folders and reads its layouts from the installed folder.
TEST_F(Carpetas, UnProgramaInstaladoEscribeSoloEnLasCarpetasDelUsuario) {
    FijarCarpetaEjecutable(Ruta("prefijo/bin"));
    const QString config = Carpeta("casa/.config/margenes");
    const QString datos = Carpeta("casa/.local/share/margenes");

    // The shipped settings are copied on first use and read from there, kept private.
    EXPECT_EQ(ajuste::BaseEstadisticas(), QStringLiteral("ESTAD_PRUEBA"));
    // The first read of a setting copies the shipped INI into the user's configuration folder byte
    // for byte.
    EXPECT_EQ(Leer(config + "Hexamo.INI"), Leer(Ruta("prefijo/share/margenes/Hexamo.INI")));
    // 0x0077 covers Qt's ReadGroup, WriteGroup, ExeGroup, ReadOther, WriteOther and ExeOther
    // flags. Neither the copied file nor its folder grants anything to group or others.
    EXPECT_EQ((QFileInfo(config + "Hexamo.INI").permissions() & 0x0077).toInt(), 0);
    EXPECT_EQ((QFileInfo(config).permissions() & 0x0077).toInt(), 0);
    // The user's edits are never overwritten by the shipped file.
    ASSERT_TRUE(Escribir(config + "Hexamo.INI", "[Margenes]\nBaseEstadisticas=PROPIA\n"));
    // The edited copy wins, and the new value is read after the file changed.
    EXPECT_EQ(ajuste::BaseEstadisticas(), QStringLiteral("PROPIA"));

    EXPECT_EQ(ajuste::ArchivoClave(), config + "margenes.clave");
    // Encoding is what creates the key file in the configuration folder. The existence check
    // therefore comes after Codificar, and decoding must give back the original text.
    const QString codificado = Util().Codificar(QStringLiteral("secreto"));
    EXPECT_TRUE(QFileInfo::exists(config + "margenes.clave"));
    EXPECT_EQ(Util().Decodificar(codificado), QStringLiteral("secreto"));

    // The statistics database file takes its name from the BaseEstadisticas setting, now PROPIA,
    // plus ".db", in the data folder.
    EXPECT_EQ(ArchivoEstadisticasIncorporado(), datos + "PROPIA.db");
    // A relative sqlite file in a connection text is placed in the data folder. The blank before
    // '=' in "Database =" is still read as the key.
    EXPECT_EQ(db::ArchivoIncorporado(
                  db::LeerTextoConexion(QStringLiteral("Server=sqlite;Database =demo.db;"))),
              datos + "demo.db");
    // With an empty first argument, the report layout is found in the installed share folder, not
    // beside the program.
    EXPECT_EQ(ExisteArchivoReporte(QString(), QStringLiteral("RP_Quenaro")),
              Ruta("prefijo/share/margenes/RP_Quenaro.rpt"));

    // The class's error log.
    DB().gLogErr.clear();
    // The error box is answered with Omitir so TratamientoErrores carries on and writes its log
    // entry.
    guion_->ResponderCon(resp::kOmitir);
    DB().TratamientoErrores(ErrorEjecucion(9, QString()), std::nullopt, QStringLiteral("Prueba"));
    // The error log lands in the data folder under the name KXERR.LOG and holds the text passed to
    // TratamientoErrores.
    EXPECT_TRUE(Leer(datos + "KXERR.LOG").contains("Prueba"));

    // Nothing was written beside the program.
    EXPECT_TRUE(Archivos(Ruta("prefijo/bin")).isEmpty());
    // The installed share folder holds only the two files SetUp put there, so the settings copy
    // went to the user folder and not beside the shipped one.
    EXPECT_EQ(Archivos(Ruta("prefijo/share/margenes")),
              (QStringList{QStringLiteral("Hexamo.INI"), QStringLiteral("RP_Quenaro.rpt")}));
}

TEST_F(Carpetas, UnProgramaCompiladoSigueEscribiendoJuntoASiMismo) {
    FijarCarpetaEjecutable(Ruta("build"));
    EXPECT_EQ(ajuste::ArchivoClave(), Carpeta("build") + "margenes.clave");
    // Key file and statistics database both sit in the build folder. build holds no INI of the
    // test's, so the file name here is not read from any settings file the test wrote.
    EXPECT_EQ(ArchivoEstadisticasIncorporado(), Carpeta("build") + "DJ_JWQJQDHAWNCO.db");
    EXPECT_EQ(ExisteArchivoReporte(QString(), QStringLiteral("RP_Quenaro")),
              Ruta("build/RP_Quenaro.rpt"));
    // No folder of the user's was made.
    EXPECT_FALSE(QFileInfo::exists(Ruta("casa/.config/margenes")));
    EXPECT_FALSE(QFileInfo::exists(Ruta("casa/.local/share/margenes")));
}

// ---------------------------------------------------------------------------------------------
// The launcher

// The Exec line read back as the desktop entry rules say: string escapes first, then
// arguments split at blanks outside double quotes, with \" \` \$ \\ inside them; "%%" is "%".
QStringList ArgumentosDeExec(const QString& valor) {
    QString linea;
    for (qsizetype i = 0; i < valor.size(); ++i) {
        if (valor[i] == u'\\' && i + 1 < valor.size()) {
            const QChar s = valor[++i];
            linea += s == u's'    ? QChar(u' ')
                     : s == u'n'  ? QChar(u'\n')
                     : s == u't'  ? QChar(u'\t')
                     : s == u'r'  ? QChar(u'\r')
                     : s == u'\\' ? QChar(u'\\')
                                  : s;
            continue;
        }
        linea += valor[i];
    }
    // Second pass. hay means an argument has started, so a pair of quotes alone still gives one
    // empty argument. citado means inside double quotes.
    QStringList argumentos;
    QString actual;
    bool hay = false, citado = false;
    for (qsizetype i = 0; i < linea.size(); ++i) {
        const QChar c = linea[i];
        if (citado) {
            // Inside quotes a backslash keeps the next character. Example: the file text
            // "/opt/a\\\\$HOME/m" becomes "/opt/a\$HOME/m" after the first pass, then
            // /opt/a$HOME/m here.
            if (c == u'\\' && i + 1 < linea.size()) {
                actual += linea[++i];
            } else if (c == u'"') {
                citado = false;
            } else {
                actual += c;
            }
        } else if (c == u' ') {
            if (hay) argumentos << actual;
            actual.clear();
            hay = false;
        } else if (c == u'"') {
            // An opening quote starts an argument even before any character. This is why the exec
            // text "" reads back as one empty argument.
            citado = hay = true;
        } else {
            actual += c;
            hay = true;
        }
    }
    if (hay) argumentos << actual;
    // "%%" is undone after splitting. Example: /opt/100%%/margenes reads back as
    // /opt/100%/margenes.
    for (QString& a : argumentos) a.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return argumentos;
}

// Value of the first line that starts exactly with "key=", with no blanks allowed around '='. An
// empty string when no line matches.
QString Clave(const QString& texto, const QString& clave) {
    for (const QString& linea : texto.split(u'\n')) {
        if (linea.startsWith(clave + u'=')) return linea.mid(clave.size() + 1);
    }
    return QString();
}

// Each argument goes through ArgumentoExec's quoting and then EscaparValorDesktop's escaping. A
// plain path stays bare, while blanks, $, quotes, backslashes or backquotes bring quotes. A
// backslash is doubled twice: back\slash is written with four backslashes.
TEST(Lanzador, LosArgumentosSeCitanComoPidenLasEntradasDeEscritorio) {
    const struct {
        const char* argumento;
        const char* exec;  // as written in the file
    } casos[] = {
        {"/usr/bin/margenes", "/usr/bin/margenes"},
        {"/opt/mis programas/margenes", "\"/opt/mis programas/margenes\""},
        {"/opt/100%/margenes", "/opt/100%%/margenes"},
        {"/opt/a$HOME/m", "\"/opt/a\\\\$HOME/m\""},
        {"/opt/o'brien/m", "\"/opt/o'brien/m\""},
        {"/opt/\"x\"/m", "\"/opt/\\\\\"x\\\\\"/m\""},
        {"/opt/back\\slash/m", "\"/opt/back\\\\\\\\slash/m\""},
        {"/opt/`id`;(x)/m", "\"/opt/\\\\`id\\\\`;(x)/m\""},
        {"", "\"\""},
    };
    for (const auto& c : casos) {
        const QString argumento = QString::fromUtf8(c.argumento);
        SCOPED_TRACE(c.argumento);
        EXPECT_EQ(EscaparValorDesktop(ArgumentoExec(argumento)), QString::fromUtf8(c.exec));
        // The round trip: the written text parsed by the desktop-entry rules gives back exactly
        // the one original argument.
        EXPECT_EQ(ArgumentosDeExec(QString::fromUtf8(c.exec)), QStringList{argumento});
    }
}

TEST(Lanzador, ElTextoDevuelveElMismoComandoYRechazaCaracteresDeControl) {
    const QStringList comando{QStringLiteral("env"),
                              QStringLiteral("MARGENES_CARPETA=/srv/tienda 1/$datos"),
                              QStringLiteral("/home/ana/mis cosas/100% \"nuevo\"\\margenes")};
    // An env command with blanks, $, %, quotes and a backslash in its arguments must come back
    // from the Exec line unchanged, argument for argument.
    const QString texto =
        TextoLanzador(comando, QStringLiteral("/usr/share/margenes/margenes.svg"));
    EXPECT_TRUE(texto.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_EQ(Clave(texto, QStringLiteral("Name")), QStringLiteral("Margenes de Articulos"));
    EXPECT_EQ(Clave(texto, QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(ArgumentosDeExec(Clave(texto, QStringLiteral("Exec"))), comando);
    EXPECT_EQ(Clave(texto, QStringLiteral("Icon")),
              QStringLiteral("/usr/share/margenes/margenes.svg"));

    // A newline, tab or carriage return in any argument or in the icon path gives an empty text. A
    // newline would otherwise start a new key line in the entry.
    for (const QString& malo : {QStringLiteral("/opt/a\nIcon=/tmp/x"), QStringLiteral("/opt/\t"),
                                QStringLiteral("/opt/a\rb")}) {
        EXPECT_TRUE(TextoLanzador({malo}, QStringLiteral("margenes")).isEmpty());
        EXPECT_TRUE(TextoLanzador({QStringLiteral("/usr/bin/margenes")}, malo).isEmpty());
    }
}

TEST_F(Carpetas, ElBotonEscribeElLanzadorEnElEscritorioYEnElMenu) {
    FijarCarpetaEjecutable(Ruta("build"));
    ASSERT_TRUE(QDir().mkpath(Ruta("casa/Desktop")));
    ASSERT_TRUE(Escribir(Ruta("build/margenes.svg"), "<svg/>"));
    // With MARGENES_CARPETA set, the launcher must carry it, so the started program finds the same
    // folder.
    qputenv("MARGENES_CARPETA", Ruta("build").toUtf8());

    frmAcceso ventana;
    // A password typed in the window must not end up in either written file.
    ventana.TxtUserPassword->setText(QStringLiteral("clave-que-no-se-guarda"));
    ASSERT_TRUE(ventana.CmdLineaComando->isEnabled());
    ventana.CmdLineaComando->click();

    const QString escritorio = Ruta("casa/Desktop/Margenes de Articulos.desktop");
    const QString menu = Ruta("casa/.local/share/applications/margenes.desktop");
    // One information box lists both written paths.
    ASSERT_EQ(guion_->Cajas().size(), 1);
    EXPECT_EQ(guion_->Cajas()[0].estilo, estilo::kInformacion);
    EXPECT_TRUE(guion_->Cajas()[0].texto.contains(escritorio))
        << guion_->Cajas()[0].texto.toStdString();
    EXPECT_TRUE(guion_->Cajas()[0].texto.contains(menu));
    for (const QString& ruta : {escritorio, menu}) {
        SCOPED_TRACE(ruta.toStdString());
        const QString texto = QString::fromUtf8(Leer(ruta));
        EXPECT_EQ(Clave(texto, QStringLiteral("Name")), QStringLiteral("Margenes de Articulos"));
        EXPECT_EQ(
            ArgumentosDeExec(Clave(texto, QStringLiteral("Exec"))),
            (QStringList{QStringLiteral("env"), QStringLiteral("MARGENES_CARPETA=") + Ruta("build"),
                         QCoreApplication::applicationFilePath()}));
        // The icon is taken from the resources folder, which here is the build folder that also
        // holds margenes.svg.
        EXPECT_EQ(Clave(texto, QStringLiteral("Icon")), Ruta("build/margenes.svg"));
        EXPECT_FALSE(texto.contains(QStringLiteral("clave-que-no-se-guarda")));
        // The owner's execute bit is set on each written launcher.
        EXPECT_TRUE(QFileInfo(ruta).permissions().testFlag(QFile::ExeOwner));
    }

    // Without MARGENES_CARPETA the launcher starts the program alone.
    qunsetenv("MARGENES_CARPETA");
    // A second click rewrites the menu entry in place, now without the env prefix.
    ventana.CmdLineaComando->click();
    EXPECT_EQ(ArgumentosDeExec(Clave(QString::fromUtf8(Leer(menu)), QStringLiteral("Exec"))),
              QStringList{QCoreApplication::applicationFilePath()});
}

TEST_F(Carpetas, SinCarpetaDeEscritorioLoDiceYDejaLaEntradaDelMenu) {
    FijarCarpetaEjecutable(Ruta("build"));
    frmAcceso ventana;
    // The error box: Ignore goes on to the summary of what was written.
    guion_->ResponderCon(resp::kOmitir);
    ventana.CmdLineaComando->click();

    // Two boxes: the missing-folder error, then a summary naming only the menu entry. The desktop
    // folder is not created.
    ASSERT_EQ(guion_->Cajas().size(), 2);
    EXPECT_TRUE(guion_->Cajas()[0].texto.contains(
        QStringLiteral("No existe la carpeta del escritorio ") + Ruta("casa/Desktop")))
        << guion_->Cajas()[0].texto.toStdString();
    EXPECT_TRUE(guion_->Cajas()[1].texto.contains(QStringLiteral("applications/margenes.desktop")));
    EXPECT_FALSE(guion_->Cajas()[1].texto.contains(QStringLiteral("Desktop")));
    EXPECT_TRUE(QFileInfo::exists(Ruta("casa/.local/share/applications/margenes.desktop")));
    EXPECT_FALSE(QFileInfo::exists(Ruta("casa/Desktop")));
}

TEST_F(Carpetas, UnEscritorioQueNoSePuedeEscribirLoDice) {
    FijarCarpetaEjecutable(Ruta("build"));
    // A folder where the launcher's name is taken by a folder: the file cannot be written,
    // whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(Ruta("casa/Desktop/Margenes de Articulos.desktop")));
    frmAcceso ventana;
    ventana.CmdLineaComando->click();  // the box gets Abort
    ASSERT_GE(guion_->Cajas().size(), 1);
    EXPECT_TRUE(
        guion_->Cajas()[0].texto.contains(QStringLiteral("No se pudo escribir el acceso directo")))
        << guion_->Cajas()[0].texto.toStdString();
    // After Abort no summary box follows, so exactly one box is shown.
    EXPECT_EQ(guion_->Cajas().size(), 1);
}

}  // namespace
}  // namespace margenes

int main(int argc, char** argv) {
    // Without a display, widgets still need a Qt platform. offscreen is used only when the caller
    // chose none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The QApplication must exist before any test builds frmAcceso. It is constructed before gtest
    // reads the command line.
    QApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
