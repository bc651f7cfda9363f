// The report runner on a real database file and the shipped layouts: the PDF's text, the CSV
// rows, the per-user key, totals worked out from the sums, the preview, and every refusal
// (layout, formula, output file, printer, database) with nothing written; hostile layouts, a
// file already at the output path kept when a run fails, CSV text that never opens as a formula.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>

#include <csignal>
#endif

#include "platform/db/connection.h"
#include "platform/db/fabrica.h"
#include "platform/db/sqlite/esquema.h"
#include "platform/reports/motor_reportes.h"
#include "platform/ui/ui_guion.h"
#include "runtime/error_ejecucion.h"

namespace margenes {
namespace {

// The key the user's margin rows carry; every request in these tests selects on it. Rows saved
// under the second key must never reach any output, which the tests check by looking for Z001.
const QString kClave = QStringLiteral("PC1|demo|margenes");
const QString kOtraClave = QStringLiteral("PC2|otro|margenes");
const QString kEmpresa = QStringLiteral("Distribuidora Los Andes S.A.");
// Fixed path, not looked up on PATH: tests that read the PDF's text skip when no file is there,
// and TextoPdf starts exactly this program.
const QString kPdfToText = QStringLiteral("/usr/bin/pdftotext");

// Expected texts hold accented letters such as "Página" and "Código", so literals are read as
// UTF-8 rather than Latin-1.
QString U(const char* texto) {
    return QString::fromUtf8(texto);
}

// The shipped layouts, copied beside the test programs by the build.
QString LayoutEnviado(const QString& nombre) {
    // Resolved against the test program's own folder, not the working directory, so the run works
    // from any directory.
    return QDir(QCoreApplication::applicationDirPath()).filePath(nombre);
}

// The numbers of a line of the PDF's text ("1.234,50" -> 1234.5), in order.
QList<double> Numeros(const QString& linea) {
    // Matches an optional minus, one to three digits, any number of ".ddd" thousand groups, a
    // comma and exactly two decimals. Counts such as "Artículos del grupo: 2" and "Página 1 de 1"
    // have no decimals, so they are never picked up. This is what lets the footer checks expect
    // exactly three numbers.
    static const QRegularExpression numero(QStringLiteral("-?\\d{1,3}(?:\\.\\d{3})*,\\d{2}"));
    QList<double> lista;
    for (auto it = numero.globalMatch(linea); it.hasNext();) {
        QString t = it.next().captured();
        // Dots are removed before the comma turns into a point: "1.234,50" becomes "1234,50", then
        // "1234.50", then 1234.5. In the other order the new point would be removed too.
        lista << t.remove(u'.').replace(u',', u'.').toDouble();
    }
    return lista;
}

// The margin the report is expected to print for a total, which is worked from the summed cost and
// price rather than averaged from the row margins. For Almacen: (145 - 130) x 100 / 130 =
// 11.538..., times 100 is 1153.8, which rounds to 1154, divided by 100 gives 11.54.
double MargenDeSumas(double precio, double costo) {
    // With zero cost there is no ratio: 100 when any price is set (row B001 has cost 0 and price
    // 30), 0 when both are zero.
    if (costo == 0) return precio == 0 ? 0 : 100;
    // Scaling by 100, rounding and dividing back keeps two decimals, as printed. Bebidas: (180.55
    // - 120.40) x 100 / 120.40 = 49.958... becomes 49.96.
    return std::round((precio - costo) * 100.0 / costo * 100.0) / 100.0;
}

// Each test gets a fresh SQLite file and copies of both shipped layouts in a temporary folder. The
// process-wide report engine is pointed at that folder and reset, and the UI is swapped for a
// scripted one.
class Runner : public ::testing::Test {
  protected:
    void SetUp() override {
        // ASSERT in SetUp ends the test before any database or layout work when the temporary
        // folder could not be made.
        ASSERT_TRUE(carpeta_.isValid());
        base_ = carpeta_.filePath(QStringLiteral("margenes.db"));
        // Builds the empty schema the engine reads from, so each test starts with no rows left by
        // another test.
        db::CrearBaseIncorporada(base_);
        // Layouts are copied into the engine's folder so requests can name them by bare file name,
        // as the report window does.
        for (const QString& nombre :
             {QStringLiteral("RP_Quenaro.rpt"), QStringLiteral("RP_Quenaro_SinGrupo.rpt")}) {
            ASSERT_TRUE(QFile::copy(LayoutEnviado(nombre), carpeta_.filePath(nombre)))
                << "missing layout " << LayoutEnviado(nombre).toStdString();
        }
        db::Connection c;
        // Opens the test database file base_ through the program's own connection layer, with the
        // same connection text the program uses.
        c.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database=%1;").arg(base_));
        // Ids are stored padded with three leading blanks to width four. The group header "1
        // Almacen" that the tests expect shows the id without them.
        c.Execute(QStringLiteral(
            "INSERT INTO MA_PRECIOSCAB (IdLista, Nombre, TipoLista) VALUES "
            "('   1', 'Publico', 'V'), ('   2', 'Mayorista', 'V'), ('   3', 'Tarjeta', 'V')"));
        c.Execute(QStringLiteral(
            "INSERT INTO TA_RUBROS (IdRubro, Descripcion) VALUES ('   1', 'Almacen'), "
            "('   2', 'Bebidas')"));
        // Chosen edge rows: B001 has cost 0 (margin by the zero-cost rule), A002 has double quotes
        // in its description (CSV quoting), and Z001 exists only under the other key.
        c.Execute(QStringLiteral(
            "INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, Rubro, Costo) VALUES "
            "('A001', 'Arroz largo fino', '   1', 80), "
            "('A002', 'Azucar \"La Dulce\"', '   1', 50), "
            "('B001', 'Agua mineral', '   2', 0), "
            "('B002', 'Gaseosa cola', '   2', 120.4), "
            "('Z001', 'Articulo ajeno', '   1', 10)"));
        // Rows of this user's key and one of another key, as the margin table stores them.
        Guardar(kClave, "A001", 100, 25, 110, 95.5);
        Guardar(kClave, "A002", 45, -10, 48, 0);
        Guardar(kClave, "B001", 30, 100, 33.33, 31);
        Guardar(kClave, "B002", 150.55, 25.0415, 160, 149.9);
        // Large, conspicuous values: if the foreign row leaked, it would change every total
        // checked below.
        Guardar(kOtraClave, "Z001", 1000, 9900, 1, 1);

        // The previous UI is kept so TearDown can put it back. guion_ is the same object, now
        // owned by the UI holder, so tests can script modal windows and read the message boxes
        // shown.
        anterior_ = InstalarUi(std::make_unique<UiGuion>());
        guion_ = static_cast<UiGuion*>(&ui());
        // The trailing slash is added here because the folder is handed over as a prefix for
        // relative names.
        Motor().AsignarCarpeta(carpeta_.path() + u'/');
        // MotorReportes() is shared by every test in the process, so destination, printer, output
        // file and formulas are reset in SetUp. A test that changes the printer (see the printer
        // refusal case) cannot leak into the next one.
        Motor().Destino = CMotorReportes::DestinoPantalla;
        Motor().SetImpresora(QString());
        Motor().SetArchivoSalida(QString());
        // Finalizar drops formulas assigned earlier; FinalizarOlvidaLasFormulas checks this on its
        // own.
        Motor().Finalizar(20);
    }

    // The output file is cleared and the UI restored even after a failing test. The temporary
    // folder is removed with the fixture.
    void TearDown() override {
        Motor().SetArchivoSalida(QString());
        Motor().Finalizar(20);
        InstalarUi(std::move(anterior_));
    }

    // Same engine instance every time; the fixture never owns or rebuilds it.
    static CMotorReportes& Motor() { return MotorReportes(); }

    // Inserts by column position, so the arguments follow the table's column order: depot, date,
    // article, reference price, 0, margin, list 2, list 3, two zeros, key. Each call opens its own
    // connection to base_.
    void Guardar(const QString& clave, const char* articulo, double precioref, double margen,
                 double p1, double p2) {
        db::Connection c;
        c.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database=%1;").arg(base_));
        c.Execute(QStringLiteral("INSERT INTO Aux_Articulos VALUES ('dep', '2026-03-01', '%1', "
                                 "%2, 0, %3, %4, %5, 0, 0, '%6')")
                      .arg(QString::fromUtf8(articulo))
                      .arg(precioref)
                      .arg(margen)
                      .arg(p1)
                      .arg(p2)
                      .arg(clave));
    }

    // The formulas the report window hands over for a grouping by rubro and two compared lists.
    static QStringList FormulasPorRubro() {
        // Sixteen slots of Name=value text, of which six are filled and the rest empty. The three
        // Lista entries pick price-list ids, CantListasPrecios says how many are compared, and
        // GRUPO builds the caption from the rubro id, three blanks and the description.
        QStringList f(16);
        f[0] = QStringLiteral("Lista1='1'");
        f[1] = QStringLiteral("Lista2='2'");
        f[2] = QStringLiteral("Lista3='3'");
        f[3] = QStringLiteral("CantListasPrecios=3");
        f[4] = QStringLiteral("GRUPO={v_ta_rubros.idrubro}+\"   \"+ {v_ta_rubros.descripcion}");
        f[5] = QStringLiteral("Agrupamiento='Por Rubro'");
        return f;
    }

    // One request as the report window makes it.
    void Ejecutar(const QString& reporte, const QStringList& formulas,
                  QString seleccion = QString(), QString conexion = QString()) {
        if (seleccion.isNull())
            seleccion = QStringLiteral("{aux_articulos.usuario}='%1'").arg(kClave);
        // The data source is the bare file name of the database made in SetUp, which sits in the
        // engine's folder.
        if (conexion.isNull()) conexion = QStringLiteral("DSN=margenes.db; UID=demo; PWD=secreta");
        Motor().Ajuste1 = Motor().Ajuste2 = Motor().Ajuste3 = true;
        Motor().AsignarFormulas(formulas, 5);
        // The engine's Ejecutar takes non-const references, so every argument needs its own local.
        // f1 carries the company name formula that the header prints.
        QString archivo = reporte;
        QStringList arreglo{QString()};
        QString f1 = QStringLiteral("Nombreempresa = '%1'").arg(kEmpresa);
        QString f2, f3, f4, f5, t1, t2, t3;
        // Finalizar runs on both paths, so a failed run never leaves formulas for the next
        // request. The rethrow lets callers check the ErrorEjecucion message.
        try {
            Motor().Ejecutar(archivo, arreglo, seleccion, conexion, f1, f2, f3, f4, f5, t1, t2, t3);
        } catch (...) {
            Motor().Finalizar(20);
            throw;
        }
        Motor().Finalizar(20);
    }

  public:
    // Public because the refusal table's lambdas get a Runner* from outside the class hierarchy
    // and build their file paths with it.
    QString Salida(const QString& nombre) const { return carpeta_.filePath(nombre); }

  protected:
    // A missing file yields an empty string, so content checks fail with a readable diff instead
    // of throwing.
    static QString LeerTexto(const QString& archivo) {
        QFile f(archivo);
        if (!f.open(QIODevice::ReadOnly)) return QString();
        return QString::fromUtf8(f.readAll());
    }

    // The PDF's text with its layout kept, pages separated by form feeds.
    static QString TextoPdf(const QString& pdf) {
        // "-layout" keeps columns on one line, which the row, footer and group-header patterns
        // depend on. The final "-" sends the text to standard output.
        QProcess p;
        p.start(kPdfToText, {QStringLiteral("-layout"), QStringLiteral("-enc"),
                             QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        // After two minutes the text is treated as empty; that fails the content checks instead of
        // hanging the suite.
        if (!p.waitForFinished(120000)) return QString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // Holds the database, the layout copies and every output. All of it is deleted when the
    // fixture ends.
    QTemporaryDir carpeta_;
    QString base_;
    std::unique_ptr<Ui> anterior_;
    UiGuion* guion_ = nullptr;
};

// A macro rather than a function, because GTEST_SKIP returns from the enclosing function and must
// end the test body itself.
#define REQUIERE_PDFTOTEXT()            \
    if (!QFileInfo::exists(kPdfToText)) \
    GTEST_SKIP() << "pdftotext is not installed: the PDF's text is not checked"

TEST_F(Runner, ReporteAgrupadoEnPdfConEncabezadoGruposFilasYTotalesDeLasSumas) {
    REQUIERE_PDFTOTEXT();
    const QString pdf = Salida(QStringLiteral("agrupado.pdf"));
    Motor().SetArchivoSalida(pdf);
    Ejecutar(QStringLiteral("RP_Quenaro.rpt"), FormulasPorRubro());
    ASSERT_TRUE(QFileInfo::exists(pdf));
    // Four rows: the four rows under kClave. Z001 is under the other key and is left out.
    EXPECT_EQ(Motor().UltimasFilas(), 4);
    EXPECT_EQ(Motor().UltimasPaginas(), 1);

    const QString texto = TextoPdf(pdf);
    for (const QString& esperado :
         {QStringLiteral("Margenes de Articulos"), kEmpresa, QStringLiteral("Agrupamiento:"),
          QStringLiteral("Por Rubro"), QStringLiteral("Lista de referencia:"),
          QStringLiteral("1 - Publico"), QStringLiteral("Lista comparada 1:"),
          QStringLiteral("2 - Mayorista"), QStringLiteral("Lista comparada 2:"),
          QStringLiteral("3 - Tarjeta"), QStringLiteral("Impreso el "),
          QStringLiteral("Arroz largo fino"), U("Azucar \"La Dulce\""), U("Página 1 de 1"),
          U("Código"), U("Descripción"), QStringLiteral("Lista 2"), QStringLiteral("Lista 3")}) {
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n"
                                              << texto.toStdString();
    }
    // Group headers: code, a gap (three blanks, which the text extraction widens), description.
    for (const char* grupo : {"^\\s*1 {3,}Almacen\\s*$", "^\\s*2 {3,}Bebidas\\s*$"}) {
        EXPECT_TRUE(
            QRegularExpression(QString::fromUtf8(grupo), QRegularExpression::MultilineOption)
                .match(texto)
                .hasMatch())
            << grupo << "\n"
            << texto.toStdString();
    }
    // Only three lists were handed over: no fourth or fifth.
    EXPECT_FALSE(texto.contains(QStringLiteral("Lista comparada 3")));
    EXPECT_FALSE(texto.contains(QStringLiteral("Lista 4")));
    // Another user's rows never appear.
    EXPECT_FALSE(texto.contains(QStringLiteral("Z001")));
    EXPECT_FALSE(texto.contains(QStringLiteral("Articulo ajeno")));

    // Each group footer and the report footer hold the margin of the sums of the rows shown.
    double costoGrupo = 0, precioGrupo = 0, costoTotal = 0, precioTotal = 0;
    int filasGrupo = 0, grupos = 0, filas = 0;
    bool total = false;
    for (const QString& linea : texto.split(u'\n')) {
        const QList<double> n = Numeros(linea);
        // A row line starts with an article code followed by whitespace. Header and footer lines
        // never start that way, so they are not counted as rows.
        if (QRegularExpression(QStringLiteral("^\\s*[AB]00\\d\\s")).match(linea).hasMatch()) {
            // The first two numbers are the cost and the price; the margin and the list columns
            // follow.
            ASSERT_GE(n.size(), 5) << linea.toStdString();  // cost, price, margin, 2 lists
            costoGrupo += n[0];
            precioGrupo += n[1];
            ++filasGrupo;
            ++filas;
        } else if (linea.contains(U("Artículos del grupo:"))) {
            ASSERT_EQ(n.size(), 3) << linea.toStdString();
            EXPECT_TRUE(linea.contains(U("Artículos del grupo: %1").arg(filasGrupo)))
                << linea.toStdString();
            EXPECT_DOUBLE_EQ(n[0], costoGrupo);
            EXPECT_DOUBLE_EQ(n[1], precioGrupo);
            EXPECT_DOUBLE_EQ(n[2], MargenDeSumas(precioGrupo, costoGrupo)) << linea.toStdString();
            costoTotal += costoGrupo;
            precioTotal += precioGrupo;
            costoGrupo = precioGrupo = 0;
            filasGrupo = 0;
            ++grupos;
        } else if (linea.contains(U("Total general - Artículos: 4"))) {
            ASSERT_EQ(n.size(), 3) << linea.toStdString();
            EXPECT_DOUBLE_EQ(n[0], costoTotal);
            EXPECT_DOUBLE_EQ(n[1], precioTotal);
            EXPECT_DOUBLE_EQ(n[2], MargenDeSumas(precioTotal, costoTotal));
            total = true;
        }
    }
    EXPECT_EQ(filas, 4);
    EXPECT_EQ(grupos, 2);
    EXPECT_TRUE(total) << texto.toStdString();
    // Almacen: (145 - 130) x 100 / 130; a negative row margin keeps its sign.
    EXPECT_TRUE(texto.contains(QStringLiteral("11,54")));
    // A002's stored margin of -10 is printed as is.
    EXPECT_TRUE(texto.contains(QStringLiteral("-10,00")));

    // A copy for a look at the page.
    const QString capturas =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("capturas"));
    QDir().mkpath(capturas);
    const QString copia = QDir(capturas).filePath(QStringLiteral("RP_Quenaro.pdf"));
    QFile::remove(copia);
    QFile::copy(pdf, copia);
    // Optional: when pdftoppm is present, page 1 is rendered at 110 dpi into a single PNG with no
    // page suffix in its name. The exit code is ignored.
    if (QFileInfo::exists(QStringLiteral("/usr/bin/pdftoppm"))) {
        QProcess::execute(QStringLiteral("/usr/bin/pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"),
                           QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                           QStringLiteral("1"), QStringLiteral("-singlefile"), copia,
                           QDir(capturas).filePath(QStringLiteral("RP_Quenaro"))});
    }
}

// 150 more rows push the report past two pages, so page breaks, repeated headers and groups that
// carry on across a page can be checked.
TEST_F(Runner, MuchasFilasPaginanConEncabezadosRepetidosYGruposUnidosASuPrimeraFila) {
    REQUIERE_PDFTOTEXT();
    db::Connection c;
    c.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database=%1;").arg(base_));
    // One transaction for the 300 inserts, so setup does not commit each statement separately.
    c.BeginTrans();
    for (int i = 0; i < 150; ++i) {
        // Zero-padded to three digits (7 gives M007), so codes sort and match the row pattern
        // [ABM]\d{3}.
        const QString codigo = QStringLiteral("M%1").arg(i, 3, 10, QChar(u'0'));
        c.Execute(QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, Rubro, Costo) "
                                 "VALUES ('%1', 'Articulo %1', '   %2', %3)")
                      .arg(codigo)
                      .arg(i % 3 == 0 ? 1 : 2)
                      .arg(10 + i));
        // Reference price 12 + i over cost 10 + i; the margin and list columns are zero.
        c.Execute(QStringLiteral("INSERT INTO Aux_Articulos VALUES ('dep', '2026-03-01', '%1', "
                                 "%2, 0, 0, 0, 0, 0, 0, '%3')")
                      .arg(codigo)
                      .arg(12 + i)
                      .arg(kClave));
    }
    c.CommitTrans();
    const QString pdf = Salida(QStringLiteral("largo.pdf"));
    Motor().SetArchivoSalida(pdf);
    Ejecutar(QStringLiteral("RP_Quenaro.rpt"), FormulasPorRubro());
    const int paginas = Motor().UltimasPaginas();
    ASSERT_GT(paginas, 2);
    // 150 new rows plus the four from SetUp.
    EXPECT_EQ(Motor().UltimasFilas(), 154);

    // pdftotext ends each page with a form feed. The empty piece after the last one is dropped so
    // the count matches the engine's page count.
    QStringList hojas = TextoPdf(pdf).split(u'\f');
    if (!hojas.isEmpty() && hojas.last().trimmed().isEmpty()) hojas.removeLast();
    ASSERT_EQ(hojas.size(), paginas);
    const QRegularExpression encabezadoGrupo(QStringLiteral("^\\s*[12] {3,}(Almacen|Bebidas)"));
    int encabezados = 0;
    const QRegularExpression fila(QStringLiteral("^\\s*[ABM]\\d{3}\\s"));
    for (int p = 0; p < paginas; ++p) {
        const QString& hoja = hojas[p];
        EXPECT_TRUE(hoja.contains(U("Página %1 de %2").arg(p + 1).arg(paginas))) << p;
        EXPECT_TRUE(hoja.contains(QStringLiteral("Margenes de Articulos"))) << p;
        EXPECT_TRUE(hoja.contains(U("Descripción"))) << p;
        // A group header is followed by a row of its group on the same page.
        const QStringList lineas = hoja.split(u'\n');
        // After a group header, blank lines are skipped. The next line must be a row and must be
        // on the same page, so a header can never close a page on its own.
        for (int i = 0; i < lineas.size(); ++i) {
            if (!encabezadoGrupo.match(lineas[i]).hasMatch()) continue;
            ++encabezados;
            int j = i + 1;
            while (j < lineas.size() && lineas[j].trimmed().isEmpty()) ++j;
            ASSERT_LT(j, lineas.size()) << "page " << p + 1 << " ends with a group header";
            EXPECT_TRUE(fila.match(lineas[j]).hasMatch()) << lineas[j].toStdString();
        }
    }
    EXPECT_GE(encabezados, paginas);  // two groups, and a repeated header on every later page
    // The group that goes on after a break says so.
    EXPECT_TRUE(hojas[1].contains(U("(continúa)")));
}

// Exact text: the header and text cells are quoted, with inner quotes doubled. Numbers are
// unquoted, with a point and two decimals. Every row ends in a newline, the last one included.
TEST_F(Runner, CsvConLasMismasFilasYValoresExactos) {
    const QString csv = Salida(QStringLiteral("agrupado.csv"));
    Motor().SetArchivoSalida(csv);
    Ejecutar(QStringLiteral("RP_Quenaro.rpt"), FormulasPorRubro());
    EXPECT_EQ(LeerTexto(csv),
              U("\"Grupo\",\"Código\",\"Descripción\",\"Costo\",\"Precio ref.\",\"Margen "
                "%\",\"Lista 2\",\"Lista 3\"\n"
                "\"1   Almacen\",\"A001\",\"Arroz largo fino\",80.00,100.00,25.00,110.00,95.50\n"
                "\"1   Almacen\",\"A002\",\"Azucar \"\"La Dulce\"\"\",50.00,45.00,-10.00,48.00,"
                "0.00\n"
                "\"2   Bebidas\",\"B001\",\"Agua mineral\",0.00,30.00,100.00,33.33,31.00\n"
                "\"2   Bebidas\",\"B002\",\"Gaseosa cola\",120.40,150.55,25.04,160.00,149.90\n"));
    EXPECT_EQ(Motor().UltimasFilas(), 4);

    // Without grouping: no group column, rows in code order.
    const QString sin = Salida(QStringLiteral("sin_grupo.csv"));
    Motor().SetArchivoSalida(sin);
    // Slot 2 is left empty between assigned ones; the run is still expected to succeed.
    QStringList f(16);
    f[0] = QStringLiteral("Lista1='1'");
    f[1] = QStringLiteral("CantListasPrecios=1");
    f[3] = QStringLiteral("Agrupamiento='Sin Agrupamiento'");
    Ejecutar(QStringLiteral("RP_Quenaro_SinGrupo.rpt"), f);
    // No group column: code, description, cost, price, margin only, rows in code order.
    // CantListasPrecios=1 means no compared lists.
    EXPECT_EQ(LeerTexto(sin),
              U("\"Código\",\"Descripción\",\"Costo\",\"Precio ref.\",\"Margen %\"\n"
                "\"A001\",\"Arroz largo fino\",80.00,100.00,25.00\n"
                "\"A002\",\"Azucar \"\"La Dulce\"\"\",50.00,45.00,-10.00\n"
                "\"B001\",\"Agua mineral\",0.00,30.00,100.00\n"
                "\"B002\",\"Gaseosa cola\",120.40,150.55,25.04\n"));
}

// The three selections must give byte-identical CSVs, whether the condition goes into the SQL or
// is checked row by row.
TEST_F(Runner, LaSeleccionRestringeALaClaveEnSqlOEnMemoria) {
    // A selection the SQL condition can hold, and ones it cannot (evaluated row by row): the
    // same rows, never another key's.
    const QStringList selecciones{
        QStringLiteral("{aux_articulos.usuario}='%1'").arg(kClave),
        QStringLiteral("{aux_articulos.usuario} + '' = '%1'").arg(kClave),
        QStringLiteral("not ({aux_articulos.usuario} + '' <> '%1')").arg(kClave),
    };
    QString anterior;
    for (const QString& seleccion : selecciones) {
        // The same output path each time; every run replaces the previous file.
        const QString csv = Salida(QStringLiteral("seleccion.csv"));
        Motor().SetArchivoSalida(csv);
        // The grouped formulas are handed to the ungrouped layout; the row count is still expected
        // to be four.
        Ejecutar(QStringLiteral("RP_Quenaro_SinGrupo.rpt"), FormulasPorRubro(), seleccion);
        const QString texto = LeerTexto(csv);
        EXPECT_FALSE(texto.contains(QStringLiteral("Z001"))) << seleccion.toStdString();
        EXPECT_EQ(Motor().UltimasFilas(), 4) << seleccion.toStdString();
        // The first selection has nothing to compare against yet.
        if (!anterior.isEmpty()) {
            EXPECT_EQ(texto, anterior) << seleccion.toStdString();
        }
        anterior = texto;
    }
    // A key with a quote is a bound value, not SQL text.
    const QString csv = Salida(QStringLiteral("comilla.csv"));
    Motor().SetArchivoSalida(csv);
    // The doubled quotes make the key the literal text x' OR '1'='1. No row carries it, so zero
    // rows means it was compared as a value.
    Ejecutar(QStringLiteral("RP_Quenaro_SinGrupo.rpt"), FormulasPorRubro(),
             QStringLiteral("{aux_articulos.usuario}='x'' OR ''1''=''1'"));
    EXPECT_EQ(Motor().UltimasFilas(), 0);
}

// Calls the engine directly rather than through Ejecutar, so the formulas forgotten by Finalizar
// are not assigned again. The layout path and the data source are both absolute.
TEST_F(Runner, FinalizarOlvidaLasFormulasYLaBaseSePuedeNombrarConRutaAbsoluta) {
    const QString csv = Salida(QStringLiteral("defecto.csv"));
    Motor().SetArchivoSalida(csv);
    Motor().AsignarFormulas(FormulasPorRubro(), 5);
    Motor().Finalizar(20);
    // Without the formulas: the layout's defaults (one list, an empty group).
    QString archivo = carpeta_.filePath(QStringLiteral("RP_Quenaro.rpt"));
    QStringList arreglo{QString()};
    QString seleccion = QStringLiteral("{aux_articulos.usuario}='%1'").arg(kClave);
    QString conexion = QStringLiteral("DSN=%1; UID=demo; PWD=secreta").arg(base_);
    QString f1, f2, f3, f4, f5, t1, t2, t3;
    Motor().Ejecutar(archivo, arreglo, seleccion, conexion, f1, f2, f3, f4, f5, t1, t2, t3);
    const QStringList lineas = LeerTexto(csv).split(u'\n');
    // Without GRUPO the layout keeps its group column, now empty.
    EXPECT_EQ(lineas.first(),
              U("\"Grupo\",\"Código\",\"Descripción\",\"Costo\",\"Precio ref.\",\"Margen %\""));
    EXPECT_TRUE(lineas[1].startsWith(QStringLiteral("\"\",\"A001\""))) << lineas[1].toStdString();
}

// A server database may be named like a file beside the program (the program itself is
// "margenes"): the runner opens the connection the program registered for that name, never the
// file; without one, a file that is no SQLite database is not opened as one.
TEST_F(Runner, LaBaseRegistradaSeUsaAunqueUnArchivoLleveSuNombre) {
    {
        // The block closes the file before the run. It is a non-database file made of 7 header
        // bytes followed by 4096 zeros, under the name the registration uses.
        QFile programa(carpeta_.filePath(QStringLiteral("margenes")));
        ASSERT_TRUE(programa.open(QIODevice::WriteOnly));
        programa.write(QByteArray("\x7f"
                                  "ELF\x02\x01\x01",
                                  7) +
                       QByteArray(4096, '\0'));
    }
    // The destructor removes the registration on every way out of the test, including a failed
    // ASSERT, so later tests never see it.
    struct Olvidar {
        ~Olvidar() { db::RegistrarConexion(QStringLiteral("margenes"), QString()); }
    } olvidar;
    db::RegistrarConexion(
        QStringLiteral("margenes"),
        QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database=%1;").arg(base_));
    // A bare name with no extension: it matches both the registration and the file in the engine's
    // folder.
    const QString conexion = QStringLiteral("DSN=margenes; UID=demo; PWD=secreta");
    const QString csv = Salida(QStringLiteral("registrada.csv"));
    Motor().SetArchivoSalida(csv);
    Ejecutar(QStringLiteral("RP_Quenaro.rpt"), FormulasPorRubro(), QString(), conexion);
    EXPECT_EQ(Motor().UltimasFilas(), 4);
    EXPECT_TRUE(LeerTexto(csv).contains(QStringLiteral("\"B002\",\"Gaseosa cola\"")));

    // Not registered: the file is no database, so the name is taken for an ODBC data source,
    // which does not exist; the message masks the password of the runner's text.
    db::RegistrarConexion(QStringLiteral("margenes"), QString());
    QFile::remove(csv);
    // Only ErrorEjecucion is caught. Any other exception escapes and fails the test, as does a run
    // that does not throw.
    try {
        Ejecutar(QStringLiteral("RP_Quenaro.rpt"), FormulasPorRubro(), QString(), conexion);
        ADD_FAILURE() << "a file that is no SQLite database was opened";
    } catch (const ErrorEjecucion& e) {
        EXPECT_TRUE(e.Descripcion().contains(QStringLiteral("DSN=margenes; UID=demo; PWD=****")))
            << e.Descripcion().toStdString();
        EXPECT_FALSE(e.Descripcion().contains(QStringLiteral("secreta")))
            << e.Descripcion().toStdString();
        EXPECT_FALSE(e.Descripcion().contains(QStringLiteral("not a database")))
            << e.Descripcion().toStdString();
    }
    // The CSV was removed before the failing run; it must not be recreated.
    EXPECT_FALSE(QFileInfo::exists(csv));
}

TEST_F(Runner, LaVistaPreviaPasaPorUiShowModalYDibujaLasPaginas) {
    // Set from inside the hook, because the dialog exists only while the modal call lasts. After
    // Ejecutar, vista is only compared with nullptr.
    QPrintPreviewDialog* vista = nullptr;
    int paginasVistas = -1;
    // The hook receives each window passed to the scripted UI's ShowModal. qobject_cast filters
    // out windows that are not the print preview.
    guion_->AlMostrarModal([&](QWidget* ventana) {
        vista = qobject_cast<QPrintPreviewDialog*>(ventana);
        if (vista == nullptr) return;
        EXPECT_TRUE(vista->windowTitle().contains(QStringLiteral("Margenes de Articulos")));
        if (auto* w = vista->findChild<QPrintPreviewWidget*>()) {
            // updatePreview draws the pages so that pageCount reflects the report while the dialog
            // is still open.
            w->updatePreview();
            paginasVistas = w->pageCount();
        }
    });
    Ejecutar(QStringLiteral("RP_Quenaro.rpt"), FormulasPorRubro());
    ASSERT_NE(vista, nullptr) << "the preview did not go through ui().ShowModal";
    EXPECT_EQ(paginasVistas, Motor().UltimasPaginas());
    EXPECT_EQ(Motor().UltimasFilas(), 4);
    // A preview run shows no message box.
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

// A request that must be refused: the message says what and where, and no file is left.
struct Rechazo {
    const char* caso;
    // Each part of the request is passed by reference, so a case changes only what it needs. The
    // Runner* gives it Salida for files in the test folder.
    std::function<void(Runner*, QString& reporte, QStringList& formulas, QString& seleccion,
                       QString& conexion, QString& salida)>
        preparar;
    QStringList textos;  // the message holds each of them
    // Empty means this check is skipped.
    QString noContiene;  // and never this one
};

// The parameter is an index into Rechazos(), which is built once so indices stay stable between
// registration and run.
class RunnerRechaza : public Runner, public ::testing::WithParamInterface<int> {};

// Returns the path, so a case can write a layout and assign the request in one expression.
QString EscribirEn(const QString& archivo, const QByteArray& contenido) {
    QFile f(archivo);
    f.open(QIODevice::WriteOnly);
    f.write(contenido);
    return archivo;
}

// The shipped grouped layout with one change.
QByteArray Cambiado(const std::function<void(QJsonObject&)>& cambio) {
    QFile f(LayoutEnviado(QStringLiteral("RP_Quenaro.rpt")));
    f.open(QIODevice::ReadOnly);
    QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    cambio(o);
    return QJsonDocument(o).toJson();
}

// The shipped grouped layout with one expression changed: `ruta` is "encabezado.titulo",
// "formulas.Agrupamiento" or "columnas.expresion" (the first column).
QByteArray ConExpresion(const QString& ruta, const QString& texto) {
    return Cambiado([&](QJsonObject& o) {
        const QString parte = ruta.section(u'.', 0, 0);
        const QString clave = ruta.section(u'.', 1);
        if (parte == QLatin1String("columnas")) {
            // Qt JSON values are copies, so each level is changed and then written back to its
            // parent, innermost first.
            QJsonArray c = o[parte].toArray();
            QJsonObject primera = c[0].toObject();
            primera[clave] = texto;
            c[0] = primera;
            o[parte] = c;
            return;
        }
        QJsonObject hijo = o[parte].toObject();
        hijo[clave] = texto;
        o[parte] = hijo;
    });
}

// Parentesis(3, "'x'") gives "((('x')))".
QString Parentesis(int niveles, const QString& dentro) {
    return QStringLiteral("(").repeated(niveles) + dentro + QStringLiteral(")").repeated(niveles);
}

// cuantos - 1 copies of "1+" and a final 1, so the text is 2 x cuantos - 1 long. Sumandos(3) is
// "1+1+1"; 100000 terms make 199999 characters.
QString Sumandos(int cuantos) {
    return QStringLiteral("1+").repeated(cuantos - 1) + u'1';
}

// Formulas F0 .. F(n-1), each using the next; the last one reads a field.
QByteArray FormulasEncadenadas(int n) {
    return Cambiado([&](QJsonObject& o) {
        QJsonObject f = o["formulas"].toObject();
        for (int i = 0; i < n - 1; ++i)
            f[QStringLiteral("F%1").arg(i)] = QStringLiteral("{@F%1}").arg(i + 1);
        f[QStringLiteral("F%1").arg(n - 1)] = "{aux_articulos.idarticulo}";
        o["formulas"] = f;
        QJsonObject e = o["encabezado"].toObject();
        e["titulo"] = "{@F0}";
        o["encabezado"] = e;
    });
}

// Built once and kept for the process. INSTANTIATE_TEST_SUITE_P sizes the range from it and names
// each case from caso.
const QList<Rechazo>& Rechazos() {
    static const QList<Rechazo> lista{
        {"archivo de reporte inexistente",
         [](Runner*, QString& r, QStringList&, QString&, QString&, QString&) {
             r = QStringLiteral("NoExiste.rpt");
         },
         {U("No se encuentra el archivo de reporte"), QStringLiteral("NoExiste.rpt")}},
        {"JSON mal escrito",
         [](Runner* t, QString& r, QStringList&, QString&, QString&, QString&) {
             r = EscribirEn(t->Salida("Roto.rpt"),
                            "{\n  \"formato\": \"margenes-reporte\",\n  \"version\": 1,\n  ]");
         },
         {U("El archivo de reporte"), QStringLiteral("Roto.rpt"), U("no es válido"), U("JSON"),
          U("línea 4")}},
        {"falta una parte requerida",
         [](Runner* t, QString& r, QStringList&, QString&, QString&, QString&) {
             r = EscribirEn(t->Salida("SinColumnas.rpt"),
                            Cambiado([](QJsonObject& o) { o.remove("columnas"); }));
         },
         {QStringLiteral("SinColumnas.rpt"), U("no es válido"), U("falta \"columnas\"")}},
        {"expresión mal escrita en el diseño",
         [](Runner* t, QString& r, QStringList&, QString&, QString&, QString&) {
             r = EscribirEn(t->Salida("MalTitulo.rpt"), Cambiado([](QJsonObject& o) {
                                QJsonObject e = o["encabezado"].toObject();
                                e["titulo"] = "'Margenes' +";
                                o["encabezado"] = e;
                            }));
         },
         {QStringLiteral("MalTitulo.rpt"), QStringLiteral("encabezado.titulo"), U("posición")}},
        {"fórmula asignada con texto malo",
         [](Runner*, QString&, QStringList& f, QString&, QString&, QString&) {
             f[4] = QStringLiteral("GRUPO={v_ta_rubros.idrubro}+\"   \"+");
         },
         {U("La fórmula GRUPO tiene un error en la posición")}},
        {"fórmula sin nombre",
         [](Runner*, QString&, QStringList& f, QString&, QString&, QString&) {
             f[5] = QStringLiteral("'Por Rubro'");
         },
         {U("no tiene la forma Nombre=valor")}},
        {"selección con texto malo",
         [](Runner*, QString&, QStringList&, QString& s, QString&, QString&) {
             s = QStringLiteral("{aux_articulos.usuario}='x");
         },
         {U("La fórmula de selección tiene un error")}},
        {"fórmula que usa otra inexistente",
         [](Runner*, QString&, QStringList& f, QString&, QString&, QString&) {
             f[5] = QStringLiteral("Agrupamiento={@NoEsta}");
         },
         {QStringLiteral("Agrupamiento"), QStringLiteral("{@NoEsta}"), U("no existe")}},
        {"campo de una tabla ajena al reporte",
         [](Runner*, QString&, QStringList& f, QString&, QString&, QString&) {
             f[4] = QStringLiteral("GRUPO={ma_marcas.descripcion}");
         },
         {QStringLiteral("GRUPO"), QStringLiteral("{ma_marcas.descripcion}"),
          QStringLiteral("no pertenece a las tablas")}},
        {"columna inexistente en la base",
         [](Runner* t, QString& r, QStringList&, QString&, QString&, QString&) {
             r = EscribirEn(t->Salida("MalCampo.rpt"), Cambiado([](QJsonObject& o) {
                                QJsonArray c = o["columnas"].toArray();
                                QJsonObject primera = c[0].toObject();
                                primera["expresion"] = "{aux_articulos.noexiste}";
                                c[0] = primera;
                                o["columnas"] = c;
                            }));
         },
         {U("No se pueden leer los datos del reporte"), QStringLiteral("MalCampo.rpt"),
          QStringLiteral("noexiste")}},
        {"salida en una carpeta que no existe",
         [](Runner*, QString&, QStringList&, QString&, QString&, QString& s) {
             s = QStringLiteral("/no/existe/carpeta/informe.pdf");
         },
         {U("No se puede escribir el archivo de salida"),
          QStringLiteral("/no/existe/carpeta/informe.pdf")}},
        {"extensión desconocida",
         [](Runner* t, QString&, QStringList&, QString&, QString&, QString& s) {
             s = t->Salida("informe.txt");
         },
         {QStringLiteral("informe.txt"), QStringLiteral("debe terminar en .pdf o .csv")}},
        // Layouts come from outside the program: nesting, length and chains that would take
        // the stack are refused with the file, the formula and the position.
        {"diseño con 10.000 paréntesis",
         [](Runner* t, QString& r, QStringList&, QString&, QString&, QString&) {
             // With a limit of 200 levels, the 201st opening parenthesis is the first one refused,
             // at position 201.
             r = EscribirEn(t->Salida("Hondo.rpt"),
                            ConExpresion("encabezado.titulo", Parentesis(10000, "'x'")));
         },
         {QStringLiteral("Hondo.rpt"), U("no es válido"), QStringLiteral("encabezado.titulo"),
          U("posición 201"), U("más de 200 niveles anidados")}},
        {"fórmula del diseño con 10.000 not",
         [](Runner* t, QString& r, QStringList&, QString&, QString&, QString&) {
             // Each "not " takes four characters, so the 201st starts at 4 x 200 + 1 = 801.
             r = EscribirEn(t->Salida("Negado.rpt"),
                            ConExpresion("formulas.Agrupamiento",
                                         QStringLiteral("not ").repeated(10000) + "1 = 1"));
         },
         {QStringLiteral("Negado.rpt"), QStringLiteral("Agrupamiento"), U("posición 801"),
          U("más de 200 niveles anidados")}},
        {"expresión del diseño con 100.000 sumandos",
         [](Runner* t, QString& r, QStringList&, QString&, QString&, QString&) {
             // The first character past the 65536 allowed is at 65537. The message names the path
             // as columnas[0].expresion, not as the JSON key written here.
             r = EscribirEn(t->Salida("Largo.rpt"),
                            ConExpresion("columnas.expresion", Sumandos(100000)));
         },
         {QStringLiteral("Largo.rpt"), QStringLiteral("columnas[0].expresion"), U("posición 65537"),
          U("más de 65536 caracteres")}},
        {"fórmula asignada con 100.000 sumandos",
         [](Runner*, QString&, QStringList& f, QString&, QString&, QString&) {
             f[4] = QStringLiteral("GRUPO=") + Sumandos(100000);
         },
         {U("La fórmula GRUPO tiene un error en la posición 65537")}},
        {"selección con 10.000 paréntesis",
         [](Runner*, QString&, QStringList&, QString& s, QString&, QString&) {
             s = Parentesis(10000, QStringLiteral("{aux_articulos.usuario}='x'"));
         },
         {U("La fórmula de selección tiene un error en la posición 201"), U("niveles anidados")}},
        {"fórmulas encadenadas en 10.000 niveles",
         [](Runner* t, QString& r, QStringList&, QString&, QString&, QString&) {
             r = EscribirEn(t->Salida("Cadena.rpt"), FormulasEncadenadas(10000));
         },
         {QStringLiteral("Cadena.rpt"), QStringLiteral("encabezado.titulo"),
          U("anida más de 200 niveles")}},
        // Qt's reader stops at its own depth; the message is ours.
        {"JSON anidado 100.000 niveles",
         [](Runner* t, QString& r, QStringList&, QString&, QString&, QString&) {
             // 100000 brackets deep as the value of "formato". The expected message is the
             // runner's own wording, not the reader's.
             r = EscribirEn(t->Salida("Json.rpt"), "{\"formato\": " + QByteArray(100000, '[') +
                                                       QByteArray(100000, ']') + "}");
         },
         {QStringLiteral("Json.rpt"), U("no es válido"), U("JSON"), U("anida demasiados niveles")},
         QStringLiteral("deeply")},
        {"parte del diseño anidada 1.000 niveles",
         [](Runner* t, QString& r, QStringList&, QString&, QString&, QString&) {
             QByteArray diseno = Cambiado([](QJsonObject& o) {
                 QJsonObject e = o["encabezado"].toObject();
                 e["titulo"] = "MARCA";
                 o["encabezado"] = e;
             });
             // The placeholder text is swapped for 1000 nested empty brackets, still valid JSON.
             // The title is then an array and must be refused as not being text.
             diseno.replace("\"MARCA\"", QByteArray(1000, '[') + QByteArray(1000, ']'));
             r = EscribirEn(t->Salida("Parte.rpt"), diseno);
         },
         {QStringLiteral("Parte.rpt"), U("\"encabezado.titulo\" debe ser un texto")}},
        {"impresora inexistente",
         [](Runner*, QString&, QStringList&, QString&, QString&, QString&) {
             // Changes the shared engine's destination and printer. Runner::SetUp resets both
             // before the next test.
             MotorReportes().Destino = CMotorReportes::DestinoImpresora;
             MotorReportes().SetImpresora(QStringLiteral("Impresora Fantasma"));
         },
         {QStringLiteral("No se encuentra la impresora \"Impresora Fantasma\"")}},
        {"base que no es un archivo: DSN de ODBC, sin mostrar la clave",
         [](Runner*, QString&, QStringList&, QString&, QString& c, QString&) {
             // A name that is neither a registered connection nor a file in the engine's folder.
             // The message must show the source with the password masked, and must not show the
             // password itself.
             c = QStringLiteral("DSN=BaseRemota; UID=demo; PWD=MuySecreta");
         },
         {QStringLiteral("No se puede abrir la base de datos del reporte"),
          QStringLiteral("BaseRemota"), QStringLiteral("PWD=****")},
         QStringLiteral("MuySecreta")},
    };
    return lista;
}

TEST_P(RunnerRechaza, ConMensajeClaroYSinArchivo) {
    // SCOPED_TRACE adds the case name to every failure below, since all cases share one body.
    const Rechazo& r = Rechazos()[GetParam()];
    SCOPED_TRACE(r.caso);
    // Same defaults as the fixture's Ejecutar, spelled out so preparar can change each one.
    QString reporte = QStringLiteral("RP_Quenaro.rpt");
    QStringList formulas = FormulasPorRubro();
    QString seleccion = QStringLiteral("{aux_articulos.usuario}='%1'").arg(kClave);
    QString conexion = QStringLiteral("DSN=margenes.db; UID=demo; PWD=secreta");
    QString salida = Salida(QStringLiteral("rechazado.pdf"));
    // preparar runs before the output is set and before the folder is listed. A changed salida
    // takes effect, and a layout file written by the case counts as already there.
    r.preparar(this, reporte, formulas, seleccion, conexion, salida);
    Motor().SetArchivoSalida(salida);
    const QStringList antes = QDir(carpeta_.path()).entryList(QDir::Files);
    QString mensaje;
    try {
        Ejecutar(reporte, formulas, seleccion, conexion);
    } catch (const ErrorEjecucion& e) {
        mensaje = e.Descripcion();
    }
    // A run that refuses without throwing fails here, before the message checks.
    ASSERT_FALSE(mensaje.isEmpty()) << "no error raised";
    for (const QString& t : r.textos) {
        EXPECT_TRUE(mensaje.contains(t)) << mensaje.toStdString() << "\n lacks " << t.toStdString();
    }
    if (!r.noContiene.isEmpty()) {
        EXPECT_FALSE(mensaje.contains(r.noContiene)) << mensaje.toStdString();
    }
    // Neither the output nor any other new file may exist, and the engine reports no pages.
    EXPECT_FALSE(QFileInfo::exists(salida));
    EXPECT_EQ(QDir(carpeta_.path()).entryList(QDir::Files), antes) << "a file was left behind";
    EXPECT_EQ(Motor().UltimasPaginas(), 0);
}

INSTANTIATE_TEST_SUITE_P(Casos, RunnerRechaza,
                         ::testing::Range(0, static_cast<int>(Rechazos().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Test names allow only ASCII letters, digits and underscores. NFD
                             // splits accented letters into base letter plus mark, and the mark is
                             // dropped. So "diseño con 10.000 paréntesis" becomes
                             // "diseno_con_10000_parentesis": the dots vanish, blanks, colons and
                             // commas become underscores.
                             QString nombre = QString::fromUtf8(Rechazos()[info.param].caso);
                             QString limpio;
                             for (const QChar c : nombre.normalized(QString::NormalizationForm_D)) {
                                 if (c.isLetterOrNumber() && c.unicode() < 128)
                                     limpio += c;
                                 else if (c == u' ' || c == u':' || c == u',')
                                     limpio += u'_';
                             }
                             return limpio.toStdString();
                         });

// Formulas that share others: A0 = A1 + B1, B0 = A1 + B1, ... down to a field. Walking every
// way through them would take 2^30 steps per cell; each formula is worked out once.
TEST_F(Runner, FormulasQueCompartenOtrasSeCalculanUnaVez) {
    // A_i and B_i are both A_(i+1) + B_(i+1), so each level doubles. A0 is 2^30 = 1073741824 times
    // the margin: 26843545600 for A001 (25) and -10737418240 for A002 (-10). Re-evaluating shared
    // formulas would take 2^30 steps per cell.
    constexpr int kNiveles = 30;
    const QString reporte =
        EscribirEn(Salida(QStringLiteral("Compartidas.rpt")), Cambiado([](QJsonObject& o) {
                       QJsonObject f = o["formulas"].toObject();
                       for (int i = 0; i < kNiveles; ++i) {
                           const QString suma = QStringLiteral("{@A%1} + {@B%1}").arg(i + 1);
                           f[QStringLiteral("A%1").arg(i)] = suma;
                           f[QStringLiteral("B%1").arg(i)] = suma;
                       }
                       f[QStringLiteral("A%1").arg(kNiveles)] = "{aux_articulos.margen}";
                       f[QStringLiteral("B%1").arg(kNiveles)] = "{aux_articulos.margen}";
                       o["formulas"] = f;
                       QJsonArray c = o["columnas"].toArray();
                       QJsonObject primera = c[0].toObject();
                       primera["expresion"] = "{@A0}";
                       // A number with no decimals, so the 11-digit result shows as an integer and
                       // the startsWith checks match exactly.
                       primera["numero"] = true;
                       primera["decimales"] = 0;
                       c[0] = primera;
                       o["columnas"] = c;
                   }));
    const QString csv = Salida(QStringLiteral("compartidas.csv"));
    Motor().SetArchivoSalida(csv);
    Ejecutar(reporte, FormulasPorRubro());
    // SkipEmptyParts drops the empty piece after the final newline, leaving the header and four
    // rows.
    const QStringList lineas = LeerTexto(csv).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lineas.size(), 5);
    // 2^30 times the row's margin (25 for A001, -10 for A002).
    EXPECT_TRUE(lineas[1].startsWith(QStringLiteral("\"1   Almacen\",26843545600,")))
        << lineas[1].toStdString();
    EXPECT_TRUE(lineas[2].startsWith(QStringLiteral("\"1   Almacen\",-10737418240,")))
        << lineas[2].toStdString();
}

#if defined(Q_OS_UNIX)
// Files this process writes cannot grow past `bytes`: a write beyond fails as on a full disk
// (EFBIG; the signal that would end the process is ignored meanwhile).
class DiscoLleno {
  public:
    // Saves the current limit and signal handler before changing either. The handler is set to
    // ignore first, so a write past the limit fails with EFBIG instead of ending the test process.
    // Only the soft limit changes; the hard limit is kept.
    explicit DiscoLleno(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &antes_);
        senal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limite = antes_;
        limite.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limite);
    }
    // Restores the limit first, then the handler, so nothing is written under the lowered limit
    // while SIGXFSZ is handled again.
    ~DiscoLleno() {
        setrlimit(RLIMIT_FSIZE, &antes_);
        std::signal(SIGXFSZ, senal_);
    }

  private:
    rlimit antes_{};
    void (*senal_)(int) = nullptr;
};
#endif

// A run that fails half-way leaves the file already at the output path as it was, byte for
// byte, and no temporary file beside it.
TEST_F(Runner, UnaCorridaFallidaDejaIntactoElArchivoQueYaEstaba) {
    // Rows enough for outputs larger than the size allowed on the "full disk" (the database's
    // shared memory file takes 32 KiB).
    {
        // The block closes the connection before the runs. 1500 rows make both outputs larger than
        // the 40 KiB allowed below.
        db::Connection c;
        c.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database=%1;").arg(base_));
        c.BeginTrans();
        for (int i = 0; i < 1500; ++i) {
            // Codes L0000 to L1499, each with price 10, margin 5 and lists 11 and 12.
            c.Execute(QStringLiteral("INSERT INTO Aux_Articulos VALUES ('dep', '2026-03-01', "
                                     "'L%1', 10, 0, 5, 11, 12, 0, 0, '%2')")
                          .arg(i, 4, 10, QChar(u'0'))
                          .arg(kClave));
        }
        c.CommitTrans();
    }
    // Content from an earlier run, which every failing case must leave byte for byte.
    const QByteArray bueno = "contenido bueno de una corrida anterior\n";
    struct Caso {
        const char* caso;
        const char* extension;
        std::function<void(Runner*, QString& reporte, QStringList& formulas)> preparar;
        QString mensaje;
        bool discoLleno = false;
    };
    // Builds a preparar step that writes a layout with one expression changed. The string literals
    // it captures live for the whole program.
    const auto disenoCon = [](const char* nombre, const char* ruta, const char* texto) {
        return [=](Runner* t, QString& reporte, QStringList&) {
            reporte = EscribirEn(t->Salida(nombre), ConExpresion(ruta, texto));
        };
    };
    const QList<Caso> casos{
        {"fórmula mala, pdf", "pdf",
         [](Runner*, QString&, QStringList& f) { f[4] = QStringLiteral("GRUPO=("); },
         U("La fórmula GRUPO tiene un error")},
        {"falla al armar las filas, csv", "csv",
         disenoCon("Filas.rpt", "columnas.expresion", "{aux_articulos.margen} = 'x'"),
         U("no se pueden comparar un número y un texto")},
        {"falla al armar las filas, pdf", "pdf",
         disenoCon("Filas.rpt", "columnas.expresion", "{aux_articulos.margen} = 'x'"),
         U("no se pueden comparar un número y un texto")},
        // The page footer is worked out while the PDF is being drawn.
        {"falla a mitad del dibujo, pdf", "pdf",
         [](Runner* t, QString& reporte, QStringList&) {
             reporte = EscribirEn(t->Salida("Pie.rpt"), Cambiado([](QJsonObject& o) {
                                      QJsonObject pie = o["pie_pagina"].toObject();
                                      QJsonArray textos = pie["textos"].toArray();
                                      textos.append(QJsonObject{{"texto", "{@PaginaN} = 'x'"}});
                                      pie["textos"] = textos;
                                      o["pie_pagina"] = pie;
                                  }));
         },
         U("no se pueden comparar un número y un texto")},
        // The rows wait in a temporary file before the output is written: either may be the
        // one that finds the disk full.
        {"disco lleno, csv", "csv", [](Runner*, QString&, QStringList&) {}, U("(¿disco lleno?)"),
         true},
        {"disco lleno, pdf", "pdf", [](Runner*, QString&, QStringList&) {}, U("(¿disco lleno?)"),
         true},
    };
    // Each case rewrites the good file first, so a failure always has something to leave in place.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
#if !defined(Q_OS_UNIX)
        // The full-disk cases need the UNIX file-size limit, so elsewhere they are skipped and the
        // other cases still run.
        if (c.discoLleno) continue;
#endif
        const QString salida = Salida(QStringLiteral("informe.") + c.extension);
        EscribirEn(salida, bueno);
        QString reporte = QStringLiteral("RP_Quenaro.rpt");
        QStringList formulas = FormulasPorRubro();
        c.preparar(this, reporte, formulas);
        // Hidden files are listed too, so a dot-named temporary left beside the output is caught.
        const QStringList antes = QDir(carpeta_.path()).entryList(QDir::Files | QDir::Hidden);
        Motor().SetArchivoSalida(salida);
        QString mensaje;
        try {
#if defined(Q_OS_UNIX)
            // Declared inside the try block, so the limit is lifted when the block ends, before
            // the catch runs and before the file is read back. 40 x 1024 = 40960 bytes leaves room
            // for the 32 KiB shared-memory file.
            std::optional<DiscoLleno> lleno;
            if (c.discoLleno) lleno.emplace(40 * 1024);
#endif
            Ejecutar(reporte, formulas);
        } catch (const ErrorEjecucion& e) {
            mensaje = e.Descripcion();
        }
        // Every case expects a message, so a run that succeeded leaves mensaje empty and fails
        // here.
        EXPECT_TRUE(mensaje.contains(c.mensaje)) << mensaje.toStdString();
        QFile f(salida);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bueno);
        EXPECT_EQ(QDir(carpeta_.path()).entryList(QDir::Files | QDir::Hidden), antes)
            << "a temporary file was left behind";
        EXPECT_EQ(Motor().UltimasPaginas(), 0);
        // After a failed run the engine's counters read zero, not the values of a half-finished
        // run.
        EXPECT_EQ(Motor().UltimasFilas(), 0);
    }
    // The same run without the fault replaces the file.
    const QString salida = Salida(QStringLiteral("informe.csv"));
    Motor().SetArchivoSalida(salida);
    Ejecutar(QStringLiteral("RP_Quenaro.rpt"), FormulasPorRubro());
    EXPECT_TRUE(LeerTexto(salida).startsWith(QStringLiteral("\"Grupo\"")));
    EXPECT_EQ(Motor().UltimasPaginas(), 1);
}

// The CSV read back as a spreadsheet would: rows of cells, each with whether it was quoted.
struct CeldaCsv {
    // The unquoted text of the cell, with doubled quotes already turned back into single ones.
    QString texto;
    // Marks a cell that was opened with a quote. This is how a margin of -12.50 is told apart from
    // a description that merely looks like a number.
    bool citada = false;
};

// A small state machine. Inside quotes, a doubled quote gives one quote, a single quote closes the
// cell, and a newline stays in the text (case H10). Outside quotes, a comma ends the cell and a
// newline ends the row. A last row without a trailing newline is not returned; the engine ends
// every row with one.
QList<QList<CeldaCsv>> LeerCsv(const QString& texto) {
    QList<QList<CeldaCsv>> filas;
    QList<CeldaCsv> fila;
    CeldaCsv celda;
    bool dentro = false;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (dentro) {
            if (c == u'"' && i + 1 < texto.size() && texto[i + 1] == u'"') {
                celda.texto += u'"';
                ++i;
            } else if (c == u'"') {
                dentro = false;
            } else {
                celda.texto += c;
            }
        } else if (c == u'"') {
            dentro = true;
            celda.citada = true;
        } else if (c == u',') {
            fila.append(celda);
            celda = CeldaCsv();
        } else if (c == u'\n') {
            fila.append(celda);
            filas.append(fila);
            fila.clear();
            celda = CeldaCsv();
        } else {
            celda.texto += c;
        }
    }
    return filas;
}

// Text cells that start with =, +, -, @, a tab or a carriage return, even after leading blanks,
// must come out behind an apostrophe. Texts that start otherwise must be written unchanged.
TEST_F(Runner, LasCeldasDeTextoDelCsvNoSeAbrenComoFormulas) {
    struct Caso {
        const char* codigo;
        const char* descripcion;  // as stored
        const char* celda;        // as the spreadsheet shows it
    };
    const Caso casos[] = {
        {"H01", "=SUM(A1:A9)", "'=SUM(A1:A9)"},
        {"H02", "+54 11 4444-5555", "'+54 11 4444-5555"},
        {"H03", "-12.50", "'-12.50"},
        {"H04", "@SUM(A1)", "'@SUM(A1)"},
        {"H05", "\t=1+1", "'\t=1+1"},
        {"H06", "\r=1+1", "'\r=1+1"},
        {"H07", "=HYPERLINK(\"http://x.example/?a=1;b=2\",\"Ver\")",
         "'=HYPERLINK(\"http://x.example/?a=1;b=2\",\"Ver\")"},
        {"H08", "=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"H09", "   =1+1", "'=1+1"},  // stored with leading blanks, shown trimmed
        {"H10", "-\n=1", "'-\n=1"},
        // Harmless texts are written as they are.
        {"H11", "Yerba 1 kg; \"suave\", con palo", "Yerba 1 kg; \"suave\", con palo"},
        {"H12", "Precio = costo + 10%", "Precio = costo + 10%"},
        {"H13", "'Citado", "'Citado"},
        {"=H14", "Codigo hostil", "Codigo hostil"},
    };
    db::Connection c;
    c.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database=%1;").arg(base_));
    // Removes SetUp's rows under this key, so the CSV holds exactly the 14 cases below.
    c.Execute(QStringLiteral("DELETE FROM Aux_Articulos"));
    // Quotes a value as an SQL literal with its single quotes doubled, so descriptions such as H08
    // and H13 are stored as written.
    const auto texto = [](const char* t) {
        return u'\'' + U(t).replace(u'\'', QStringLiteral("''")) + u'\'';
    };
    for (const Caso& k : casos) {
        c.Execute(QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, Rubro, Costo) "
                                 "VALUES (%1, %2, '   1', 100)")
                      .arg(texto(k.codigo), texto(k.descripcion)));
        // Every row has reference price 87.5 and margin -12.5. The cost of 100 comes from
        // MA_ARTICULOS, so the number columns can be checked the same way for every case.
        c.Execute(QStringLiteral("INSERT INTO Aux_Articulos VALUES ('dep', '2026-03-01', %1, "
                                 "87.5, 0, -12.5, 0, 0, 0, 0, %2)")
                      .arg(texto(k.codigo), texto(kClave.toUtf8().constData())));
    }
    // A group caption is a text cell too.
    c.Execute(
        QStringLiteral("UPDATE TA_RUBROS SET Descripcion = '@Almacen' WHERE IdRubro = '   1'"));
    c.Close();

    const QString csv = Salida(QStringLiteral("hostil.csv"));
    Motor().SetArchivoSalida(csv);
    QStringList formulas = FormulasPorRubro();
    // The group is the rubro description alone, which now starts with @, so the group cell has to
    // be escaped as well.
    formulas[4] = QStringLiteral("GRUPO={v_ta_rubros.descripcion}");
    Ejecutar(QStringLiteral("RP_Quenaro.rpt"), formulas);
    const QList<QList<CeldaCsv>> filas = LeerCsv(LeerTexto(csv));
    // The 14 cases plus the header row; a newline inside a quoted description must not split a
    // row.
    ASSERT_EQ(filas.size(), std::size(casos) + 1);
    QHash<QString, QList<CeldaCsv>> porCodigo;
    for (int i = 1; i < filas.size(); ++i) {
        // Eight cells per row: the group, code, description, cost, price and margin, plus the two
        // compared lists.
        ASSERT_EQ(filas[i].size(), 8);
        porCodigo.insert(filas[i][1].texto, filas[i]);
    }
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.codigo);
        // The code "=H14" is itself a text cell, so it is looked up under its escaped form
        // "'=H14".
        const QString codigo = k.codigo[0] == '=' ? u'\'' + U(k.codigo) : U(k.codigo);
        ASSERT_TRUE(porCodigo.contains(codigo));
        const QList<CeldaCsv>& fila = porCodigo[codigo];
        EXPECT_EQ(fila[0].texto, QStringLiteral("'@Almacen"));
        EXPECT_EQ(fila[2].texto, U(k.celda));
        EXPECT_TRUE(fila[2].citada);
        // Numbers stay numbers, a negative margin included.
        EXPECT_EQ(fila[3].texto, QStringLiteral("100.00"));
        EXPECT_EQ(fila[5].texto, QStringLiteral("-12.50"));
        EXPECT_FALSE(fila[5].citada);
    }
}

// The engine's statements with bound values: the value never becomes SQL text, and the text
// is still translated from the server's dialect.
TEST(ConsultaConParametros, EnlazaLosValoresYTraduceElDialecto) {
    // Runs without the fixture: a separate database, and statements sent straight to the
    // connection's engine with values bound to the ? marks.
    QTemporaryDir carpeta;
    const QString base = carpeta.filePath(QStringLiteral("p.db"));
    db::CrearBaseIncorporada(base);
    db::Connection c;
    c.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database=%1;").arg(base));
    c.Execute(
        QStringLiteral("INSERT INTO TA_RUBROS (IdRubro, Descripcion) VALUES "
                       "('   1', 'O''Higgins'), ('   2', 'Otro')"));
    // ConMotor runs the lambda against the engine behind the connection. The result comes back
    // from there.
    const auto correr = [&](const QString& sql, const QList<Valor>& valores) {
        return c.ConMotor([&](db::Motor& m) { return m.EjecutarConParametros(sql, valores); });
    };
    // Written in the server's dialect (TOP, isnull, dbo., WITH (NOLOCK), LTRIM(RTRIM)). The bound
    // 'o'higgins ' differs from the stored text in case and in a trailing blank, yet one row is
    // expected.
    const db::Resultado r = correr(
        QStringLiteral("SELECT TOP 5 isnull(Descripcion, '') AS d FROM dbo.TA_RUBROS WITH (NOLOCK) "
                       "WHERE Descripcion = ? AND LTRIM(RTRIM(IdRubro)) = ?"),
        {Valor(QStringLiteral("o'higgins ")), Valor(QStringLiteral("1"))});
    ASSERT_EQ(r.filas.size(), 1);
    EXPECT_EQ(r.filas[0][0].ComoTexto(), QStringLiteral("O'Higgins"));
    // A value that would change the condition if it were pasted into the SQL must match nothing.
    EXPECT_TRUE(correr(QStringLiteral("SELECT IdRubro FROM TA_RUBROS WHERE Descripcion = ?"),
                       {Valor(QStringLiteral("x' OR '1'='1"))})
                    .filas.isEmpty());
    // Bound values belong to one statement.
    EXPECT_THROW(correr(QStringLiteral("SELECT 1 WHERE 1 = ?; SELECT 2"), {Valor(1)}),
                 ErrorEjecucion);
}

}  // namespace
}  // namespace margenes

int main(int argc, char** argv) {
    // Without a display the widgets used by the preview still need a platform, so offscreen is the
    // default. A value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication is created first: the preview dialog and the PDF drawing need it. Qt takes its
    // own options out of argv before Google Test reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
