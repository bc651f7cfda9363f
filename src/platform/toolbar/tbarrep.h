#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

class QToolButton;

namespace margenes {

// The report toolbar: the buttons of every report window, each delivering its key as text
// through BotonPulsado ("PANTALLA", "IMPRESORA", "CONSULTAR", "CERRAR"). The buttons carry
// their key as object name. HabilitaConsulta and StyleBar are properties too, so a caller
// that only knows the toolbar as an object can set them by name.
class TBarRep : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool HabilitaConsulta READ HabilitaConsulta WRITE SetHabilitaConsulta)
    Q_PROPERTY(QVariant StyleBar READ StyleBar WRITE SetStyleBar)
  public:
    explicit TBarRep(QWidget* padre = nullptr);

    // The lookup button is offered only while this is true.
    void SetHabilitaConsulta(bool valor);
    bool HabilitaConsulta() const { return habilitaConsulta_; }

    // A key pressed in an entry field. F-keys press the buttons:
    // F5 "PANTALLA", F6 "IMPRESORA", F3 "CONSULTAR" (only while offered), F10 "CERRAR".
    // Both Qt key codes (Qt::Key_F5) and the 16-bit key-down codes of the suite's fields
    // (116 for F5) are understood; any other key does nothing.
    void TeclaPresionada(int tecla);

    // Toolbar style: 0 (or no value) raised buttons, any other number flat buttons.
    void SetStyleBar(const QVariant& valor);
    QVariant StyleBar() const { return styleBar_; }

    // The button with the key `clave` (any letter case), nullptr when there is none.
    QToolButton* Boton(const QString& clave) const;

  signals:
    void BotonPulsado(const QString& clave);

  private:
    bool habilitaConsulta_ = true;
    QVariant styleBar_;
};

}  // namespace margenes
