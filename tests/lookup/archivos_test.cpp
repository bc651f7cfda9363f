// ExisteArchivo: the file-exists test shared by report resolution, the connection window and
// the file lookup.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "lookup/archivos.h"

namespace margenes {
namespace {

// Each case pairs a path with the expected answer. The second quoted case puts one quote in front
// and another inside the name, and still expects true, so quotes are dropped wherever they stand.
// A folder is rejected with or without its trailing slash, and so are blanks only, a bare pair of
// quotes and a file under a missing folder.
TEST(ExisteArchivo, SoloUnArchivoQueSePuedeAbrirParaLeer) {
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    const QString archivo = carpeta.filePath(QStringLiteral("con blanco.rpt"));
    {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte is written so this file differs from the zero-byte one made next.
        f.write("x");
    }
    const QString vacio = carpeta.filePath(QStringLiteral("vacio.txt"));
    {
        QFile f(vacio);
        // Opened for writing and closed unwritten, this leaves a zero-byte file that must still
        // count.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(carpeta.path()).mkdir(QStringLiteral("sub")));

    struct Caso {
        QString ruta;
        bool existe;
    };
    const Caso casos[] = {
        {archivo, true},
        {vacio, true},  // an empty file still opens
        {u'"' + archivo + u'"', true},
        {QStringLiteral("\"") + carpeta.path() + QStringLiteral("/con \"blanco.rpt"), true},
        {carpeta.filePath(QStringLiteral("no_existe.rpt")), false},
        {carpeta.filePath(QStringLiteral("sub")), false},  // a folder is no file
        {carpeta.path() + QStringLiteral("/sub/"), false},
        {QString(), false},
        {QStringLiteral("\"\""), false},
        {QStringLiteral("   "), false},
        {carpeta.filePath(QStringLiteral("no_existe/x.rpt")), false},
    };
    for (const Caso& c : casos) {
        // Streaming the path names the input of any failing case.
        EXPECT_EQ(ExisteArchivo(c.ruta), c.existe) << c.ruta.toStdString();
    }
}

// The check must only open the file, never truncate or write it, so its bytes read back unchanged.
TEST(ExisteArchivo, NoCambiaElArchivo) {
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    const QString archivo = carpeta.filePath(QStringLiteral("a.txt"));
    {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("contenido");
    }
    ASSERT_TRUE(ExisteArchivo(archivo));
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("contenido"));
}

}  // namespace
}  // namespace margenes
