// Report file resolution: the workstation's row, the plain name's row, the default file, and the
// warning when a configured file is missing.
#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "db/db_dll.h"
#include "platform/db/sqlite/esquema.h"
#include "platform/ui/ui_guion.h"
#include "report/report_files.h"
#include "runtime/carpeta.h"
#include "startup/suite_library.h"

namespace margenes {
namespace {

// Each test gets a fresh temporary folder named in MARGENES_CARPETA, an embedded SQLite base
// inside it, the scripted UI in place of the current one, and the global connection opened
// straight on that base. TearDown undoes these steps in reverse.
class Archivos : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(carpeta_.isValid());
        // Every expected path in the tests is built with Ruta(), so report files are looked up
        // under this folder.
        qputenv("MARGENES_CARPETA", carpeta_.path().toUtf8());
        const QString base = carpeta_.filePath(QStringLiteral("demo.db"));
        db::CrearBaseIncorporada(base);
        auto guion = std::make_unique<UiGuion>();
        guion_ = guion.get();
        // InstalarUi hands back the UI it replaces, and TearDown reinstalls it. guion_ keeps a
        // plain pointer for reading the boxes the scripted UI recorded.
        anterior_ = InstalarUi(std::move(guion));
        DB().gCnn.Open(QStringLiteral("Server=sqlite;Database =%1;").arg(base));
        // The flags are set by hand because the connection is opened directly rather than through
        // a login.
        DB().gOpenFlag = true;
        DB().gEsAdmin = true;
    }
    void TearDown() override {
        // Closing only an open connection lets TearDown run even when SetUp stopped at a failed
        // assertion.
        if (DB().gCnn.State() == db::kStateOpen) DB().gCnn.Close();
        DB().gOpenFlag = false;
        InstalarUi(std::move(anterior_));
        qunsetenv("MARGENES_CARPETA");
    }
    QString Ruta(const QString& nombre) const { return carpeta_.filePath(nombre); }
    // The content is irrelevant; resolution only needs the file to exist.
    void Crear(const QString& nombre) {
        QFile f(Ruta(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{}");
    }
    // Single quotes in the name are doubled for the SQL literal, so RP_O'Brien is stored through
    // 'RP_O''Brien'.
    void Fila(const QString& nombre, const QString& archivo) {
        DB().gCnn.Execute(
            QStringLiteral("INSERT INTO TA_REPORTES (NOMBRE, Archivo) VALUES ('%1', '%2')")
                .arg(QString(nombre).replace(u'\'', QStringLiteral("''")), archivo));
    }
    // The name is copied because NombreReporte takes it by reference and rewrites it, as the end
    // of the first test checks.
    QString Resolver(const QString& nombre) {
        QString n = nombre;
        return NombreReporte(n, QString(), nullptr, QString());
    }
    // The workstation key prefix is the computer name, '|', the Windows user and '|'. Rows under
    // this prefix take precedence over the plain name.
    static QString Puesto() {
        return Equipo().NombreEquipo() + u'|' + Equipo().UsuarioWindows() + u'|';
    }

    QTemporaryDir carpeta_;
    UiGuion* guion_ = nullptr;
    std::unique_ptr<Ui> anterior_;
};

// Lookup order: the workstation row, then the plain name row, then the name plus ".rpt" in the
// program folder.
TEST_F(Archivos, ElPuestoGanaAlNombreYEsteAlPredeterminado) {
    Crear(QStringLiteral("RP_Quenaro.rpt"));
    Crear(QStringLiteral("general.rpt"));
    Crear(QStringLiteral("mio.RPT"));
    // No configuration: the default file, without a message.
    EXPECT_EQ(Resolver(QStringLiteral("RP_Quenaro")), Ruta(QStringLiteral("RP_Quenaro.rpt")));
    // The plain name's row, a bare name taken from the program folder.
    Fila(QStringLiteral("RP_Quenaro"), QStringLiteral("general"));
    EXPECT_EQ(Resolver(QStringLiteral("RP_Quenaro")), Ruta(QStringLiteral("general.rpt")));
    // The workstation's row wins; an extension in any case is used as it is.
    Fila(Puesto() + QStringLiteral("RP_Quenaro"), Ruta(QStringLiteral("mio.RPT")));
    // The full path stored in the row is returned unchanged, so the upper-case extension is kept
    // and no ".rpt" is added.
    EXPECT_EQ(Resolver(QStringLiteral("RP_Quenaro")), Ruta(QStringLiteral("mio.RPT")));
    EXPECT_TRUE(guion_->Cajas().isEmpty());
    // The caller's name became the workstation key.
    QString nombre = QStringLiteral("RP_Quenaro");
    NombreReporte(nombre, QString(), nullptr, QString());
    // On a workstation match, the caller's variable ends up holding the full workstation key.
    EXPECT_EQ(nombre, Puesto() + QStringLiteral("RP_Quenaro"));
}

// The row points at a file that does not exist. Exactly one warning box is shown, and it names the
// configured file, the report name and the default file that replaces it.
TEST_F(Archivos, ArchivoConfiguradoQueFaltaAvisaYUsaElPredeterminado) {
    Crear(QStringLiteral("RP_Quenaro.rpt"));
    Fila(QStringLiteral("RP_Quenaro"), Ruta(QStringLiteral("no_esta.rpt")));
    EXPECT_EQ(Resolver(QStringLiteral("RP_Quenaro")), Ruta(QStringLiteral("RP_Quenaro.rpt")));
    ASSERT_EQ(guion_->Cajas().size(), 1);
    const CajaMostrada& caja = guion_->Cajas().first();
    EXPECT_EQ(caja.titulo, QStringLiteral("Aviso al Operador"));
    EXPECT_EQ(caja.estilo, 16);
    EXPECT_EQ(caja.texto,
              QStringLiteral("No se encuentra el Archivo ") + Ruta(QStringLiteral("no_esta.rpt")) +
                  QStringLiteral(" (RP_Quenaro) por favor verifique la configuración de "
                                 "Reportes\r\n Se tomara en su lugar el formulario ") +
                  Ruta(QStringLiteral("RP_Quenaro.rpt")));
}

// With no row, the configured file name is empty, so the warning shows only the folder path
// followed by ".rpt".
TEST_F(Archivos, SinConfiguracionNiArchivoAvisaPorLaCarpetaSola) {
    // No row and no default file: the warning names the folder followed by ".rpt", and the
    // default file is returned all the same.
    EXPECT_EQ(Resolver(QStringLiteral("RP_Quenaro_SinGrupo")),
              Ruta(QStringLiteral("RP_Quenaro_SinGrupo.rpt")));
    ASSERT_EQ(guion_->Cajas().size(), 1);
    // Only the start of the text is compared, up to the report name in parentheses.
    EXPECT_TRUE(guion_->Cajas().first().texto.startsWith(
        QStringLiteral("No se encuentra el Archivo ") + Util().CarpetaConBarra(CarpetaPrograma()) +
        QStringLiteral(".rpt (RP_Quenaro_SinGrupo)")));
}

// The quote in the name must survive both the insert and the lookup query; no box means the row
// was found.
TEST_F(Archivos, NombreConComillaNoRompeLaConsulta) {
    Crear(QStringLiteral("otro.rpt"));
    Fila(QStringLiteral("RP_O'Brien"), QStringLiteral("otro"));
    EXPECT_EQ(Resolver(QStringLiteral("RP_O'Brien")), Ruta(QStringLiteral("otro.rpt")));
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

}  // namespace
}  // namespace margenes

int main(int argc, char** argv) {
    // Without a display, Qt falls back to the offscreen platform, but a value already set by the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
