#pragma once

#include <QPixmap>
#include <QWidget>
#include <array>

class QLabel;
class QPushButton;
class QTimer;

namespace margenes {

// The progress window: three centred bold lines, a 12-frame animation and a cancel button whose
// caption becomes "Abortado" when pressed. Frameless, centred, drawn at 200/255 opacity.
// Constructing it is the window's load; it is shown by its controller, Dll_Display.
class Lbf_CtrlDisplay : public QWidget {
    Q_OBJECT
  public:
    explicit Lbf_CtrlDisplay(QWidget* padre = nullptr);

    std::array<QLabel*, 3> LblCtrol{};
    QLabel* Image1;
    QPushButton* CmdDisplayCancelar;
    QTimer* Timer1;
    // The animation frames 1..12 (index 0..11), drawn at load.
    std::array<QPixmap, 12> ImageList1;

    int Cuadro() const { return cuadro_; }      // the frame shown, 1..12
    int Contador() const { return contador_; }  // the frame counter, 0..11 between ticks
    void SetSiempreVisible(bool valor);

  private:
    void Tick();
    void MostrarCuadro(int numero);
    int contador_ = 0;
    int cuadro_ = 1;
};

}  // namespace margenes
