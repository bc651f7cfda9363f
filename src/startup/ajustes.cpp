#include "startup/ajustes.h"

#include <QDir>

#include "runtime/carpeta.h"
#include "startup/suite_library.h"

namespace margenes {

namespace {
const QString kArchivo = QStringLiteral("Hexamo.INI");
const QString kSeccion = QStringLiteral("Margenes");
}  // namespace

QString Ajuste(const QString& clave, const QString& predeterminado) {
    return Ini().LeerIni(kArchivo, kSeccion, clave, predeterminado);
}

namespace {
// Passwords may be stored encoded (Codificar) so that the INI file does not show them.
QString Secreto(const QString& clave, const QString& predeterminado) {
    const QString valor = Ajuste(clave, predeterminado);
    try {
        return Util().Decodificar(valor);
    } catch (const ErrorEjecucion&) {
        return valor;  // an unreadable key file: the value as written
    }
}
}  // namespace

namespace ajuste {

QString ArchivoClave() {
    const QString archivo =
        QDir::fromNativeSeparators(Ajuste(QStringLiteral("ArchivoClave"), QString()).trimmed());
    if (archivo.isEmpty()) return CarpetaConfiguracion() + QStringLiteral("margenes.clave");
    // A relative name is taken from the settings folder, not from wherever the program was
    // started.
    if (QDir::isRelativePath(archivo)) return CarpetaConfiguracion() + archivo;
    return archivo;
}

QString UsuarioIni() {
    return Ajuste(QStringLiteral("UsuarioIni"), QStringLiteral("Pivora"));
}

QString ClaveIni() {
    return Secreto(QStringLiteral("ClaveIni"), QStringLiteral("quimera"));
}

QString BaseEstadisticas() {
    return Ajuste(QStringLiteral("BaseEstadisticas"), QStringLiteral("DJ_JWQJQDHAWNCO"));
}

QString UsuarioEstadisticas() {
    return Ajuste(QStringLiteral("UsuarioEstadisticas"), QStringLiteral("DJ_JWQJQDHAWNCO"));
}

QString ClaveEstadisticas() {
    return Secreto(QStringLiteral("ClaveEstadisticas"), QStringLiteral("QM_OBSERVATORIO"));
}

}  // namespace ajuste

}  // namespace margenes
