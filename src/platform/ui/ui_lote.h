#pragma once

#include "platform/ui/ui.h"

namespace margenes {

// The service of the batch mode: no window is shown. A box becomes one line on standard error
// and gets the answer that stops rather than waits or loops; a modal window is closed at once
// (as if cancelled); input boxes and file choices get an empty answer.
class UiLote : public Ui {
  public:
    int MsgBox(const QString& texto, int estilo = estilo::kOk,
               const QString& titulo = QString()) override;
    QString InputBox(const QString& mensaje, const QString& titulo = QString(),
                     const QString& predeterminado = QString()) override;
    void DoEvents() override;
    void ShowModal(QWidget* ventana) override;
    QString ElegirArchivo(const QString& titulo, const QString& filtro) override;

    // Whether any box was shown (the batch mode then ends with status 1).
    int CajasMostradas() const { return cajas_; }

  private:
    int cajas_ = 0;
};

}  // namespace margenes
