// Throughput of the margin table: VerificaCampos over demo databases of growing size, with four
// compared lists, through the embedded engine. Prints articles per second and the peak memory.
//
//   bench_verifica_campos [N ...]      (default: 1000 10000 100000)

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <memory>

#include "db/db_dll.h"
#include "platform/db/codigos.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/ui/ui_lote.h"
#include "report/frm_rp_quenaro.h"
#include "report/margin_table.h"
#include "runtime/texto.h"

using namespace margenes;

namespace {

// Peak resident memory of this process in kB, from the kernel's status file.
long PicoMemoriaKb() {
    QFile estado(QStringLiteral("/proc/self/status"));
    if (!estado.open(QIODevice::ReadOnly | QIODevice::Text)) return -1;
    for (const QByteArray& linea : estado.readAll().split('\n')) {
        if (linea.startsWith("VmHWM:")) return linea.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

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

long Contar(const QString& sql) {
    auto rs = DB().gCnn.Execute(sql);
    return static_cast<long>((*rs)[QStringLiteral("n")].ComoEntero());
}

void Poner(frmRp_Quenaro& v, const QString& nombre, const QString& texto) {
    for (QLineEdit* campo : v.txtfields) {
        if (IgualTexto(campo->property("NombreCampo").toString(), nombre)) campo->setText(texto);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    QList<long> tamanos;
    for (int i = 1; i < argc; ++i) tamanos << QString::fromLocal8Bit(argv[i]).toLong();
    if (tamanos.isEmpty()) tamanos = {1000, 10000, 100000};

    QTemporaryDir carpeta;
    qputenv("MARGENES_CARPETA", carpeta.path().toUtf8());
    // Boxes go to standard error with the answer that stops; events are really processed.
    InstalarUi(std::make_unique<UiLote>());

    std::printf("%10s %10s %10s %10s %12s %12s\n", "articles", "selected", "stored", "seconds",
                "articles/s", "VmHWM MB");
    for (long n : tamanos) {
        const QString archivo = carpeta.filePath(QStringLiteral("demo%1.db").arg(n));
        if (!Generar(n, archivo)) return 1;

        if (DB().gCnn.State() == db::kStateOpen) DB().gCnn.Close();
        DB().gOpenFlag = false;
        DB().gConnString.clear();
        DB().gServidor = QStringLiteral("sqlite");
        DB().gDBName = archivo;
        DB().gUsuario = QStringLiteral("bench");
        DB().gUserPassWord = QStringLiteral("bench");
        QString cadena;
        DB().OpenServerADODB(false, 3, cadena, true, false);
        if (!DB().gOpenFlag) {
            std::fprintf(stderr, "could not open %s\n", qPrintable(archivo));
            return 1;
        }

        frmRp_Quenaro ventana;
        Poner(ventana, QStringLiteral("ListaDesde"), QStringLiteral("1"));
        qint16 clase = 1;
        std::array<QString, 5> listas{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                      QStringLiteral("4"), QString()};
        const long seleccionados = Contar(QStringLiteral(
            "SELECT COUNT(*) AS n FROM VT_MA_PRECIOS_Articulos WHERE TIPOLISTA = 'V' AND "
            "SUSPENDIDO = 0 AND IDLISTA = '   1'"));

        QElapsedTimer reloj;
        reloj.start();
        const bool cancelado = VerificaCampos(ventana, clase, listas);
        const double segundos = static_cast<double>(reloj.nsecsElapsed()) / 1e9;
        if (cancelado) std::fprintf(stderr, "cancelled?\n");

        const long guardados =
            Contar(QStringLiteral("SELECT COUNT(*) AS n FROM Aux_Articulos WHERE usuario = '") +
                   QString(ClaveUsuario()).replace(u'\'', QStringLiteral("''")) + u'\'');
        std::printf("%10ld %10ld %10ld %10.2f %12.0f %12.1f\n", n, seleccionados, guardados,
                    segundos, static_cast<double>(seleccionados) / segundos,
                    static_cast<double>(PicoMemoriaKb()) / 1024.0);
        std::fflush(stdout);
        DB().gCnn.Close();
        DB().gOpenFlag = false;
    }
    return 0;
}
