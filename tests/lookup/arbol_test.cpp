// The tree lookup window on a real database built from the schema, under the offscreen
// platform: the family tree and the automatic tree, the search, the marks, F5, accept and
// cancel, and the window driven by keys through the engine as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "db/db_dll.h"
#include "lookup/lib_clscons3.h"
#include "lookup/lib_frmcons3tree.h"
#include "motor_prueba.h"
#include "platform/ui/ui_guion.h"
#include "runtime/texto.h"

inline void PrintTo(const QString& texto, std::ostream* os) {
    *os << '"' << texto.toStdString() << '"';
}

namespace margenes {
namespace {

QString T(const char* texto) {
    return QString::fromUtf8(texto);
}

class Arbol : public ::testing::Test {
  protected:
    void SetUp() override {
        base_ = std::make_unique<prueba::BaseNueva>(prueba::Motor::Incorporado);
        auto guion = std::make_unique<UiGuion>();
        guion_ = guion.get();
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
            "INSERT INTO TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('01', 'Bulones'), "
            "('0101', 'Bulones de hierro'), ('0102', 'Bulones de bronce'), ('02', 'Pinturas'), "
            "('0201', 'Latex')");
        guion_->Olvidar();
    }
    void TearDown() override {
        DB().Reiniciar();
        InstalarUi(std::move(anterior_));
        base_.reset();
    }
    void Ejecutar(const char* sql) { DB().gCnn.Execute(T(sql)); }

    // A loaded window on `sql`.
    std::unique_ptr<Lib_FrmCons3Tree> Ventana(const QString& sql, const char* campo = "IDFAMILIA",
                                              bool marcas = false) {
        auto v = std::make_unique<Lib_FrmCons3Tree>();
        v->SQL = sql;
        v->CampoDevuelto = T(campo);
        v->CheckBoxes = marcas;
        v->AsegurarCarga();
        return v;
    }
    static QString Familias() { return T("SELECT IDFAMILIA, DESCRIPCION FROM V_TA_FAMILIAS"); }

    // The tree as lines: a node's text indented by its depth under the root.
    static QStringList Forma(const Lib_FrmCons3Tree& v) {
        QStringList lineas;
        std::function<void(QTreeWidgetItem*, int)> recorrer = [&](QTreeWidgetItem* n, int nivel) {
            lineas.append(QString(nivel * 2, u' ') + n->text(0));
            for (int i = 0; i < n->childCount(); ++i) recorrer(n->child(i), nivel + 1);
        };
        for (int i = 0; i < v.TreeV->topLevelItemCount(); ++i)
            recorrer(v.TreeV->topLevelItem(i), 0);
        return lineas;
    }

    std::unique_ptr<prueba::BaseNueva> base_;
    UiGuion* guion_ = nullptr;
    std::unique_ptr<Ui> anterior_;
};

TEST_F(Arbol, FamiliasAnidadasPorSuCodigo) {
    auto v = Ventana(Familias());
    EXPECT_EQ(Forma(*v),
              (QStringList{T("Consulta..."), T("  01 - Bulones"), T("    0101 - Bulones de hierro"),
                           T("    0102 - Bulones de bronce"), T("  02 - Pinturas"),
                           T("    0201 - Latex")}));
    ASSERT_EQ(v->Nodos().size(), 6);
    QTreeWidgetItem* raiz = v->Nodos().first();
    EXPECT_EQ(Lib_FrmCons3Tree::Clave(raiz), T("A"));
    EXPECT_TRUE(raiz->isExpanded());
    EXPECT_EQ(Lib_FrmCons3Tree::Clave(v->Nodos()[2]), T("A0101"));
    EXPECT_EQ(Lib_FrmCons3Tree::Codigo(v->Nodos()[2]), T("0101"));
    // The family builder reads with its own statement.
    EXPECT_TRUE(v->SQL.contains(T("AS [relative]")));
    EXPECT_EQ(v->windowTitle(), T("Consulta..."));
    EXPECT_EQ(v->CmbSearch[0]->toolTip(), T("F5 realiza nueva busqueda"));
    EXPECT_TRUE(guion_->Cajas().isEmpty());

    // A view without rows shows the root alone.
    Ejecutar("DELETE FROM TA_FAMILIAS");
    EXPECT_EQ(Forma(*Ventana(Familias())), QStringList{T("Consulta...")});
    EXPECT_EQ(Forma(*Ventana(T("SELECT IdRubro, Descripcion FROM V_TA_RUBROS"), "CODIGO")),
              QStringList{T("Consulta...")});
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

TEST_F(Arbol, AutomaticoBajoLaClaveMasLarga) {
    Ejecutar(
        "INSERT INTO TA_RUBROS (IdRubro, Descripcion) VALUES ('01', 'Uno'), ('01A', 'Uno A'), "
        "('01AB', 'Uno AB'), ('02', 'Dos'), ('01b', 'Uno b')");
    auto v = Ventana(T("SELECT IdRubro, Descripcion FROM V_TA_RUBROS ORDER BY IdRubro"), "CODIGO");
    // 01b sorts after 01AB and goes under 01; 01AB under 01A, not under 01.
    EXPECT_EQ(Forma(*v),
              (QStringList{T("Consulta..."), T("  01 - Uno"), T("    01A - Uno A"),
                           T("      01AB - Uno AB"), T("    01b - Uno b"), T("  02 - Dos")}));
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

TEST_F(Arbol, BusquedaPorCodigoODescripcion) {
    auto v = Ventana(Familias());
    v->show();
    struct Caso {
        const char* texto;
        const char* elegido;
    };
    for (const Caso& c : {Caso{"bulones de b", "A0102"}, Caso{"PINT", "A02"}, Caso{"010", "A0101"},
                          Caso{"0201", "A0201"}, Caso{"lat", "A0201"}}) {
        SCOPED_TRACE(c.texto);
        v->CmbSearch[0]->setEditText(QString());
        v->TreeV->setCurrentItem(v->Nodos().first());
        QTest::keyClicks(v->CmbSearch[0]->lineEdit(), T(c.texto));
        EXPECT_EQ(Lib_FrmCons3Tree::Clave(v->TreeV->currentItem()), T(c.elegido));
    }
    // Nothing starts with it: the selection stays where it was.
    v->CmbSearch[0]->setEditText(QString());
    v->TreeV->setCurrentItem(v->Nodos()[1]);
    QTest::keyClicks(v->CmbSearch[0]->lineEdit(), T("zz"));
    EXPECT_EQ(Lib_FrmCons3Tree::Clave(v->TreeV->currentItem()), T("A01"));
    // The arrow keys go to the tree.
    QApplication::setActiveWindow(v.get());
    v->CmbSearch[0]->setFocus();
    QTest::keyClick(v->CmbSearch[0]->lineEdit(), Qt::Key_Down);
    EXPECT_TRUE(v->TreeV->hasFocus());
}

TEST_F(Arbol, MarcaSigueSeisGeneraciones) {
    Ejecutar("DELETE FROM TA_FAMILIAS");
    Ejecutar(
        "INSERT INTO TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('1', 'g0'), ('12', 'g1'), "
        "('123', 'g2'), ('1234', 'g3'), ('12345', 'g4'), ('12345a', 'g5'), ('12345ab', 'g6'), "
        "('12345abc', 'g7'), ('2', 'otra')");
    auto v = Ventana(Familias(), "IDFAMILIA", true);
    ASSERT_EQ(v->Nodos().size(), 10);
    // A straight line of descent under 1.
    EXPECT_EQ(v->Nodos()[8]->parent(), v->Nodos()[7]);
    v->MarcarNodo(v->Nodos()[1], true);
    QList<bool> marcas;
    for (QTreeWidgetItem* n : v->Nodos()) marcas.append(n->checkState(0) == Qt::Checked);
    // The node, six generations below it; not the seventh, nor the root, nor the other branch.
    EXPECT_EQ(marcas, (QList<bool>{false, true, true, true, true, true, true, true, false, false}));
    // Unmarking a middle node unmarks its line down to the same depth.
    v->MarcarNodo(v->Nodos()[3], false);
    marcas.clear();
    for (QTreeWidgetItem* n : v->Nodos()) marcas.append(n->checkState(0) == Qt::Checked);
    EXPECT_EQ(marcas,
              (QList<bool>{false, true, true, false, false, false, false, false, false, false}));

    // Accept with marks: the trimmed codes in node order; a marked root adds an empty code.
    auto w = Ventana(Familias(), "IDFAMILIA", true);
    w->MarcarNodo(w->Nodos().first(), true);
    w->Aceptar();
    ASSERT_TRUE(w->Valores.has_value());
    QStringList codigos;
    for (const Valor& c : *w->Valores) codigos.append(c.ComoTexto());
    EXPECT_EQ(codigos, (QStringList{T(""), T("1"), T("12"), T("123"), T("1234"), T("12345"),
                                    T("12345a"), T("2")}));
    EXPECT_TRUE(w->ValorDevuelto.EsVacio());
    EXPECT_TRUE(w->isHidden());
}

TEST_F(Arbol, AceptarUnNodoYCancelar) {
    struct Caso {
        const char* campo;
        const char* clave;
        const char* valor;
    };
    Ejecutar("INSERT INTO TA_CCOSTO (Codigo, Descripcion) VALUES ('0201', 'Centro')");
    Ejecutar("INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo) VALUES ('0102', 'Cuenta', 'P')");
    Ejecutar("INSERT INTO MA_POSICIONES (IdPosicion, Descripcion) VALUES ('01', 'Pos')");
    for (const Caso& c : {Caso{"IDFAMILIA", "A0101", "0101"}, Caso{"idfamilia", "A02", "02"},
                          Caso{"IDFAMILIA", "A", ""}, Caso{"CODIGO", "A0201", "0201"},
                          Caso{"CODIGO", "A0102", "0102"}, Caso{"CODIGO", "A0101", ""},
                          Caso{"IDPOSICION", "A01", "01"}, Caso{"OTRO", "A01", ""}}) {
        SCOPED_TRACE(std::string(c.campo) + " " + c.clave);
        auto v = Ventana(Familias(), c.campo);
        v->show();
        v->TreeV->setCurrentItem(v->Nodo(T(c.clave)));
        v->Aceptar();
        EXPECT_EQ(v->ValorDevuelto.tipo(), Valor::Tipo::Texto);
        EXPECT_EQ(v->ValorDevuelto.ComoTexto(), T(c.valor));
        EXPECT_TRUE(v->isHidden());
    }
    // A family taken away after the window loaded is no longer returned.
    auto v = Ventana(Familias());
    Ejecutar("DELETE FROM TA_FAMILIAS WHERE IdFamilia = '0201'");
    v->TreeV->setCurrentItem(v->Nodo(T("A0201")));
    v->Aceptar();
    EXPECT_EQ(v->ValorDevuelto, Valor(QString()));

    // Cancel: no value, no collection.
    auto w = Ventana(Familias(), "IDFAMILIA", true);
    w->show();
    w->MarcarNodo(w->Nodo(T("A01")), true);
    QTest::keyClick(w->TreeV, Qt::Key_Escape);
    EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(w->ValorDevuelto, Valor(QString()));
    EXPECT_FALSE(w->Valores.has_value());
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

TEST_F(Arbol, F5ConTextoHostilSoloComoTexto) {
    // On the family tree the load rebuilds the whole hierarchy and the box empties.
    auto v = Ventana(Familias());
    v->show();
    QTest::keyClicks(v->CmbSearch[0]->lineEdit(), T("lat"));
    QTest::keyClick(v->CmbSearch[0]->lineEdit(), Qt::Key_F5);
    EXPECT_TRUE(v->CmbSearch[0]->currentText().isEmpty());
    EXPECT_EQ(v->Nodos().size(), 6);

    // On an automatic tree the text narrows the rows, as a text whatever it holds.
    Ejecutar(
        "INSERT INTO TA_RUBROS (IdRubro, Descripcion) VALUES ('01', 'Pinturas'), "
        "('0101', 'Pintura latex'), ('02', 'O''Brien 100%')");
    auto a = Ventana(T("SELECT IdRubro, Descripcion FROM V_TA_RUBROS ORDER BY IdRubro"), "CODIGO");
    a->show();
    struct Caso {
        const char* texto;
        int nodos;
    };
    for (const Caso& c :
         {Caso{"'; DELETE FROM TA_RUBROS; --", 1}, Caso{"100%", 2}, Caso{"o'brien", 2}}) {
        SCOPED_TRACE(c.texto);
        a->SQL = T("SELECT IdRubro, Descripcion FROM V_TA_RUBROS ORDER BY IdRubro");
        a->CmbSearch[0]->setEditText(T(c.texto));
        QTest::keyClick(a->CmbSearch[0]->lineEdit(), Qt::Key_F5);
        EXPECT_EQ(a->Nodos().size(), c.nodos);
        EXPECT_TRUE(a->SQL.endsWith(T(" ORDER BY IdRubro"))) << a->SQL.toStdString();
    }
    // Two F5 join their conditions with " and ", before the ordering tail.
    a->SQL = T("SELECT IdRubro, Descripcion FROM V_TA_RUBROS ORDER BY IdRubro");
    a->CmbSearch[0]->setEditText(T("pint"));
    QTest::keyClick(a->CmbSearch[0]->lineEdit(), Qt::Key_F5);
    EXPECT_EQ(a->Nodos().size(), 3);
    a->CmbSearch[0]->setEditText(T("latex"));
    QTest::keyClick(a->CmbSearch[0]->lineEdit(), Qt::Key_F5);
    EXPECT_EQ(Forma(*a), (QStringList{T("Consulta..."), T("  0101 - Pintura latex")}));
    EXPECT_EQ(a->SQL.count(T(" and ")), 1) << a->SQL.toStdString();
    // "&Nueva Busqueda" builds again from the statement as it stands.
    a->CmdNueva->click();
    EXPECT_EQ(a->Nodos().size(), 2);

    auto filas = DB().gCnn.Execute(T("SELECT COUNT(*) AS n FROM TA_RUBROS"));
    EXPECT_EQ((*filas)[T("n")].ComoEntero(), 3);
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

// The engine shows the window modally; the user types the start of a family and presses Enter.
TEST_F(Arbol, ElMotorMuestraElArbolYLeeLaEleccion) {
    auto guion = guion_;
    guion->AlMostrarModal([](QWidget* w) {
        auto* v = qobject_cast<Lib_FrmCons3Tree*>(w);
        ASSERT_NE(v, nullptr);
        v->show();
        QTest::keyClicks(v->CmbSearch[0]->lineEdit(), T("bulones de h"));
        QTest::keyClick(v->CmbSearch[0]->lineEdit(), Qt::Key_Return);
    });
    Lib_ClsCons3 motor;
    motor.CampoDevuelto = T("IDFAMILIA");
    motor.ConsultaSearch(T("SELECT IDFAMILIA, DESCRIPCION FROM V_TA_FAMILIAS ORDER BY IDFAMILIA"),
                         true);
    EXPECT_EQ(motor.ValorDevuelto.ComoTexto(), T("0101"));
    ASSERT_TRUE(motor.Valores.has_value());
    EXPECT_TRUE(motor.Valores->isEmpty());

    guion->AlMostrarModal([](QWidget* w) {
        auto* v = qobject_cast<Lib_FrmCons3Tree*>(w);
        v->show();
        v->close();  // the window's frame: a cancel
    });
    motor.CampoDevuelto = T("IDFAMILIA");
    motor.ConsultaSearch(T("SELECT IDFAMILIA, DESCRIPCION FROM V_TA_FAMILIAS ORDER BY IDFAMILIA"),
                         true);
    EXPECT_TRUE(motor.ValorDevuelto.ComoTexto().isEmpty());
    EXPECT_FALSE(motor.Valores.has_value());
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

}  // namespace
}  // namespace margenes

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
