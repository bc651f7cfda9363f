// The window service: the scripted one used by tests and the batch mode rules, and the real
// message box under the offscreen platform.
#include <gtest/gtest.h>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/ui/ui_guion.h"
#include "platform/ui/ui_qt.h"
#include "runtime/paso.h"

namespace margenes {
namespace {

// Replies are taken from the queue in order, and each MsgBox call is recorded with its text,
// style, title and answer, so the checks below index Cajas() by call order.
TEST(UiGuion, ResponderDesdeLaColaYRegistrarCadaCaja) {
    UiGuion guion;
    guion.ResponderCon({resp::kReintentar, resp::kOmitir});
    EXPECT_EQ(
        guion.MsgBox(QStringLiteral("uno"), estilo::kAnularReintentarOmitir | estilo::kCritico,
                     QStringLiteral("Aviso")),
        resp::kReintentar);
    // The title is left out here, and the second queued reply, kOmitir, comes back as it is.
    EXPECT_EQ(guion.MsgBox(QStringLiteral("dos"), estilo::kAnularReintentarOmitir), resp::kOmitir);
    // With the queue empty the box gets the answer that stops.
    EXPECT_EQ(guion.MsgBox(QStringLiteral("tres"), estilo::kSiNo), resp::kNo);
    ASSERT_EQ(guion.Cajas().size(), 3);
    EXPECT_EQ(guion.Cajas()[0].texto, QStringLiteral("uno"));
    // The recorded style is the combined value that was passed in. The table in
    // RespuestaQueDetieneYBotonesPorEstilo lists 18 as the Anular/Reintentar/Omitir buttons.
    EXPECT_EQ(guion.Cajas()[0].estilo, 18);
    EXPECT_EQ(guion.Cajas()[0].titulo, QStringLiteral("Aviso"));
    EXPECT_EQ(guion.Cajas()[2].respuesta, resp::kNo);

    // The queued text answers only the next InputBox. The second call gets an empty string, and
    // both questions are recorded.
    guion.EscribirCon(QStringLiteral("clave"));
    EXPECT_EQ(guion.InputBox(QStringLiteral("ingrese el password:"),
                             QStringLiteral("Password Access"), {}),
              QStringLiteral("clave"));
    EXPECT_EQ(guion.InputBox(QStringLiteral("otra"), {}, {}), QString());
    EXPECT_EQ(guion.Preguntas().size(), 2);
}

// Paso runs the action again while the handler answers Reintentar, and returns true once it
// answers Omitir. The handler passes the error's text to the scripted box.
TEST(UiGuion, PasoConTratamientoQuePreguntaAlGuion) {
    UiGuion guion;
    guion.ResponderCon({resp::kReintentar, resp::kOmitir});
    const Tratamiento trata = [&](const ErrorEjecucion& e, std::string_view) {
        return guion.MsgBox(e.Descripcion(), estilo::kAnularReintentarOmitir);
    };
    int intentos = 0;
    EXPECT_TRUE(Paso(trata, "prueba", [&] {
        ++intentos;
        throw ErrorEjecucion::De(err::kTiposNoCoinciden);
    }));
    EXPECT_EQ(intentos, 2);  // retried once, then ignored
    // The queue is now empty, so the box gets the answer that stops, and Paso reports false.
    EXPECT_FALSE(Paso(trata, "prueba", [&] { throw ErrorEjecucion::De(err::kDesbordamiento); }));
}

// Each case pairs a style with the answer an empty queue gives and the buttons shown. As cases 16
// and 64 against 0 show, the higher bits here change neither.
TEST(Ui, RespuestaQueDetieneYBotonesPorEstilo) {
    const struct {
        int estilo;
        int detiene;
        const char* botones;
    } casos[] = {
        {0, resp::kAceptar, "Aceptar"},
        {1, resp::kCancelar, "Aceptar/Cancelar"},
        {18, resp::kAnular, "Anular/Reintentar/Omitir"},
        {3 | 32, resp::kNo, "Sí/No/Cancelar"},
        {4 | 16, resp::kNo, "Sí/No"},
        {5 | 48, resp::kCancelar, "Reintentar/Cancelar"},
        {16, resp::kAceptar, "Aceptar"},
        {64, resp::kAceptar, "Aceptar"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(RespuestaQueDetiene(c.estilo), c.detiene) << c.estilo;
        EXPECT_EQ(BotonesDe(c.estilo).join(u'/'), QString::fromUtf8(c.botones)) << c.estilo;
    }
    // The title comes first, the CRLF in the text becomes one space, and the button names follow
    // in brackets.
    EXPECT_EQ(TextoDeCaja(QStringLiteral("Linea uno\r\nLinea dos"), 4, QStringLiteral("AVISO")),
              QStringLiteral("AVISO: Linea uno Linea dos [Sí/No]"));
}

// Presses the button with `texto` on the message box that is about to open.
void PulsarAlAbrir(const QString& texto) {
    // A zero-delay timer fires only once the box's own modal loop is running, because MsgBox does
    // not return to the caller until a button is pressed.
    QTimer::singleShot(0, [texto] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* caja = qobject_cast<QMessageBox*>(w); caja != nullptr && caja->isVisible()) {
                for (QAbstractButton* b : caja->buttons()) {
                    if (b->text() == texto) {
                        b->click();
                        return;
                    }
                }
            }
        }
        PulsarAlAbrir(texto);  // not shown yet: try again on the next turn
    });
}

// The press is armed before MsgBox is called, because MsgBox blocks until a button is clicked.
TEST(UiQt, CajaRealDevuelveElBotonPulsado) {
    UiQt ui;
    PulsarAlAbrir(QStringLiteral("Reintentar"));
    EXPECT_EQ(
        ui.MsgBox(QStringLiteral("Ha ocurrido el Siguiente Error"),
                  estilo::kAnularReintentarOmitir | estilo::kCritico, QStringLiteral("Aviso")),
        resp::kReintentar);
    PulsarAlAbrir(QStringLiteral("No"));
    EXPECT_EQ(ui.MsgBox(QStringLiteral("¿Reintentar?"), estilo::kSiNo, QString()), resp::kNo);
}

TEST(UiQt, InputBoxDevuelveLoEscritoOVacioAlCancelar) {
    UiQt ui;
    // The timer is armed before InputBox, for the same reason. It fills in the visible input
    // dialog and accepts it.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QInputDialog*>(w); d != nullptr && d->isVisible()) {
                d->setTextValue(QStringLiteral("secreto"));
                d->accept();
            }
        }
    });
    EXPECT_EQ(ui.InputBox(QStringLiteral("ingrese el password:"), QStringLiteral("Password Access"),
                          QString()),
              QStringLiteral("secreto"));
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QInputDialog*>(w); d != nullptr && d->isVisible())
                d->reject();
        }
    });
    // Rejecting the dialog returns an empty string, even though a default text was given.
    EXPECT_EQ(ui.InputBox(QStringLiteral("x"), QString(), QStringLiteral("predeterminado")),
              QString());
}

}  // namespace
}  // namespace margenes

int main(int argc, char** argv) {
    // Keeps any platform the environment already names and otherwise uses offscreen, so real boxes
    // need no display. It must be set before QApplication is built.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
