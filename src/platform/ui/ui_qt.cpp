/*
 * Shows the Ui service's requests as real Qt dialogs. MsgBox builds a QMessageBox whose buttons,
 * order and answers come from RespuestasDe and BotonesDe, and whose icon comes from the style's
 * icon bits. InputBox and ElegirArchivo parent their dialogs on the active window. ShowModal runs
 * a QDialog's own loop, or a local event loop for a plain widget until it hides or is destroyed.
 */
#include "platform/ui/ui_qt.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace margenes {

int UiQt::MsgBox(const QString& texto, int estilo, const QString& titulo) {
    QMessageBox caja;
    caja.setWindowTitle(titulo.isEmpty() ? TituloPrograma() : titulo);
    caja.setText(
        QString(texto).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n'));
    // Bits 0x70 pick the icon: 36 & 0x70 = 32 shows Question, while an unlisted mix such as 80 (16
    // | 64) shows no icon.
    switch (estilo & 0x70) {
        case estilo::kCritico:
            caja.setIcon(QMessageBox::Critical);
            break;
        case estilo::kPregunta:
            caja.setIcon(QMessageBox::Question);
            break;
        case estilo::kExclamacion:
            caja.setIcon(QMessageBox::Warning);
            break;
        case estilo::kInformacion:
            caja.setIcon(QMessageBox::Information);
            break;
        default:
            caja.setIcon(QMessageBox::NoIcon);
            break;
    }
    const QList<int> respuestas = RespuestasDe(estilo);
    const QStringList nombres = BotonesDe(estilo);
    QList<QAbstractButton*> botones;
    for (int i = 0; i < respuestas.size(); ++i) {
        const int r = respuestas[i];
        const QMessageBox::ButtonRole rol =
            (r == 2 || r == 7 || r == 3) ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        botones << caja.addButton(nombres[i], rol);
    }
    // RespuestasDe never returns an empty list, so first() always exists; the first button is the
    // default.
    caja.setDefaultButton(qobject_cast<QPushButton*>(botones.first()));
    // Escape answers Cancel where there is one, else the box cannot be dismissed without a choice
    // (Yes/No and Abort/Retry/Ignore boxes behave that way).
    const int cancelar = respuestas.indexOf(2);
    if (cancelar >= 0) caja.setEscapeButton(botones[cancelar]);
    // A one-button box (OK) lets Escape answer OK.
    if (respuestas.size() == 1) caja.setEscapeButton(botones.first());
    caja.exec();
    const int pulsado = botones.indexOf(caja.clickedButton());
    // A box closed without a listed button gives a clickedButton that is not found (-1), which
    // falls back to the stopping answer.
    return pulsado >= 0 ? respuestas[pulsado] : RespuestaQueDetiene(estilo);
}

QString UiQt::InputBox(const QString& mensaje, const QString& titulo,
                       const QString& predeterminado) {
    bool aceptado = false;
    const QString texto = QInputDialog::getText(
        QApplication::activeWindow(), titulo.isEmpty() ? TituloPrograma() : titulo, mensaje,
        QLineEdit::Normal, predeterminado, &aceptado);
    // Cancel gives an empty text, the same as an accepted empty entry.
    return aceptado ? texto : QString();
}

void UiQt::DoEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void UiQt::ShowModal(QWidget* ventana) {
    if (ventana == nullptr) return;
    if (auto* dialogo = qobject_cast<QDialog*>(ventana)) {
        // A dialog runs its own modal loop and returns when it closes.
        dialogo->exec();
        return;
    }
    // A plain widget: run a local loop until it hides or is destroyed.
    QPointer<QWidget> guardia(ventana);
    ventana->setWindowModality(Qt::ApplicationModal);
    ventana->show();
    // The QPointer turns null if the widget is deleted inside the loop, which ends the loop
    // safely. WaitForMoreEvents blocks between events instead of spinning.
    while (guardia && guardia->isVisible()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

QString UiQt::ElegirArchivo(const QString& titulo, const QString& filtro) {
    // The filter arrives as "Description |*.EXT"; Qt wants "Description (*.EXT)".
    QString qtFiltro = filtro;
    // "Reportes |*.RPT" becomes "Reportes (*.RPT)"; a filter without a bar is passed on unchanged.
    const int barra = filtro.indexOf(u'|');
    if (barra >= 0) {
        qtFiltro = filtro.left(barra).trimmed() + QStringLiteral(" (") +
                   filtro.mid(barra + 1).trimmed() + QStringLiteral(")");
    }
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), titulo, QString(), qtFiltro);
}

}  // namespace margenes
