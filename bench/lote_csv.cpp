// The batch run to CSV against the floor: side by side, on two copies of one demo database,
// (a) the program's batch mode writing the margin report as CSV (four compared lists, no
// threshold, so every selected article is stored and written), and (b) one set-based statement
// computing the same rows, read to the end. Each runs in a process of its own, so its peak memory
// is its own. Prints both times and peaks, and the ratio of the times.
//
//   bench_lote_csv [N ...]      (default: 100000; 1000000 by hand)

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Collation of the program's embedded engine: letter case and trailing blanks do not matter.
int CompararComoServidor(void*, int largoA, const void* a, int largoB, const void* b) {
    const auto* pa = static_cast<const unsigned char*>(a);
    const auto* pb = static_cast<const unsigned char*>(b);
    while (largoA > 0 && pa[largoA - 1] == ' ') --largoA;
    while (largoB > 0 && pb[largoB - 1] == ' ') --largoB;
    const int comun = largoA < largoB ? largoA : largoB;
    for (int i = 0; i < comun; ++i) {
        int ca = pa[i], cb = pb[i];
        if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return largoA == largoB ? 0 : (largoA < largoB ? -1 : 1);
}

// The rows the batch run stores and writes (class 1, reference list 1, lists 1 to 4, default
// rate from the configuration), computed by one statement on the same views.
const char* const kConjunto = R"(
SELECT r.IDARTICULO, r.ref,
       CASE WHEN r.costo = 0 THEN (CASE WHEN r.ref = 0 THEN 0 ELSE 100 END)
            ELSE round((r.ref - r.costo) * 100.0 / r.costo, 4) END AS margen,
       r.p1, r.p2, r.p3, r.p4
FROM (SELECT a.IDARTICULO, a.costo,
             CASE WHEN coalesce(a.ConIva, 0) <> 0 THEN a.Precio / (a.tasa / 100.0 + 1)
                  ELSE a.Precio END AS ref,
             (SELECT CASE WHEN coalesce(p.ConIva, 0) <> 0 THEN coalesce(p.precio1, 0) / (a.tasa / 100.0 + 1)
                          ELSE coalesce(p.precio1, 0) END
              FROM v_ma_precios p WHERE p.idarticulo = a.IDARTICULO AND p.idlista = '   1' COLLATE NOCASE) AS p1,
             (SELECT CASE WHEN coalesce(p.ConIva, 0) <> 0 THEN coalesce(p.precio1, 0) / (a.tasa / 100.0 + 1)
                          ELSE coalesce(p.precio1, 0) END
              FROM v_ma_precios p WHERE p.idarticulo = a.IDARTICULO AND p.idlista = '   2' COLLATE NOCASE) AS p2,
             (SELECT CASE WHEN coalesce(p.ConIva, 0) <> 0 THEN coalesce(p.precio1, 0) / (a.tasa / 100.0 + 1)
                          ELSE coalesce(p.precio1, 0) END
              FROM v_ma_precios p WHERE p.idarticulo = a.IDARTICULO AND p.idlista = '   3' COLLATE NOCASE) AS p3,
             (SELECT CASE WHEN coalesce(p.ConIva, 0) <> 0 THEN coalesce(p.precio1, 0) / (a.tasa / 100.0 + 1)
                          ELSE coalesce(p.precio1, 0) END
              FROM v_ma_precios p WHERE p.idarticulo = a.IDARTICULO AND p.idlista = '   4' COLLATE NOCASE) AS p4
      FROM (SELECT t.IDARTICULO, coalesce(t.costo, 0) AS costo, coalesce(t.precio1, 0) AS Precio,
                   t.ConIva,
                   CASE WHEN coalesce(t.EXENTO, 0) <> 0 THEN 0
                        WHEN coalesce(v.TASAIVA, 0) = 0 THEN
                            (SELECT CAST(VALOR AS REAL) FROM TA_CONFIGURACION WHERE CLAVE = 'piva' COLLATE NOCASE)
                        ELSE v.TASAIVA END AS tasa
            FROM VT_MA_PRECIOS_Articulos t
            INNER JOIN V_MA_ARTICULOS v ON t.IDARTICULO = v.IDARTICULO
            WHERE t.TIPOLISTA = 'V' COLLATE NOCASE AND t.SUSPENDIDO = 0
              AND t.IDLISTA = '   1' COLLATE NOCASE) a) r
)";

// Runs the set-based statement on `archivo`, every row read; prints the number of rows.
int Conjunto(const char* archivo) {
    sqlite3* base = nullptr;
    if (sqlite3_open_v2(archivo, &base, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
    sqlite3_create_collation_v2(base, "NOCASE", SQLITE_UTF8, nullptr, CompararComoServidor,
                                nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(base, kConjunto, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "set-based statement: %s\n", sqlite3_errmsg(base));
        return 1;
    }
    long filas = 0;
    double suma = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 1; i < 7; ++i) suma += sqlite3_column_double(st, i);
        ++filas;
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(base);
    std::printf("%ld %.0f\n", filas, suma);
    return 0;
}

struct Medida {
    double segundos = -1;
    double picoMb = -1;
    int estado = -1;
};

// Runs a program and waits for it: its time and its own peak resident memory.
Medida Correr(const std::vector<std::string>& argumentos, const char* salida = "/dev/null") {
    std::vector<char*> argv;
    for (const std::string& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);
    QElapsedTimer reloj;
    reloj.start();
    const pid_t hijo = fork();
    if (hijo == 0) {
        if (std::freopen(salida, "w", stdout) == nullptr) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Medida m;
    int estado = 0;
    rusage uso{};
    if (hijo > 0 && wait4(hijo, &estado, 0, &uso) == hijo) {
        m.segundos = static_cast<double>(reloj.nsecsElapsed()) / 1e9;
        m.picoMb = static_cast<double>(uso.ru_maxrss) / 1024.0;
        m.estado = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    }
    return m;
}

long Lineas(const QString& archivo) {
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    long n = 0;
    while (!f.atEnd()) {
        f.readLine();
        ++n;
    }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--conjunto") == 0) return Conjunto(argv[2]);
    QCoreApplication aplicacion(argc, argv);
    QList<long> tamanos;
    for (int i = 1; i < argc; ++i) tamanos << QString::fromLocal8Bit(argv[i]).toLong();
    if (tamanos.isEmpty()) tamanos = {100000};

    // Another build of the program may be measured on the same data: MARGENES_PROGRAMA=path.
    const std::string programa = qEnvironmentVariableIsEmpty("MARGENES_PROGRAMA")
                                     ? std::string(MARGENES_PROGRAMA)
                                     : qgetenv("MARGENES_PROGRAMA").toStdString();
    QTemporaryDir carpeta;
    std::printf("%10s %10s %10s %10s %10s %10s %8s\n", "articles", "csv rows", "batch s",
                "batch MB", "set s", "set MB", "ratio");
    for (long n : tamanos) {
        const QString original = carpeta.filePath(QStringLiteral("demo%1.db").arg(n));
        QProcess demo;
        demo.start(QStringLiteral(MARGENES_DEMO),
                   {QStringLiteral("--articulos"), QString::number(n), QStringLiteral("--salida"),
                    original});
        if (!demo.waitForFinished(-1) || demo.exitCode() != 0) {
            std::fprintf(stderr, "margenes-demo failed\n");
            return 1;
        }
        const QString copia = carpeta.filePath(QStringLiteral("conjunto%1.db").arg(n));
        QFile::copy(original, copia);
        const QString csv = carpeta.filePath(QStringLiteral("informe%1.csv").arg(n));

        const Medida lote = Correr(
            {programa, "--lista", "1", "--comparar", "1,2,3,4", "--salida", csv.toStdString(),
             ("@server=sqlite; @dbname=" + original + "; @usuario=bench; @Password=bench;")
                 .toStdString()});
        if (lote.estado != 0) std::fprintf(stderr, "batch run ended with %d\n", lote.estado);
        const QString filas = carpeta.filePath(QStringLiteral("conjunto%1.txt").arg(n));
        const Medida conjunto = Correr({QCoreApplication::applicationFilePath().toStdString(),
                                        "--conjunto", copia.toStdString()},
                                       filas.toUtf8().constData());
        std::printf("%10ld %10ld %10.2f %10.1f %10.2f %10.1f %8.2f\n", n, Lineas(csv) - 1,
                    lote.segundos, lote.picoMb, conjunto.segundos, conjunto.picoMb,
                    conjunto.segundos > 0 ? lote.segundos / conjunto.segundos : 0.0);
        std::fflush(stdout);
        QFile::remove(copia);
        QFile::remove(original);
        QFile::remove(csv);
    }
    return 0;
}
