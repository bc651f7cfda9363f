#include "progress/lbf_ctrl_display.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cmath>

#include "runtime/paso.h"

namespace margenes {

namespace {

constexpr int kTwipsPorPixel = 15;

QRect Twips(int izquierda, int arriba, int ancho, int alto) {
    return QRect(izquierda / kTwipsPorPixel, arriba / kTwipsPorPixel, ancho / kTwipsPorPixel,
                 alto / kTwipsPorPixel);
}

// A ring of twelve dots; frame `numero` lights dot `numero` (clockwise from the top) and leaves
// a fading trail behind it, so the frames read as a turning spinner.
QPixmap DibujarCuadro(int numero) {
    constexpr int kLado = 32;
    constexpr int kPuntos = 12;
    QPixmap cuadro(kLado, kLado);
    cuadro.fill(Qt::transparent);
    QPainter pintor(&cuadro);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(Qt::NoPen);
    const QPointF centro(kLado / 2.0, kLado / 2.0);
    constexpr double kRadio = 11.5;
    constexpr double kPi = 3.14159265358979323846;
    for (int i = 0; i < kPuntos; ++i) {
        const int atras = ((numero - 1) - i + kPuntos) % kPuntos;  // 0 = the lit dot
        const int claro = atras < 4 ? 40 + atras * 45 : 215;
        pintor.setBrush(atras == 0 ? QColor(0, 70, 160) : QColor(claro, claro + 10, 235));
        const double angulo = i * 2.0 * kPi / kPuntos;
        const QPointF punto(centro.x() + kRadio * std::sin(angulo),
                            centro.y() - kRadio * std::cos(angulo));
        const double radio = atras == 0 ? 3.6 : 2.8;
        pintor.drawEllipse(punto, radio, radio);
    }
    return cuadro;
}

}  // namespace

Lbf_CtrlDisplay::Lbf_CtrlDisplay(QWidget* padre)
    : QWidget(padre, Qt::Tool | Qt::FramelessWindowHint) {
    // Design: client area 7845 x 2970 twips, white, caption "Procesando Datos".
    setObjectName(QStringLiteral("Lbf_CtrlDisplay"));
    setWindowTitle(QStringLiteral("Procesando Datos"));
    setFixedSize(7845 / kTwipsPorPixel, 2970 / kTwipsPorPixel);
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, Qt::white);
    setPalette(paleta);
    setAutoFillBackground(true);

    QFont letra(QStringLiteral("MS Sans Serif"), 12, QFont::Bold);
    letra.setStyleHint(QFont::SansSerif);
    const int arribas[3] = {240, 600, 960};
    for (int i = 0; i < 3; ++i) {
        auto* etiqueta = new QLabel(this);
        etiqueta->setObjectName(QStringLiteral("LblCtrol%1").arg(i));
        etiqueta->setFont(letra);
        etiqueta->setAlignment(Qt::AlignCenter);
        etiqueta->setAutoFillBackground(true);
        etiqueta->setPalette(paleta);
        // The design height (255 twips) is shorter than a 12-point line on most screens; grow
        // it downwards so descenders are not cut. The lines are 360 twips apart, room enough.
        QRect zona = Twips(0, arribas[i], 7815, 255);
        zona.setHeight(std::max(zona.height(), etiqueta->fontMetrics().height()));
        etiqueta->setGeometry(zona);
        LblCtrol[i] = etiqueta;
    }

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setGeometry(Twips(3480, 1320, 1095, 975));
    for (int i = 0; i < static_cast<int>(ImageList1.size()); ++i) {
        ImageList1[i] = DibujarCuadro(i + 1);
    }

    CmdDisplayCancelar = new QPushButton(QStringLiteral("&Cancelar "), this);
    CmdDisplayCancelar->setObjectName(QStringLiteral("CmdDisplayCancelar"));
    CmdDisplayCancelar->setGeometry(Twips(3120, 2400, 1695, 375));
    // The request is only recorded; the caller sees it on its next refresh.
    connect(CmdDisplayCancelar, &QPushButton::clicked, this,
            [this] { CmdDisplayCancelar->setText(QStringLiteral("Abortado")); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &Lbf_CtrlDisplay::Tick);
    Timer1->start();

    // Load: each step is attempted even when an earlier one fails.
    Silencioso([&] {
        const QScreen* pantalla = QGuiApplication::primaryScreen();
        if (pantalla == nullptr) return;
        const QRect area = pantalla->geometry();
        move(area.left() + (area.width() - width()) / 2,
             area.top() + (area.height() - height()) / 2);
    });
    Silencioso([&] { CmdDisplayCancelar->setText(QStringLiteral("&Cancelar")); });
    Silencioso([&] { MostrarCuadro(1); });
    // Without a frame of its own the outer rectangle already is the client area, so there is
    // nothing to move.
    Silencioso([&] { setWindowOpacity(200.0 / 255.0); });
}

void Lbf_CtrlDisplay::Tick() {
    Silencioso([&] {
        ++contador_;
        MostrarCuadro(contador_);
        if (contador_ >= 12) contador_ = 0;
    });
}

void Lbf_CtrlDisplay::MostrarCuadro(int numero) {
    cuadro_ = numero;
    Image1->setPixmap(ImageList1.at(numero - 1));
}

void Lbf_CtrlDisplay::SetSiempreVisible(bool valor) {
    // Changing the flags re-creates the native window; keep where it was and whether it showed.
    const QRect geometria = geometry();
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, valor);
    setGeometry(geometria);
    if (visible) show();
}

}  // namespace margenes
