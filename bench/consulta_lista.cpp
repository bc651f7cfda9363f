// The list lookup window over demo databases of growing size: the time from setting the
// statement to the first paint of the shown window, and the time per key of a search typed in a
// box (each key followed by the list's repaint). Prints the figures; asserts nothing.
//
//   bench_consulta_lista [N ...]           (default: 1000 10000 100000)
//   bench_consulta_lista --mostrar TABLA    (a field lookup on a 1,000-article demo, for a look)

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "db/db_dll.h"
#include "lookup/lib_clscons3.h"
#include "lookup/lib_frmcons3.h"
#include "platform/db/connection.h"
#include "platform/ui/ui_lote.h"

using namespace margenes;

namespace {

bool Generar(long articulos, const QString& archivo) {
    QProcess p;
    p.start(QStringLiteral(MARGENES_DEMO),
            {QStringLiteral("--articulos"), QString::number(articulos), QStringLiteral("--salida"),
             archivo});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "margenes-demo failed: %s\n", p.readAllStandardError().constData());
        return false;
    }
    return true;
}

bool Abrir(const QString& archivo) {
    if (DB().gCnn.State() == db::kStateOpen) DB().gCnn.Close();
    DB().gOpenFlag = false;
    DB().gConnString.clear();
    DB().gServidor = QStringLiteral("sqlite");
    DB().gDBName = archivo;
    DB().gUsuario = QStringLiteral("bench");
    DB().gUserPassWord = QStringLiteral("bench");
    QString cadena;
    DB().OpenServerADODB(false, 3, cadena, true, false);
    return DB().gOpenFlag;
}

double Ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

void Medir(long n, const QString& carpeta) {
    const QString archivo = carpeta + QStringLiteral("/demo%1.db").arg(n);
    if (!Generar(n, archivo) || !Abrir(archivo)) return;
    Lib_FrmCons3 v;
    QElapsedTimer t;
    t.start();
    v.SQL = QStringLiteral(
                "SELECT TOP %1 DESCRIPCION, IDARTICULO, RUBRO, IDFAMILIA, PUNTOPEDIDO, Stock "
                "FROM V_MA_ARTICULOS ORDER BY DESCRIPCION")
                .arg(n);
    v.MuestraStock = QStringLiteral("SI");
    v.StkNivel1 = Valor(255);
    v.StkNivel3 = Valor(16711680);
    v.Cargar();
    const double carga = Ms(t);
    v.show();
    QTest::qWaitForWindowExposed(&v);
    v.repaint();
    const double pintura = Ms(t);

    // A search typed in the description box; then a text no row starts with (a walk of every
    // row per key).
    QLineEdit* caja = v.CmbSearch[0]->lineEdit();
    const QString palabra = v.FilasVisibles() > 0 ? v.Texto(v.FilasVisibles() / 2, 0).left(6)
                                                  : QStringLiteral("abcdef");
    double peor = 0;
    t.restart();
    for (const QChar c : palabra) {
        QElapsedTimer k;
        k.start();
        QTest::keyClick(caja, c.toLatin1());
        v.ListView1->viewport()->repaint();
        peor = qMax(peor, Ms(k));
    }
    const double porTecla = Ms(t) / qMax<qsizetype>(1, palabra.size());
    caja->clear();
    t.restart();
    const QString nada = QStringLiteral("zzzzzz");
    for (const QChar c : nada) {
        QTest::keyClick(caja, c.toLatin1());
        v.ListView1->viewport()->repaint();
    }
    const double sinCoincidencia = Ms(t) / nada.size();
    std::printf(
        "%8ld rows  load %8.1f ms  first paint %8.1f ms  per key %6.2f ms (max %6.2f)  "
        "per key, no match %6.2f ms\n",
        long(v.FilasVisibles()), carga, pintura, porTecla, peor, sinCoincidencia);
    std::fflush(stdout);
    v.hide();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication aplicacion(argc, argv);
    QTemporaryDir carpeta;
    const QStringList args = aplicacion.arguments().mid(1);
    if (args.value(0) == QStringLiteral("--mostrar")) {
        // A real lookup through the engine, shown until the user accepts or cancels.
        const QString archivo = carpeta.filePath(QStringLiteral("demo.db"));
        if (!Generar(1000, archivo) || !Abrir(archivo)) return 1;
        const QString tabla = args.value(1, QStringLiteral("VT_PROVEEDORES"));
        Consultas().ConsultaSearch(tabla);
        std::printf("%s\n", qPrintable(Consultas().ValorDevuelto.ComoTexto()));
        return 0;
    }
    InstalarUi(std::make_unique<UiLote>());
    QList<long> tamanos;
    for (const QString& a : args) tamanos.append(a.toLong());
    if (tamanos.isEmpty()) tamanos = {1000, 10000, 100000};
    for (const long n : tamanos) Medir(n, carpeta.path());
    return 0;
}
