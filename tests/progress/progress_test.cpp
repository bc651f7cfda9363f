// The progress window and its controller: lines, cancel requests, the animation, the window's
// look, under the offscreen platform.
#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cmath>

#include "platform/ui/ui_guion.h"
#include "platform/ui/ui_qt.h"
#include "progress/dll_display.h"
#include "progress/lbf_ctrl_display.h"

namespace margenes {
namespace {

// Each test runs with the scripted window service (which counts event pumps but does not
// process events) unless it installs the real one.
class Progreso : public ::testing::Test {
  protected:
    // Each test gets a new scripted service. InstalarUi hands back the service it replaces, which
    // is kept in anterior_ so that TearDown can reinstall it. guion_ points into the installed
    // object.
    void SetUp() override {
        auto guion = std::make_unique<UiGuion>();
        guion_ = guion.get();
        anterior_ = InstalarUi(std::move(guion));
    }
    void TearDown() override { InstalarUi(std::move(anterior_)); }

    // The scripted service handed back here is dropped, so guion_ is cleared and no test goes on
    // reading it.
    void UsarUiReal() {
        InstalarUi(std::make_unique<UiQt>());
        guion_ = nullptr;
    }

    // The texts of the three progress lines, from top to bottom.
    static QStringList Lineas(Lbf_CtrlDisplay* v) {
        return {v->LblCtrol[0]->text(), v->LblCtrol[1]->text(), v->LblCtrol[2]->text()};
    }

    // Emitting timeout directly moves the animation one tick, without waiting for the interval or
    // an event loop.
    static void AvanzarReloj(Lbf_CtrlDisplay* v) {
        // The timer's own signal, as a tick would deliver it.
        ASSERT_TRUE(QMetaObject::invokeMethod(v->Timer1, "timeout"));
    }

    UiGuion* guion_ = nullptr;
    std::unique_ptr<Ui> anterior_;
};

// Each step passes up to three optional lines. A nullopt keeps the label as it was, Valor::Nulo()
// and an empty Valor clear it, and a number shows as its text.
TEST_F(Progreso, LineasDadasCambianYLasOmitidasQuedan) {
    using L = std::optional<Valor>;
    const struct {
        const char* paso;
        L l1, l2, l3;
        QStringList esperadas;
    } pasos[] = {
        {"tres lineas",
         Valor("Generando"),
         Valor("Articulo 1"),
         Valor("de 40"),
         {"Generando", "Articulo 1", "de 40"}},
        {"solo la primera",
         Valor("Articulo 2"),
         std::nullopt,
         std::nullopt,
         {"Articulo 2", "Articulo 1", "de 40"}},
        {"nula la segunda", std::nullopt, Valor::Nulo(), std::nullopt, {"Articulo 2", "", "de 40"}},
        {"un numero en la tercera",
         std::nullopt,
         std::nullopt,
         Valor(12),
         {"Articulo 2", "", "12"}},
        {"vacia la primera", Valor(), Valor("otra"), std::nullopt, {"", "otra", "12"}},
        {"ninguna", std::nullopt, std::nullopt, std::nullopt, {"", "otra", "12"}},
    };
    Dll_Display display;
    // A nonzero second argument shows the cancel button, as 1 here and -1 below do, while 0 hides
    // it.
    display.CartelInicio(QStringLiteral("Margenes"), 1);
    for (const auto& p : pasos) {
        SCOPED_TRACE(p.paso);
        const int eventos = guion_->EventosProcesados();
        // It starts at 99 so the check proves that CartelMostrar writes 0, rather than just
        // leaving the value alone.
        int cancelado = 99;
        display.CartelMostrar(cancelado, p.l1, p.l2, p.l3);
        EXPECT_EQ(Lineas(display.Ventana()), p.esperadas);
        EXPECT_EQ(cancelado, 0);
        EXPECT_EQ(guion_->EventosProcesados() - eventos, 1);  // one pump per refresh
    }
}

TEST_F(Progreso, CancelarSeInformaHastaCerrarYUnaVentanaNuevaEmpiezaDeCero) {
    Dll_Display display;
    display.CartelInicio(QStringLiteral("Generando tabla"), -1);
    Lbf_CtrlDisplay* ventana = display.Ventana();
    ASSERT_TRUE(ventana->isVisible());
    ASSERT_TRUE(ventana->CmdDisplayCancelar->isVisible());
    EXPECT_EQ(ventana->windowTitle(), QStringLiteral("Generando tabla"));

    int cancelado = 99;
    display.CartelMostrar(cancelado, Valor("uno"));
    EXPECT_EQ(cancelado, 0);
    // Two ticks move the animation off its first frame, so that reopening can later be shown to
    // reset the frame and the count.
    AvanzarReloj(ventana);
    AvanzarReloj(ventana);

    // The click only records the request.
    QTest::mouseClick(ventana->CmdDisplayCancelar, Qt::LeftButton);
    // The button's caption holds the request. A click turns it into "Abortado" and leaves the
    // window open.
    EXPECT_EQ(ventana->CmdDisplayCancelar->text(), QStringLiteral("Abortado"));
    EXPECT_TRUE(ventana->isVisible());
    // cancelado is reset before each call, so each -1 shows that the refresh itself reported the
    // request again.
    for (int i = 0; i < 3; ++i) {
        cancelado = 0;
        display.CartelMostrar(cancelado, Valor(QStringLiteral("vuelta %1").arg(i)));
        EXPECT_EQ(cancelado, -1) << i;
    }
    // The lines keep changing while the request stands.
    EXPECT_EQ(ventana->LblCtrol[0]->text(), QStringLiteral("vuelta 2"));

    display.CartelCerrar();
    // Closed: the next refresh goes to a fresh hidden window and reports no request.
    display.CartelMostrar(cancelado, Valor("oculta"));
    EXPECT_EQ(cancelado, 0);
    EXPECT_FALSE(display.Ventana()->isVisible());
    EXPECT_EQ(display.Ventana()->LblCtrol[0]->text(), QStringLiteral("oculta"));
    display.CartelCerrar();

    // Reopening starts over: the default caption, frame 1, a count of 0 and blank lines.
    display.CartelInicio(QStringLiteral("Otra vez"), 1);
    ventana = display.Ventana();
    EXPECT_TRUE(ventana->isVisible());
    EXPECT_EQ(ventana->CmdDisplayCancelar->text(), QStringLiteral("&Cancelar"));
    EXPECT_EQ(ventana->Cuadro(), 1);
    EXPECT_EQ(ventana->Contador(), 0);
    EXPECT_EQ(Lineas(ventana), QStringList({"", "", ""}));
    // With no lines given, the call only reports the request.
    display.CartelMostrar(cancelado);
    EXPECT_EQ(cancelado, 0);
    display.CartelCerrar();
}

// The request is read by an exact, case-sensitive comparison of the caption, so a lower-case a or
// a trailing space counts as no request.
TEST_F(Progreso, SoloElTextoExactoAbortadoEsUnPedidoDeCancelar) {
    const struct {
        const char* leyenda;
        int cancelado;
    } casos[] = {{"Abortado", -1}, {"abortado", 0}, {"Abortado ", 0}, {"&Cancelar", 0}};
    Dll_Display display;
    display.CartelInicio(QStringLiteral("x"), 1);
    for (const auto& c : casos) {
        display.Ventana()->CmdDisplayCancelar->setText(QString::fromUtf8(c.leyenda));
        int cancelado = 99;
        display.CartelMostrar(cancelado);
        EXPECT_EQ(cancelado, c.cancelado) << c.leyenda;
    }
    display.CartelCerrar();
}

TEST_F(Progreso, SinPermitirCancelarNoHayBotonYNuncaSeCancela) {
    // The real service is used so that the key presses go through real event handling.
    UsarUiReal();
    Dll_Display display;
    display.CartelInicio(QStringLiteral("Sin cancelar"), 0);
    Lbf_CtrlDisplay* ventana = display.Ventana();
    EXPECT_TRUE(ventana->isVisible());
    EXPECT_FALSE(ventana->CmdDisplayCancelar->isVisible());
    // Enter and Space on the window reach no button.
    QTest::keyClick(ventana, Qt::Key_Space);
    QTest::keyClick(ventana, Qt::Key_Return);
    // Even after Space and Return, no refresh reports a request, whatever line is shown.
    for (int i = 0; i < 5; ++i) {
        int cancelado = 99;
        display.CartelMostrar(cancelado, Valor(i));
        EXPECT_EQ(cancelado, 0);
    }
    // The same controller offers the button again when asked to.
    display.CartelInicio(QStringLiteral("Con cancelar"), 1);
    EXPECT_TRUE(ventana->CmdDisplayCancelar->isVisible());
    display.CartelCerrar();
}

// postEvent only queues the press and the release. CartelMostrar reads the caption before it pumps
// events, so the first call still gives 0 with the caption already "Abortado", and the next call
// gives -1.
TEST_F(Progreso, UnClicEntreRefrescosLlegaConElBombeoYSeVeEnElSiguiente) {
    UsarUiReal();
    Dll_Display display;
    display.CartelInicio(QStringLiteral("Generando"), 1);
    QPushButton* boton = display.Ventana()->CmdDisplayCancelar;
    // The button's centre in its own coordinates and mapped to global coordinates, since a mouse
    // event carries both.
    const QPointF centro = QRectF(boton->rect()).center();
    const QPointF global = boton->mapToGlobal(centro);
    // A click queued while the caller works: nothing reacts until the next refresh pumps it.
    QCoreApplication::postEvent(
        boton, new QMouseEvent(QEvent::MouseButtonPress, centro, global, Qt::LeftButton,
                               Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        boton, new QMouseEvent(QEvent::MouseButtonRelease, centro, global, Qt::LeftButton,
                               Qt::NoButton, Qt::NoModifier));
    EXPECT_EQ(boton->text(), QStringLiteral("&Cancelar"));
    int cancelado = 99;
    display.CartelMostrar(cancelado, Valor("articulo 1"));
    EXPECT_EQ(cancelado, 0);  // read before the pump
    EXPECT_EQ(boton->text(), QStringLiteral("Abortado"));
    display.CartelMostrar(cancelado, Valor("articulo 2"));
    EXPECT_EQ(cancelado, -1);
    display.CartelCerrar();
}

// A loop that reports every unit repaints and pumps at human speed, not once per unit; each
// repaint shows the unit at hand, and the first unit is shown at once.
TEST_F(Progreso, ElAvancePorUnidadRepintaPocasVecesYMuestraLaActual) {
    // With 20000 units, the bounds below allow fewer than 200 repaints and fewer than 200 pumps.
    constexpr int kUnidades = 20000;
    Dll_Display display;
    display.CartelInicio(QStringLiteral("Generando"), 1);
    Lbf_CtrlDisplay* ventana = display.Ventana();
    const int eventos = guion_->EventosProcesados();
    int pedidas = 0;
    int mostrada = -1;
    for (int i = 0; i < kUnidades; ++i) {
        int cancelado = 99;
        // The lambda runs only when CartelAvance repaints, so pedidas counts the repaints and
        // mostrada keeps the last unit that was painted.
        display.CartelAvance(cancelado, [&] {
            ++pedidas;
            mostrada = i;
            return std::array<Valor, 3>{
                Valor("Generando"), Valor(QStringLiteral("art %1").arg(i)),
                Valor(QStringLiteral("%1  de %2").arg(i + 1).arg(kUnidades))};
        });
        EXPECT_EQ(cancelado, 0);
        // The first call repaints at once, whatever time has passed.
        if (i == 0) {
            EXPECT_EQ(display.Repintados(), 1);
            EXPECT_EQ(Lineas(ventana), QStringList({"Generando", "art 0", "1  de 20000"}));
        }
    }
    // The lines are asked for only to repaint, and what shows is the unit of the last repaint.
    EXPECT_EQ(pedidas, display.Repintados());
    EXPECT_EQ(ventana->LblCtrol[1]->text(), QStringLiteral("art %1").arg(mostrada));
    EXPECT_LT(display.Repintados(), kUnidades / 100);
    EXPECT_GE(guion_->EventosProcesados() - eventos, 1);
    EXPECT_LT(guion_->EventosProcesados() - eventos, kUnidades / 100);
    display.CartelCerrar();
    EXPECT_EQ(display.Repintados(), pedidas);  // still readable after the run

    // A new run starts counting again and shows its first unit at once.
    display.CartelInicio(QStringLiteral("Otra"), 1);
    // CartelInicio sets the count back to 0, which CartelCerrar did not do.
    EXPECT_EQ(display.Repintados(), 0);
    int cancelado = 0;
    display.CartelAvance(cancelado, [] {
        return std::array<Valor, 3>{Valor("a"), Valor("b"), Valor("c")};
    });
    EXPECT_EQ(display.Repintados(), 1);
    EXPECT_EQ(Lineas(display.Ventana()), QStringList({"a", "b", "c"}));
    display.CartelCerrar();
}

// A click queued while a loop works gets through a later pump and stops the loop: the calls go
// on only until the pump interval has passed.
TEST_F(Progreso, UnClicLlegaAlAvanceSinEsperarUnRepintado) {
    // The real service is needed here: the queued click reaches the button only through a real
    // event pump.
    UsarUiReal();
    Dll_Display display;
    display.CartelInicio(QStringLiteral("Generando"), 1);
    const auto lineas = [] { return std::array<Valor, 3>{Valor("x"), Valor("y"), Valor("z")}; };
    int cancelado = 99;
    display.CartelAvance(cancelado, lineas);
    EXPECT_EQ(cancelado, 0);
    QPushButton* boton = display.Ventana()->CmdDisplayCancelar;
    const QPointF centro = QRectF(boton->rect()).center();
    const QPointF global = boton->mapToGlobal(centro);
    QCoreApplication::postEvent(
        boton, new QMouseEvent(QEvent::MouseButtonPress, centro, global, Qt::LeftButton,
                               Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        boton, new QMouseEvent(QEvent::MouseButtonRelease, centro, global, Qt::LeftButton,
                               Qt::NoButton, Qt::NoModifier));
    // A deadline only keeps a broken build from hanging.
    QElapsedTimer limite;
    limite.start();
    const int repintados = display.Repintados();
    while (cancelado == 0 && limite.elapsed() < 10000) display.CartelAvance(cancelado, lineas);
    EXPECT_EQ(cancelado, -1);
    // Seen through a pump alone: no repaint was needed for it. Every later call reports it.
    EXPECT_LE(display.Repintados() - repintados, 1);
    display.CartelAvance(cancelado, lineas);
    EXPECT_EQ(cancelado, -1);
    display.CartelCerrar();
}

// A window built directly, without the controller, starts its 100 ms timer at once, on frame 1
// with a count of 0.
TEST_F(Progreso, ElRelojAvanzaLosCuadrosDeUnoADoceYVuelve) {
    Lbf_CtrlDisplay ventana;
    EXPECT_TRUE(ventana.Timer1->isActive());
    EXPECT_EQ(ventana.Timer1->interval(), 100);
    EXPECT_EQ(ventana.Cuadro(), 1);
    EXPECT_EQ(ventana.Contador(), 0);

    // Twelve distinct 32 x 32 pictures.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(ventana.ImageList1[i].size(), QSize(32, 32)) << i;
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(ventana.ImageList1[i].toImage(), ventana.ImageList1[j].toImage())
                << i << " " << j;
        }
    }
    EXPECT_EQ(ventana.Image1->pixmap().toImage(), ventana.ImageList1[0].toImage());

    QList<int> vistos;
    // The first tick shows frame 1, and frames then run from 1 to 12 and wrap around. Twenty-six
    // ticks are two full cycles plus frames 1 and 2, which leaves Contador at 2.
    for (int i = 0; i < 26; ++i) {
        AvanzarReloj(&ventana);
        vistos << ventana.Cuadro();
        EXPECT_EQ(ventana.Image1->pixmap().toImage(),
                  ventana.ImageList1[ventana.Cuadro() - 1].toImage())
            << i;
    }
    QList<int> esperados;
    for (int i = 0; i < 26; ++i) esperados << i % 12 + 1;
    EXPECT_EQ(vistos, esperados);
    EXPECT_EQ(ventana.Contador(), 2);
}

TEST_F(Progreso, LaAnimacionSoloAvanzaCuandoElLlamadorRefresca) {
    UsarUiReal();
    Dll_Display display;
    display.CartelInicio(QStringLiteral("Generando"), 1);
    Lbf_CtrlDisplay* ventana = display.Ventana();
    const int inicial = ventana->Cuadro();
    QThread::msleep(350);  // several intervals of work without refreshing
    // The timer's ticks are delivered only by a pump, so sleeping without refreshing leaves the
    // frame where it was.
    EXPECT_EQ(ventana->Cuadro(), inicial);
    EXPECT_EQ(ventana->Contador(), 0);
    // Refreshing lets the overdue tick through; a deadline only keeps a broken build from
    // hanging.
    QElapsedTimer limite;
    limite.start();
    int cancelado = 0;
    // Each refresh pumps events, which delivers the overdue ticks. The loop keeps refreshing until
    // Contador leaves 0.
    while (ventana->Contador() == 0 && limite.elapsed() < 10000) {
        display.CartelMostrar(cancelado, Valor("trabajando"));
        QThread::msleep(20);
    }
    EXPECT_GT(ventana->Contador(), 0);
    display.CartelCerrar();
}

TEST_F(Progreso, VentanaSinMarcoCentradaTranslucidaYConSuDiseno) {
    Lbf_CtrlDisplay ventana;
    EXPECT_TRUE(ventana.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(ventana.isWindow());
    // An opacity of 200 out of 255, compared after rounding so that the floating-point value
    // matches.
    EXPECT_EQ(std::lround(ventana.windowOpacity() * 255), 200);
    EXPECT_EQ(ventana.size(), QSize(523, 198));
    EXPECT_EQ(ventana.windowTitle(), QStringLiteral("Procesando Datos"));
    EXPECT_EQ(ventana.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(ventana.CmdDisplayCancelar->text(), QStringLiteral("&Cancelar"));

    const QRect pantalla = QGuiApplication::primaryScreen()->geometry();
    // Centred on the primary screen, using integer division of the spare width and height.
    EXPECT_EQ(ventana.pos(), QPoint(pantalla.left() + (pantalla.width() - 523) / 2,
                                    pantalla.top() + (pantalla.height() - 198) / 2));

    const int arribas[3] = {16, 40, 64};
    for (int i = 0; i < 3; ++i) {
        const QLabel* linea = ventana.LblCtrol[i];
        EXPECT_EQ(linea->geometry().topLeft(), QPoint(0, arribas[i])) << i;
        EXPECT_EQ(linea->width(), 521) << i;
        // Each label ends above the top of the next one, and the last ends above the image at y
        // 88.
        EXPECT_LT(linea->geometry().bottom(), i < 2 ? arribas[i + 1] : 88) << i;  // no overlap
        EXPECT_TRUE(linea->alignment().testFlag(Qt::AlignHCenter)) << i;
        EXPECT_TRUE(linea->font().bold()) << i;
        EXPECT_EQ(linea->font().pointSize(), 12) << i;
    }
    EXPECT_EQ(ventana.Image1->geometry(), QRect(232, 88, 73, 65));
    EXPECT_EQ(ventana.CmdDisplayCancelar->geometry(), QRect(208, 160, 113, 25));

    // Background white where no control sits.
    ventana.show();
    const QImage imagen = ventana.grab().toImage();
    // The second point lies inside the first line's rectangle, so it also checks that the label
    // lets the white background show.
    EXPECT_EQ(imagen.pixelColor(5, 185), QColor(Qt::white));
    EXPECT_EQ(imagen.pixelColor(5, 20), QColor(Qt::white));
}

TEST_F(Progreso, SiempreVisibleCambiaElLugarEnLaPilaSinMoverLaVentana) {
    Dll_Display display;
    display.CartelInicio(QStringLiteral("x"), 1);
    Lbf_CtrlDisplay* ventana = display.Ventana();
    // The window is moved off centre first, so that a flag change which placed the window again
    // would show up in the geometry check.
    ventana->move(ventana->pos() + QPoint(7, 5));
    const QRect antes = ventana->geometry();
    for (bool valor : {true, false, true}) {
        // Changing window flags on a Qt widget hides it. The checks require the same window to
        // stay visible, in the same place and still frameless.
        display.SetSiempre_Visible(valor);
        EXPECT_EQ(ventana->windowFlags().testFlag(Qt::WindowStaysOnTopHint), valor);
        EXPECT_TRUE(ventana->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(ventana->geometry(), antes);
        EXPECT_TRUE(ventana->isVisible());
        EXPECT_EQ(display.Ventana(), ventana);
    }
    display.CartelCerrar();

    // On a closed controller it loads a window but does not show it.
    display.SetSiempre_Visible(true);
    EXPECT_FALSE(display.Ventana()->isVisible());
    EXPECT_TRUE(display.Ventana()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    display.CartelCerrar();
}

// Display() gives back the same controller on every call, so a window opened through one call is
// seen through the next.
TEST_F(Progreso, ElControladorCompartidoEsUnoSolo) {
    EXPECT_EQ(&Display(), &Display());
    Display().CartelInicio(QStringLiteral("Compartido"), 1);
    EXPECT_TRUE(Display().Ventana()->isVisible());
    EXPECT_EQ(Display().Ventana()->windowTitle(), QStringLiteral("Compartido"));
    Display().CartelCerrar();
}

}  // namespace
}  // namespace margenes

int main(int argc, char** argv) {
    // Offscreen unless the environment names a platform. It is set before QApplication reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
