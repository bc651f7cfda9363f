/*
 * Creates a shortcut that starts the running program. On Windows, one step saves a .lnk file on
 * the desktop through the shell link COM objects. Elsewhere, one freedesktop launcher text is
 * built with TextoLanzador and written through QSaveFile, first to the applications menu folder
 * and then to the desktop. Every step runs inside Paso with a handler that shows the error through
 * Util().MostrarError under the routine name CmdLineaComando_Click. The paths written are then
 * listed in an information box.
 */
#include "startup/acceso_directo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "platform/ui/ui.h"
#include "runtime/carpeta.h"
#include "runtime/error_ejecucion.h"
#include "runtime/paso.h"
#include "startup/suite_library.h"

#ifdef Q_OS_WIN
#include <objbase.h>
#include <objidl.h>
#include <shlguid.h>
#include <shobjidl.h>
#endif

namespace margenes {

namespace {

constexpr long kErrorAccesoArchivo = 75;  // path/file access error
const QString kRutina = QStringLiteral("CmdLineaComando_Click");
// The title of the error boxes.
const QString kTitulo = QStringLiteral("Crear Acceso Directo");

// True when any character is a control character, tabs and line feeds included; such texts are
// refused rather than written into the launcher.
bool TieneControl(const QString& texto) {
    for (const QChar c : texto) {
        if (c.category() == QChar::Other_Control) return true;
    }
    return false;
}

// The program as it runs now: by its absolute path, and with the folder it was told to use.
QStringList ComandoPrograma() {
    QStringList comando;
    // A non-blank MARGENES_CARPETA is carried into the command as an "env MARGENES_CARPETA=value"
    // prefix, so the launched program is given the same folder.
    const QString carpeta = qEnvironmentVariable("MARGENES_CARPETA");
    if (!carpeta.trimmed().isEmpty()) {
        comando << QStringLiteral("env") << QStringLiteral("MARGENES_CARPETA=") + carpeta;
    }
    comando << QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    return comando;
}

QString Icono() {
    const QString archivo = CarpetaRecursos() + QStringLiteral("margenes.svg");
    // Without the shipped file, the icon the installation put in the icon theme.
    return QFileInfo(archivo).isFile() ? archivo : QStringLiteral("margenes");
}

#ifndef Q_OS_WIN
// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves any earlier launcher in place. Each failure raises 75 with the file's error text.
void Escribir(const QString& ruta, const QByteArray& texto) {
    QSaveFile archivo(ruta);
    const auto fallar = [&] {
        throw ErrorEjecucion(kErrorAccesoArchivo,
                             QStringLiteral("No se pudo escribir el acceso directo %1: %2")
                                 .arg(QDir::toNativeSeparators(ruta), archivo.errorString()),
                             kTitulo);
    };
    if (!archivo.open(QIODevice::WriteOnly)) fallar();
    if (archivo.write(texto) != texto.size()) fallar();
    if (!archivo.commit()) fallar();
    // Desktop environments start only launchers marked executable.
    QFile::setPermissions(ruta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::ExeOther);
}

// Raises file-not-found when the desktop location is empty, is not a folder, or is the home
// folder; the message names the folder when there is one.
QString CarpetaEscritorio() {
    const QString carpeta = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // A desktop turned off in the user's folder settings points at the home folder itself.
    if (carpeta.isEmpty() || !QFileInfo(carpeta).isDir() ||
        QDir(carpeta) == QDir(QDir::homePath())) {
        throw ErrorEjecucion(
            err::kArchivoNoEncontrado,
            QStringLiteral("No existe la carpeta del escritorio%1; el acceso directo no se creó "
                           "en el escritorio.")
                .arg(carpeta.isEmpty() ? QString()
                                       : QStringLiteral(" ") + QDir::toNativeSeparators(carpeta)),
            kTitulo);
    }
    return carpeta;
}

// mkpath also succeeds when the folder already exists, so only an unknown data location or a
// failed creation raises 75.
QString CarpetaMenu() {
    const QString datos = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString carpeta = datos + QStringLiteral("/applications");
    if (datos.isEmpty() || !QDir().mkpath(carpeta)) {
        throw ErrorEjecucion(kErrorAccesoArchivo,
                             QStringLiteral("No se pudo crear la carpeta del menú de aplicaciones "
                                            "%1.")
                                 .arg(QDir::toNativeSeparators(carpeta)),
                             kTitulo);
    }
    return carpeta;
}
#endif

}  // namespace

QString ArgumentoExec(const QString& argumento) {
    QString texto = argumento;
    texto.replace(u'%', QStringLiteral("%%"));
    static const QString kReservados = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool citar = texto.isEmpty();
    for (const QChar c : texto) citar = citar || kReservados.contains(c);
    if (!citar) return texto;
    QString citado = QStringLiteral("\"");
    for (const QChar c : texto) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') citado += u'\\';
        citado += c;
    }
    return citado + u'"';
}

// Values in the desktop file need every backslash doubled on top of the Exec quoting: a"b comes
// out of ArgumentoExec as "a\"b" and is written here as "a\\"b".
QString EscaparValorDesktop(const QString& texto) {
    QString escapado = texto;
    return escapado.replace(u'\\', QStringLiteral("\\\\"));
}

// Returns an empty text when there is no command, or when the icon or any argument holds a control
// character; CrearAccesoDirecto raises 75 for that. The quoted arguments are joined by blanks
// before the backslash doubling.
QString TextoLanzador(const QStringList& comando, const QString& icono) {
    if (comando.isEmpty() || TieneControl(icono)) return QString();
    QStringList argumentos;
    for (const QString& a : comando) {
        if (TieneControl(a)) return QString();
        argumentos << ArgumentoExec(a);
    }
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Version=1.0\n"
               "Name=") +
           kNombreAccesoDirecto +
           QStringLiteral(
               "\n"
               "Comment=Márgenes de los artículos sobre su costo\n"
               "Exec=") +
           EscaparValorDesktop(argumentos.join(u' ')) + QStringLiteral("\nIcon=") +
           EscaparValorDesktop(icono) +
           QStringLiteral(
               "\n"
               "Terminal=false\n"
               "Categories=Office;Finance;\n");
}

void CrearAccesoDirecto() {
    const auto trata = [](const ErrorEjecucion& e, std::string_view) {
        return Util().MostrarError(e, kRutina);
    };
    QStringList escritos;
#ifdef Q_OS_WIN
    // The suite's shortcut: the program as target and icon, on the desktop.
    Paso(trata, "CmdLineaComando_Click", [&] {
        const QString programa = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
        const QString ruta = QDir::toNativeSeparators(
            QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + u'/' +
            kNombreAccesoDirecto + QStringLiteral(".lnk"));
        // CoUninitialize is called below only when this call succeeded, keeping the two paired.
        const bool iniciado = SUCCEEDED(CoInitialize(nullptr));
        IShellLinkW* enlace = nullptr;
        HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IShellLinkW, reinterpret_cast<void**>(&enlace));
        // hr carries the first failure out of the nested calls. The error is raised only after the
        // interfaces have been released and COM uninitialized.
        if (SUCCEEDED(hr)) {
            enlace->SetPath(reinterpret_cast<const wchar_t*>(programa.utf16()));
            enlace->SetIconLocation(reinterpret_cast<const wchar_t*>(programa.utf16()), 0);
            IPersistFile* archivo = nullptr;
            hr = enlace->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&archivo));
            if (SUCCEEDED(hr)) {
                hr = archivo->Save(reinterpret_cast<const wchar_t*>(ruta.utf16()), TRUE);
                archivo->Release();
            }
            enlace->Release();
        }
        if (iniciado) CoUninitialize();
        if (FAILED(hr)) {
            throw ErrorEjecucion(kErrorAccesoArchivo,
                                 QStringLiteral("No se pudo crear el acceso directo %1.").arg(ruta),
                                 kTitulo);
        }
        escritos << ruta;
    });
#else
    QByteArray texto;
    // A Paso that reports false, or a launcher text left empty, ends the function with nothing
    // written and no message.
    if (!Paso(trata, "CmdLineaComando_Click",
              [&] {
                  const QStringList comando = ComandoPrograma();
                  const QString lanzador = TextoLanzador(comando, Icono());
                  if (lanzador.isEmpty()) {
                      throw ErrorEjecucion(
                          kErrorAccesoArchivo,
                          QStringLiteral("La ruta del programa o de su carpeta tiene caracteres de "
                                         "control; no puede ponerse en un acceso directo."),
                          kTitulo);
                  }
                  texto = lanzador.toUtf8();
              }) ||
        texto.isEmpty()) {
        return;
    }
    // Each place is a step of its own: a missing desktop folder still leaves the menu entry.
    if (!Paso(trata, "CmdLineaComando_Click", [&] {
            const QString ruta = CarpetaMenu() + u'/' + kArchivoAccesoMenu;
            Escribir(ruta, texto);
            escritos << QDir::toNativeSeparators(ruta);
        })) {
        return;
    }
    if (!Paso(trata, "CmdLineaComando_Click", [&] {
            const QString ruta = CarpetaEscritorio() + u'/' + kArchivoAccesoEscritorio;
            Escribir(ruta, texto);
            escritos << QDir::toNativeSeparators(ruta);
        })) {
        return;
    }
#endif
    // No message when nothing was written, as when the Windows step failed.
    if (escritos.isEmpty()) return;
    ui().MsgBox(QStringLiteral("Se creó el acceso directo \"%1\" en:\n%2")
                    .arg(kNombreAccesoDirecto, escritos.join(u'\n')),
                estilo::kInformacion, kTitulo);
}

}  // namespace margenes
