/*
 * Implements the batch service: every box, input, modal window and file choice is counted and
 * reported as a line on standard error.
 */
#include "platform/ui/ui_lote.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QWidget>

namespace margenes {

int UiLote::MsgBox(const QString& texto, int estilo, const QString& titulo) {
    ++cajas_;
    QTextStream(stderr) << TextoDeCaja(texto, estilo, titulo) << '\n';
    // The same answer the scripted service gives with an empty queue, so batch runs end loops that
    // ask again.
    return RespuestaQueDetiene(estilo);
}

QString UiLote::InputBox(const QString& mensaje, const QString&, const QString&) {
    ++cajas_;
    QTextStream(stderr) << mensaje.simplified() << QStringLiteral(" [sin respuesta]\n");
    return QString();
}

void UiLote::DoEvents() {
    QCoreApplication::processEvents();
}

void UiLote::ShowModal(QWidget* ventana) {
    // Counted even for a null window, so the batch status reflects the attempt.
    ++cajas_;
    if (ventana != nullptr) {
        QTextStream(stderr) << ventana->windowTitle()
                            << QStringLiteral(": la ventana no se muestra en modo de lote\n");
        ventana->hide();
    }
}

QString UiLote::ElegirArchivo(const QString& titulo, const QString&) {
    ++cajas_;
    QTextStream(stderr) << titulo << QStringLiteral(": no se elige archivo en modo de lote\n");
    return QString();
}

}  // namespace margenes
