// Throughput of the margin table: VerificaCampos over demo databases of growing size, with four
// compared lists, through the embedded engine. Prints articles per second and the peak memory,
// and, as the floor to compare with, the time one set-based statement over the same views takes
// to compute the same rows (read to the end, not stored), with the ratio of the two.
//
//   bench_verifica_campos [N ...]      (default: 1000 10000 100000)

#include <sqlite3.h>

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
#include "platform/db/sqlite/motor_sqlite.h"
#include "platform/ui/ui_lote.h"
#include "report/frm_rp_quenaro.h"
#include "report/margin_table.h"
#include "runtime/texto.h"

using namespace margenes;

namespace {

// Peak resident memory of this process in kB, from the kernel's status file.
long PicoMemoriaKb() {
    // Same parse as the report bench: "VmHWM:   123456 kB" gives 123456; -1 when the file cannot
    // be opened or has no such line.
    QFile estado(QStringLiteral("/proc/self/status"));
    if (!estado.open(QIODevice::ReadOnly | QIODevice::Text)) return -1;
    for (const QByteArray& linea : estado.readAll().split('\n')) {
        if (linea.startsWith("VmHWM:")) return linea.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Runs the demo generator to build a database of `articulos` articles at `archivo`. Returns false,
// printing the generator's standard error, when it does not finish, crashes or exits nonzero.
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

// Runs sql on the shared connection and reads column "n" as an integer, so each query must alias
// its count as n, as both callers do.
long Contar(const QString& sql) {
    auto rs = DB().gCnn.Execute(sql);
    return static_cast<long>((*rs)[QStringLiteral("n")].ComoEntero());
}

// Sets the text of every text field whose NombreCampo property matches `nombre` by IgualTexto;
// with no match the window is left as it was.
void Poner(frmRp_Quenaro& v, const QString& nombre, const QString& texto) {
    for (QLineEdit* campo : v.txtfields) {
        if (IgualTexto(campo->property("NombreCampo").toString(), nombre)) campo->setText(texto);
    }
}

// The rows VerificaCampos stores (no threshold, class 1, reference list 1, lists 1 to 4),
// computed by one statement straight on the engine, every row read. Returns the seconds taken
// and the number of rows in `filas`.
double ConjuntoDeUnaVez(const QString& archivo, long& filas) {
    sqlite3* base = nullptr;
    // filas stays -1 when the database cannot be opened or the statement does not compile; the
    // function then returns -1.
    filas = -1;
    if (sqlite3_open_v2(archivo.toUtf8().constData(), &base, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(base);
        return -1;
    }
    db::RegistrarComparacionServidor(base);
    QString precios;
    // Builds the four correlated subqueries p1 to p4, one per compared list. Each takes precio1 of
    // that list, divided by (tasa / 100 + 1) when ConIva is set, e.g. 121 with tasa 21 gives 100.
    // A list with no row for the article yields NULL.
    for (int i = 1; i <= 4; ++i) {
        const QString cond = QStringLiteral(
                                 " FROM v_ma_precios p WHERE p.idarticulo = a.IDARTICULO AND "
                                 "p.idlista = '   %1' COLLATE NOCASE)")
                                 .arg(i);
        precios += QStringLiteral(
                       ", (SELECT CASE WHEN coalesce(p.ConIva, 0) <> 0 THEN "
                       "coalesce(p.precio1, 0) / (a.tasa / 100.0 + 1) ELSE coalesce(p.precio1, 0) "
                       "END") +
                   cond + QStringLiteral(" AS p%1").arg(i);
    }
    // Margin is 0 when cost and reference are both 0, 100 when only the cost is 0, else (ref -
    // costo) * 100 / costo rounded to 4 decimals, e.g. cost 80 and ref 100 give 25. tasa is 0 for
    // exempt articles, the configured 'piva' value when the article's rate is 0 or null, else its
    // own rate.
    const QString sql =
        QStringLiteral(
            "SELECT r.IDARTICULO, r.ref, CASE WHEN r.costo = 0 THEN (CASE WHEN r.ref = 0 THEN 0 "
            "ELSE 100 END) ELSE round((r.ref - r.costo) * 100.0 / r.costo, 4) END AS margen, "
            "r.p1, r.p2, r.p3, r.p4 FROM (SELECT a.IDARTICULO, a.costo, CASE WHEN "
            "coalesce(a.ConIva, 0) <> 0 THEN a.Precio / (a.tasa / 100.0 + 1) ELSE a.Precio END "
            "AS ref") +
        precios +
        QStringLiteral(
            " FROM (SELECT t.IDARTICULO, coalesce(t.costo, 0) AS costo, coalesce(t.precio1, 0) "
            "AS Precio, t.ConIva, CASE WHEN coalesce(t.EXENTO, 0) <> 0 THEN 0 WHEN "
            "coalesce(v.TASAIVA, 0) = 0 THEN (SELECT CAST(VALOR AS REAL) FROM TA_CONFIGURACION "
            "WHERE CLAVE = 'piva' COLLATE NOCASE) ELSE v.TASAIVA END AS tasa FROM "
            "VT_MA_PRECIOS_Articulos t INNER JOIN V_MA_ARTICULOS v ON t.IDARTICULO = "
            "v.IDARTICULO WHERE t.TIPOLISTA = 'V' COLLATE NOCASE AND t.SUSPENDIDO = 0 AND "
            "t.IDLISTA = '   1' COLLATE NOCASE) a) r");
    QElapsedTimer reloj;
    // The clock starts before prepare, so compiling the statement counts in the floor.
    reloj.start();
    sqlite3_stmt* st = nullptr;
    const QByteArray texto = sql.toUtf8();
    if (sqlite3_prepare_v2(base, texto.constData(), static_cast<int>(texto.size()), &st, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "set-based statement: %s\n", sqlite3_errmsg(base));
        sqlite3_close_v2(base);
        return -1;
    }
    double suma = 0;
    filas = 0;
    // All six numeric columns are read on each row; stepping ends on SQLITE_DONE or on an error
    // alike.
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 1; i < 7; ++i) suma += sqlite3_column_double(st, i);
        ++filas;
    }
    const double segundos = static_cast<double>(reloj.nsecsElapsed()) / 1e9;
    sqlite3_finalize(st);
    sqlite3_close_v2(base);
    if (suma == -1) std::fprintf(stderr, "?\n");  // keeps the reads
    return segundos;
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

    std::printf("%10s %10s %10s %10s %12s %12s %10s %10s %8s\n", "articles", "selected", "stored",
                "seconds", "articles/s", "VmHWM MB", "set rows", "set s", "ratio");
    for (long n : tamanos) {
        const QString archivo = carpeta.filePath(QStringLiteral("demo%1.db").arg(n));
        if (!Generar(n, archivo)) return 1;

        // The shared database state is reset before each size so OpenServerADODB opens the new
        // file: an open connection is closed, the open flag cleared and the connection text
        // emptied.
        if (DB().gCnn.State() == db::kStateOpen) DB().gCnn.Close();
        DB().gOpenFlag = false;
        DB().gConnString.clear();
        DB().gServidor = QStringLiteral("sqlite");
        DB().gDBName = archivo;
        DB().gUsuario = QStringLiteral("bench");
        DB().gUserPassWord = QStringLiteral("bench");
        QString cadena;
        DB().OpenServerADODB(false, 3, cadena, true, false);
        // The open flag is the only success signal checked after the open.
        if (!DB().gOpenFlag) {
            std::fprintf(stderr, "could not open %s\n", qPrintable(archivo));
            return 1;
        }

        // A new window per size; only ListaDesde is set, so every other field keeps the value the
        // window starts with.
        frmRp_Quenaro ventana;
        Poner(ventana, QStringLiteral("ListaDesde"), QStringLiteral("1"));
        qint16 clase = 1;
        std::array<QString, 5> listas{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                      QStringLiteral("4"), QString()};
        // Counts the sale rows of list '   1' that are not suspended; this is the selected column
        // and the divisor of articles per second.
        const long seleccionados = Contar(QStringLiteral(
            "SELECT COUNT(*) AS n FROM VT_MA_PRECIOS_Articulos WHERE TIPOLISTA = 'V' AND "
            "SUSPENDIDO = 0 AND IDLISTA = '   1'"));

        QElapsedTimer reloj;
        reloj.start();
        // Only VerificaCampos is timed; both counts fall outside the measure.
        const bool cancelado = VerificaCampos(ventana, clase, listas);
        const double segundos = static_cast<double>(reloj.nsecsElapsed()) / 1e9;
        if (cancelado) std::fprintf(stderr, "cancelled?\n");

        // Stored rows are those under ClaveUsuario(), with single quotes doubled so the key can
        // sit inside a SQL literal.
        const long guardados =
            Contar(QStringLiteral("SELECT COUNT(*) AS n FROM Aux_Articulos WHERE usuario = '") +
                   QString(ClaveUsuario()).replace(u'\'', QStringLiteral("''")) + u'\'');
        const double pico = static_cast<double>(PicoMemoriaKb()) / 1024.0;
        // The program's connection is closed before ConjuntoDeUnaVez opens the same file on a
        // handle of its own.
        DB().gCnn.Close();
        DB().gOpenFlag = false;
        long filasConjunto = 0;
        const double conjunto = ConjuntoDeUnaVez(archivo, filasConjunto);
        std::printf("%10ld %10ld %10ld %10.2f %12.0f %12.1f %10ld %10.2f %8.1f\n", n, seleccionados,
                    guardados, segundos, static_cast<double>(seleccionados) / segundos, pico,
                    filasConjunto, conjunto, conjunto > 0 ? segundos / conjunto : 0.0);
        std::fflush(stdout);
    }
    return 0;
}
