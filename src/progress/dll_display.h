#pragma once

#include <QElapsedTimer>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "runtime/valor.h"

namespace margenes {

class Lbf_CtrlDisplay;

// The progress window's controller: opens the window, writes up to three lines into it, reports
// whether the user asked to cancel, and closes it. One shared instance, Display().
class Dll_Display {
  public:
    Dll_Display();
    ~Dll_Display();

    void CartelInicio(const QString& Titulo, int PermiteCancelar);
    // Lines not given keep their text; a Null line shows empty. Cancelado becomes -1 when the
    // cancel button was pressed, 0 otherwise; pending window events are processed once.
    void CartelMostrar(int& Cancelado, const std::optional<Valor>& L1 = std::nullopt,
                       const std::optional<Valor>& l2 = std::nullopt,
                       const std::optional<Valor>& l3 = std::nullopt);
    // For a loop that reports every unit of work: lets window events through at most every
    // kIntervaloEventos ms and repaints at most every kIntervaloRepintado ms, writing then the
    // three lines `lineas` gives, so the window shows the current unit without the loop
    // paying for a repaint per unit. The first call after CartelInicio always repaints.
    // Cancelado as CartelMostrar reports it, read on every call after any pump.
    void CartelAvance(int& Cancelado, const std::function<std::array<Valor, 3>()>& lineas);
    void CartelCerrar();
    void SetSiempre_Visible(bool valor);

    static constexpr qint64 kIntervaloEventos = 20;
    static constexpr qint64 kIntervaloRepintado = 50;
    // Every call of CartelAvance repaints when set: a test that acts at a given unit of work
    // sees the window's lines current at each pump, whatever the machine's speed.
    void SetRepintarSiempre(bool valor) { repintarSiempre_ = valor; }
    // Repaints done since the last CartelInicio (kept after CartelCerrar).
    int Repintados() const { return repintados_; }

    // The window, created on first use (tests look at it).
    Lbf_CtrlDisplay* Ventana();

  private:
    bool CancelPedido();

    std::unique_ptr<Lbf_CtrlDisplay> ventana_;
    QElapsedTimer reloj_;  // invalid until the first refresh of a run
    qint64 ultimoRepintado_ = 0;
    qint64 ultimoBombeo_ = 0;
    bool avanceEmpezado_ = false;
    int repintados_ = 0;
    bool repintarSiempre_ = false;
};

Dll_Display& Display();

}  // namespace margenes
