// The report to PDF: the grouped margin report of N stored rows rendered by the report runner to a
// PDF file, from a demo database. Prints seconds, pages and the peak memory.
//
//   bench_reporte_pdf [N ...]      (default: 1000 10000 100000)

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/db/connection.h"
#include "platform/reports/motor_reportes.h"

using namespace margenes;

namespace {

// Reads the VmHWM line of /proc/self/status, e.g. "VmHWM:   123456 kB" gives 123456 after the
// first six characters, the blanks and the unit are dropped. Returns -1 when the file cannot be
// opened or has no such line, so the printed MB is then negative.
long PicoMemoriaKb() {
    QFile estado(QStringLiteral("/proc/self/status"));
    if (!estado.open(QIODevice::ReadOnly | QIODevice::Text)) return -1;
    for (const QByteArray& linea : estado.readAll().split('\n')) {
        if (linea.startsWith("VmHWM:")) return linea.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    // The platform is chosen when QApplication is built, so it is set first; the offscreen one
    // lets the bench run with no display unless the caller picked a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    QList<long> tamanos;
    // Each argument is a row count; text that is not a number counts as 0.
    for (int i = 1; i < argc; ++i) tamanos << QString::fromLocal8Bit(argv[i]).toLong();
    if (tamanos.isEmpty()) tamanos = {1000, 10000, 100000};

    // The demo databases, the copied layouts and the PDFs all live in this folder, which is
    // removed when main returns.
    QTemporaryDir carpeta;
    const QString disenos = QFileInfo(QStringLiteral(MARGENES_DISENO)).absolutePath();
    for (const char* nombre : {"RP_Quenaro.rpt", "RP_Quenaro_SinGrupo.rpt"}) {
        QFile::copy(disenos + u'/' + QLatin1String(nombre),
                    carpeta.filePath(QLatin1String(nombre)));
    }
    // The report runner reads its layouts from the temporary folder, which holds both copies made
    // above.
    MotorReportes().AsignarCarpeta(carpeta.path() + u'/');

    std::printf("%10s %10s %10s %8s %10s\n", "rows", "seconds", "rows/s", "pages", "VmHWM MB");
    for (long n : tamanos) {
        const QString base = carpeta.filePath(QStringLiteral("demo%1.db").arg(n));
        QProcess demo;
        // Asks the generator for n + n / 5 + 10 articles, e.g. 1210 for n = 1000, of which the
        // INSERT below stores at most n.
        demo.start(QStringLiteral(MARGENES_DEMO),
                   {QStringLiteral("--articulos"), QString::number(n + n / 5 + 10),
                    QStringLiteral("--salida"), base});
        // Waits with no time limit; a generator that fails to finish or exits nonzero stops the
        // whole bench with status 1.
        if (!demo.waitForFinished(-1) || demo.exitCode() != 0) {
            std::fprintf(stderr, "margenes-demo failed\n");
            return 1;
        }
        {
            // The connection lives only inside this block, so it is closed before the report runs
            // on the same file.
            db::Connection c;
            c.Open(QStringLiteral("Server=sqlite;Database =%1;").arg(base));
            // Stores up to n rows of list '   1' tagged 'bench'; the selection formula passed to
            // Ejecutar picks exactly the rows with that tag.
            c.Execute(
                QStringLiteral(
                    "INSERT INTO Aux_Articulos SELECT 'dep', '2026-12-12', IDARTICULO, "
                    "coalesce(precio1,0), 0, 25, coalesce(precio1,0), coalesce(precio1,0), 0, 0, "
                    "'bench' FROM VT_MA_PRECIOS_Articulos WHERE IDLISTA = '   1' LIMIT %1")
                    .arg(n));
        }
        CMotorReportes& motor = MotorReportes();
        // With the screen destination and an output file set, the runner writes the PDF instead of
        // showing a preview.
        motor.Destino = CMotorReportes::DestinoPantalla;
        motor.SetArchivoSalida(carpeta.filePath(QStringLiteral("informe%1.pdf").arg(n)));
        motor.AsignarFormulas(
            {QStringLiteral("Lista1='1'"), QStringLiteral("Lista2='2'"),
             QStringLiteral("Lista3='3'"), QStringLiteral("CantListasPrecios=3"),
             QStringLiteral("GRUPO={v_ta_rubros.idrubro}+\"   \"+ {v_ta_rubros.descripcion}"),
             QStringLiteral("Agrupamiento='Por Rubro'")},
            5);
        QString archivo = carpeta.filePath(QStringLiteral("RP_Quenaro.rpt"));
        QStringList arreglo{QString()};
        QString seleccion = QStringLiteral("{aux_articulos.usuario}='bench'");
        QString conexion = QStringLiteral("DSN=%1; UID=demo; PWD=demo").arg(base);
        QString f1 = QStringLiteral("Nombreempresa = 'Distribuidora Los Andes S.A.'");
        QString vacio[7];
        QElapsedTimer reloj;
        // Only Ejecutar is timed; Finalizar and the memory read fall outside the measure.
        reloj.start();
        motor.Ejecutar(archivo, arreglo, seleccion, conexion, f1, vacio[0], vacio[1], vacio[2],
                       vacio[3], vacio[4], vacio[5], vacio[6]);
        const double segundos = reloj.nsecsElapsed() / 1e9;
        motor.Finalizar(20);
        // Rows per second is UltimasFilas over the timed seconds. The peak memory is the
        // high-water mark of the whole process, so it never drops from one size to the next.
        std::printf("%10d %10.2f %10.0f %8d %10.1f\n", motor.UltimasFilas(), segundos,
                    motor.UltimasFilas() / segundos, motor.UltimasPaginas(),
                    PicoMemoriaKb() / 1024.0);
        std::fflush(stdout);
    }
    return 0;
}
