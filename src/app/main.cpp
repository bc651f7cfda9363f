// margenes: the article margin report.
#include <QApplication>
#include <QTextStream>

#include "app/lote.h"
#include "report/frm_rp_quenaro.h"
#include "startup/startup.h"

int main(int argc, char* argv[]) {
    // Batch mode is known before Qt starts, so that it never asks for a display.
    const bool lote = margenes::EsLote(margenes::ArgumentosDelSistema(argc, argv));
    if (lote) margenes::PrepararLote();

    QApplication aplicacion(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Margenes de Articulos"));
    // Matches the installed menu entry, so desktops show its name and icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("margenes"));

    if (lote) {
        // The arguments Qt left, as bytes: an output name must be checked as the system wrote it.
        QString error;
        const auto opciones =
            margenes::LeerOpcionesLote(margenes::ArgumentosDelSistema(argc, argv), error);
        if (!opciones) {
            if (error.isEmpty()) {
                QTextStream(stdout) << margenes::UsoLote();
                return 0;
            }
            QTextStream(stderr) << "margenes: " << error << '\n' << margenes::UsoLote();
            return 2;
        }
        return margenes::EjecutarLote(*opciones);
    }

    // The report window is the program: its load runs the start-up sequence.
    margenes::EstablecerLineaComandoProceso(QApplication::arguments().mid(1).join(u' '));
    margenes::frmRp_Quenaro ventana;
    ventana.Cargar();
    ventana.show();
    return aplicacion.exec();
}
