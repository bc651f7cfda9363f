#include "platform/archivo_log.h"

#include <QFileInfo>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace margenes {

#ifdef Q_OS_WIN

bool AbrirLogPrivado(QFile& archivo, const QString& ruta) {
    // The user's folders are private by their access lists; a link in place of the log is
    // refused all the same.
    if (QFileInfo(ruta).isSymLink()) return false;
    archivo.setFileName(ruta);
    return archivo.open(QIODevice::WriteOnly | QIODevice::Append);
}

#else

bool AbrirLogPrivado(QFile& archivo, const QString& ruta) {
    if (ruta.isEmpty()) return false;
    const QByteArray nativa = QFile::encodeName(ruta);
    // O_NONBLOCK so that a FIFO planted in its place cannot hold the program; cleared below.
    const int fd =
        ::open(nativa.constData(),
               O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
               S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    struct stat datos {};
    const bool propio = ::fstat(fd, &datos) == 0 && S_ISREG(datos.st_mode) &&
                        datos.st_uid == ::geteuid() && datos.st_nlink == 1;
    const bool privado = propio && ((datos.st_mode & (S_IRWXG | S_IRWXO)) == 0 ||
                                    ::fchmod(fd, S_IRUSR | S_IWUSR) == 0);
    const int banderas = ::fcntl(fd, F_GETFL);
    if (!privado || banderas < 0 || ::fcntl(fd, F_SETFL, banderas & ~O_NONBLOCK) < 0 ||
        !archivo.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

#endif

}  // namespace margenes
