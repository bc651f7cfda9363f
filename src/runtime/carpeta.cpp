#include "runtime/carpeta.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace margenes {

namespace {
QString ConSeparador(QString carpeta) {
    carpeta = QDir::fromNativeSeparators(carpeta);
    if (!carpeta.endsWith(u'/')) carpeta += u'/';
    return carpeta;
}
}  // namespace

QString CarpetaPrograma() {
    const QString entorno = qEnvironmentVariable("MARGENES_CARPETA");
    if (!entorno.trimmed().isEmpty()) return ConSeparador(entorno);
    if (QCoreApplication::instance() != nullptr) {
        return ConSeparador(QCoreApplication::applicationDirPath());
    }
    return ConSeparador(QDir::currentPath());
}

QString NombreEjecutable() {
    if (QCoreApplication::instance() != nullptr) {
        return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    }
    return QStringLiteral("margenes");
}

}  // namespace margenes
