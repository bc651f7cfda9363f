/*
 * Holds the program-wide Ui service and turns message-box styles into answers and text. ui()
 * creates a UiQt on first use unless InstalarUi placed another service first. RespuestasDe is the
 * one table of answer codes per style, and BotonesDe, RespuestaQueDetiene and TextoDeCaja all
 * derive from it. Every service therefore offers the same buttons in the same order.
 */
#include "platform/ui/ui.h"

#include <QCoreApplication>

#include "platform/ui/ui_qt.h"

namespace margenes {

namespace {
// A function-local static is constructed on first call, so it is ready even when used during other
// static initialization.
std::unique_ptr<Ui>& Instancia() {
    static std::unique_ptr<Ui> instancia;
    return instancia;
}
}  // namespace

QString Ui::TituloPrograma() {
    if (QCoreApplication::instance() != nullptr && !QCoreApplication::applicationName().isEmpty()) {
        return QCoreApplication::applicationName();
    }
    return QStringLiteral("margenes");
}

Ui& ui() {
    auto& instancia = Instancia();
    // Once created, the UiQt stays until InstalarUi replaces it; installing nullptr makes the next
    // call create a new UiQt.
    if (!instancia) instancia = std::make_unique<UiQt>();
    return *instancia;
}

std::unique_ptr<Ui> InstalarUi(std::unique_ptr<Ui> nueva) {
    auto anterior = std::move(Instancia());
    Instancia() = std::move(nueva);
    return anterior;
}

QList<int> RespuestasDe(int estilo) {
    // Only the low three bits choose the buttons, and the icon bits are ignored: 36 (kSiNo |
    // kPregunta) & 7 = 4 gives {6, 7}. Values 6 and 7 fall to OK.
    switch (estilo & 7) {
        case 1:
            return {1, 2};
        case 2:
            return {3, 4, 5};
        case 3:
            return {6, 7, 2};
        case 4:
            return {6, 7};
        case 5:
            return {4, 2};
        default:
            return {1};
    }
}

QStringList BotonesDe(int estilo) {
    QStringList nombres;
    for (int r : RespuestasDe(estilo)) {
        switch (r) {
            case 1:
                nombres << QStringLiteral("Aceptar");
                break;
            case 2:
                nombres << QStringLiteral("Cancelar");
                break;
            case 3:
                nombres << QStringLiteral("Anular");
                break;
            case 4:
                nombres << QStringLiteral("Reintentar");
                break;
            case 5:
                nombres << QStringLiteral("Omitir");
                break;
            case 6:
                nombres << QStringLiteral("Sí");
                break;
            case 7:
                nombres << QStringLiteral("No");
                break;
        }
    }
    return nombres;
}

int RespuestaQueDetiene(int estilo) {
    // Priority is No, then Abort, then Cancel: kSiNoCancelar {6, 7, 2} gives 7, not Cancel.
    const QList<int> r = RespuestasDe(estilo);
    if (r.contains(7)) return 7;
    if (r.contains(3)) return 3;
    if (r.contains(2)) return 2;
    return 1;
}

QString TextoDeCaja(const QString& texto, int estilo, const QString& titulo) {
    QString limpio = texto;
    // "\r\n" is replaced first so one line break gives one space. For example, "Error\r\n\r\nFin"
    // with style 1 becomes "<title>: Error Fin [Aceptar/Cancelar]" after simplified().
    limpio.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
        .replace(u'\r', u' ')
        .replace(u'\n', u' ');
    const QString t = titulo.trimmed().isEmpty() ? Ui::TituloPrograma() : titulo.trimmed();
    return t + QStringLiteral(": ") + limpio.simplified() + QStringLiteral(" [") +
           BotonesDe(estilo).join(QStringLiteral("/")) + QStringLiteral("]");
}

}  // namespace margenes
