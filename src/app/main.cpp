// margenes: the article margin report.
#include <QApplication>
#include <QTextStream>

#include "app/lote.h"
#include "report/frm_rp_quenaro.h"
#include "startup/startup.h"

int main(int argc, char* argv[]) {
    QApplication aplicacion(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Margenes de Articulos"));
    const QStringList argumentos = QApplication::arguments().mid(1);

    if (margenes::EsLote(argumentos)) {
        QString error;
        const auto opciones = margenes::LeerOpcionesLote(argumentos, error);
        if (!opciones) {
            QTextStream salida(stderr);
            if (!error.isEmpty()) salida << "margenes: " << error << '\n';
            salida << margenes::UsoLote();
            return error.isEmpty() ? 0 : 2;
        }
        return margenes::EjecutarLote(*opciones);
    }

    // The report window is the program: its load runs the start-up sequence.
    margenes::EstablecerLineaComandoProceso(argumentos.join(u' '));
    margenes::frmRp_Quenaro ventana;
    ventana.Cargar();
    ventana.show();
    return aplicacion.exec();
}
