// The list lookup window as a user drives it: real widgets found by object name, keys and clicks
// sent to them, rows read from a real database built from the schema. The scripted Ui answers
// only the message and input boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "db/db_dll.h"
#include "lookup/lib_frmcons3.h"
#include "lookup/modelo_consulta.h"
#include "motor_prueba.h"
#include "platform/ui/ui_guion.h"
#include "runtime/texto.h"

// Defined in the global namespace, where QString lives, so argument-dependent lookup lets gtest
// print QString values as quoted text in failure messages.
inline void PrintTo(const QString& texto, std::ostream* os) {
    *os << '"' << texto.toStdString() << '"';
}

namespace margenes {
namespace {

// The sources hold UTF-8 text such as accented captions, so literals are decoded as UTF-8 rather
// than Latin-1.
QString T(const char* texto) {
    return QString::fromUtf8(texto);
}

// With the rows SetUp inserts, this statement gives five rows, P1 to P5; the tests expect the
// account of type C to be left out.
const char* kProveedores = "SELECT CODIGO, RAZON_SOCIAL FROM VT_PROVEEDORES ORDER BY CODIGO";

class Lista : public ::testing::Test {
  protected:
    // The order matters. The folder variable is set before anything reads it, and the scripted Ui
    // is installed before the database opens so any box raised while connecting is answered by the
    // script. The globals are reset before the new server, name and user are set.
    void SetUp() override {
        ASSERT_TRUE(carpeta_.isValid());
        // The window later reads and writes CONSULTASLEN.KXW inside this folder, as
        // AnchosPorTipoYGuardadosPorTabla shows.
        qputenv("MARGENES_CARPETA", carpeta_.path().toUtf8());
        base_ = std::make_unique<prueba::BaseNueva>(prueba::Motor::Incorporado);
        auto guion = std::make_unique<UiGuion>();
        guion_ = guion.get();
        // InstalarUi hands back the Ui it replaces, and TearDown puts it back.
        anterior_ = InstalarUi(std::move(guion));
        DB().Reiniciar();
        DB().gServidor = T("sqlite");
        DB().gDBName = base_->Nombre();
        DB().gUsuario = T("ana");
        DB().gUserPassWord = T("clave");
        QString cadena;
        DB().OpenServerADODB(false, 3, cadena, true, true);
        ASSERT_TRUE(DB().gOpenFlag);
        Ejecutar(
            "INSERT INTO MA_CUENTAS (Codigo, Razon_Social, Tipo, Dada_De_Baja) VALUES "
            "('P1', 'Bulonera Sur', 'P', 0), ('P2', 'Aceros Norte', 'P', 0), "
            "('P3', 'Acme Tornillos', 'P', 0), ('P4', 'Cien % Algodon', 'P', 0), "
            "('P5', 'O''Brien_Hnos', 'P', 0), ('C1', 'Cliente Uno', 'C', 0)");
        // Whatever the script recorded during setup is dropped, so each test sees only the boxes
        // and questions its own steps raise.
        guion_->Olvidar();
    }
    // The window is destroyed first, while the database and the scripted Ui still exist, because
    // unloading it may write column widths. The database file goes only after DB() has been reset.
    void TearDown() override {
        ventana_.reset();
        DB().Reiniciar();
        InstalarUi(std::move(anterior_));
        base_.reset();
        qunsetenv("MARGENES_CARPETA");
    }

    void Ejecutar(const char* sql) { DB().gCnn.Execute(T(sql)); }
    int Filas(const char* tabla) {
        // The count is read through the alias n, so the helper works for any table name it is
        // given.
        auto rs = DB().gCnn.Execute(T("SELECT COUNT(*) AS n FROM %1").arg(T(tabla)));
        return int((*rs)[T("n")].ComoEntero());
    }

    // A window on `sql`, loaded and shown as the engine shows it.
    Lib_FrmCons3& Abrir(const char* sql, const std::function<void(Lib_FrmCons3&)>& preparar = {}) {
        // Assigning a new window destroys the previous one, so a reference returned by an earlier
        // Abrir must not be used after this call. `preparar` runs before Cargar so that settings
        // such as FiltroInicial or CheckBoxes take part in the load. Waiting for exposure gives
        // the widgets a real geometry for the position checks.
        ventana_ = std::make_unique<Lib_FrmCons3>();
        ventana_->SQL = T(sql);
        if (preparar) preparar(*ventana_);
        ventana_->Cargar();
        ventana_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(ventana_.get()));
        return *ventana_;
    }
    // Boxes are found by object name, CmbSearch followed by the column index; the result is null
    // when no such box exists.
    QComboBox* Caja(int i) {
        return ventana_->findChild<QComboBox*>(QStringLiteral("CmbSearch%1").arg(i));
    }
    QTableView* ListaVista() { return ventana_->findChild<QTableView*>(T("ListView1")); }
    QPushButton* Boton(const char* nombre) { return ventana_->findChild<QPushButton*>(T(nombre)); }
    // Reads the rows in the order the list shows them, so after a sort or an F5 it reflects what
    // the user sees.
    QStringList Columna(int c) {
        QStringList textos;
        for (int f = 0; f < ventana_->FilasVisibles(); ++f) textos.append(ventana_->Texto(f, c));
        return textos;
    }
    // FilaSeleccionada gives a negative value when nothing is selected, and this returns an empty
    // string then.
    QString Seleccionado(int c = 0) {
        const int f = ventana_->FilaSeleccionada();
        return f < 0 ? QString() : ventana_->Texto(f, c);
    }
    // Left edge of a box and of its column, in the window's coordinates.
    int IzquierdaCaja(int i) { return Caja(i)->mapTo(ventana_.get(), QPoint(0, 0)).x(); }
    // The viewport's left edge plus the section's position within the viewport. That position
    // already accounts for horizontal scrolling, so it can fall left of the visible area.
    int IzquierdaColumna(int i) {
        QTableView* l = ListaVista();
        return l->viewport()->mapTo(ventana_.get(), QPoint(0, 0)).x() +
               l->horizontalHeader()->sectionViewportPosition(i);
    }

    QTemporaryDir carpeta_;
    std::unique_ptr<prueba::BaseNueva> base_;
    UiGuion* guion_ = nullptr;
    std::unique_ptr<Ui> anterior_;
    std::unique_ptr<Lib_FrmCons3> ventana_;
};

// Typing in a box selects the first row whose cell in that column starts with the text, ignoring
// case. "ac" picks P2 and "acM" narrows to P3. Text that no row starts with leaves the selection
// where it was, and "p5" in the code box finds P5.
TEST_F(Lista, EscribirSeleccionaEnCualquierColumnaYLasCajasSiguenALasColumnas) {
    Lib_FrmCons3& v = Abrir(kProveedores);
    ASSERT_EQ(v.FilasVisibles(), 5);
    ASSERT_NE(Caja(1), nullptr);
    EXPECT_EQ(Caja(1)->property("campo").toString(), T("RAZON_SOCIAL"));
    EXPECT_EQ(Caja(0)->toolTip(), T("F5 realiza nueva busqueda"));

    QTest::keyClicks(Caja(1)->lineEdit(), T("ac"));
    EXPECT_EQ(Seleccionado(1), T("Aceros Norte"));
    QTest::keyClicks(Caja(1)->lineEdit(), T("M"));
    EXPECT_EQ(Seleccionado(1), T("Acme Tornillos"));
    QTest::keyClicks(Caja(1)->lineEdit(), T("zz"));  // no row starts so: selection stays
    EXPECT_EQ(Seleccionado(1), T("Acme Tornillos"));
    QTest::keyClicks(Caja(0)->lineEdit(), T("p5"));
    EXPECT_EQ(Seleccionado(0), T("P5"));

    // Boxes over their columns, after a resize and a sideways scroll too.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(IzquierdaCaja(i), IzquierdaColumna(i)) << i;
    // Widening column 0 by 300 pixels pushes column 1 to the right, and its box has to move with
    // it.
    ListaVista()->setColumnWidth(0, ListaVista()->columnWidth(0) + 300);
    EXPECT_EQ(IzquierdaCaja(1), IzquierdaColumna(1));
    // A tolerance of five pixels is allowed between a box's width and its column's width.
    EXPECT_GE(Caja(0)->width(), ListaVista()->columnWidth(0) - 5);
    // Narrowing the window gives the horizontal scroll bar a range. The ASSERT confirms the list
    // really scrolled before the box position is checked again.
    v.resize(160, v.height());
    ListaVista()->horizontalScrollBar()->setValue(120);
    ASSERT_GT(ListaVista()->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(IzquierdaCaja(1), IzquierdaColumna(1));
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

// FiltroInicial is placed in the first box and selects the matching row at load.
TEST_F(Lista, FiltroInicialYTeclasEnLaLista) {
    Lib_FrmCons3& v = Abrir(kProveedores, [](Lib_FrmCons3& w) { w.FiltroInicial = T("P3"); });
    EXPECT_EQ(Caja(0)->currentText(), T("P3"));
    EXPECT_EQ(Seleccionado(), T("P3"));

    // Down in a box hands the keys to the list; letters typed there go on the current box.
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    Caja(1)->setFocus();
    // The focused box's editor is painted cyan; it turns back to white once it loses focus.
    EXPECT_EQ(Caja(1)->lineEdit()->palette().color(QPalette::Base), QColor(0, 255, 255));
    QTest::keyClick(Caja(1), Qt::Key_Down);
    EXPECT_TRUE(ListaVista()->hasFocus());
    EXPECT_EQ(Caja(1)->lineEdit()->palette().color(QPalette::Base), QColor(Qt::white));
    // Letters typed in the list go to the box that last had focus, box 1, not to box 0 where the
    // initial filter sits. "cie" then selects P4.
    QTest::keyClicks(ListaVista(), T("cie"));
    EXPECT_EQ(Caja(1)->currentText(), T("cie"));
    EXPECT_EQ(Seleccionado(1), T("Cien % Algodon"));
    ListaVista()->setFocus();
    // Backspace in the list removes the box's last letter and gives focus back to that box.
    QTest::keyClick(ListaVista(), Qt::Key_Backspace);
    EXPECT_EQ(Caja(1)->currentText(), T("ci"));
    EXPECT_TRUE(Caja(1)->hasFocus());
}

// Enter hides the window and returns the CampoDevuelto column of the selected row. Valores holds
// one entry per name in CmpsDevueltos. "bul" selects P1.
TEST_F(Lista, EnterAceptaYEscapeCancela) {
    Lib_FrmCons3& v = Abrir(kProveedores, [](Lib_FrmCons3& w) {
        w.CampoDevuelto = T("CODIGO");
        w.CmpsDevueltos = QStringList{T("RAZON_SOCIAL"), T("NO_EXISTE")};
    });
    QTest::keyClicks(Caja(1)->lineEdit(), T("bul"));
    QTest::keyClick(Caja(1), Qt::Key_Return);
    EXPECT_TRUE(v.isHidden());
    EXPECT_EQ(v.ValorDevuelto.ComoTexto(), T("P1"));
    ASSERT_TRUE(v.Valores.has_value());
    // A name with no column repeats the value taken for the one before.
    EXPECT_EQ(*v.Valores, (QList<Valor>{Valor(T("Bulonera Sur")), Valor(T("Bulonera Sur"))}));

    // Return pressed on the list accepts just as it does in a box. `v` is no longer valid here
    // because Abrir destroyed that window.
    Lib_FrmCons3& w = Abrir(kProveedores, [](Lib_FrmCons3& x) { x.CampoDevuelto = T("CODIGO"); });
    QTest::keyClicks(Caja(0)->lineEdit(), T("p2"));
    QTest::keyClick(ListaVista(), Qt::Key_Return);
    EXPECT_EQ(w.ValorDevuelto.ComoTexto(), T("P2"));

    // Escape hides the window and leaves ValorDevuelto as an empty text value. Valores and
    // CmpsDevueltos stay without a value.
    Lib_FrmCons3& x = Abrir(kProveedores, [](Lib_FrmCons3& y) { y.CampoDevuelto = T("CODIGO"); });
    QTest::keyClicks(Caja(0)->lineEdit(), T("p2"));
    QTest::keyClick(ListaVista(), Qt::Key_Escape);
    EXPECT_TRUE(x.isHidden());
    EXPECT_EQ(x.ValorDevuelto, Valor(QString()));
    EXPECT_FALSE(x.Valores.has_value());
    EXPECT_FALSE(x.CmpsDevueltos.has_value());
}

// F5 on the statement's shapes: the condition goes before an ORDER BY or GROUP BY tail, joined by
// " where " or " and ".
TEST_F(Lista, F5ArmaLaCondicionAntesDeLaCola) {
    struct Caso {
        const char* sql;
        int caja;
        const char* texto;
        bool like;
        const char* esperada;
        int filas;
    };
    // The four shapes of statement. Without a tail, " where ..." is appended with a trailing
    // blank. With ORDER BY the condition goes in front of the tail, which keeps its own leading
    // blank, so two blanks appear. An existing WHERE gets " and ". A "*" typed by the user becomes
    // "%" before the final "%" is added. With CfgUsaConsultaLIKE the text is wrapped in "%" and
    // its blanks become "%": "ace nor" gives '%ace%nor%'.
    const Caso casos[] = {
        {"SELECT CODIGO, RAZON_SOCIAL FROM VT_PROVEEDORES", 1, "ac", false,
         "SELECT CODIGO, RAZON_SOCIAL FROM VT_PROVEEDORES where RAZON_SOCIAL like 'ac%' ESCAPE "
         "'\\' ",
         2},
        {kProveedores, 1, "ac", false,
         "SELECT CODIGO, RAZON_SOCIAL FROM VT_PROVEEDORES  where RAZON_SOCIAL like 'ac%' ESCAPE "
         "'\\' ORDER BY CODIGO",
         2},
        {"SELECT CODIGO, RAZON_SOCIAL FROM VT_PROVEEDORES WHERE Dada_De_Baja = 0 ORDER BY CODIGO",
         0, "p*", false,
         "SELECT CODIGO, RAZON_SOCIAL FROM VT_PROVEEDORES WHERE Dada_De_Baja = 0  and CODIGO like "
         "'p%%' ESCAPE '\\' ORDER BY CODIGO",
         5},
        {"SELECT RAZON_SOCIAL, COUNT(*) AS N FROM VT_PROVEEDORES GROUP BY RAZON_SOCIAL ORDER BY "
         "RAZON_SOCIAL",
         0, "ace nor", true,
         "SELECT RAZON_SOCIAL, COUNT(*) AS N FROM VT_PROVEEDORES  where RAZON_SOCIAL like "
         "'%ace%nor%' ESCAPE '\\' GROUP BY RAZON_SOCIAL ORDER BY RAZON_SOCIAL",
         1},
    };
    // Each case opens a fresh window; SCOPED_TRACE labels any failure with the statement of that
    // case.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.sql);
        Lib_FrmCons3& v = Abrir(c.sql, [&](Lib_FrmCons3& w) { w.CfgUsaConsultaLIKE = c.like; });
        QTest::keyClicks(Caja(c.caja)->lineEdit(), T(c.texto));
        QTest::keyClick(Caja(c.caja), Qt::Key_F5);
        EXPECT_EQ(v.SQL, T(c.esperada));
        // F5 empties the box it was pressed in once the condition is built.
        EXPECT_TRUE(Caja(c.caja)->currentText().isEmpty());
        EXPECT_EQ(v.FilasVisibles(), c.filas);
        // No message box may appear. On failure the first box's text is printed; value(0) gives an
        // empty entry when the list is empty.
        EXPECT_TRUE(guion_->Cajas().isEmpty()) << guion_->Cajas().value(0).texto.toStdString();
    }
}

// F5 reads the statement from the database again, so P6, inserted after the load, appears among
// the "ac" rows. A second F5 adds its condition with " and ", leaving one " where " and one " and
// " ahead of the tail. CmdNueva restores the original statement and reads it again, now with six
// rows.
TEST_F(Lista, F5AcotaDesdeLaBaseYNuevaBusquedaVuelve) {
    Lib_FrmCons3& v = Abrir(kProveedores);
    // A row added after the load shows only when the statement is read again.
    Ejecutar(
        "INSERT INTO MA_CUENTAS (Codigo, Razon_Social, Tipo, Dada_De_Baja) VALUES "
        "('P6', 'Acindar', 'P', 0)");
    QTest::keyClicks(Caja(1)->lineEdit(), T("ac"));
    QTest::keyClick(Caja(1), Qt::Key_F5);
    EXPECT_EQ(Columna(0), (QStringList{T("P2"), T("P3"), T("P6")}));
    QTest::keyClicks(Caja(0)->lineEdit(), T("p3"));
    QTest::keyClick(Caja(0), Qt::Key_F5);
    EXPECT_EQ(Columna(0), QStringList{T("P3")});
    EXPECT_EQ(v.SQL.count(T(" and ")), 1);
    EXPECT_EQ(v.SQL.count(T(" where ")), 1);
    EXPECT_TRUE(v.SQL.endsWith(T("ORDER BY CODIGO")));

    QTest::mouseClick(Boton("CmdNueva"), Qt::LeftButton);
    EXPECT_EQ(v.SQL, T(kProveedores));
    EXPECT_EQ(v.FilasVisibles(), 6);
}

// Texts that could alter the statement. A quote is kept as a literal character ("o'b" finds P5),
// "%" and "_" match only themselves, and a semicolon does not start a second statement. Every case
// leaves MA_CUENTAS with its six rows and keeps the ORDER BY tail.
TEST_F(Lista, TextoHostilEnF5NoCambiaNada) {
    struct Caso {
        const char* texto;
        QStringList filas;
    };
    const Caso casos[] = {
        {"x'; DELETE FROM MA_CUENTAS; --", {}},
        {"o'b", {T("P5")}},
        {"%", {}},  // no name starts with a percent sign
        {"cien %", {T("P4")}},
        {"o'brien_", {T("P5")}},
        {"_", {}},
        {"a;b", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        Lib_FrmCons3& v = Abrir(kProveedores);
        QTest::keyClicks(Caja(1)->lineEdit(), T(c.texto));
        QTest::keyClick(Caja(1), Qt::Key_F5);
        EXPECT_EQ(Columna(0), c.filas);
        EXPECT_TRUE(guion_->Cajas().isEmpty()) << guion_->Cajas().value(0).texto.toStdString();
        EXPECT_EQ(Filas("MA_CUENTAS"), 6);
        EXPECT_TRUE(v.SQL.endsWith(T("ORDER BY CODIGO")));
    }
}

// ValoresDefault lists codes separated by commas, matched against CampoDevuelto, so P1 and P4
// start marked (rows 0 and 3). CmdTodos inverts this to P2, P3 and P5, Space on P3 unmarks it, and
// accepting returns the marked codes in row order: P2 and P5.
TEST_F(Lista, MarcasIniciales_Marcar_EspacioYCancelar) {
    Lib_FrmCons3& v = Abrir(kProveedores, [](Lib_FrmCons3& w) {
        w.CheckBoxes = true;
        w.CampoDevuelto = T("CODIGO");
        w.ValoresDefault = T("P1,P4");
    });
    QList<bool> marcas;
    for (int f = 0; f < v.FilasVisibles(); ++f) marcas.append(v.Marcada(f));
    EXPECT_EQ(marcas, (QList<bool>{true, false, false, true, false}));

    QTest::mouseClick(Boton("CmdTodos"), Qt::LeftButton);  // inverts every mark
    QTest::keyClicks(Caja(0)->lineEdit(), T("p3"));
    QTest::keyClick(ListaVista(), Qt::Key_Space);  // unmarks P3
    QTest::mouseClick(Boton("CmdAceptar"), Qt::LeftButton);
    ASSERT_TRUE(v.Valores.has_value());
    EXPECT_EQ(*v.Valores, (QList<Valor>{Valor(T("P2")), Valor(T("P5"))}));

    // Cancel leaves Valores without a value, even when marks were set from defaults.
    Lib_FrmCons3& w = Abrir(kProveedores, [](Lib_FrmCons3& x) {
        x.CheckBoxes = true;
        x.ValoresDefault = T("P1");
    });
    QTest::mouseClick(Boton("CmdCancelar"), Qt::LeftButton);
    EXPECT_FALSE(w.Valores.has_value());

    // Accept without marks: an empty collection, the first column's caption as the field.
    Lib_FrmCons3& x = Abrir(kProveedores, [](Lib_FrmCons3& y) { y.CheckBoxes = true; });
    // Called directly. With no marks, Valores is an empty list rather than no value.
    // CampoDevuelto, left unset, takes the first column's caption.
    x.Aceptar();
    ASSERT_TRUE(x.Valores.has_value());
    EXPECT_TRUE(x.Valores->isEmpty());
    EXPECT_EQ(x.CampoDevuelto, T("CODIGO"));
}

// The quantity column is named **Cantidad**. IndiceColumna reports it as 3 while Texto reads the
// quantity at column 2, so the two count columns differently.
TEST_F(Lista, CantidadesConInsertYDelete) {
    const char* sql =
        "SELECT CODIGO, RAZON_SOCIAL, CASE CODIGO WHEN 'P1' THEN 2 ELSE 1 END AS \"**Cantidad**\" "
        "FROM VT_PROVEEDORES ORDER BY CODIGO";
    Lib_FrmCons3& v = Abrir(sql, [](Lib_FrmCons3& w) {
        w.UsaCantidades = true;
        w.CheckBoxes = true;
        w.CampoDevuelto = T("CODIGO");
    });
    ASSERT_EQ(v.IndiceColumna(T("**Cantidad**")), 3);
    QTest::keyClicks(Caja(0)->lineEdit(), T("p1"));
    // Insert adds one to the selected row's quantity (P1 goes from 2 to "3.0") and marks the row.
    // Delete sets the quantity to "0.00" and unmarks it.
    QTest::keyClick(ListaVista(), Qt::Key_Insert);
    EXPECT_EQ(v.Texto(0, 2), T("3.0"));
    EXPECT_TRUE(v.Marcada(0));

    v.Seleccionar(1);
    QTest::keyClick(ListaVista(), Qt::Key_Delete);
    EXPECT_EQ(v.Texto(1, 2), T("0.00"));
    EXPECT_FALSE(v.Marcada(1));

    // Shift+Insert asks; a bad answer gets a message and changes nothing.
    v.Seleccionar(2);
    // EscribirCon queues the answer for the next input box. "7,5" is taken with the comma as
    // decimal separator and shown as "7.50"; the row is marked.
    guion_->EscribirCon(T("7,5"));
    QTest::keyClick(ListaVista(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(v.Texto(2, 2), T("7.50"));
    EXPECT_TRUE(v.Marcada(2));
    ASSERT_EQ(guion_->Preguntas().size(), 1);
    EXPECT_TRUE(guion_->Preguntas()[0].contains(T("Ingrese la Cantidad del Articulo...")));
    v.Seleccionar(3);
    // "dos" is no number: a "Carga de Datos" message appears, the quantity stays "1" and the row
    // stays unmarked.
    guion_->EscribirCon(T("dos"));
    QTest::keyClick(ListaVista(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(v.Texto(3, 2), T("1"));
    EXPECT_FALSE(v.Marcada(3));
    ASSERT_EQ(guion_->Cajas().size(), 1);
    EXPECT_EQ(guion_->Cajas()[0].titulo, T("Carga de Datos"));

    // Only P1 and P3 are still marked: P2 was cleared by Delete and P4 was never marked. Return
    // accepts them in row order.
    QTest::keyClick(ListaVista(), Qt::Key_Return);
    ASSERT_TRUE(v.Valores.has_value());
    EXPECT_EQ(*v.Valores, (QList<Valor>{Valor(T("P1")), Valor(T("P3"))}));
}

// Rows A1 to A6 set up each stock case against PuntoPedido. The expected colours read the level
// values with red in the low byte: 255 gives red, 65280 green, 16711680 blue. The level given as
// text is accepted too. Rows 4 to 6 (stock at the point, both zero, both NULL) all expect grey
// 128,128,128. Descriptions are bold.
TEST_F(Lista, ColoresDeStockYTitulosDeClasesDePrecio) {
    Ejecutar("DELETE FROM MA_ARTICULOS");
    Ejecutar(
        "INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, PuntoPedido, Stock, Costo) VALUES "
        "('A1', 'sin punto con stock', 0, 5, 1), ('A2', 'sobre el punto', 10, 20, 1), "
        "('A3', 'bajo el punto', 10, 5, 1), ('A4', 'en el punto', 10, 10, 1), "
        "('A5', 'nada', 0, 0, 1), ('A6', 'sin datos', NULL, NULL, 1)");
    // The key is deleted first so the insert cannot collide with a row the schema already holds.
    Ejecutar("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'NOM_PCLASE1'");
    Ejecutar("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('NOM_PCLASE1', 'Mayorista')");
    const auto stock = [](Lib_FrmCons3& w) {
        w.MuestraStock = T("si");
        w.StkNivel1 = Valor(255);       // red
        w.StkNivel2 = Valor(65280);     // green
        w.StkNivel3 = Valor(16711680);  // blue
        w.StkNivel4 = Valor(T("8421504"));
    };
    Lib_FrmCons3& v = Abrir(
        "SELECT IDARTICULO, DESCRIPCION, COSTO AS PRECIO1, PUNTOPEDIDO, Stock FROM V_MA_ARTICULOS "
        "ORDER BY IDARTICULO",
        stock);
    const QList<QColor> esperados = {QColor(255, 0, 0),     QColor(0, 255, 0),
                                     QColor(0, 0, 255),     QColor(128, 128, 128),
                                     QColor(128, 128, 128), QColor(128, 128, 128)};
    ASSERT_EQ(v.FilasVisibles(), 6);
    for (int f = 0; f < 6; ++f) {
        const QModelIndex i = ListaVista()->model()->index(f, 1);
        EXPECT_EQ(i.data(Qt::ForegroundRole).value<QColor>(), esperados[f]) << f;
        EXPECT_TRUE(i.data(Qt::FontRole).value<QFont>().bold()) << f;
    }
    // In the articles view the PRECIO1 caption is replaced by the NOM_PCLASE1 setting.
    EXPECT_EQ(v.Modelo().Encabezados()[2], T("Mayorista"));

    // Without the stock field no row is coloured; outside the articles views PRECIO1 keeps its
    // name.
    Lib_FrmCons3& w = Abrir(
        "SELECT IDARTICULO, PRECIO1, PUNTOPEDIDO FROM VT_MA_ARTICULOS ORDER BY IDARTICULO", stock);
    EXPECT_FALSE(ListaVista()->model()->index(0, 0).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(w.Modelo().Encabezados()[1], T("PRECIO1"));
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

// Widths are counted in 'X' characters of the window's font. The code column gets 25, currency 12
// and Rubro 4, while the description's 100 is capped at 60. "@10" widens Rubro to 14 in
// MA_ARTICULOS but not in the STK_ view.
TEST_F(Lista, AnchosPorTipoYGuardadosPorTabla) {
    Lib_FrmCons3& v = Abrir("SELECT IdArticulo, Costo, Rubro, Descripcion FROM MA_ARTICULOS");
    const QFontMetrics letras = v.fontMetrics();
    const auto x = [&](int n) { return letras.horizontalAdvance(QString(n, u'X')); };
    EXPECT_EQ(ListaVista()->columnWidth(0), x(25));
    EXPECT_EQ(ListaVista()->columnWidth(1), x(12));  // currency
    EXPECT_EQ(ListaVista()->columnWidth(2), x(4));
    EXPECT_EQ(ListaVista()->columnWidth(3), x(60));  // 100 capped
    Abrir("SELECT IdArticulo, Rubro FROM MA_ARTICULOS",
          [](Lib_FrmCons3& w) { w.ValoresDefault = T("@10"); });
    EXPECT_EQ(ListaVista()->columnWidth(1), x(14));
    Abrir("SELECT IDARTICULO, RUBRO FROM STK_MA_ARTICULOS",
          [](Lib_FrmCons3& w) { w.ValoresDefault = T("@10"); });
    EXPECT_EQ(ListaVista()->columnWidth(1), x(4));

    // Saved on unload with GrabarCfg, other tables' lines kept, restored on the next load.
    const QString ruta = carpeta_.filePath(T("CONSULTASLEN.KXW"));
    {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One line per table: the quoted name, then quoted widths each followed by "|", ending in
        // CR LF. The values are 15 per pixel: 1200 and 2400 load as 80 and 160, and 100 and 250
        // are saved as 1500 and 3750.
        f.write("\"V_TA_RUBROS\",\"1500|3000|\"\r\n\"vt_proveedores\",\"1200|2400|\"\r\n");
    }
    Abrir(kProveedores, [](Lib_FrmCons3& w) { w.GrabarCfg = true; });
    EXPECT_EQ(ListaVista()->columnWidth(0), 80);  // the old line, read
    EXPECT_EQ(ListaVista()->columnWidth(1), 160);
    ListaVista()->setColumnWidth(0, 100);
    ListaVista()->setColumnWidth(1, 250);
    // Destroying the window unloads it, and with GrabarCfg set that writes the widths. The
    // lowercase line is replaced in place under the uppercase name, and the other table's line is
    // kept.
    ventana_.reset();
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\"V_TA_RUBROS\",\"1500|3000|\"\r\n"
                                      "\"VT_PROVEEDORES\",\"1500|3750|\"\r\n"));
    // Without GrabarCfg the saved widths are still read, and the boxes follow the restored
    // columns.
    Abrir(kProveedores);
    EXPECT_EQ(ListaVista()->columnWidth(0), 100);
    EXPECT_EQ(ListaVista()->columnWidth(1), 250);
    EXPECT_EQ(IzquierdaCaja(1), IzquierdaColumna(1));
    ventana_.reset();  // without GrabarCfg nothing is written
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith("\"VT_PROVEEDORES\",\"1500|3750|\"\r\n"));

    // The stock view keeps its widths under the articles view's name.
    Abrir("SELECT IDARTICULO, RUBRO FROM Stk_ma_articulos",
          [](Lib_FrmCons3& w) { w.GrabarCfg = true; });
    // Stk_ma_articulos, in any case, is stored under VT_MA_ARTICULOS.
    EXPECT_EQ(ventana_->TablaConsulta(), T("VT_MA_ARTICULOS"));
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

// A header click sorts by that column; a second click on it reverses the order. Clicking column 0
// sorts by code again.
TEST_F(Lista, ClicEnColumnaOrdenaYAlternaElSentido) {
    Lib_FrmCons3& v = Abrir("SELECT CODIGO, RAZON_SOCIAL FROM VT_PROVEEDORES");
    QHeaderView* encabezado = ListaVista()->horizontalHeader();
    const auto clic = [&](int c) {
        QTest::mouseClick(encabezado->viewport(), Qt::LeftButton, {},
                          QPoint(encabezado->sectionViewportPosition(c) + 5, 5));
    };
    clic(1);
    EXPECT_EQ(Columna(1).first(), T("Aceros Norte"));
    clic(1);
    EXPECT_EQ(Columna(1).first(), T("O'Brien_Hnos"));
    clic(0);
    EXPECT_EQ(Columna(0), (QStringList{T("P1"), T("P2"), T("P3"), T("P4"), T("P5")}));
    // The search walks the rows in the order shown.
    EXPECT_EQ(v.Busqueda(1, T("a")), 2);
    EXPECT_EQ(v.Busqueda(1, T("zz")), 0);
}

// F12 reports the selected article as missing stock. ResponderCon answers the next question: the
// first reply declines and writes nothing. The second, pressed from a box, writes the row. The
// question shows the code without its leading blanks, and the stored code is right-aligned to 25
// characters (23 blanks and "77"). The user is the one DB() was opened with.
TEST_F(Lista, F12InformaElFaltante) {
    Ejecutar("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion) VALUES ('  77', 'Tuerca 1/4''')");
    Lib_FrmCons3& v = Abrir(
        "SELECT IDARTICULO, DESCRIPCION FROM V_MA_ARTICULOS WHERE IDARTICULO "
        "= '  77'");
    v.Seleccionar(0);
    guion_->ResponderCon(7);  // No
    QTest::keyClick(ListaVista(), Qt::Key_F12);
    EXPECT_EQ(Filas("MV_FALTANTES"), 0);
    guion_->ResponderCon(6);  // Yes
    QTest::keyClick(Caja(1), Qt::Key_F12);
    ASSERT_EQ(guion_->Cajas().size(), 2);
    EXPECT_EQ(guion_->Cajas()[1].texto,
              T("Desea informar el articulo 77 Tuerca 1/4'\r\ncomo un faltante de stock?"));
    EXPECT_EQ(guion_->Cajas()[1].titulo, T("Atención!"));
    auto rs = DB().gCnn.Execute(T("SELECT IdArticulo, Descripcion, Usuario FROM MV_FALTANTES"));
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ((*rs)[T("IdArticulo")].ComoTexto(), QString(23, u' ') + T("77"));
    EXPECT_EQ((*rs)[T("Descripcion")].ComoTexto(), T("Tuerca 1/4'"));
    EXPECT_EQ((*rs)[T("Usuario")].ComoTexto(), T("ana"));

    // Outside an article lookup F12 does nothing.
    guion_->Olvidar();
    Abrir(kProveedores);
    ventana_->Seleccionar(0);
    QTest::keyClick(ListaVista(), Qt::Key_F12);
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

// Each table maps to a program and a parameter. Tables with no program of their own go to
// V_TA_TABLAS with the table name, as given, as the parameter. Customers and suppliers share one
// program, told apart by "1" and "0".
TEST_F(Lista, NuevoAbreElMantenimientoDeLaTabla) {
    struct Caso {
        const char* tabla;
        const char* opcion;
        const char* parametro;
    };
    const Caso casos[] = {
        {"v_ta_rubros", "SHELL:V_TA_TABLAS", "v_ta_rubros"},
        {"VT_CLIENTES", "SHELL:V_MA_CLIENTES", "1"},
        {"VT_PROVEEDORES", "SHELL:V_MA_CLIENTES", "0"},
        {"V_TA_TECNICOS", "SHELL:V_TA_Tecnicos", ""},
        {"V_TA_VENDEDORES", "SHELL:V_TA_VENDEDORES", ""},
        {"VT_MA_ARTICULOS", "SHELL:V_MA_ARTICULOS", ""},
        {"TA_MONEDAS", "SHELL:V_TA_TABLAS", "TA_MONEDAS"},
    };
    for (const Caso& c : casos) {
        const auto p = Lib_FrmCons3::ProgramaDeMantenimiento(T(c.tabla));
        EXPECT_EQ(p.first, T(c.opcion)) << c.tabla;
        EXPECT_EQ(p.second, T(c.parametro)) << c.tabla;
    }
    // No maintenance program beside this one: the launcher's error, then, on Ignore, its notice.
    Abrir(kProveedores);
    // The scripted reply to the launcher's error; the test's own comment calls it Ignore. After it
    // come two boxes: the launcher's error naming the program, then the notice. The list is not
    // read again.
    guion_->ResponderCon(5);
    QTest::mouseClick(Boton("CmdNuevo"), Qt::LeftButton);
    ASSERT_EQ(guion_->Cajas().size(), 2);
    EXPECT_TRUE(guion_->Cajas()[0].texto.contains(T("V_MA_CLIENTES")));
    EXPECT_TRUE(guion_->Cajas()[1].texto.startsWith(T("Opcion no Implementada!")));
    EXPECT_EQ(ventana_->FilasVisibles(), 5);  // not read again
}

}  // namespace
}  // namespace margenes

// The offscreen platform lets the widget tests run without a display unless one is chosen.
// QApplication must exist before any test creates a widget.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
