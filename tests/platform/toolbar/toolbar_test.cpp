// The report toolbar: its buttons, keys, lookup switch and style.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "platform/toolbar/tbarrep.h"

namespace margenes {
namespace {

// Records the keys the toolbar delivers.
struct Pulsados {
    // Each key the toolbar emits through BotonPulsado is appended in order, and the toolbar is the
    // connection's context object, so the connection ends when the toolbar is destroyed.
    explicit Pulsados(TBarRep& barra) {
        QObject::connect(&barra, &TBarRep::BotonPulsado, &barra,
                         [this](const QString& clave) { claves << clave; });
    }
    QStringList claves;
};

// For every button, this checks its name, text, tooltip, icon, visibility and case-insensitive
// lookup, then checks that one click emits exactly that button's key.
TEST(TBarRep, CadaBotonEntregaSuClaveAlPulsarlo) {
    const struct {
        const char* clave;
        const char* texto;
    } botones[] = {{"PANTALLA", "Pantalla"},
                   {"IMPRESORA", "Impresora"},
                   {"CONSULTAR", "Consultar"},
                   {"CERRAR", "Cerrar"}};
    TBarRep barra;
    // 476 by 41 is the report window's toolbar size; the last checks require the height to stay 41
    // and CERRAR's right edge to be at most 476.
    barra.resize(476, 41);
    // The toolbar is shown so that isVisible can be true for its buttons and mouse clicks reach
    // them.
    barra.show();
    Pulsados pulsados(barra);
    for (const auto& b : botones) {
        const QString clave = QString::fromLatin1(b.clave);
        QToolButton* boton = barra.Boton(clave);
        ASSERT_NE(boton, nullptr) << b.clave;
        EXPECT_EQ(boton->objectName(), clave);
        EXPECT_EQ(boton->text(), QString::fromUtf8(b.texto));
        EXPECT_FALSE(boton->toolTip().isEmpty());
        EXPECT_FALSE(boton->icon().isNull());
        EXPECT_TRUE(boton->isVisible());
        EXPECT_EQ(barra.Boton(clave.toLower()), boton);  // keys in any letter case
        // Clearing before each click means every expectation sees only this button's emission.
        pulsados.claves.clear();
        QTest::mouseClick(boton, Qt::LeftButton);
        EXPECT_EQ(pulsados.claves, QStringList{clave});
    }
    // A key that names no button gives nullptr rather than any button.
    EXPECT_EQ(barra.Boton(QStringLiteral("OTRO")), nullptr);
    EXPECT_EQ(barra.height(), 41);
    // The buttons fit in the report window's toolbar width.
    EXPECT_LE(barra.Boton(QStringLiteral("CERRAR"))->geometry().right(), 476);
}

// With the lookup switch off, neither a click on CONSULTAR nor F3 through TeclaPresionada emits
// anything.
TEST(TBarRep, ConsultarSoloMientrasEstaHabilitado) {
    TBarRep barra;
    barra.show();
    Pulsados pulsados(barra);
    QToolButton* consultar = barra.Boton(QStringLiteral("CONSULTAR"));

    barra.SetHabilitaConsulta(false);
    EXPECT_FALSE(barra.HabilitaConsulta());
    EXPECT_FALSE(consultar->isEnabled());
    QTest::mouseClick(consultar, Qt::LeftButton);
    barra.TeclaPresionada(Qt::Key_F3);
    EXPECT_TRUE(pulsados.claves.isEmpty());
    // The other buttons stay available.
    EXPECT_TRUE(barra.Boton(QStringLiteral("PANTALLA"))->isEnabled());

    // Set by name, as a caller that holds the toolbar only as an object does.
    ASSERT_TRUE(barra.setProperty("HabilitaConsulta", true));
    // Writing the property succeeds only if HabilitaConsulta is a writable declared property; it
    // enables the button again, and a click then emits CONSULTAR once.
    EXPECT_TRUE(consultar->isEnabled());
    QTest::mouseClick(consultar, Qt::LeftButton);
    EXPECT_EQ(pulsados.claves, QStringList{QStringLiteral("CONSULTAR")});
}

// Each case sets the lookup switch, feeds one key code and expects either one key or no emission.
// F3 and 114 depend on the switch, while F5, F6, F10 and their code pairs do not.
TEST(TBarRep, TeclasDeFuncionPulsanSusBotones) {
    const struct {
        int tecla;
        bool consulta;
        const char* clave;  // nullptr: nothing happens
    } casos[] = {
        {Qt::Key_F5, true, "PANTALLA"},
        {Qt::Key_F6, true, "IMPRESORA"},
        {Qt::Key_F3, true, "CONSULTAR"},
        {Qt::Key_F3, false, nullptr},
        {Qt::Key_F10, false, "CERRAR"},
        {116, true, "PANTALLA"},  // the fields' key-down codes
        {117, false, "IMPRESORA"},
        {114, true, "CONSULTAR"},
        {114, false, nullptr},
        {121, true, "CERRAR"},
        {13, true, nullptr},  // Enter, as the fields pass it after a lookup
        {Qt::Key_Return, true, nullptr},
        {Qt::Key_F4, true, nullptr},
        {Qt::Key_A, true, nullptr},
        {0, true, nullptr},
    };
    TBarRep barra;
    Pulsados pulsados(barra);
    for (const auto& c : casos) {
        pulsados.claves.clear();
        // The switch is set before every key because the table alternates it; the F3 cases would
        // otherwise inherit the previous state.
        barra.SetHabilitaConsulta(c.consulta);
        barra.TeclaPresionada(c.tecla);
        const QStringList esperadas =
            c.clave ? QStringList{QString::fromLatin1(c.clave)} : QStringList();
        EXPECT_EQ(pulsados.claves, esperadas) << c.tecla << " consulta " << c.consulta;
    }
}

// Zero, false, an empty value and a string that is not a number give raised buttons; any other
// value, such as -1, 2.5 or "1", gives flat autoRaise buttons.
TEST(TBarRep, EstiloCeroBotonesEnRelieveOtroBotonesPlanos) {
    const struct {
        QVariant valor;
        bool planos;
    } casos[] = {
        {QVariant(1.0), true},    {QVariant(0.0), false}, {QVariant(-1), true},
        {QVariant(0), false},     {QVariant(2.5), true},  {QVariant(true), true},
        {QVariant(false), false}, {QVariant("1"), true},  {QVariant("abc"), false},
        {QVariant(), false},
    };
    TBarRep barra;
    // A new toolbar starts with raised buttons before any style is set.
    for (QToolButton* boton : barra.findChildren<QToolButton*>()) {
        EXPECT_FALSE(boton->autoRaise()) << boton->objectName().toStdString();
    }
    for (const auto& c : casos) {
        // Through the property, as the start-up sets it.
        ASSERT_TRUE(barra.setProperty("StyleBar", c.valor));
        // The getter must give back the exact QVariant that was stored, including its type, and
        // not a converted number.
        EXPECT_EQ(barra.StyleBar(), c.valor);
        for (QToolButton* boton : barra.findChildren<QToolButton*>()) {
            EXPECT_EQ(boton->autoRaise(), c.planos)
                << c.valor.toString().toStdString() << " " << boton->objectName().toStdString();
        }
    }
}

}  // namespace
}  // namespace margenes

int main(int argc, char** argv) {
    // Without a display the tests use the offscreen platform, unless a platform is already chosen;
    // this must happen before QApplication is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
