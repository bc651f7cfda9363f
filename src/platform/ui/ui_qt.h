#pragma once

#include "platform/ui/ui.h"

namespace margenes {

// The service on real windows: QMessageBox, QInputDialog, QFileDialog, modal exec.
class UiQt : public Ui {
  public:
    int MsgBox(const QString& texto, int estilo = estilo::kOk,
               const QString& titulo = QString()) override;
    QString InputBox(const QString& mensaje, const QString& titulo = QString(),
                     const QString& predeterminado = QString()) override;
    void DoEvents() override;
    void ShowModal(QWidget* ventana) override;
    QString ElegirArchivo(const QString& titulo, const QString& filtro) override;
};

}  // namespace margenes
