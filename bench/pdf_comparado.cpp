// The report runner's PDF against a minimal program: N stored rows of a demo database rendered
// (a) by the report runner with the layout without groups, and (b) by the least a program can do
// to draw the same pages with QPdfWriter: the same rows read with one statement, the same page
// size, fonts, row height and columns, a header and a "Página N de M" footer on every page. Each
// runs in a process of its own; prints both times and peaks and the two ratios.
//
//   bench_pdf_comparado [N ...]      (default: 100000; 1000000 by hand)

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/reports/motor_reportes.h"

using namespace margenes;

namespace {

const char* const kClave = "bench";
const char* const kTitulos[] = {"Código",  "Descripción", "Costo",   "Precio", "Margen",
                                "Lista 2", "Lista 3",     "Lista 4", "Lista 5"};

int Runner(const QString& carpeta, const QString& base, const QString& pdf) {
    // The layout named below is read from `carpeta`, the temporary folder main copied it into; the
    // folder is set before `motor` is taken and configured.
    MotorReportes().AsignarCarpeta(carpeta + u'/');
    CMotorReportes& motor = MotorReportes();
    motor.Destino = CMotorReportes::DestinoPantalla;
    motor.SetArchivoSalida(pdf);
    // Formulas for compared lists 1 to 4 and their count; the 5 passed beside them equals the
    // number of entries in the list.
    motor.AsignarFormulas(
        {QStringLiteral("Lista1='1'"), QStringLiteral("Lista2='2'"), QStringLiteral("Lista3='3'"),
         QStringLiteral("Lista4='4'"), QStringLiteral("CantListasPrecios=4")},
        5);
    QString archivo = carpeta + QStringLiteral("/RP_Quenaro_SinGrupo.rpt");
    // One empty string for `arreglo`, and seven empty strings in `vacio` for the remaining
    // parameters of Ejecutar.
    QStringList arreglo{QString()};
    // Restricts the report to the rows stored under kClave, the same filter that Minimo's
    // statements and main's INSERT use with the literal 'bench'.
    QString seleccion = QStringLiteral("{aux_articulos.usuario}='%1'").arg(kClave);
    QString conexion = QStringLiteral("DSN=%1; UID=demo; PWD=demo").arg(base);
    QString f1 = QStringLiteral("Nombreempresa = 'Distribuidora Los Andes S.A.'");
    QString vacio[7];
    motor.Ejecutar(archivo, arreglo, seleccion, conexion, f1, vacio[0], vacio[1], vacio[2],
                   vacio[3], vacio[4], vacio[5], vacio[6]);
    // Pages, then rows, as the engine reports them; main reads the first number to give Minimo the
    // same page count.
    std::printf("%d %d\n", motor.UltimasPaginas(), motor.UltimasFilas());
    return 0;
}

// The same pages with nothing but QPdfWriter and QPainter.
int Minimo(const QString& base, const QString& pdf, int porPagina) {
    // Read-only; if the file cannot be opened, Minimo returns 1 and prints nothing, so main shows
    // an empty page count for it.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(base.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        return 1;
    }
    // Nine columns in the order of kTitulos and anchosMm: two texts (code, description) then seven
    // numbers. The LEFT JOIN keeps a stored row with no matching article; its description then
    // prints empty and its cost as 0,00.
    const char* sql =
        "SELECT a.idarticulo, v.DESCRIPCION, v.COSTO, a.precioref, a.margen, a.precio1, "
        "a.precio2, a.precio3, a.precio4 FROM Aux_Articulos a LEFT JOIN V_MA_ARTICULOS v ON "
        "v.IDARTICULO = a.idarticulo WHERE a.usuario = 'bench' ORDER BY a.idarticulo";
    // The count runs before the rows are drawn, because every footer needs the total M in "Página
    // N de M" before the first page is finished.
    const auto contar = [&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM Aux_Articulos WHERE usuario = 'bench'", -1,
                           &st, nullptr);
        sqlite3_step(st);
        const long n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return n;
    };
    const long filas = contar();

    QPdfWriter writer(pdf);
    // QPdfWriter's logical DPI follows its resolution, so pxMm is 600 / 25.4, about 23.6 device
    // units per millimetre, and every size below is built from it.
    writer.setResolution(600);
    // A4 landscape with zero margins, so the painter's origin is the paper's corner; the 12 mm
    // margins are applied by hand through x0 and y0.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter p(&writer);
    const double pxMm = writer.logicalDpiX() / 25.4;
    QFont normal(QStringLiteral("DejaVu Sans"));
    normal.setStyleHint(QFont::SansSerif, QFont::PreferNoShaping);
    normal.setPointSizeF(8);
    QFont negrita = normal;
    negrita.setBold(true);
    // Measured against the writer rather than the screen, so the line height is in the PDF's 600
    // dpi units. Rows are 1.55 lines high, the header takes 6 lines and the footer 2.2 lines.
    const double linea = QFontMetricsF(normal, &writer).height();
    const double hFila = linea * 1.55;
    const double x0 = 12 * pxMm, y0 = 12 * pxMm;
    // The paper minus 12 mm on each side: 273 by 186 mm.
    const double ancho = (297 - 24) * pxMm, alto = (210 - 24) * pxMm;
    const double cabecera = linea * 6;
    const double pie = linea * 2.2;
    // Rounded up and at least 1: 100000 rows at 40 per page give (100000 + 39) / 40 = 2500 pages.
    const int paginas = static_cast<int>(std::max(1L, (filas + porPagina - 1) / porPagina));
    // Relative widths; they add up to 227, and column c gets anchosMm[c] / 227 of the 273 mm. The
    // description, for example, gets 48 × 273 / 227 ≈ 57.7 mm, and together the columns fill the
    // width exactly.
    const double anchosMm[] = {22, 48, 23, 23, 19, 23, 23, 23, 23};
    double total = 0;
    for (double a : anchosMm) total += a;
    // es_AR uses a comma for decimals and a dot for thousands, so 1234.5 prints as "1.234,50".
    QLocale idioma(QStringLiteral("es_AR"));

    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    int pagina = 0;
    // Starting at porPagina makes the first row open page 1; pagina stays 0 until a row is read.
    int enPagina = porPagina;
    double y = 0;
    // Draws the footer of the current page. It is called before each newPage and once after the
    // loop, so every page gets exactly one footer. With no rows, no page is begun, no footer is
    // drawn and 0 pages are printed.
    const auto terminar = [&] {
        p.setFont(normal);
        p.drawText(QRectF(x0, y0 + alto - pie, ancho, pie), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Página %1 de %2").arg(pagina).arg(paginas));
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (enPagina == porPagina) {
            // No newPage before the first page, since the writer already starts on one.
            if (pagina > 0) {
                terminar();
                writer.newPage();
            }
            ++pagina;
            enPagina = 0;
            // The band, the title and the headings' strip, as the report has them.
            p.fillRect(QRectF(x0, y0, ancho, linea * 2), QColor(0x1F, 0x3B, 0x5C));
            p.setPen(Qt::white);
            p.setFont(negrita);
            p.drawText(QRectF(x0, y0, ancho, linea * 2), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("Distribuidora Los Andes S.A."));
            p.setPen(QColor(0x22, 0x22, 0x22));
            p.drawText(QRectF(x0, y0 + linea * 2, ancho, linea * 2), Qt::AlignHCenter,
                       QStringLiteral("Márgenes de artículos"));
            // The headings strip is the last 1.9 lines of the 6-line header; the rows start right
            // below it, at y0 + cabecera.
            p.fillRect(QRectF(x0, y0 + cabecera - linea * 1.9, ancho, linea * 1.9),
                       QColor(0xD6, 0xE0, 0xEC));
            // The column headings.
            double xt = x0;
            // Headings are drawn with the bold font and dark pen set above; the normal font is put
            // back after them, before the rows.
            for (int c = 0; c < 9; ++c) {
                const double w = anchosMm[c] * ancho / total;
                p.drawText(QRectF(xt + 1.2 * pxMm, y0 + cabecera - linea * 1.9, w, linea * 1.9),
                           Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(kTitulos[c]));
                xt += w;
            }
            y = y0 + cabecera;
            p.setFont(normal);
        }
        // Every second row on a page is shaded; enPagina restarts at 0 on each page, so each page
        // begins with an unshaded row.
        if (enPagina % 2 == 1) p.fillRect(QRectF(x0, y, ancho, hFila), QColor(0xF3, 0xF5, 0xF8));
        double x = x0;
        for (int c = 0; c < 9; ++c) {
            const double w = anchosMm[c] * ancho / total;
            QString texto;
            // Columns 0 and 1 are text, aligned left; the rest are numbers with two decimals,
            // aligned right. Each cell keeps 1.2 mm of padding on both sides.
            if (c < 2) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                // A NULL text, such as the description of a row with no matching article, becomes
                // an empty string.
                texto = t == nullptr ? QString() : QString::fromUtf8(t);
            } else {
                texto = idioma.toString(sqlite3_column_double(st, c), 'f', 2);
            }
            p.drawText(QRectF(x + 1.2 * pxMm, y, w - 2.4 * pxMm, hFila),
                       (c < 2 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, texto);
            x += w;
        }
        y += hFila;
        ++enPagina;
    }
    if (pagina > 0) terminar();
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    p.end();
    // Pages drawn, then the stored row count from the COUNT query.
    std::printf("%d %ld\n", pagina, filas);
    return 0;
}

// The values of -1 remain when the child was never waited for; `salida` is the child's stdout,
// trimmed.
struct Medida {
    double segundos = -1;
    double picoMb = -1;
    QByteArray salida;
};

// Forks and execs argv[0] as a path, with the child's stdout sent to the file `texto`. main reuses
// the same file for both runs and reads it back after each one. wait4 gives the rusage of this
// child alone; ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives MB. The time includes
// process start.
Medida Correr(const std::vector<std::string>& argumentos, const QString& texto) {
    std::vector<char*> argv;
    for (const std::string& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Flushed before fork, so text still buffered in the parent is not written a second time by
    // the child.
    std::fflush(stdout);
    QElapsedTimer reloj;
    reloj.start();
    const pid_t hijo = fork();
    if (hijo == 0) {
        if (std::freopen(texto.toUtf8().constData(), "w", stdout) == nullptr) _exit(127);
        execv(argv[0], argv.data());
        // Exits with 127 if exec fails, so the child never goes on running the parent's code.
        _exit(127);
    }
    Medida m;
    int estado = 0;
    rusage uso{};
    if (hijo > 0 && wait4(hijo, &estado, 0, &uso) == hijo) {
        m.segundos = static_cast<double>(reloj.nsecsElapsed()) / 1e9;
        m.picoMb = static_cast<double>(uso.ru_maxrss) / 1024.0;
        QFile f(texto);
        if (f.open(QIODevice::ReadOnly)) m.salida = f.readAll().trimmed();
    }
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    // Headless unless a platform is already chosen; the children inherit this environment through
    // execv, so their QApplication needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The child modes are checked first, and only with exactly five arguments.
    if (argc == 5 && std::strcmp(argv[1], "--runner") == 0) {
        QApplication aplicacion(argc, argv);
        return Runner(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                      QString::fromLocal8Bit(argv[4]));
    }
    if (argc == 5 && std::strcmp(argv[1], "--minimo") == 0) {
        QApplication aplicacion(argc, argv);
        // atoi gives 0 for bad text, so at least one row per page is kept.
        return Minimo(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                      std::max(1, std::atoi(argv[4])));
    }
    QCoreApplication aplicacion(argc, argv);
    QList<long> tamanos;
    for (int i = 1; i < argc; ++i) tamanos << QString::fromLocal8Bit(argv[i]).toLong();
    if (tamanos.isEmpty()) tamanos = {100000};

    QTemporaryDir carpeta;
    const QString disenos = QFileInfo(QStringLiteral(MARGENES_DISENO)).absolutePath();
    QFile::copy(disenos + QStringLiteral("/RP_Quenaro_SinGrupo.rpt"),
                carpeta.filePath(QStringLiteral("RP_Quenaro_SinGrupo.rpt")));
    const std::string yo = QCoreApplication::applicationFilePath().toStdString();

    std::printf("%10s %8s %10s %10s %8s %10s %10s %8s %8s\n", "rows", "pages", "runner s",
                "runner MB", "pages", "minimal s", "minimal MB", "time x", "memory x");
    for (long n : tamanos) {
        const QString base = carpeta.filePath(QStringLiteral("demo%1.db").arg(n));
        QProcess demo;
        demo.start(QStringLiteral(MARGENES_DEMO),
                   {QStringLiteral("--articulos"), QString::number(n + n / 5 + 10),
                    QStringLiteral("--salida"), base});
        if (!demo.waitForFinished(-1) || demo.exitCode() != 0) {
            std::fprintf(stderr, "margenes-demo failed\n");
            return 1;
        }
        {
            // Scoped so this connection is gone before the child processes open the same file.
            db::Connection c;
            c.Open(QStringLiteral("Server=sqlite;Database =%1;").arg(base));
            // Stores up to n rows from the list-1 prices under the user 'bench', with values given
            // by column position in Aux_Articulos.
            c.Execute(
                QStringLiteral(
                    "INSERT INTO Aux_Articulos SELECT 'dep', '2026-12-12', IDARTICULO, "
                    "coalesce(precio1,0), 0, 25, coalesce(precio1,0), coalesce(precio2,0), "
                    "coalesce(precio3,0), 0, 'bench' FROM VT_MA_PRECIOS_Articulos WHERE IDLISTA "
                    "= '   1' LIMIT %1")
                    .arg(n));
        }
        const QString texto = carpeta.filePath(QStringLiteral("salida.txt"));
        const Medida runner =
            Correr({yo, "--runner", carpeta.path().toStdString(), base.toStdString(),
                    carpeta.filePath(QStringLiteral("runner%1.pdf").arg(n)).toStdString()},
                   texto);
        // As many rows on a page as the runner put: the same number of pages.
        const long paginas = runner.salida.split(' ').value(0).toLong();
        const long porPagina = paginas > 0 ? (n + paginas - 1) / paginas : 1;
        const Medida minimo =
            Correr({yo, "--minimo", base.toStdString(),
                    carpeta.filePath(QStringLiteral("minimo%1.pdf").arg(n)).toStdString(),
                    std::to_string(porPagina)},
                   texto);
        // Both ratios are runner over minimal, for time and for peak memory.
        std::printf("%10ld %8s %10.2f %10.1f %8s %10.2f %10.1f %8.2f %8.2f\n", n,
                    runner.salida.split(' ').value(0).constData(), runner.segundos, runner.picoMb,
                    minimo.salida.split(' ').value(0).constData(), minimo.segundos, minimo.picoMb,
                    runner.segundos / minimo.segundos, runner.picoMb / minimo.picoMb);
        std::fflush(stdout);
        // Only the database is removed here; the PDFs stay in the temporary folder until it is
        // deleted at exit.
        QFile::remove(base);
    }
    return 0;
}
