// The report window: its controls and captions in place, the start state after the load, the
// toolbar dispatch and the field events.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "db/db_dll.h"
#include "lookup/lib_frmcons3.h"
#include "lookup/lib_frmcons3tree.h"
#include "lookup/modelo_consulta.h"
#include "platform/db/bloqueo.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/db/sqlite/esquema.h"
#include "platform/reports/motor_reportes.h"
#include "platform/toolbar/tbarrep.h"
#include "platform/ui/ui_guion.h"
#include "report/frm_rp_quenaro.h"
#include "report/margin_table.h"
#include "runtime/fin.h"
#include "startup/frm_acceso.h"
#include "startup/globales.h"
#include "startup/startup.h"
#include "startup/variables_globales.h"

namespace margenes {
namespace {

using Fin = FinDePrograma;

// Each test gets a temporary folder with the embedded base and the statistics base, the scripted
// UI, and a termination hook that throws instead of ending the process. Global state is reset
// before and after each test.
class Ventana : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(carpeta_.isValid());
        qputenv("MARGENES_CARPETA", carpeta_.path().toUtf8());
        db::CrearBaseIncorporada(carpeta_.filePath(QStringLiteral("demo.db")));
        db::CrearBaseEstadisticas(ArchivoEstadisticasIncorporado());
        auto guion = std::make_unique<UiGuion>();
        guion_ = guion.get();
        anterior_ = InstalarUi(std::move(guion));
        // A program exit becomes a thrown FinDePrograma carrying the exit status, so a test can
        // catch it, as the "cerrar" case does.
        InstalarTerminacion([](int estado) { throw Fin{estado}; });
        // This clears connections and globals left by an earlier test before the window is built.
        Cerrar();
    }
    void TearDown() override {
        Cerrar();
        InstalarTerminacion({});
        InstalarUi(std::move(anterior_));
        qunsetenv("MARGENES_CARPETA");
    }
    // Both the main and the statistics connections are closed and their open flags cleared; then
    // ReiniciarGlobales resets the rest.
    static void Cerrar() {
        for (DB_Dll* d : {&DB(), &DBEstadisticas()}) {
            if (d->gCnn.State() == db::kStateOpen) d->gCnn.Close();
            d->gOpenFlag = false;
        }
        ReiniciarGlobales();
    }
    // This opens its own connection to demo.db, so rows can be prepared before the window loads or
    // changed between requests.
    void Ejecutar(const QString& sql) {
        db::Connection c;
        c.Open(QStringLiteral("Server=sqlite;Database =%1;")
                   .arg(carpeta_.filePath(QStringLiteral("demo.db"))));
        c.Execute(sql);
    }
    void Cargar(frmRp_Quenaro& v) {
        v.Cargar(QStringLiteral("@server=sqlite; @dbname=demo.db; @usuario=demo; @Password=x;"));
    }

    QTemporaryDir carpeta_;
    UiGuion* guion_ = nullptr;
    std::unique_ptr<Ui> anterior_;
};

// Twips of the design to pixels.
QRect R(int x, int y, int w, int h) {
    // Twips are turned into pixels at 15 twips per pixel, rounded to the nearest pixel. For
    // example, 100 twips give (100 + 7) / 15 = 7, the nearest whole number to 6.67.
    return QRect((x + 7) / 15, (y + 7) / 15, (w + 7) / 15, (h + 7) / 15);
}

TEST_F(Ventana, ControlesYTitulosEnSuLugar) {
    frmRp_Quenaro v;
    Cargar(v);
    EXPECT_EQ(v.windowTitle(), QStringLiteral("Margenes de Articulos"));
    EXPECT_EQ(v.size(), QSize(479, 388));
    // Each entry pairs a control with its expected geometry and caption. A null caption skips the
    // text check, while "" requires an empty caption.
    const struct {
        QWidget* control;
        QRect lugar;
        const char* titulo;
    } controles[] = {
        {v.TBarRep1, R(0, 0, 7140, 615), nullptr},
        {v.Frame1, R(0, 600, 5145, 495), ""},
        {v.Frame6, R(0, 1125, 5145, 1440), "Filtros"},
        {v.Frame2, R(0, 2640, 5145, 1440),
         "Listas de precios a comparar (Seleccione hasta 4 listas) "},
        {v.FrmPrecios, R(0, 4125, 5145, 1665), "Clase de Precio a Comparar"},
        {v.Frame5, R(5250, 600, 1860, 2040), "Agrupamiento"},
        {v.ChkArticulosEnOferta, R(5250, 2700, 1800, 330), "&Articulos en Oferta"},
        {v.lstListasPrecios, R(75, 300, 4935, 960), nullptr},
        {v.txtfields[0], R(1485, 135, 615, 285), nullptr},
        {v.txtfields[9], R(3960, 135, 615, 285), nullptr},
        {v.txtfields[1], R(900, 270, 1245, 285), nullptr},
        {v.txtfields[2], R(3150, 270, 1245, 285), nullptr},
        {v.txtfields[7], R(900, 1020, 1245, 285), nullptr},
        {v.txtfields[8], R(3150, 1020, 1245, 285), nullptr},
        {v.OptGROUP[0], R(150, 300, 1680, 315), "Agrupado por Rubro"},
        {v.OptGROUP[1], R(150, 750, 1680, 315), "Agrupado por Familia"},
        {v.OptGROUP[2], R(150, 1200, 1680, 315), "Agrupado por Proveedor"},
        {v.OptGROUP[3], R(150, 1650, 1680, 315), "Sin Agrupamiento"},
        {v.OptClase[0], R(150, 300, 2400, 315), nullptr},
        {v.OptClase[7], R(2625, 1200, 2400, 315), nullptr},
    };
    for (const auto& c : controles) {
        EXPECT_EQ(c.control->geometry(), c.lugar) << c.control->objectName().toStdString();
        if (c.titulo == nullptr) continue;
        QString titulo;
        // Group boxes are checked by title and buttons by text. Any other widget compares as an
        // empty string.
        if (auto* g = qobject_cast<QGroupBox*>(c.control)) titulo = g->title();
        if (auto* b = qobject_cast<QAbstractButton*>(c.control)) titulo = b->text();
        EXPECT_EQ(titulo, QString::fromUtf8(c.titulo));
    }
    QStringList etiquetas;
    for (QLabel* l : v.etiquetas) etiquetas << l->text();
    for (const char* texto : {"Lista de precios:", "Margen menor a %:", "Rubro", "Familia",
                              "Proveedor", "Marca", "Hasta"}) {
        EXPECT_TRUE(etiquetas.contains(QString::fromUtf8(texto))) << texto;
    }
    // The NombreCampo property must follow the array index, and IndiceCampo must map the
    // upper-cased name back to that index.
    const QStringList nombres{"ListaDesde",   "RubroDesde",     "RubroHasta",     "FamiliaDesde",
                              "FamiliaHasta", "ProveedorDesde", "ProveedorHasta", "MarcaDesde",
                              "MarcaHasta",   "MargenHasta"};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(v.txtfields[i]->property("NombreCampo").toString(), nombres[i]);
        EXPECT_EQ(v.IndiceCampo(nombres[i].toUpper()), i);
    }
    // Every caption shows whole inside its control.
    for (QLabel* l : v.etiquetas) {
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width())
            << l->text().toStdString();
    }
    QList<QAbstractButton*> botones{v.ChkArticulosEnOferta};
    for (QRadioButton* o : v.OptClase) botones << o;
    for (QRadioButton* o : v.OptGROUP) botones << o;
    for (QAbstractButton* b : botones) {
        // The '&' mnemonic marker is not drawn, so it is removed before measuring. Twenty pixels
        // are left beside the text.
        const QString texto = QString(b->text()).remove(u'&');
        EXPECT_LE(b->fontMetrics().horizontalAdvance(texto) + 20, b->width())
            << texto.toStdString();
    }
    // The screenshot of the window as the user sees it.
    const QString capturas = QStringLiteral(MARGENES_CAPTURAS);
    QDir().mkpath(capturas);
    EXPECT_TRUE(v.grab().save(capturas + QStringLiteral("/frmRp_Quenaro.png")));
}

TEST_F(Ventana, EstadoInicialTrasLaCarga) {
    // NOM_PCLASE5 is removed, so its option falls back to "CLASE 5". NOM_PCLASE7 is padded with
    // spaces, and option index 6 shows it untrimmed.
    Ejecutar(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'NOM_PCLASE5'"));
    Ejecutar(QStringLiteral(
        "UPDATE TA_CONFIGURACION SET VALOR = '  Gremio  ' WHERE CLAVE = 'NOM_PCLASE7'"));
    // Two sale lists ('V') and one cost list ('C'), with codes padded to four characters.
    Ejecutar(
        QStringLiteral("INSERT INTO MA_PRECIOSCAB (IdLista, Nombre, TipoLista) VALUES "
                       "('   1', '   Lista Publico   ', 'V'), ('  12', 'Mayorista', 'V'), "
                       "('   9', 'Costo', 'C')"));
    frmRp_Quenaro v;
    Cargar(v);
    // The first price class option takes the trimmed name of list '   1'.
    EXPECT_EQ(v.OptClase[0]->text(), QStringLiteral("Lista Publico"));
    EXPECT_EQ(v.OptClase[4]->text(), QStringLiteral("CLASE 5"));
    EXPECT_EQ(v.OptClase[6]->text(), QStringLiteral("  Gremio  "));
    // Defaults after loading: price option index 3, "Sin Agrupamiento", no offer filter, the
    // lookup off, field 0 current, and every field empty.
    EXPECT_TRUE(v.OptClase[3]->isChecked());
    EXPECT_TRUE(v.OptGROUP[3]->isChecked());
    EXPECT_FALSE(v.ChkArticulosEnOferta->isChecked());
    EXPECT_FALSE(v.TBarRep1->HabilitaConsulta());
    EXPECT_EQ(v.CampoActual, 0);
    for (QLineEdit* c : v.txtfields) EXPECT_TRUE(c->text().isEmpty());
    // Only sale lists, as code at width 4, " - " and the trimmed name.
    ASSERT_EQ(v.lstListasPrecios->count(), 2);
    EXPECT_EQ(v.lstListasPrecios->item(0)->text(), QStringLiteral("   1 - Lista Publico"));
    EXPECT_EQ(v.lstListasPrecios->item(1)->text(), QStringLiteral("  12 - Mayorista"));
    EXPECT_TRUE(v.lstListasPrecios->selectedItems().isEmpty());
    for (int i = 0; i < v.lstListasPrecios->count(); ++i) {
        // Characters 4 to 6 hold " - ", which confirms that every code fills exactly four
        // characters.
        EXPECT_EQ(v.lstListasPrecios->item(i)->text().mid(4, 3), QStringLiteral(" - "));
    }
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

TEST_F(Ventana, BarraDeHerramientasYPedidoSinLista) {
    frmRp_Quenaro v;
    Cargar(v);
    // A key not in the table does nothing; keys are matched in any case.
    v.TBarRep1_BotonPulsado(QStringLiteral("OTRA"));
    EXPECT_TRUE(guion_->Cajas().isEmpty());
    // A reference list of spaces only counts as missing.
    v.txtfields[0]->setText(QStringLiteral("   "));
    v.TBarRep1_BotonPulsado(QStringLiteral("pantalla"));
    ASSERT_EQ(guion_->Cajas().size(), 1);
    EXPECT_EQ(guion_->Cajas()[0].texto, QStringLiteral("Debe ingresar una lista de precios!"));
    EXPECT_EQ(guion_->Cajas()[0].estilo, 0);
    // "Impresora" runs the same check and adds a second box.
    v.TBarRep1_BotonPulsado(QStringLiteral("Impresora"));
    EXPECT_EQ(guion_->Cajas().size(), 2);
    // A request while one is running is refused without a message.
    v.Ocupado = true;
    v.TBarRep1_BotonPulsado(QStringLiteral("PANTALLA"));
    EXPECT_EQ(guion_->Cajas().size(), 2);
    v.Ocupado = false;
    // Closing ends the program.
    int estado = -1;
    try {
        v.TBarRep1_BotonPulsado(QStringLiteral("cerrar"));
    } catch (const Fin& f) {
        estado = f.estado;
    }
    // "cerrar" ends the program with status 0; the hook installed in SetUp turns this into the
    // caught exception.
    EXPECT_EQ(estado, 0);
}

TEST_F(Ventana, EventosDeLosCampos) {
    frmRp_Quenaro v;
    Cargar(v);
    // The window must be shown and active for focus and key events to reach the fields.
    v.show();
    QApplication::setActiveWindow(&v);
    // Focus colours: the configured ones on focus, white and black when it leaves.
    v.txtfields[1]->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(v.CampoActual, 1);
    // A field with a lookup offers the toolbar's lookup button.
    EXPECT_TRUE(v.TBarRep1->HabilitaConsulta());
    EXPECT_TRUE(v.TBarRep1->Boton(QStringLiteral("CONSULTAR"))->isEnabled());
    // gColorFondo packs red in the low byte, then green, then blue. For example, 0x00FF8040 gives
    // red 0x40, green 0x80 and blue 0xFF.
    const QColor fondo(gColorFondo & 0xFF, (gColorFondo >> 8) & 0xFF, (gColorFondo >> 16) & 0xFF);
    EXPECT_EQ(v.txtfields[1]->palette().color(QPalette::Base), fondo);
    // The margin field has no lookup: the lookup button goes off.
    v.txtfields[9]->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(v.CampoActual, 9);
    EXPECT_FALSE(v.TBarRep1->HabilitaConsulta());
    EXPECT_FALSE(v.TBarRep1->Boton(QStringLiteral("CONSULTAR"))->isEnabled());
    // Field 1 got back its white and black colours when field 9 took the focus.
    EXPECT_EQ(v.txtfields[1]->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(v.txtfields[1]->palette().color(QPalette::Text), QColor(Qt::black));

    // Enter in a "Desde" field copies its text into the "Hasta" field, all selected.
    v.txtfields[1]->setText(QStringLiteral("10"));
    QTest::keyClick(v.txtfields[1], Qt::Key_Return);
    EXPECT_EQ(v.txtfields[2]->text(), QStringLiteral("10"));
    EXPECT_EQ(v.txtfields[2]->selectedText(), QStringLiteral("10"));
    // Not from the reference list, whose next field is a "Desde" field.
    v.txtfields[0]->setText(QStringLiteral("1"));
    v.txtfields[1]->clear();
    QTest::keyClick(v.txtfields[0], Qt::Key_Return);
    EXPECT_TRUE(v.txtfields[1]->text().isEmpty());
    // Nor from a "Hasta" field.
    v.txtfields[4]->setText(QStringLiteral("20"));
    QTest::keyClick(v.txtfields[4], Qt::Key_Return);
    EXPECT_TRUE(v.txtfields[5]->text().isEmpty());
    // A click makes the field the current one.
    QTest::mouseClick(v.txtfields[7], Qt::LeftButton);
    EXPECT_EQ(v.CampoActual, 7);
}

// The field lookups: each field's lookup opens from the toolbar, F3 or a right click; the user
// picks a row of the real window; the trimmed code fills the field and Enter copies it into
// the "Hasta" field; a cancel empties the field.
TEST_F(Ventana, ConsultasDeLosCampos) {
    // Codes are stored padded, so the tests can check that the chosen code is trimmed when it
    // fills the field.
    for (const char* sql : {
             "INSERT INTO MA_PRECIOSCAB (IdLista, Nombre, TipoLista) VALUES ('   1', 'Publico', "
             "'V'), ('  12', 'Mayorista', 'V'), ('   9', 'Costo', 'C')",
             "INSERT INTO TA_RUBROS (IdRubro, Descripcion) VALUES ('  10', 'Ferreteria'), "
             "('  20', 'Pintureria')",
             "INSERT INTO TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('01', 'Bulones'), "
             "('0101', 'Bulones de hierro'), ('02', 'Pinturas')",
             "INSERT INTO MA_CUENTAS (Codigo, Razon_Social, Tipo, Dada_De_Baja) VALUES "
             "('  P1', 'Bulonera Sur', 'P', 0), ('  P2', 'Aceros Norte', 'P', 0)",
             "INSERT INTO TA_TIPOARTICULO (IdTipoArticulo, Descripcion) VALUES ('  M1', "
             "'Acme'), ('  M2', 'Zeta')",
         }) {
        Ejecutar(QString::fromUtf8(sql));
    }
    frmRp_Quenaro v;
    Cargar(v);
    v.show();
    QApplication::setActiveWindow(&v);

    enum class Como { Boton, F3, ClicDerecho };
    struct Caso {
        int campo;
        Como como;
        const char* eleccion;  // a row starting with it, or a tree node's code; null: cancel
        bool arbol;
        const char* texto;
        const char* hasta;  // the next field's text afterwards (every field starts as "x")
    };
    // A family field opens the tree lookup, and the other fields open the list. A cancel leaves
    // both the field and its next field empty.
    const Caso casos[] = {
        {3, Como::ClicDerecho, "0101", true, "0101", "0101"},
        {4, Como::F3, "02", true, "02", "x"},
        {5, Como::F3, "Aceros", false, "P2", "P2"},
        {1, Como::Boton, "Pinturer", false, "20", "20"},
        {7, Como::ClicDerecho, "Zeta", false, "M2", "M2"},
        {0, Como::ClicDerecho, "Mayor", false, "12", "x"},
        {5, Como::ClicDerecho, nullptr, false, "", ""},
        {3, Como::Boton, nullptr, true, "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        // Every field is first set to "x", so a copy or a clear of the next field shows up.
        for (QLineEdit* campo : v.txtfields) campo->setText(QStringLiteral("x"));
        QStringList mostradas;
        QStringList filas;
        // The hook receives each modal lookup window. The window is shown so the simulated keys
        // reach it, and then the case's choice is played in it.
        guion_->AlMostrarModal([&](QWidget* w) {
            mostradas.append(w->metaObject()->className());
            w->show();
            if (auto* arbol = qobject_cast<Lib_FrmCons3Tree*>(w)) {
                if (c.eleccion == nullptr) return arbol->Cancelar();
                // Tree nodes are found by the code prefixed with 'A'; Enter on the current node
                // accepts it.
                arbol->TreeV->setCurrentItem(arbol->Nodo(u'A' + QString::fromLatin1(c.eleccion)));
                QTest::keyClick(arbol->TreeV, Qt::Key_Return);
                return;
            }
            auto* lista = qobject_cast<Lib_FrmCons3*>(w);
            ASSERT_NE(lista, nullptr);
            // The first column of every visible row is collected before choosing, so the price
            // list case can check what was offered.
            for (int f = 0; f < lista->FilasVisibles(); ++f) filas.append(lista->Texto(f, 0));
            if (c.eleccion == nullptr) return lista->Cancelar();
            // The row with a column that starts with the choice.
            const int columnas = lista->Modelo().Encabezados().size();
            // Seleccionar is called for every row that has any column starting with the choice;
            // Aceptar then takes the selection.
            for (int f = 0; f < lista->FilasVisibles(); ++f) {
                for (int col = 0; col < columnas; ++col) {
                    if (lista->Texto(f, col).startsWith(QString::fromLatin1(c.eleccion))) {
                        lista->Seleccionar(f);
                    }
                }
            }
            lista->Aceptar();
        });
        QLineEdit* campo = v.txtfields[c.campo];
        switch (c.como) {
            case Como::Boton:
                // The toolbar button acts on CampoActual, so it is set directly instead of moving
                // the focus.
                v.CampoActual = c.campo;
                v.TBarRep1_BotonPulsado(QStringLiteral("CONSULTAR"));
                break;
            case Como::F3:
                // The user clicks into the field and presses F3.
                QTest::mouseClick(campo, Qt::LeftButton);
                campo->setFocus();
                QApplication::processEvents();
                QTest::keyClick(campo, Qt::Key_F3);
                break;
            case Como::ClicDerecho:
                QTest::mouseClick(campo, Qt::RightButton);
                break;
        }
        // Exactly one lookup window must open for each case.
        ASSERT_EQ(mostradas.size(), 1);
        EXPECT_EQ(mostradas[0], c.arbol ? "margenes::Lib_FrmCons3Tree" : "margenes::Lib_FrmCons3");
        EXPECT_EQ(campo->text(), QString::fromLatin1(c.texto));
        EXPECT_EQ(v.txtfields[c.campo + 1]->text(), QString::fromLatin1(c.hasta));
        if (c.campo == 0) {
            // Only sale lists are offered.
            EXPECT_EQ(filas, (QStringList{QStringLiteral("1"), QStringLiteral("12")}));
        }
    }

    // The margin field has no lookup: neither the right click nor F3 open a window.
    int ventanas = 0;
    // From here on, any window that opens is counted and hidden, and a count of zero is expected.
    guion_->AlMostrarModal([&](QWidget* w) {
        ++ventanas;
        w->hide();
    });
    v.txtfields[9]->setText(QStringLiteral("25"));
    QTest::mouseClick(v.txtfields[9], Qt::RightButton);
    v.txtfields[9]->setFocus();
    QApplication::processEvents();
    QTest::keyClick(v.txtfields[9], Qt::Key_F3);
    v.TBarRep1_BotonPulsado(QStringLiteral("CONSULTAR"));
    EXPECT_EQ(ventanas, 0);
    EXPECT_EQ(v.txtfields[9]->text(), QStringLiteral("25"));
    // gtest evaluates the streamed text only when the expectation fails, which is the only case
    // where a box exists for first() to return.
    EXPECT_TRUE(guion_->Cajas().isEmpty()) << guion_->Cajas().first().texto.toStdString();
}

// Before the focus moves, "CONSULTAR" opens the reference list's lookup.
TEST_F(Ventana, ConsultarSinFocoAbreLaListaDePrecios) {
    Ejecutar(QStringLiteral(
        "INSERT INTO MA_PRECIOSCAB (IdLista, Nombre, TipoLista) VALUES ('   7', 'Unica', 'V')"));
    frmRp_Quenaro v;
    Cargar(v);
    guion_->AlMostrarModal([](QWidget* w) {
        auto* lista = qobject_cast<Lib_FrmCons3*>(w);
        ASSERT_NE(lista, nullptr);
        lista->Seleccionar(0);
        lista->Aceptar();
    });
    v.TBarRep1_BotonPulsado(QStringLiteral("CONSULTAR"));
    EXPECT_EQ(v.txtfields[0]->text(), QStringLiteral("7"));
    // Field 0 never copies into field 1, even when filled from a lookup.
    EXPECT_TRUE(v.txtfields[1]->text().isEmpty());
}

// The formulas, the report and the selection the launch hands to the runner.
TEST_F(Ventana, FormulasDelInformeSegunListasYAgrupamiento) {
    Ejecutar(
        QStringLiteral("INSERT INTO MA_PRECIOSCAB (IdLista, Nombre, TipoLista) VALUES "
                       "('   1', 'Uno', 'V'), ('   2', 'Dos', 'V'), ('   3', 'Tres', 'V'), "
                       "('   4', 'Cuatro', 'V'), ('   5', 'Cinco', 'V'), ('   6', 'Seis', 'V')"));
    // The report files are copied from beside the test binary into the program folder, where the
    // window resolves them.
    const QString junto = QCoreApplication::applicationDirPath();
    for (const char* nombre : {"RP_Quenaro.rpt", "RP_Quenaro_SinGrupo.rpt"}) {
        QFile::copy(junto + u'/' + QLatin1String(nombre), carpeta_.filePath(QLatin1String(nombre)));
    }
    frmRp_Quenaro v;
    Cargar(v);
    // The report output is redirected to a PDF file in the temporary folder.
    MotorReportes().SetArchivoSalida(carpeta_.filePath(QStringLiteral("informe.pdf")));
    // The padded reference " 1 " still appears as '1' in the formulas.
    v.txtfields[0]->setText(QStringLiteral(" 1 "));
    // Each request clears the list selection, selects the given rows, checks the grouping option
    // and presses PANTALLA. It then returns the formulas handed to the report engine.
    auto pedir = [&](QList<int> seleccion, int grupo) {
        v.lstListasPrecios->clearSelection();
        for (int i : seleccion) v.lstListasPrecios->item(i)->setSelected(true);
        v.OptGROUP[grupo]->setChecked(true);
        v.TBarRep1_BotonPulsado(QStringLiteral("PANTALLA"));
        return MotorReportes().UltimoArregloFormulas();
    };
    // "Sin Agrupamiento" with two lists.
    QStringList f = pedir({1, 3}, 3);
    ASSERT_EQ(f.size(), 16);
    EXPECT_EQ(f.mid(0, 6),
              (QStringList{"Lista1='1'", "Lista2='2'", "Lista3='4'", "CantListasPrecios=3", "",
                           "Agrupamiento='Sin Agrupamiento'"}));
    EXPECT_TRUE(
        MotorReportes().UltimoArchivo().endsWith(QStringLiteral("/RP_Quenaro_SinGrupo.rpt")));
    // Five lists selected: the first four in list order.
    f = pedir({0, 1, 2, 4, 5}, 0);
    EXPECT_EQ(f.mid(0, 8),
              (QStringList{"Lista1='1'", "Lista2='1'", "Lista3='2'", "Lista4='3'", "Lista5='5'",
                           "CantListasPrecios=5",
                           "GRUPO={v_ta_rubros.idrubro}+\"   \"+ {v_ta_rubros.descripcion}",
                           "Agrupamiento='Por Rubro'"}));
    EXPECT_TRUE(MotorReportes().UltimoArchivo().endsWith(QStringLiteral("/RP_Quenaro.rpt")));
    // No list selected, grouped by supplier.
    f = pedir({}, 2);
    EXPECT_EQ(f.mid(0, 5),
              (QStringList{"Lista1='1'", "CantListasPrecios=1",
                           "GRUPO={ma_cuentas.codigo}+\"   \"+ {ma_cuentas.descripcion}",
                           "Agrupamiento='Por Proveedor'", ""}));
    // The selection formula limits the report to the Aux_Articulos rows of this user's key.
    EXPECT_EQ(MotorReportes().UltimaSeleccion(),
              QStringLiteral("{aux_articulos.usuario}='") + ClaveUsuario() + u'\'');
    EXPECT_EQ(MotorReportes().UltimaFormula1(),
              QStringLiteral("Nombreempresa = 'Distribuidora Los Andes S.A.'"));
    // The output file is reset so later tests use the normal destination.
    MotorReportes().SetArchivoSalida(QString());
    EXPECT_TRUE(guion_->Cajas().isEmpty()) << guion_->Cajas().first().texto.toStdString();
}

// The connection window offers only what works in this build: typing the connection and
// accepting it. Registering connections and the desktop shortcut come later.
TEST_F(Ventana, AccesoSinControlesPendientes) {
    frmAcceso acceso;
    // Registering connections and choosing from the base list are disabled; typing and accepting a
    // connection stay enabled.
    for (QWidget* w : std::initializer_list<QWidget*>{acceso.CmdRegistrar, acceso.lstBases}) {
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{acceso.bcAceptar, acceso.bcCancelar, acceso.TxtServidor,
                                         acceso.TxtDbName, acceso.CmdLineaComando}) {
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    }
}

// A request whose margin run ends on an error, or that finds another request of the same user
// running, prints nothing: an earlier report file stays as it was, and the window says why.
TEST_F(Ventana, PedidoFallidoOOcupadoNoEmiteInforme) {
    Ejecutar(
        QStringLiteral("INSERT INTO MA_PRECIOSCAB (IdLista, Nombre, TipoLista) VALUES "
                       "('   1', 'Uno', 'V')"));
    Ejecutar(
        QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, Costo, TasaIva, "
                       "Suspendido) VALUES ('A1', 'Uno', 10, 21, 0)"));
    Ejecutar(
        QStringLiteral("INSERT INTO MA_PRECIOS (IdArticulo, IdLista, ConIva, Precio1) "
                       "VALUES ('A1', '   1', 0, 12)"));
    const QString junto = QCoreApplication::applicationDirPath();
    for (const char* nombre : {"RP_Quenaro.rpt", "RP_Quenaro_SinGrupo.rpt"}) {
        QFile::copy(junto + u'/' + QLatin1String(nombre), carpeta_.filePath(QLatin1String(nombre)));
    }
    const QString salida = carpeta_.filePath(QStringLiteral("informe.pdf"));
    // This content must remain byte for byte when a request fails or is refused.
    const QByteArray bueno("un informe anterior que nadie debe pisar");
    const auto escribirBueno = [&] {
        QFile f(salida);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bueno);
    };
    const auto leer = [&] {
        QFile f(salida);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    frmRp_Quenaro v;
    Cargar(v);
    MotorReportes().SetArchivoSalida(salida);
    v.txtfields[0]->setText(QStringLiteral("1"));
    const QString clave = ClaveUsuario();
    const auto filas = [&] {
        db::Connection c;
        c.Open(QStringLiteral("Server=sqlite;Database =%1;")
                   .arg(carpeta_.filePath(QStringLiteral("demo.db"))));
        QStringList codigos;
        auto rs = c.Execute(
            QStringLiteral("SELECT idarticulo FROM Aux_Articulos WHERE usuario = '%1' ORDER BY 1")
                .arg(clave));
        for (; !rs->Eof(); rs->MoveNext())
            codigos << (*rs)[QStringLiteral("idarticulo")].ComoTexto();
        return codigos;
    };
    // A leftover row for this user shows whether a failed request deletes the earlier rows.
    Ejecutar(QStringLiteral("INSERT INTO Aux_Articulos (deposito, fecha, idarticulo, precioref, "
                            "usuario) VALUES ('dep', '2020-01-01', 'VIEJO', 1, '%1')")
                 .arg(clave));

    // A run that stops on an error answered with Abort (the scripted answer when none is queued).
    escribirBueno();
    guion_->Olvidar();
    // A non-numeric VAT value makes the margin run stop with an error.
    Ejecutar(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'diez' WHERE CLAVE = 'PIVA'"));
    v.TBarRep1_BotonPulsado(QStringLiteral("PANTALLA"));
    // Two boxes are expected: the VerificaCampos error, then the notice that no report was
    // produced.
    ASSERT_EQ(guion_->Cajas().size(), 2);
    EXPECT_TRUE(guion_->Cajas()[0].texto.contains(QStringLiteral("VerificaCampos")));
    EXPECT_TRUE(guion_->Cajas()[1].texto.contains(QStringLiteral("No se emitió el informe")));
    EXPECT_EQ(leer(), bueno);
    EXPECT_EQ(filas(), QStringList{QStringLiteral("VIEJO")});
    // The valid VAT value is restored so the later requests can succeed.
    Ejecutar(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '21' WHERE CLAVE = 'PIVA'"));

    // Another request of this user holds the table: refused, nothing deleted, nothing printed.
    db::Connection otra;
    otra.Open(QStringLiteral("Server=sqlite;Database =%1;")
                  .arg(carpeta_.filePath(QStringLiteral("demo.db"))));
    {
        db::BloqueoNombrado ajeno;
        // The same key in another letter case is the same user on the server.
        ASSERT_TRUE(ajeno.Tomar(otra, QStringLiteral("margenes|") + clave.toLower()));
        guion_->Olvidar();
        v.TBarRep1_BotonPulsado(QStringLiteral("PANTALLA"));
        // One box refuses the request, and the file and the rows stay as they were.
        ASSERT_EQ(guion_->Cajas().size(), 1);
        EXPECT_TRUE(guion_->Cajas()[0].texto.contains(
            QStringLiteral("ya hay un informe en curso para este usuario")));
        EXPECT_EQ(leer(), bueno);
        EXPECT_EQ(filas(), QStringList{QStringLiteral("VIEJO")});
    }

    // Once it is let go, the request runs and replaces the file and the rows.
    guion_->Olvidar();
    v.TBarRep1_BotonPulsado(QStringLiteral("PANTALLA"));
    EXPECT_TRUE(guion_->Cajas().isEmpty()) << guion_->Cajas().first().texto.toStdString();
    // A PDF file starts with "%PDF", so this shows the earlier content was replaced.
    EXPECT_TRUE(leer().startsWith("%PDF"));
    EXPECT_EQ(filas(), QStringList{QStringLiteral("A1")});

    // Locks left by runs that ended badly are taken over: a lease that ran out, and a process
    // of this computer that no longer runs.
    QProcess terminado;
    terminado.start(QStringLiteral("true"), QStringList());
    ASSERT_TRUE(terminado.waitForStarted());
    const qint64 muerto = terminado.processId();
    ASSERT_TRUE(terminado.waitForFinished());
    EXPECT_FALSE(db::ProcesoEnMarcha(muerto));
    EXPECT_TRUE(db::ProcesoEnMarcha(QCoreApplication::applicationPid()));
    const qint64 ahora = QDateTime::currentSecsSinceEpoch();
    struct Abandonado {
        const char* caso;
        QString equipo;
        qint64 proceso;
        qint64 vence;
    };
    // One lease expired five seconds ago on another host. The other lease has ten minutes left,
    // but its process on this host has ended. Both locks must be taken over.
    const Abandonado abandonados[] = {
        {"arriendo vencido", QStringLiteral("OTRO EQUIPO"), 1, ahora - 5},
        {"proceso terminado", QSysInfo::machineHostName().toUpper(), muerto, ahora + 600},
    };
    for (const Abandonado& a : abandonados) {
        SCOPED_TRACE(a.caso);
        // The lock table is emptied for each case, so only that case's row is present.
        Ejecutar(QStringLiteral("DELETE FROM sys_bloqueos"));
        // The name and host are written upper-cased, and the window must still match them with its
        // own key.
        Ejecutar(QStringLiteral("INSERT INTO sys_bloqueos (nombre, dueno, equipo, proceso, vence) "
                                "VALUES ('%1', 'x', '%2', %3, %4)")
                     .arg((QStringLiteral("margenes|") + clave).toUpper(), a.equipo)
                     .arg(a.proceso)
                     .arg(a.vence));
        escribirBueno();
        guion_->Olvidar();
        v.TBarRep1_BotonPulsado(QStringLiteral("PANTALLA"));
        EXPECT_TRUE(guion_->Cajas().isEmpty()) << guion_->Cajas().first().texto.toStdString();
        EXPECT_TRUE(leer().startsWith("%PDF"));
    }
    MotorReportes().SetArchivoSalida(QString());
}

}  // namespace
}  // namespace margenes

int main(int argc, char** argv) {
    // Without a display, Qt falls back to the offscreen platform, and the widgets need a
    // QApplication before any test runs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
