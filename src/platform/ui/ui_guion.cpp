/*
 * Implements the scripted test service: answers come from queues filled in advance, and message
 * and input boxes are recorded.
 */
#include "platform/ui/ui_guion.h"

#include <QWidget>

namespace margenes {

void UiGuion::ResponderCon(std::initializer_list<int> respuestas) {
    for (int r : respuestas) respuestas_.enqueue(r);
}

int UiGuion::MsgBox(const QString& texto, int estilo, const QString& titulo) {
    // With an empty queue the box gets the stopping answer, and that answer is recorded with the
    // box.
    const int respuesta =
        respuestas_.isEmpty() ? RespuestaQueDetiene(estilo) : respuestas_.dequeue();
    cajas_.append({texto, estilo, titulo, respuesta});
    return respuesta;
}

QString UiGuion::InputBox(const QString& mensaje, const QString& titulo,
                          const QString& predeterminado) {
    preguntas_.append(mensaje);
    // An empty queue answers like a cancelled input box.
    return textos_.isEmpty() ? QString() : textos_.dequeue();
}

void UiGuion::DoEvents() {
    ++eventos_;
}

void UiGuion::ShowModal(QWidget* ventana) {
    if (alModal_) {
        alModal_(ventana);
    } else if (ventana != nullptr) {
        ventana->hide();
    }
}

QString UiGuion::ElegirArchivo(const QString& titulo, const QString& filtro) {
    return archivos_.isEmpty() ? QString() : archivos_.dequeue();
}

}  // namespace margenes
