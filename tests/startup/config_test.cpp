// The configuration store on real database files, the global settings read from it, the usage
// record of a program start, and the lookup engine's own configuration.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

#include "db/db_dll.h"
#include "lookup/lib_clscons3.h"
#include "platform/db/codigos.h"
#include "platform/db/fabrica.h"
#include "platform/db/fallas/motor_con_fallas.h"
#include "platform/db/recordset.h"
#include "platform/db/sqlite/esquema.h"
#include "platform/ui/ui_guion.h"
#include "runtime/carpeta.h"
#include "runtime/paso.h"
#include "runtime/texto.h"
#include "startup/acceso.h"
#include "startup/config_store.h"
#include "startup/globales.h"
#include "startup/suite_library.h"
#include "startup/variables_globales.h"

// Readable texts in failure messages.
void PrintTo(const QString& texto, std::ostream* salida) {
    *salida << '"' << texto.toStdString() << '"';
}

namespace margenes {
namespace {

// Points the given DB_Dll at a sqlite file as the given user with a fixed password, then opens it.
// The connection must be open afterwards.
void Abrir(DB_Dll& d, const QString& archivo, const QString& usuario) {
    d.gServidor = QStringLiteral("sqlite");
    d.gDBName = archivo;
    d.gUsuario = usuario;
    d.gUserPassWord = QStringLiteral("clave");
    QString cadena;
    d.OpenServerADODB(false, 3, cadena, true, false);
    ASSERT_TRUE(d.gOpenFlag);
}

// Runs a statement on the connection without reading any result back.
void Ejecutar(DB_Dll& d, const QString& sql) {
    d.gCnn.Execute(sql);
}

// The rows of a query, every value as read.
QList<QList<Valor>> Filas(DB_Dll& d, const QString& sql) {
    // Forward-only, read-only pass: each row becomes a list of its values in column order, and the
    // recordset is closed before returning.
    QList<QList<Valor>> filas;
    db::Recordset rs;
    rs.Open(sql, &d.gCnn, db::kCursorForwardOnly, db::kLockReadOnly);
    while (!rs.Eof()) {
        QList<Valor> fila;
        for (int i = 0; i < rs.Fields().Count(); ++i) fila << rs.Fields().Item(i).Value();
        filas << fila;
        rs.MoveNext();
    }
    rs.Close();
    return filas;
}

class Configuracion : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(carpeta_.isValid());
        // MARGENES_CARPETA sends all of the program's files into the temporary folder for the
        // whole test.
        qputenv("MARGENES_CARPETA", carpeta_.path().toUtf8());
        // The module error treatment keeps its log in TMP.
        viejoTemp_ = qgetenv("TEMP");
        viejoTmp_ = qgetenv("TMP");
        // TEMP and TMP point at the temporary folder so the error log lands there. Their earlier
        // values are kept for TearDown.
        qputenv("TEMP", carpeta_.path().toUtf8());
        qputenv("TMP", carpeta_.path().toUtf8());
        archivo_ = carpeta_.filePath(QStringLiteral("demo.db"));
        estadisticas_ = carpeta_.filePath(QStringLiteral("estadisticas.db"));
        // Both database files are created fresh for each test, so rows written by one test never
        // reach the next.
        db::CrearBaseIncorporada(archivo_);
        db::CrearBaseEstadisticas(estadisticas_);
        // Every engine the factory creates is wrapped in a MotorConFallas sharing control_.
        // control_->textos then holds the text of each statement sent, which TextosCon searches.
        control_ = std::make_shared<db::ControlFallas>();
        db::InstalarEnvoltorioMotor([control = control_](std::unique_ptr<db::Motor> real) {
            return std::make_unique<db::MotorConFallas>(std::move(real), control);
        });
        // InstalarUi takes ownership. guion_ is only a borrowed pointer for reading the boxes
        // shown and scripting answers.
        auto guion = std::make_unique<UiGuion>();
        guion_ = guion.get();
        anterior_ = InstalarUi(std::move(guion));
        // The shared connections and all globals are reset before each test and again in TearDown,
        // so no state leaks between tests.
        DB().Reiniciar();
        DBEstadisticas().Reiniciar();
        ReiniciarGlobales();
        ReiniciarVariablesGlobales();
    }
    void TearDown() override {
        DB().Reiniciar();
        DBEstadisticas().Reiniciar();
        ReiniciarGlobales();
        ReiniciarVariablesGlobales();
        InstalarUi(std::move(anterior_));
        // An empty wrapper function removes the wrapping for engines created after this test.
        db::InstalarEnvoltorioMotor({});
        qputenv("TEMP", viejoTemp_);
        qputenv("TMP", viejoTmp_);
        qunsetenv("MARGENES_CARPETA");
    }

    // Opens the main database as usuario and records the same name as the logged-in user.
    void Conectar(const QString& usuario = QStringLiteral("demo")) {
        Abrir(DB(), archivo_, usuario);
        gUsuarioLogeado = usuario;
    }
    void ConectarEstadisticas() { Abrir(DBEstadisticas(), estadisticas_, QStringLiteral("est")); }

    // Puts one key into the main configuration table (NULL for std::nullopt).
    void Poner(const QString& clave, std::optional<QString> valor,
               std::optional<QString> aux = std::nullopt) {
        // SQL literal with each quote doubled, or NULL for nullopt. Example: O'BRIEN becomes
        // 'O''BRIEN'.
        const auto literal = [](const std::optional<QString>& v) {
            return v ? u'\'' + QString(*v).replace(u'\'', QStringLiteral("''")) + u'\''
                     : QStringLiteral("NULL");
        };
        // Deleting before inserting leaves at most one row per key, whatever the table held.
        Ejecutar(DB(),
                 QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = ") + literal(clave));
        Ejecutar(DB(),
                 QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, ValorAux) VALUES (") +
                     literal(clave) + u',' + literal(valor) + u',' + literal(aux) + u')');
    }

    // Statements seen by the wrapper that contain parte, ignoring case, in the order they were
    // sent.
    QStringList TextosCon(const QString& parte) const {
        QStringList t;
        for (const QString& s : control_->textos) {
            if (s.contains(parte, Qt::CaseInsensitive)) t << s;
        }
        return t;
    }

    QTemporaryDir carpeta_;
    QString archivo_;
    QString estadisticas_;
    QByteArray viejoTemp_;
    QByteArray viejoTmp_;
    std::shared_ptr<db::ControlFallas> control_;
    UiGuion* guion_ = nullptr;
    std::unique_ptr<Ui> anterior_;
};

// ---- Cfg / CfgKX -------------------------------------------------------------------------------

TEST_F(Configuracion, LecturaDeClaves) {
    Conectar();
    Poner(QStringLiteral("NULO"), std::nullopt, std::nullopt);
    Poner(QStringLiteral("CON AUX"), QStringLiteral(" valor "), QStringLiteral(" aux "));
    Poner(QStringLiteral("O'BRIEN"), QStringLiteral("comilla"));
    Poner(QStringLiteral("THEME"), QStringLiteral("   "));

    struct Caso {
        const char* clave;
        const char* valor;
        const char* aux;
    };
    // NOMBRE is not put by this test. Its row comes with the embedded database.
    const Caso casos[] = {
        {"NO_EXISTE", " ", ""},  // a missing key reads as one blank
        {"NOMBRE", "Distribuidora Los Andes S.A.", ""},
        {"  nombre  ", "Distribuidora Los Andes S.A.", ""},  // trimmed, any case
        {"NULO", "", ""},                                    // Null reads as empty
        {"CON AUX", " valor ", " aux "},                     // values come back untrimmed
        {"o'brien", "comilla", ""},  // a quote in the key still finds its row
        {"X' OR '1'='1", " ", ""},   // and cannot widen the condition
        {"THEME", "1", ""},          // a blank theme is the first one
    };
    for (const Caso& c : casos) {
        // aux starts as "previo", so each case shows Cfg overwrites it, with an empty text when
        // the key has no auxiliary value.
        QString aux = QStringLiteral("previo");
        EXPECT_EQ(Cfg(QString::fromLatin1(c.clave), &aux), QString::fromLatin1(c.valor)) << c.clave;
        EXPECT_EQ(aux, QString::fromLatin1(c.aux)) << c.clave;
    }
    // With the THEME row deleted, the theme still reads as the first one.
    Ejecutar(DB(), QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'THEME'"));
    EXPECT_EQ(Cfg(QStringLiteral("theme")), QStringLiteral("1"));

    // A statement hidden in a key runs nowhere.
    EXPECT_EQ(Cfg(QStringLiteral("x'; DELETE FROM TA_CONFIGURACION; --")), QStringLiteral(" "));
    // The table still has rows after that key was read, and no box was shown for any of the reads.
    EXPECT_FALSE(Filas(DB(), QStringLiteral("SELECT CLAVE FROM TA_CONFIGURACION")).isEmpty());
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

TEST_F(Configuracion, TablaYSentencia) {
    Conectar();
    Cfg(QStringLiteral(" PIVA "));
    // Reading with a blank table name sets it to the default.
    EXPECT_EQ(gTablaConfiguracion, QStringLiteral("TA_CONFIGURACION"));  // blank: the default
    ASSERT_EQ(TextosCon(QStringLiteral("PIVA")).size(), 1);
    // The exact statement sent: the key trimmed, table hint in lower case, two blanks before
    // WHERE.
    EXPECT_EQ(
        TextosCon(QStringLiteral("PIVA")).first(),
        QStringLiteral(
            "SELECT VALOR, valoraux FROM TA_CONFIGURACION with(nolock)  WHERE CLAVE = 'PIVA'"));

    // The two bracketed date keys are asked for in upper case, statement and all.
    gTablaConfiguracion = QStringLiteral("ta_configuracion");
    Poner(QStringLiteral("[FECHA HASTA]"), QStringLiteral("31/12/2026"));
    EXPECT_EQ(Cfg(QStringLiteral(" [Fecha Hasta] ")), QStringLiteral("31/12/2026"));
    EXPECT_EQ(TextosCon(QStringLiteral("[FECHA HASTA]'")).last(),
              QStringLiteral("SELECT VALOR, VALORAUX FROM TA_CONFIGURACION WITH(NOLOCK)  WHERE "
                             "CLAVE = '[FECHA HASTA]'"));
    // A bracketed key that is not one of those two is sent in the case given.
    Cfg(QStringLiteral("[fecha desdex]"));
    EXPECT_TRUE(TextosCon(QStringLiteral("'[fecha desdex]'")).size() == 1);
}

TEST_F(Configuracion, SinConexionNoSeLeeNada) {
    QString aux = QStringLiteral("previo");
    // Without a connection the result is an empty text, not the single blank of a missing key, and
    // aux keeps its earlier value.
    EXPECT_EQ(Cfg(QStringLiteral("NOMBRE"), &aux), QString());
    EXPECT_EQ(aux, QStringLiteral("previo"));
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

TEST_F(Configuracion, ErroresDeLectura) {
    // A missing table: the recordset's own treatment answers first, then the reader's.
    struct Caso {
        int respuestaLectura;
        const char* esperado;
    };
    const Caso casos[] = {
        {3, ""},   // Abort leaves with an empty text
        {4, ""},   // Retry leaves too
        {5, " "},  // Ignore goes on as if there were no row
    };
    Conectar();
    for (const Caso& c : casos) {
        // Clears the recorded boxes so each case counts only its own two.
        guion_->Olvidar();
        gTablaConfiguracion = QStringLiteral("NO_HAY_TABLA");
        // The first answer, 3, goes to the recordset's box. The second goes to Cfg's own box, and
        // it alone decides the result.
        guion_->ResponderCon({3, c.respuestaLectura});
        EXPECT_EQ(Cfg(QStringLiteral("NOMBRE")), QString::fromLatin1(c.esperado))
            << c.respuestaLectura;
        // Both boxes appear in every case: AbrirRecordset's first, then the one titled with "- Cfg
        // ".
        ASSERT_EQ(guion_->Cajas().size(), 2);
        EXPECT_TRUE(guion_->Cajas()[0].titulo.contains(QStringLiteral("AbrirRecordset")));
        EXPECT_TRUE(guion_->Cajas()[1].titulo.contains(QStringLiteral("- Cfg ")))
            << guion_->Cajas()[1].titulo.toStdString();
    }
}

// ---- GrabaCfgKX on the statistics database ------------------------------------------------------

TEST_F(Configuracion, GrabacionEnEstadisticas) {
    Conectar();
    ConectarEstadisticas();
    gTablaConfiguracion = QStringLiteral("ta_configuracion");
    const QString consulta = QStringLiteral(
        "SELECT CLAVE, VALOR, ValorAux, Grupo, PoliticaNegocio FROM TA_CONFIGURACION");

    // A new key: stored trimmed and upper-case.
    GrabaCfgKX(QStringLiteral(" TimeOut "), Valor(0), QString(), false,
               QStringLiteral("BaseDeDatos"), true);
    auto filas = Filas(DBEstadisticas(), consulta);
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas[0][0].ComoTexto(), QStringLiteral("TIMEOUT"));
    EXPECT_EQ(filas[0][1].ComoTexto(), QStringLiteral("0"));
    // An empty auxiliary value is stored as NULL.
    EXPECT_TRUE(filas[0][2].EsNulo());
    EXPECT_EQ(filas[0][3].ComoTexto(), QStringLiteral("BaseDeDatos"));
    EXPECT_FALSE(filas[0][4].ComoBooleano());
    // CfgKX reads from the statistics database, with the key in any case.
    EXPECT_EQ(CfgKX(QStringLiteral("timeout")), QStringLiteral("0"));

    // The same key again: updated, with an auxiliary value.
    GrabaCfgKX(QStringLiteral("timeout"), Valor(QStringLiteral("  500 ")),
               QStringLiteral(" extra "), true, QStringLiteral("G"), true);
    filas = Filas(DBEstadisticas(), consulta);
    ASSERT_EQ(filas.size(), 1);
    // With trimming on, both the value and the auxiliary value are stored trimmed.
    EXPECT_EQ(filas[0][1].ComoTexto(), QStringLiteral("500"));
    EXPECT_EQ(filas[0][2].ComoTexto(), QStringLiteral("extra"));
    EXPECT_EQ(filas[0][3].ComoTexto(), QStringLiteral("G"));
    EXPECT_TRUE(filas[0][4].ComoBooleano());

    // Without trimming and with no auxiliary value: the value as given, the stored aux kept.
    GrabaCfgKX(QStringLiteral("TIMEOUT"), Valor(QStringLiteral("  500 ")), QString(), true,
               QStringLiteral("G"), false);
    filas = Filas(DBEstadisticas(), consulta);
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas[0][1].ComoTexto(), QStringLiteral("  500 "));
    EXPECT_EQ(filas[0][2].ComoTexto(), QStringLiteral("extra"));
    QString aux;
    EXPECT_EQ(CfgKX(QStringLiteral("TIMEOUT"), &aux), QStringLiteral("  500 "));
    EXPECT_EQ(aux, QStringLiteral("extra"));

    // The key is looked up as given: with a leading blank it is not found, and the new row
    // (trimmed, so the same key) is refused without a word.
    GrabaCfgKX(QStringLiteral(" TIMEOUT"), Valor(QStringLiteral("9")), QString(), false, QString(),
               true);
    filas = Filas(DBEstadisticas(), consulta);
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas[0][1].ComoTexto(), QStringLiteral("  500 "));

    // A key with a quote is one key.
    GrabaCfgKX(QStringLiteral("o'k"), Valor(QStringLiteral("1")), QString(), false, QString(),
               true);
    // The quote is stored as part of the key, so "o'k" becomes a second row. It reads back under
    // any case.
    EXPECT_EQ(Filas(DBEstadisticas(), consulta).size(), 2);
    EXPECT_EQ(CfgKX(QStringLiteral("O'K")), QStringLiteral("1"));

    // Nothing was written to the main database, and nothing was shown.
    EXPECT_TRUE(
        Filas(DB(), QStringLiteral("SELECT CLAVE FROM TA_CONFIGURACION WHERE CLAVE = 'TIMEOUT' "
                                   "AND VALOR <> '360'"))
            .isEmpty());
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

TEST_F(Configuracion, GrabacionSinConexionDeEstadisticas) {
    Conectar();
    gTablaConfiguracion = QStringLiteral("ta_configuracion");
    // With no statistics connection, nothing is shown and the main database's value stays as it
    // was.
    GrabaCfgKX(QStringLiteral("NOMBRE"), Valor(QStringLiteral("otro")), QString(), false, QString(),
               true);
    EXPECT_TRUE(guion_->Cajas().isEmpty());
    EXPECT_EQ(Cfg(QStringLiteral("NOMBRE")), QStringLiteral("Distribuidora Los Andes S.A."));
}

// ---- CargarVariablesGlobales -----------------------------------------------------------------

// Every setting away from what an empty table gives, so that each assignment shows.
void Ensuciar() {
    // Every option is set to true, the opposite of what an empty table gives. A load that skipped
    // one would leave it true.
    for (bool* b : {&gMostrarStockEnConsultas,
                    &gExigeClaveConsultaLike,
                    &gUsaConsultaLike,
                    &gSSConfidencialidad,
                    &gUsaMultilesMonedas,
                    &gUsaFacturaProforma,
                    &gUsaCCosto,
                    &gUsaStkStockUdkg,
                    &gRazonSocialPorUneg,
                    &gValidaCodigoBarra,
                    &gVModificaCPrecio,
                    &gCModificaCPrecio,
                    &gMaderera,
                    &gPideClaveStockNeg,
                    &gPideClaveMarkUpBase,
                    &gPideClaveLimiteCredito,
                    &gSSBloqueoActivo,
                    &gUtilizarFechaDia,
                    &gAsignacionAutomaticaDeLoteING,
                    &gAsignacionAutomaticaDeLoteINGOP}) {
        *b = true;
    }
    // Set to false because an empty table sets this one to true.
    gModuloOrdenDeTrabajo = false;
    for (QString* t :
         {&gTituloClientes, &gTituloProveedores, &gCantidadDecimales, &gUnidadMedidaM3,
          &gUnidadMedidaBL, &gUnidadMedidaKG, &gMadTiras, &gMadP2, &gMadML, &gMadM2, &gMadHojas,
          &gMadMLP2, &gMadM2P2, &gMadMLM2, &gCuentaCtroDist, &gTopDefault}) {
        *t = QStringLiteral("sucio");
    }
    gPeriodo = 9;
    gColorFondo = 5;
    gColorLetra = 5;
    gMaxDto = Moneda::DesdeEntero(9);
    gMaxDtoProforma = Moneda::DesdeEntero(9);
    gCondIvaEmpresa = 9;
}

TEST_F(Configuracion, TablaVacia) {
    Conectar();
    Ejecutar(DB(), QStringLiteral("DELETE FROM TA_CONFIGURACION"));
    Ensuciar();
    // The folder passed in prefixes gArchivoTareasDoc, as the check below it shows.
    CargarVariablesGlobales(QStringLiteral("/programa/"));

    int i = 0;
    for (bool b : {gMostrarStockEnConsultas,
                   gExigeClaveConsultaLike,
                   gUsaConsultaLike,
                   gSSConfidencialidad,
                   gUsaMultilesMonedas,
                   gUsaFacturaProforma,
                   gUsaCCosto,
                   gUsaStkStockUdkg,
                   gRazonSocialPorUneg,
                   gValidaCodigoBarra,
                   gVModificaCPrecio,
                   gCModificaCPrecio,
                   gMaderera,
                   gPideClaveStockNeg,
                   gPideClaveMarkUpBase,
                   gPideClaveLimiteCredito,
                   gSSBloqueoActivo,
                   gUtilizarFechaDia,
                   gAsignacionAutomaticaDeLoteING,
                   gAsignacionAutomaticaDeLoteINGOP}) {
        EXPECT_FALSE(b) << "option " << i;
        ++i;
    }
    EXPECT_TRUE(gModuloOrdenDeTrabajo);
    // With no CFondo row, the background is 0xFFFF00 and the text colour 0.
    EXPECT_EQ(gColorFondo, 0xFFFF00);
    EXPECT_EQ(gColorLetra, 0);
    EXPECT_EQ(gCondIvaEmpresa, 1);
    EXPECT_EQ(gTopDefault, QStringLiteral("1000"));
    // CantidadDecimales is read raw, so a missing key keeps the single blank of a missing key.
    EXPECT_EQ(gCantidadDecimales, QStringLiteral(" "));
    for (const QString& t : {gTituloClientes, gTituloProveedores, gUnidadMedidaM3, gUnidadMedidaBL,
                             gUnidadMedidaKG, gMadTiras, gMadP2, gMadML, gMadM2, gMadHojas,
                             gMadMLP2, gMadM2P2, gMadMLM2, gCuentaCtroDist}) {
        EXPECT_EQ(t, QString());
    }
    EXPECT_EQ(gPeriodo, 0);
    EXPECT_EQ(gMaxDto, Moneda());
    EXPECT_EQ(gMaxDtoProforma, Moneda());
    // Loading sets the configuration table name to the lower-case default.
    EXPECT_EQ(gTablaConfiguracion, QStringLiteral("ta_configuracion"));
    EXPECT_EQ(gArchivoTareasDoc, QStringLiteral("/programa/KXDOCTareas.kxw"));
    // The same business unit that UsuarioDeLaSesion expects when the user's row gives none.
    EXPECT_EQ(gUNegocio, QStringLiteral("   1"));
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

TEST_F(Configuracion, ReglasDeLectura) {
    struct Caso {
        const char* clave;
        const char* valor;
        std::function<QString()> leer;
        const char* esperado;
    };
    // Each reader captures a reference to the global, so c.leer() reads the value after
    // CargarVariablesGlobales, not when the table was built.
    const auto si = [](const bool& v) { return [&v] { return QString(v ? "True" : "False"); }; };
    const auto texto = [](const QString& v) { return [&v] { return v; }; };
    const auto numero = [](const auto& v) { return [&v] { return QString::number(v); }; };
    const auto dinero = [](const Moneda& v) { return [&v] { return v.Texto(); }; };
    const Caso casos[] = {
        // SI: exact text in any case, not trimmed.
        {"UsaConsultaLike", "Si", si(gUsaConsultaLike), "True"},
        {"UsaConsultaLike", "si", si(gUsaConsultaLike), "True"},
        {"UsaConsultaLike", " SI", si(gUsaConsultaLike), "False"},
        {"MostrarStockenConsultas", "sI", si(gMostrarStockEnConsultas), "True"},
        {"SS_CONFIDENCIALIDAD", "SI", si(gSSConfidencialidad), "True"},
        // SI-trim.
        {"RazonSocialPorUneg", " SI ", si(gRazonSocialPorUneg), "True"},
        {"VALIDACODIGOBARRA", "no", si(gValidaCodigoBarra), "False"},
        // no-NO.
        {"ModuloOrdenDeTrabajo", " no ", si(gModuloOrdenDeTrabajo), "False"},
        {"ModuloOrdenDeTrabajo", "N", si(gModuloOrdenDeTrabajo), "True"},
        // set-unless: blank or exactly "NO" (any case) is False.
        {"V_ModificaCPrecio", "no", si(gVModificaCPrecio), "False"},
        {"V_ModificaCPrecio", "N", si(gVModificaCPrecio), "True"},
        {"V_ModificaCPrecio", "   ", si(gVModificaCPrecio), "False"},
        {"V_ModificaCPrecio", " NO", si(gVModificaCPrecio), "True"},
        {"PideClave_LimiteCredito", "SI", si(gPideClaveLimiteCredito), "True"},
        // text and raw.
        {"TituloClientes", "  Socios  ", texto(gTituloClientes), "Socios"},
        {"CantidadDecimales", " 3 ", texto(gCantidadDecimales), " 3 "},
        {"MAD_ML_M2", " x ", texto(gMadMLM2), "x"},
        {"Top_Default", " 50 ", texto(gTopDefault), " 50 "},
        {"Top_Default", "   ", texto(gTopDefault), "1000"},
        // int: the leading number, rounded half to even; beyond 16 bits the value stays.
        {"PERIODO", "12.5", numero(gPeriodo), "12"},
        {"PERIODO", "7abc", numero(gPeriodo), "7"},
        {"PERIODO", "40000", numero(gPeriodo), "9"},
        {"CONDIVAEMPRESA", "0", numero(gCondIvaEmpresa), "1"},
        {"CONDIVAEMPRESA", "4", numero(gCondIvaEmpresa), "4"},
        // colour.
        {"CFondo", "255", numero(gColorFondo), "255"},
        {"CFondo", "0", numero(gColorFondo), "16776960"},  // cyan, FFFF00
        {"CLetra", "16777215", numero(gColorLetra), "16777215"},
        // money.
        {"MaxDto", " 12.34567 ", dinero(gMaxDto), "12.3457"},
        {"MaxDtoProforma", "abc", dinero(gMaxDtoProforma), "0"},
    };
    Conectar();
    for (const Caso& c : casos) {
        // Each case starts from a table holding only its own key and from dirty globals, so only
        // that key's rule decides the value.
        Ejecutar(DB(), QStringLiteral("DELETE FROM TA_CONFIGURACION"));
        Poner(QString::fromLatin1(c.clave), QString::fromLatin1(c.valor));
        Ensuciar();
        CargarVariablesGlobales(QStringLiteral("/p/"));
        EXPECT_EQ(c.leer(), QString::fromLatin1(c.esperado)) << c.clave << " = '" << c.valor << "'";
    }

    // "CONDIVA" stands in for a zero "CONDIVAEMPRESA".
    Ejecutar(DB(), QStringLiteral("DELETE FROM TA_CONFIGURACION"));
    Poner(QStringLiteral("CONDIVAEMPRESA"), QStringLiteral("0"));
    Poner(QStringLiteral("CONDIVA"), QStringLiteral("3"));
    CargarVariablesGlobales(QStringLiteral("/p/"));
    EXPECT_EQ(gCondIvaEmpresa, 3);
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

TEST_F(Configuracion, UsuarioDeLaSesion) {
    Conectar();
    // A second user whose name holds a quote, with its own business unit and proforma permission.
    Ejecutar(DB(), QStringLiteral("INSERT INTO TA_USUARIOS (Nombre, UNegocio, verproforma) "
                                  "VALUES ('o''neil', '   7', 1)"));
    struct Caso {
        const char* usuario;
        const char* proforma;  // "UsaFacturaProforma"
        const char* actualizacion;
        const char* unegocio;
        bool proformaEsperada;
    };
    // The updates accumulate, so the cases must run in this order. Row one starts with the seeded
    // verproforma of 0, and later cases see the changes made by earlier ones.
    const Caso casos[] = {
        {"demo", "SI", "", "   1", false},  // the row's verproforma (0) wins
        {"demo", "NO", "UPDATE TA_USUARIOS SET verproforma = 1 WHERE Nombre = 'demo'", "   1",
         false},  // without the option the row is not asked
        {"demo", "SI",
         "UPDATE TA_USUARIOS SET UNegocio = NULL, verproforma = 1 WHERE Nombre = 'demo'", "   1",
         true},
        {"demo", "SI", "UPDATE TA_USUARIOS SET UNegocio = '  12' WHERE Nombre = 'demo'", "  12",
         true},
        {"o'neil", "SI", "", "   7", true},  // a quote in the user name finds its row
        {"nadie", "SI", "", "   1", true},   // no row: the configured option stays
    };
    for (const Caso& c : casos) {
        gUsuarioLogeado = QString::fromLatin1(c.usuario);
        Poner(QStringLiteral("UsaFacturaProforma"), QString::fromLatin1(c.proforma));
        // An empty update text is skipped by testing its first character.
        if (*c.actualizacion) Ejecutar(DB(), QString::fromLatin1(c.actualizacion));
        CargarVariablesGlobales(QStringLiteral("/p/"));
        EXPECT_EQ(gUNegocio, QString::fromLatin1(c.unegocio)) << c.usuario << c.actualizacion;
        EXPECT_EQ(gUsaFacturaProforma, c.proformaEsperada) << c.usuario << c.actualizacion;
    }
}

// ---- RegistrarAcceso ---------------------------------------------------------------------------

struct FilaAcceso {
    QString maquina, usuario, formulario, tarea, ingreso, nombreUsuario;
};

QList<FilaAcceso> Accesos() {
    QList<FilaAcceso> filas;
    for (const auto& f :
         Filas(DB(), QStringLiteral("SELECT Maquina, Usuario, Formulario, Tarea, Ingreso, "
                                    "NombreUsuario FROM Control_Acceso ORDER BY Id"))) {
        // NULL columns are read through SinNulo so every field compares as text.
        const auto t = [&](int i) { return Util().SinNulo(f[i]).ComoTexto(); };
        filas << FilaAcceso{t(0), t(1), t(2), t(3), t(4), t(5)};
    }
    return filas;
}

TEST_F(Configuracion, RegistroDeUnUsuarioSinTarea) {
    Conectar(QStringLiteral("ana"));
    gUsuarioLogeado.clear();
    const QDateTime antes = QDateTime::currentDateTime();
    // With no logged-in user set, RegistrarAcceso takes the connection's user and records it as
    // logged in.
    RegistrarAcceso(QString());
    const QDateTime despues = QDateTime::currentDateTime();

    EXPECT_EQ(gUsuarioLogeado, QStringLiteral("ana"));
    const auto filas = Accesos();
    ASSERT_EQ(filas.size(), 1);
    // The machine name trimmed and upper-cased, the user upper-cased, the form the executable's
    // name upper-cased. NombreUsuario keeps the user's case.
    EXPECT_EQ(filas[0].maquina, Recortar(Equipo().NombreEquipo()).toUpper());
    EXPECT_EQ(filas[0].usuario, QStringLiteral("ANA"));
    EXPECT_EQ(filas[0].formulario, NombreEjecutable().toUpper());
    EXPECT_EQ(filas[0].tarea, QString());
    EXPECT_EQ(filas[0].nombreUsuario, QStringLiteral("ana"));
    // Sent as "dd/mm/yy hh:mm", kept by the database as a date-time.
    const auto minuto = [](const QDateTime& m) {
        return QDateTime(m.date(), QTime(m.time().hour(), m.time().minute()));
    };
    const Valor ingreso = Filas(DB(), QStringLiteral("SELECT Ingreso FROM Control_Acceso"))[0][0];
    EXPECT_TRUE(ingreso.ComoFecha() == minuto(antes) || ingreso.ComoFecha() == minuto(despues))
        << filas[0].ingreso.toStdString();

    // The permission lookup, as the server receives it (the blank after the user included).
    const QStringList consultas = TextosCon(QStringLiteral("FROM TA_TAREAS"));
    // Exactly one permission lookup, matching the program's name with LIKE on TA_MENU.Proceso.
    ASSERT_EQ(consultas.size(), 1);
    EXPECT_TRUE(consultas[0].endsWith(QStringLiteral("WHERE (TA_TAREAS.USUARIO = 'ana ') AND "
                                                     "(TA_MENU.Proceso LIKE '%") +
                                      NombreEjecutable() + QStringLiteral("%')")))
        << consultas[0].toStdString();
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

TEST_F(Configuracion, TareaSegunElUsuarioYElPrograma) {
    struct Caso {
        const char* usuario;  // "=base" stands for the database's own name
        const char* formulario;
        const char* formularioRegistrado;
        const char* tarea;  // "=programa" stands for the executable's name
        bool consulta;
    };
    // When the lookup finds no rows, the database owner gets the program's name as the task.
    // TIMERTAREAS is recorded without any lookup. A trailing digit is dropped, as in ventas2 to
    // VENTAS. A granted task is recorded as found.
    const Caso casos[] = {
        {"=base", "", "=programa", "=programa", true},  // the database owner
        {"wcnhwavxsc ebhvkp un", "Cualquiera", "CUALQUIERA", "=programa", true},
        {"ana", "Cualquiera", "CUALQUIERA", "", true},
        {"=base", "TIMERTAREAS", "TIMERTAREAS", "", false},  // utilities are not looked up
        {"ana", "ventas2", "VENTAS", "", true},              // recorded under the common name
        {"ana", "Ab'c", "ABC", "", true},                    // the apostrophe is dropped
        {"o'neil", "X", "X", "", true},
        {"demo", "MARGENES", "MARGENES", "MARGENES DE ARTICULOS", true},  // a granted task
    };
    for (const Caso& c : casos) {
        // The connection is reset and the statement log cleared, so each case counts only its own
        // lookup.
        DB().Reiniciar();
        control_->textos.clear();
        const QString usuario = QString::fromLatin1(c.usuario) == QStringLiteral("=base")
                                    ? archivo_
                                    : QString::fromLatin1(c.usuario);
        Conectar(usuario);
        // Rows from earlier cases are removed so each case leaves exactly one row.
        Ejecutar(DB(), QStringLiteral("DELETE FROM Control_Acceso"));
        RegistrarAcceso(QString::fromLatin1(c.formulario));
        const auto filas = Accesos();
        ASSERT_EQ(filas.size(), 1) << c.usuario << " " << c.formulario;
        const auto sustituir = [&](const char* t) {
            return QString::fromLatin1(t) == QStringLiteral("=programa")
                       ? NombreEjecutable().toUpper()
                       : QString::fromLatin1(t);
        };
        EXPECT_EQ(filas[0].formulario, sustituir(c.formularioRegistrado)) << c.usuario;
        EXPECT_EQ(filas[0].tarea, sustituir(c.tarea)) << c.usuario << " " << c.formulario;
        // Both user columns lose the apostrophe. Only Usuario is upper-cased.
        EXPECT_EQ(filas[0].usuario, QString(usuario).remove(u'\'').toUpper());
        EXPECT_EQ(filas[0].nombreUsuario, QString(usuario).remove(u'\''));
        EXPECT_EQ(TextosCon(QStringLiteral("FROM TA_TAREAS")).size(), c.consulta ? 1 : 0)
            << c.usuario << " " << c.formulario;
    }
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

TEST_F(Configuracion, ConsultaDePermisosFallidaDejaLaTareaVacia) {
    // The database owner would get the program's name for a lookup without rows; a lookup that
    // fails is not an answer without rows.
    Conectar(archivo_);
    // Without TA_MENU the lookup fails, and the owner's task then stays empty instead of becoming
    // the program's name.
    Ejecutar(DB(), QStringLiteral("DROP TABLE TA_MENU"));
    RegistrarAcceso(QString());
    const auto filas = Accesos();
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas[0].tarea, QString());
    EXPECT_EQ(filas[0].formulario, NombreEjecutable().toUpper());
}

TEST_F(Configuracion, ProgramaDeCopiasNoSeRegistra) {
    Conectar(QStringLiteral("ana"));
    // The backup program is recognised in lower case too. It writes no row and sends no lookup.
    RegistrarAcceso(ProgramaDeCopias().toLower());
    EXPECT_TRUE(Accesos().isEmpty());
    EXPECT_TRUE(TextosCon(QStringLiteral("FROM TA_TAREAS")).isEmpty());
}

TEST_F(Configuracion, FormatosDeFecha) {
    EXPECT_EQ(FormatoFechaHora(), QStringLiteral("dd/mm/yy hh:mm"));
    EXPECT_EQ(FormatoFecha(), QStringLiteral("dd/mm/yy"));
    EXPECT_EQ(FormatoHora(), QStringLiteral("hh:mm"));
    const QDateTime momento(QDate(2026, 3, 7), QTime(9, 5, 4));
    // Patterns are read in any case. mm after hours means minutes, elsewhere it means months, and
    // nn is minutes too.
    const std::pair<const char*, const char*> casos[] = {
        {"dd/mm/yy hh:mm", "07/03/26 09:05"},
        {"dd/mm/yyyy", "07/03/2026"},
        {"hh:nn:ss", "09:05:04"},
        {"mm-dd", "03-07"},
        {"HH:MM", "09:05"},
    };
    for (const auto& [patron, esperado] : casos) {
        EXPECT_EQ(FormatearFecha(momento, QString::fromLatin1(patron)),
                  QString::fromLatin1(esperado))
            << patron;
    }
}

// ---- The lookup engine's configuration ---------------------------------------------------------

TEST_F(Configuracion, MotorDeConsultasAlCrearse) {
    {
        // Without a connection every read gives nothing: the defaults stay.
        Lib_ClsCons3 motor;
        // Without a connection every read comes back empty, so the fields keep their defaults and
        // the LIKE option is off.
        EXPECT_EQ(motor.MuestraStock, QString());
        EXPECT_EQ(motor.StkNivel1, Valor(0));
        EXPECT_EQ(motor.StkNivel4, Valor(0));
        EXPECT_FALSE(motor.UsaConsultaLike());
    }
    Conectar();
    // An empty STK_NIVEL2 gives the number 0. Values not put here, such as StkNivel1, StkNivel3
    // and MuestraStock, come from rows the embedded database already holds.
    Poner(QStringLiteral("STK_NIVEL2"), QString());
    Poner(QStringLiteral("USACONSULTALIKE"), QStringLiteral("si"));
    Lib_ClsCons3 motor;
    EXPECT_EQ(motor.MuestraStock, QStringLiteral("SI"));
    EXPECT_EQ(motor.StkNivel1, Valor(QStringLiteral("32768")));
    EXPECT_EQ(motor.StkNivel2, Valor(0));  // an empty value is the number 0
    EXPECT_EQ(motor.StkNivel3, Valor(QStringLiteral("255")));
    EXPECT_TRUE(motor.UsaConsultaLike());
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

}  // namespace
}  // namespace margenes

int main(int argc, char** argv) {
    // offscreen is used only when no Qt platform was chosen, so the tests run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
