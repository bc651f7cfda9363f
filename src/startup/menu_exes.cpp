// The program launcher.
#include "startup/menu_exes.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include "db/db_dll.h"
#include "db/errors.h"
#include "platform/ui/ui.h"
#include "runtime/carpeta.h"
#include "runtime/error_ejecucion.h"
#include "runtime/paso.h"
#include "runtime/texto.h"
#include "startup/globales.h"
#include "startup/suite_library.h"

namespace margenes {

// Builds the connection text from the main connection's current values. For server S and database
// D it begins " ; @server=S; @dbname=D;" and it ends with "@Caja=" and the till followed by ";".
QString TextoComandoMenuExes(const QString& Parametro) {
    return QStringLiteral(" ; @server=") + DB().gServidor + QStringLiteral("; @dbname=") +
           DB().gDBName + QStringLiteral("; @usuario=") + DB().gUsuario +
           QStringLiteral("; @Password=") + DB().gUserPassWord +
           QStringLiteral("; @ParametroAdicional=") + Parametro +
           QStringLiteral("; kelo@ ; @UsuarioLogeado = ") + gUsuarioLogeado +
           QStringLiteral("; @Caja=") + gCaja + u';';
}

QString ProgramaMenuExes(const QString& Programa) {
    // A path of either system's separators names the program itself.
    if (Programa.contains(u'\\') || Programa.contains(u'/')) return Medio(Programa, 7);
    const QString carpeta = Util().CarpetaConBarra(CarpetaPrograma());
    // Any other name, SHELL or not, is placed in the program folder.
    if (ContieneTexto(Programa, QStringLiteral("SHELL"))) return carpeta + Medio(Programa, 7);
    return carpeta + Programa;
}

void MenuExes(const QString& Programa, const QString& Parametro, qint32& Resultado) {
    // Cleared first, so a failing step leaves 0 for the check at the end.
    Resultado = 0;
    const Tratamiento trata = TratamientoGeneral();
    QString texto;
    QString programa;
    if (!Paso(trata, "MenuExes", [&] {
            texto = TextoComandoMenuExes(Parametro);
            programa = ProgramaMenuExes(Programa);
        })) {
        return;
    }
    if (!Paso(trata, "MenuExes", [&] {
            QProcess proceso;
            proceso.setProgram(programa);
            // There are no arguments; the command text reaches the program only through the
            // environment variable kVariableComando.
            proceso.setArguments({});
            QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
            entorno.insert(QString::fromLatin1(kVariableComando), texto);
            proceso.setProcessEnvironment(entorno);
            // The program starts in its own folder.
            proceso.setWorkingDirectory(QFileInfo(programa).absolutePath());
            qint64 id = 0;
            // A start that reports a process id of zero or less counts as a failure too.
            if (!proceso.startDetached(&id) || id <= 0) {
                // The message names the program only: the command text holds the password.
                throw ErrorEjecucion(53,
                                     QStringLiteral("No se puede iniciar el programa ") + programa);
            }
            Resultado = static_cast<qint32>(id);
        })) {
        return;
    }
    // Reached with 0 only when the launch step left the id unset and Paso still let the routine go
    // on.
    if (Resultado == 0) {
        ui().MsgBox(QStringLiteral("Opcion no Implementada!") + u'\n' +
                        QStringLiteral("Comuniquese con su proveedor de sistemas"),
                    estilo::kOk + estilo::kCritico, QStringLiteral("Atención"));
    }
}

}  // namespace margenes
