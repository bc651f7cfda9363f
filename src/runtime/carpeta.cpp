#include "runtime/carpeta.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef MARGENES_RECURSOS_INSTALADOS
#define MARGENES_RECURSOS_INSTALADOS "../share/margenes"
#endif

namespace margenes {

namespace {

QString& CarpetaEjecutableFijada() {
    static QString carpeta;
    return carpeta;
}

QString ConSeparador(QString carpeta) {
    carpeta = QDir::fromNativeSeparators(carpeta);
    if (!carpeta.endsWith(u'/')) carpeta += u'/';
    return carpeta;
}

QString CarpetaEntorno() {
    const QString entorno = qEnvironmentVariable("MARGENES_CARPETA");
    return entorno.trimmed().isEmpty() ? QString() : ConSeparador(entorno);
}

QString CarpetaEjecutable() {
    if (!CarpetaEjecutableFijada().isEmpty()) return ConSeparador(CarpetaEjecutableFijada());
    if (QCoreApplication::instance() != nullptr) {
        return ConSeparador(QCoreApplication::applicationDirPath());
    }
    return ConSeparador(QDir::currentPath());
}

// The data folder of an installed program, relative to its binary folder (so an installation
// moved to another prefix, or unpacked under a staging folder, still finds its files); empty
// when there is none.
QString CarpetaInstalada(const QString& ejecutable) {
    const QString carpeta =
        QDir::cleanPath(ejecutable + QStringLiteral(MARGENES_RECURSOS_INSTALADOS));
    return QFileInfo(carpeta).isDir() ? ConSeparador(carpeta) : QString();
}

// A folder of the user's own, created readable by its owner only: the key file, the logs and
// the settings that may hold encoded passwords go there.
QString CarpetaPropia(QStandardPaths::StandardLocation tipo) {
    const QString base = QStandardPaths::writableLocation(tipo);
    // Without a home folder there is no place of the user's own: the program folder, as before.
    if (base.isEmpty()) return CarpetaEjecutable();
    const QString carpeta = ConSeparador(base) + QStringLiteral("margenes/");
    if (!QFileInfo::exists(carpeta) && QDir().mkpath(carpeta)) {
        QFile::setPermissions(carpeta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return carpeta;
}

}  // namespace

QString CarpetaPrograma() {
    const QString entorno = CarpetaEntorno();
    return entorno.isEmpty() ? CarpetaEjecutable() : entorno;
}

bool EnCarpetasDelUsuario() {
    if (!CarpetaEntorno().isEmpty()) return false;
    const QString ejecutable = CarpetaEjecutable();
    // An installed program keeps out of its binary folder even when it could write there
    // (run by root, say).
    if (!CarpetaInstalada(ejecutable).isEmpty()) return true;
    return !QFileInfo(ejecutable).isWritable();
}

QString CarpetaRecursos() {
    if (!EnCarpetasDelUsuario()) return CarpetaPrograma();
    const QString instalada = CarpetaInstalada(CarpetaEjecutable());
    return instalada.isEmpty() ? CarpetaEjecutable() : instalada;
}

QString CarpetaConfiguracion() {
    if (!EnCarpetasDelUsuario()) return CarpetaPrograma();
    const QString carpeta = CarpetaPropia(QStandardPaths::GenericConfigLocation);
    // The first start gets the shipped settings file, which the user may then edit.
    const QString ini = QStringLiteral("Hexamo.INI");
    if (!QFileInfo::exists(carpeta + ini)) {
        const QString original = CarpetaRecursos() + ini;
        if (QFileInfo(original).isFile() && QFile::copy(original, carpeta + ini)) {
            QFile::setPermissions(carpeta + ini, QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    return carpeta;
}

QString CarpetaDatos() {
    if (!EnCarpetasDelUsuario()) return CarpetaPrograma();
    return CarpetaPropia(QStandardPaths::GenericDataLocation);
}

void FijarCarpetaEjecutable(const QString& carpeta) {
    CarpetaEjecutableFijada() = carpeta;
}

QString NombreEjecutable() {
    if (QCoreApplication::instance() != nullptr) {
        return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    }
    return QStringLiteral("margenes");
}

}  // namespace margenes
