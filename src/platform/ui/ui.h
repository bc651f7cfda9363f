#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace margenes {

// Message-box styles: buttons plus an icon.
namespace estilo {
constexpr int kOk = 0;
constexpr int kOkCancelar = 1;
constexpr int kAnularReintentarOmitir = 2;
constexpr int kSiNoCancelar = 3;
constexpr int kSiNo = 4;
constexpr int kReintentarCancelar = 5;
constexpr int kCritico = 16;
constexpr int kPregunta = 32;
constexpr int kExclamacion = 48;
constexpr int kInformacion = 64;
}  // namespace estilo

// A box as it was shown: for tests and for the batch mode's standard-error lines.
struct CajaMostrada {
    QString texto;
    int estilo = 0;
    QString titulo;
    int respuesta = 0;
};

// Every message box, input box, modal display, file choice and event pump goes through this
// service, so tests and the batch mode can answer them.
class Ui {
  public:
    virtual ~Ui() = default;

    // Returns the answer code 1..7 (OK, Cancel, Abort, Retry, Ignore, Yes, No). An empty title
    // shows the program's title.
    virtual int MsgBox(const QString& texto, int estilo = estilo::kOk,
                       const QString& titulo = QString()) = 0;
    // Returns the typed text, or an empty text when the user cancels.
    virtual QString InputBox(const QString& mensaje, const QString& titulo = QString(),
                             const QString& predeterminado = QString()) = 0;
    // Lets the window system process pending events.
    virtual void DoEvents() = 0;
    // Shows a window modally and returns when it hides itself or closes.
    virtual void ShowModal(QWidget* ventana) = 0;
    // Lets the user choose an existing file; an empty text when cancelled.
    virtual QString ElegirArchivo(const QString& titulo, const QString& filtro) = 0;

    // The title used when a box gives none.
    static QString TituloPrograma();
};

// The program-wide service; created on first use (the Qt one unless one was installed).
Ui& ui();
// Installs another service (tests, batch mode); returns the one it replaces.
std::unique_ptr<Ui> InstalarUi(std::unique_ptr<Ui> nueva);

// Names of the buttons of a style, in Spanish, for text renderings of a box.
QStringList BotonesDe(int estilo);
// The answer codes a style offers, in button order.
QList<int> RespuestasDe(int estilo);
// The answer that stops rather than waits or loops: No for Yes/No, Abort for
// Abort/Retry/Ignore, Cancel where there is one, OK otherwise.
int RespuestaQueDetiene(int estilo);
// A one-line rendering of a box for standard error: "Título: texto [Botones]".
QString TextoDeCaja(const QString& texto, int estilo, const QString& titulo);

}  // namespace margenes
