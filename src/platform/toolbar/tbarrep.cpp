/*
 * Builds the report toolbar from one fixed table of four button definitions. Each button gets a
 * drawn icon, text, tooltip and its key as object name, and a click emits BotonPulsado with that
 * key. TeclaPresionada maps F-keys to buttons through the same table and clicks them, so the
 * keyboard and the mouse take one path. SetHabilitaConsulta and SetStyleBar store their property
 * value and apply it to the child buttons.
 */
#include "platform/toolbar/tbarrep.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "runtime/texto.h"

namespace margenes {

namespace {

// Integer division gives 41, the fixed height the constructor sets.
constexpr int kAltoBarra = 615 / 15;  // twips to pixels
// Used both for the canvas and for setIconSize, so each icon is shown at its drawn size without
// scaling.
constexpr int kLadoIcono = 20;

enum class Dibujo { Pantalla, Impresora, Consultar, Cerrar };

// Small drawn icons, so the toolbar needs no image files.
QIcon Icono(Dibujo dibujo) {
    // Coordinates below are pixels of this 20x20 canvas; the transparent fill leaves only the
    // strokes and fills visible.
    QPixmap lienzo(kLadoIcono, kLadoIcono);
    lienzo.fill(Qt::transparent);
    QPainter p(&lienzo);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tinta(40, 60, 90);
    p.setPen(QPen(tinta, 1.5));
    switch (dibujo) {
        case Dibujo::Pantalla:
            p.setBrush(QColor(170, 210, 250));
            p.drawRoundedRect(QRectF(2, 2.5, 16, 11), 1.5, 1.5);
            p.drawLine(QPointF(10, 13.5), QPointF(10, 16.5));
            p.drawLine(QPointF(6, 17.5), QPointF(14, 17.5));
            break;
        case Dibujo::Impresora:
            p.setBrush(Qt::white);
            p.drawRect(QRectF(5.5, 2, 9, 6));
            p.setBrush(QColor(190, 190, 200));
            p.drawRoundedRect(QRectF(2, 7.5, 16, 7), 1.5, 1.5);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(5.5, 12, 9, 6));
            break;
        case Dibujo::Consultar:
            p.setPen(QPen(tinta, 2));
            p.setBrush(QColor(220, 235, 250));
            p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
            p.setPen(QPen(tinta, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(12.5, 12.5), QPointF(17.5, 17.5));
            break;
        case Dibujo::Cerrar:
            p.setPen(QPen(QColor(190, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(4.5, 4.5), QPointF(15.5, 15.5));
            p.drawLine(QPointF(15.5, 4.5), QPointF(4.5, 15.5));
            break;
    }
    return QIcon(lienzo);
}

// One toolbar button: `clave` becomes the object name and the signal's text, and either key code
// presses it.
struct DefBoton {
    const char* clave;
    const char* texto;
    const char* ayuda;
    Dibujo dibujo;
    int teclaQt;
    int teclaCampo;  // the fields' 16-bit key-down code
};

// Order here is the left-to-right button order, and TeclaPresionada uses the first entry whose
// code matches.
constexpr DefBoton kBotones[] = {
    {"PANTALLA", "Pantalla", "Ver el reporte en pantalla (F5)", Dibujo::Pantalla, Qt::Key_F5, 116},
    {"IMPRESORA", "Impresora", "Imprimir el reporte (F6)", Dibujo::Impresora, Qt::Key_F6, 117},
    {"CONSULTAR", "Consultar", "Consultar los valores del campo (F3)", Dibujo::Consultar,
     Qt::Key_F3, 114},
    {"CERRAR", "Cerrar", "Cerrar la ventana (F10)", Dibujo::Cerrar, Qt::Key_F10, 121},
};

}  // namespace

TBarRep::TBarRep(QWidget* padre) : QWidget(padre) {
    setObjectName(QStringLiteral("TBarRep"));
    setFixedHeight(kAltoBarra);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(2, 2, 2, 2);
    fila->setSpacing(2);
    for (const DefBoton& def : kBotones) {
        // Captured by value below, so each button emits its own key.
        const QString clave = QString::fromLatin1(def.clave);
        auto* boton = new QToolButton(this);
        boton->setObjectName(clave);
        boton->setText(QString::fromUtf8(def.texto));
        boton->setToolTip(QString::fromUtf8(def.ayuda));
        boton->setIcon(Icono(def.dibujo));
        boton->setIconSize(QSize(kLadoIcono, kLadoIcono));
        boton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        boton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        // The report window keeps the focus in its entry fields.
        boton->setFocusPolicy(Qt::NoFocus);
        // With `this` as context the connection ends when the toolbar is destroyed.
        connect(boton, &QToolButton::clicked, this, [this, clave] { emit BotonPulsado(clave); });
        fila->addWidget(boton);
    }
    // The stretch keeps the buttons packed at the left of the full-width bar.
    fila->addStretch(1);
    // An empty QVariant is not a number, so the buttons start raised.
    SetStyleBar(QVariant());
}

void TBarRep::SetHabilitaConsulta(bool valor) {
    habilitaConsulta_ = valor;
    // The flag is kept even when no button is found; Boton returns nullptr then.
    if (QToolButton* boton = Boton(QStringLiteral("CONSULTAR"))) boton->setEnabled(valor);
}

void TBarRep::TeclaPresionada(int tecla) {
    for (const DefBoton& def : kBotones) {
        if (tecla != def.teclaQt && tecla != def.teclaCampo) continue;
        QToolButton* boton = Boton(QString::fromLatin1(def.clave));
        // A disabled button (the lookup while not offered) ignores its key as it ignores clicks.
        if (boton != nullptr && boton->isEnabled()) boton->click();
        return;
    }
}

void TBarRep::SetStyleBar(const QVariant& valor) {
    styleBar_ = valor;
    bool esNumero = false;
    // Any variant that converts to a number counts: QVariant(2) or "2" gives flat buttons, while
    // QVariant(0), "abc" or no value gives raised ones.
    const double numero = valor.toDouble(&esNumero);
    const bool plano = esNumero && numero != 0.0;
    // The buttons were created with the toolbar as parent, so direct children are enough.
    for (QToolButton* boton : findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        boton->setAutoRaise(plano);
    }
}

// Linear search over the direct child buttons by object name; callers check for nullptr.
QToolButton* TBarRep::Boton(const QString& clave) const {
    for (QToolButton* boton : findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (IgualTexto(boton->objectName(), clave)) return boton;
    }
    return nullptr;
}

}  // namespace margenes
