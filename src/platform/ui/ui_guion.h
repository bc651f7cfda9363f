#pragma once

#include <QList>
#include <QQueue>
#include <functional>

#include "platform/ui/ui.h"

namespace margenes {

// A scripted service for tests: answers boxes from a queue, records every box it was shown,
// and runs a test's callback in place of a modal display.
class UiGuion : public Ui {
  public:
    // Next answers of MsgBox, in order. With the queue empty, a box gets the answer that stops
    // rather than waits or loops (RespuestaQueDetiene).
    void ResponderCon(std::initializer_list<int> respuestas);
    void ResponderCon(int respuesta) { ResponderCon({respuesta}); }
    // Next answers of InputBox and ElegirArchivo.
    void EscribirCon(const QString& texto) { textos_.enqueue(texto); }
    void ElegirCon(const QString& archivo) { archivos_.enqueue(archivo); }
    // Called with the window in place of a modal display; with none set, the window is just
    // hidden again, as if closed.
    void AlMostrarModal(std::function<void(QWidget*)> accion) { alModal_ = std::move(accion); }

    const QList<CajaMostrada>& Cajas() const { return cajas_; }
    const QStringList& Preguntas() const { return preguntas_; }
    int EventosProcesados() const { return eventos_; }
    void Olvidar() {
        cajas_.clear();
        preguntas_.clear();
    }

    int MsgBox(const QString& texto, int estilo = estilo::kOk,
               const QString& titulo = QString()) override;
    QString InputBox(const QString& mensaje, const QString& titulo = QString(),
                     const QString& predeterminado = QString()) override;
    void DoEvents() override;
    void ShowModal(QWidget* ventana) override;
    QString ElegirArchivo(const QString& titulo, const QString& filtro) override;

  private:
    QQueue<int> respuestas_;
    QQueue<QString> textos_;
    QQueue<QString> archivos_;
    std::function<void(QWidget*)> alModal_;
    QList<CajaMostrada> cajas_;
    QStringList preguntas_;
    int eventos_ = 0;
};

}  // namespace margenes
