// The demo data generator and the schema it builds on: the objects and statements the program
// uses exist and run on a generated file, the awkward cases are there, and the content depends
// on the seed alone.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "motor_prueba.h"
#include "platform/db/connection.h"
#include "runtime/error_ejecucion.h"
#include "runtime/texto.h"
#include "startup/startup.h"

namespace {

// The fixed "today" passed to the generator through --hoy. Offer dates and the date filters below
// compare against this same value, so results do not depend on the day the tests run.
const QString kHoy = QStringLiteral("2024-03-15");

// codigo stays -1 when the run timed out or the process crashed, so it never matches a real exit
// code.
struct Corrida {
    int codigo = -1;
    QString salida;
    QString errores;
};

Corrida Generar(const QStringList& argumentos) {
    QProcess p;
    // MARGENES_DEMO is the generator's path, given to the build as a string macro.
    p.start(QStringLiteral(MARGENES_DEMO), argumentos);
    Corrida c;
    // The wait allows 300000 ms. On a timeout the process is killed and reaped, and -1 is returned
    // with empty outputs. A process that never started also ends up here, because waitForFinished
    // returns false at once.
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        return c;
    }
    // A crash is reported as -1 rather than as whatever exitCode holds.
    c.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    c.salida = QString::fromUtf8(p.readAllStandardOutput());
    c.errores = QString::fromUtf8(p.readAllStandardError());
    return c;
}

struct CerrarBase {
    // sqlite3_close_v2 accepts a null handle as a no-op, so an empty BaseAbierta closes safely.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using BaseAbierta = std::unique_ptr<sqlite3, CerrarBase>;

BaseAbierta Abrir(const QString& archivo) {
    sqlite3* db = nullptr;
    // Read-write without SQLITE_OPEN_CREATE, so a missing file is not created. The handle is
    // closed when the BaseAbierta is dropped.
    sqlite3_open_v2(archivo.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    return BaseAbierta(db);
}

// Runs a statement to its end; the text of every cell, row by row. Fails the test on an error.
std::vector<std::vector<std::string>> Filas(sqlite3* db, const std::string& sql,
                                            const std::vector<std::string>& argumentos = {}) {
    std::vector<std::vector<std::string>> filas;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << "\n  en: " << sql;
        return filas;
    }
    // Arguments bind as text to ?1, ?2, … in order. SQLITE_TRANSIENT makes SQLite take its own
    // copy at bind time.
    for (std::size_t i = 0; i < argumentos.size(); ++i) {
        sqlite3_bind_text(st, static_cast<int>(i + 1), argumentos[i].c_str(), -1, SQLITE_TRANSIENT);
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::vector<std::string> fila;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            // A NULL cell becomes "<null>", so tests can tell it apart from an empty text.
            fila.emplace_back(t == nullptr ? "<null>" : t);
        }
        filas.push_back(std::move(fila));
    }
    // A step that stopped on an error rather than at the end fails the test. The statement is
    // finalized either way.
    if (rc != SQLITE_DONE) ADD_FAILURE() << sqlite3_errmsg(db) << "\n  en: " << sql;
    sqlite3_finalize(st);
    return filas;
}

// The first cell of the first row as an integer. -1 when there is no row, which no count() can
// return. std::stoll throws on a cell that is not a number.
long long Numero(sqlite3* db, const std::string& sql) {
    const auto filas = Filas(db, sql);
    return filas.empty() || filas[0].empty() ? -1 : std::stoll(filas[0][0]);
}

// A digest of every row of every table, with the storage class of each cell.
std::uint64_t Huella(sqlite3* db) {
    // Starts from a fixed value, then for each byte XORs it in and multiplies by a fixed constant.
    // Tables are taken in name order and their names are mixed in. Rows are taken as SELECT *
    // returns them, unsorted, so row order counts too.
    std::uint64_t h = 1469598103934665603ull;
    auto mezclar = [&h](const void* datos, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(datos);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (const auto& tabla :
         Filas(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        mezclar(tabla[0].data(), tabla[0].size());
        sqlite3_stmt* st = nullptr;
        const std::string sql = "SELECT * FROM \"" + tabla[0] + "\"";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db);
            return 0;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // The storage class is mixed in before the text, so the integer 1 and the text '1'
                // give different digests.
                const int clase = sqlite3_column_type(st, c);
                mezclar(&clase, sizeof clase);
                const auto* t = sqlite3_column_text(st, c);
                // sqlite3_column_bytes is read after sqlite3_column_text, so it measures the text
                // form just produced.
                if (t != nullptr) mezclar(t, static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
            }
        }
        sqlite3_finalize(st);
    }
    return h;
}

// One generated file of a thousand articles, shared by the tests that only read it.
class BaseDemo : public ::testing::Test {
  protected:
    // The file is generated once per suite (1000 articles, seed 7) and shared through static
    // members.
    static void SetUpTestSuite() {
        carpeta_ = new QTemporaryDir();
        archivo_ = carpeta_->filePath(QStringLiteral("demo.db"));
        const Corrida c =
            Generar({"--articulos", "1000", "--semilla", "7", "--hoy", kHoy, "--salida", archivo_});
        // If generation fails, db_ stays null and every test's SetUp fails cleanly instead of
        // using a null handle.
        ASSERT_EQ(c.codigo, 0) << c.errores.toStdString();
        // Ownership passes to the raw static pointer, which is closed in TearDownTestSuite.
        db_ = Abrir(archivo_).release();
    }
    static void TearDownTestSuite() {
        // The database is closed before the folder, and the file inside it, is deleted.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        delete carpeta_;
        carpeta_ = nullptr;
    }
    void SetUp() override { ASSERT_NE(db_, nullptr); }

    static QTemporaryDir* carpeta_;
    static QString archivo_;
    static sqlite3* db_;
};

QTemporaryDir* BaseDemo::carpeta_ = nullptr;
QString BaseDemo::archivo_;
sqlite3* BaseDemo::db_ = nullptr;

TEST_F(BaseDemo, TieneCadaObjetoQueUsaElPrograma) {
    const char* objetos[] = {
        "V_MA_PRECIOSCAB",
        "v_ma_precios",
        "VT_MA_PRECIOS_Articulos",
        "V_MA_ARTICULOS",
        "VT_MA_ARTICULOS",
        "STK_MA_ARTICULOS",
        "V_TA_RUBROS",
        "V_TA_FAMILIAS",
        "V_TA_TIPOARTICULO",
        "MA_CUENTAS",
        "VT_PROVEEDORES",
        "VT_CLIENTES",
        "MA_CONTACTOS",
        "V_TA_VENDEDORES",
        "V_TA_TECNICOS",
        "V_MA_MANTENIMIENTOS",
        "V_TA_Tareas",
        "V_TA_UnidadNegocio",
        "V_TA_DEPOSITO",
        "MA_POSICIONES",
        "TA_CCOSTO",
        "v_mv_mutuales",
        "V_MV_TROPA_STOCK",
        "TA_CONFIGURACION",
        "ta_usuarios",
        "TA_TAREAS",
        "TA_MENU",
        "Control_Acceso",
        "AUX_ERR",
        "TA_REPORTES",
        "V_TA_CPTE",
        "Aux_Articulos",
        "V_MV_FALTANTES",
        "sys_procedimientos",
        "SS_MA_CUENTAS",
        "SS_V_TA_DEPOSITO",
        "MV_ASIENTOS",
        "SS_MV_ASIENTOS",
        "SS_V_TA_FAMILIAS",
        "V_TA_CAJAS",
        "SS_V_TA_CAJAS",
        "AC_CUENTASDIARIO",
        "SS_AC_CUENTASDIARIO",
        "AC_CUENTASDIARIO_CCOSTO",
        "SS_AC_CUENTAS_DIARIO_CCOSTO",
    };
    for (const char* objeto : objetos) {
        // The program spells these names in mixed case, so they are compared with NOCASE. Each
        // must exist exactly once as a table or a view.
        EXPECT_EQ(Numero(db_, std::string("SELECT count(*) FROM sqlite_master WHERE type IN "
                                          "('table', 'view') AND name = '") +
                                  objeto + "' COLLATE NOCASE"),
                  1)
            << objeto;
        // Every view must also compile against its base objects.
        Filas(db_, std::string("SELECT * FROM ") + objeto + " LIMIT 1");
    }
    // The test at 812 finds the same row as 'ABM_QUENARO', so this name compares without regard to
    // case.
    EXPECT_EQ(Numero(db_, "SELECT count(*) FROM sys_procedimientos WHERE nombre = 'abm_quenaro'"),
              1);
}

TEST_F(BaseDemo, AuxArticulosTieneLasOnceColumnasEnOrdenYUnIndicePorUsuario) {
    std::vector<std::string> columnas;
    for (const auto& f : Filas(db_, "SELECT name FROM pragma_table_info('Aux_Articulos')")) {
        columnas.push_back(f[0]);
    }
    const std::vector<std::string> esperadas{"deposito", "fecha",   "idarticulo", "precioref",
                                             "auxiliar", "margen",  "precio1",    "precio2",
                                             "precio3",  "precio4", "usuario"};
    EXPECT_EQ(columnas, esperadas);
    // Counts the indexed columns named usuario across all indexes of the table; exactly one is
    // required.
    EXPECT_EQ(Numero(db_,
                     "SELECT count(*) FROM pragma_index_list('Aux_Articulos') l "
                     "JOIN pragma_index_info(l.name) i WHERE i.name = 'usuario'"),
              1);
}

// The procedure body stores its eleven arguments in order; the day/month/year date the program
// sends is kept in ISO form.
TEST_F(BaseDemo, AbmQuenaroGuardaSusArgumentosYLaFechaEnFormaIso) {
    // The stored body is an SQL text with eleven parameters. It runs here with the arguments bound
    // as text.
    const auto cuerpo =
        Filas(db_, "SELECT cuerpo FROM sys_procedimientos WHERE nombre = 'ABM_QUENARO'");
    ASSERT_EQ(cuerpo.size(), 1u);
    struct Caso {
        const char* fecha;
        const char* guardada;
    };
    const Caso casos[] = {
        {"15/03/2024", "2024-03-15"},
        {"15/03/24", "2024-03-15"},
        {"2024-03-15", "2024-03-15"},
    };
    for (const Caso& caso : casos) {
        // Each case runs inside BEGIN/ROLLBACK so the shared file stays unchanged for the other
        // tests.
        Filas(db_, "BEGIN");
        // The arguments follow the column order of Aux_Articulos.
        Filas(db_, cuerpo[0][0],
              {"dep", caso.fecha, "0012", "100.5", "0", "25.1234", "10", "20.25", "0", "7",
               "PC|demo|margenes"});
        const auto filas =
            Filas(db_, "SELECT * FROM Aux_Articulos WHERE usuario = 'pc|DEMO|margenes'");
        Filas(db_, "ROLLBACK");
        ASSERT_EQ(filas.size(), 1u) << caso.fecha;
        // "x" only fills the date slot; the loop compares that slot with caso.guardada. A
        // two-digit year comes back with four digits.
        const std::vector<std::string> esperada{
            "dep",   "x", "0012", "100.5",           "0", "25.1234", "10",
            "20.25", "0", "7",    "PC|demo|margenes"};
        for (std::size_t i = 0; i < esperada.size(); ++i) {
            EXPECT_EQ(filas[0][i], i == 1 ? std::string(caso.guardada) : esperada[i])
                << "columna " << i << ", fecha " << caso.fecha;
        }
    }
}

TEST_F(BaseDemo, LaVistaDeFaltantesAceptaElInsertDeLaConsulta) {
    Filas(db_, "BEGIN");
    // The insert goes through the view, the way the program sends it: a day/month/year time, a
    // code padded with blanks, and a doubled apostrophe.
    Filas(db_,
          "INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) "
          "values('15/03/2024 10:30','                     0012','Yerba D''Alessandro','demo')");
    const auto filas = Filas(db_,
                             "SELECT FechaHora, IdArticulo, Descripcion, Usuario FROM "
                             "V_MV_FALTANTES");
    Filas(db_, "ROLLBACK");
    ASSERT_EQ(filas.size(), 1u);
    // The time comes back in ISO form with seconds added. The padding is kept and the doubled
    // apostrophe is stored as one.
    EXPECT_EQ(filas[0],
              (std::vector<std::string>{"2024-03-15 10:30:00", "                     0012",
                                        "Yerba D'Alessandro", "demo"}));
}

// The article statement of the margin report, as it reaches the engine (isnull turned into
// coalesce), with every filter the window can add.
TEST_F(BaseDemo, LaConsultaDeArticulosDelMargenCorreConCadaFiltro) {
    // Trailing blanks and the spacing inside this text are part of the statement as sent, and the
    // filters are appended directly after it.
    const std::string consulta =
        "SELECT VT_MA_PRECIOS_Articulos.IDARTICULO, coalesce(VT_MA_PRECIOS_Articulos.costo,0) "
        "as costo,  coalesce(mkteorico,0)as mkteorico ,coalesce(VT_MA_PRECIOS_Articulos.precio4,"
        "0) as Precio, TaSaIva,VT_MA_PRECIOS_Articulos.EXENTO, ConIva from "
        "VT_MA_PRECIOS_Articulos  INNER JOIN V_MA_ARTICULOS ON "
        "VT_MA_PRECIOS_Articulos.IDARTICULO = V_MA_ARTICULOS.IDARTICULO "
        " WHERE VT_MA_PRECIOS_Articulos.TIPOLISTA='V' AND VT_MA_PRECIOS_Articulos.SUSPENDIDO = 0 ";
    // List codes are padded to width 4, so list 1 is written with three leading blanks.
    const std::string lista = " AND VT_MA_PRECIOS_Articulos.IDLISTA='   1'";
    const char* filtros[] = {
        "",
        " AND VT_MA_PRECIOS_Articulos.rubro>='   2' AND VT_MA_PRECIOS_Articulos.rubro<='  10'",
        " AND VT_MA_PRECIOS_Articulos.cuentaproveedor>='200010' AND "
        "VT_MA_PRECIOS_Articulos.cuentaproveedor<='200040'",
        " AND (VT_MA_PRECIOS_Articulos.IDFAMILIA LIKE'12%')",
        " AND VT_MA_PRECIOS_Articulos.IDFAMILIA>='2' AND VT_MA_PRECIOS_Articulos.IDFAMILIA<='5'",
        " AND VT_MA_PRECIOS_Articulos.TIPO>='   1' AND VT_MA_PRECIOS_Articulos.TIPO<='  15'",
        " AND VT_MA_PRECIOS_Articulos.FhOfertaDesde <= '2024-03-15' AND "
        "VT_MA_PRECIOS_Articulos.FhOfertaHasta >= '2024-03-15'",
    };
    // Every filter must still find rows, so the demo data must contain articles in each range.
    for (const char* filtro : filtros) {
        const auto filas = Filas(db_, consulta + filtro + lista);
        EXPECT_FALSE(filas.empty()) << filtro;
    }
    // One row per active article priced in the list.
    EXPECT_EQ(static_cast<long long>(Filas(db_, consulta + lista).size()),
              Numero(db_,
                     "SELECT count(*) FROM MA_PRECIOS p JOIN MA_ARTICULOS a ON "
                     "a.IdArticulo = p.IdArticulo WHERE p.IdLista = '   1' AND "
                     "a.Suspendido = 0"));
}

// Statements of the other parts of the program, in the form the engine receives them.
TEST_F(BaseDemo, LasConsultasDelProgramaCorrenYEncuentranFilas) {
    // An article priced in list 2 is picked to build the price lookup below.
    const auto articulo = Filas(db_,
                                "SELECT IdArticulo FROM MA_PRECIOS WHERE IdLista = '   2' "
                                "LIMIT 1");
    ASSERT_EQ(articulo.size(), 1u);
    const std::string sentencias[] = {
        "SELECT IDLISTA, NOMBRE FROM V_MA_PRECIOSCAB WHERE TIPOLISTA='V'",
        "Select ConIva, precio4 as precio from v_ma_precios where idarticulo = '" + articulo[0][0] +
            "' and  idlista='   2'",
        "SELECT VALOR, valoraux FROM ta_configuracion   WHERE CLAVE = 'piva'",
        "SELECT VALOR, valoraux FROM TA_CONFIGURACION   WHERE CLAVE = 'Nom_PClase4'",
        "Select * from ta_usuarios    where Nombre = 'DEMO'",
        "SELECT * FROM ta_usuarios  WHERE LTRIM(RTRIM(nombre)) ='demo' LIMIT 1",
        "SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave , TA_MENU.Nombre  FROM "
        "TA_TAREAS  INNER JOIN TA_MENU ON TA_TAREAS.TAREA = TA_MENU.Clave  WHERE "
        "(TA_TAREAS.USUARIO = 'demo') AND (TA_MENU.Proceso LIKE '%margenes%')",
        "SELECT DISTINCT IDLISTA, NOMBRE FROM V_MA_PRECIOSCAB WHERE TIPOLISTA = 'V'",
        "SELECT RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES    WHERE Dada_De_Baja = 0 ORDER BY "
        "RAZON_SOCIAL LIMIT 1000",
        "SELECT RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES    WHERE Dada_De_Baja = 0 ORDER BY "
        "RAZON_SOCIAL LIMIT 1000",
        "SELECT DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS    WHERE SUSPENDIDO = 0 ORDER BY "
        "DESCRIPCION LIMIT 1000",
        "SELECT Descripcion,IdRubro FROM v_ta_rubros ORDER BY Descripcion LIMIT 1000",
        "SELECT Descripcion,IdTipoArticulo FROM v_ta_tipoarticulo ORDER BY Descripcion LIMIT 1000",
        "SELECT IDFAMILIA, DESCRIPCION FROM SS_V_TA_FAMILIAS ORDER BY IDFAMILIA",
        "SELECT Descripcion,IdDeposito,UnidadNegocio FROM SS_V_TA_DEPOSITO ORDER BY IDDEPOSITO "
        "LIMIT 1000",
        "SELECT NOMBRE,IDVENDEDOR FROM V_TA_VENDEDORES    ORDER BY NOMBRE LIMIT 1000",
        "SELECT Nombre_y_Apellido,Domicilio,Localidad,Telefono FROM MA_CONTACTOS    ORDER BY "
        "Nombre_y_Apellido LIMIT 1000",
        "SELECT DESCRIPCION,CODIGO FROM SS_MA_CUENTAS    ORDER BY DESCRIPCION LIMIT 1000",
        "SELECT * FROM V_TA_CPTE  WHERE Codigo = 'FCA' LIMIT 1",
        "SELECT * FROM STK_MA_ARTICULOS WHERE Stock > PUNTOPEDIDO LIMIT 10",
        "SELECT MAX(idarticulo) AS MAYOR FROM V_MA_ARTICULOS WHERE "
        "substring(ltrim(idarticulo),1,1)<>'0'",
    };
    // Each statement must return at least one row. The demo therefore holds a user stored as
    // 'DEMO' and 'demo', the configuration keys piva and Nom_PClase4, an FCA voucher, and articles
    // with stock above their reorder point.
    for (const std::string& sentencia : sentencias) {
        EXPECT_FALSE(Filas(db_, sentencia).empty()) << sentencia;
    }
    // The reports table exists, but this report is meant to be absent.
    EXPECT_TRUE(Filas(db_, "SELECT * FROM TA_REPORTES  WHERE NOMBRE = 'RP_Quenaro'").empty());
}

// The tree window computes each family's parent from the codes alone: the greatest shorter code
// that sorts before it. With the generated codes that is the code's own prefix.
TEST_F(BaseDemo, CadaFamiliaTieneComoPadreElPrefijoDeSuCodigo) {
    // The subquery takes the greatest trimmed-shorter code that sorts before the current one, as
    // the [relative] column.
    const auto filas =
        Filas(db_,
              "SELECT IdFamilia, Descripcion, (SELECT idfamilia FROM v_ta_familias a "
              " Where a.IdFamilia < b.IdFamilia And (length(LTrim(RTrim(a.IdFamilia))) < "
              "length(LTrim(RTrim(b.IdFamilia))))  ORDER BY idfamilia DESC LIMIT 1) AS [relative] "
              "FROM V_TA_FAMILIAS b Where IdFamilia<>'' ORDER BY IdFamilia");
    ASSERT_FALSE(filas.empty());
    // Counts codes by length. The assertion below keeps the index within its seven slots.
    std::size_t niveles[7] = {};
    for (const auto& f : filas) {
        const std::string& codigo = f[0];
        ASSERT_LT(codigo.size(), std::size(niveles)) << codigo;
        ++niveles[codigo.size()];
        // Example: "120305" gives parent "1203", "1203" gives "12", "12" gives "1", and a
        // one-character code has no parent, which reads as "<null>".
        const std::size_t largoPadre = codigo.size() == 1   ? 0
                                       : codigo.size() <= 2 ? 1
                                                            : codigo.size() - 2;
        EXPECT_EQ(f[2], largoPadre == 0 ? "<null>" : codigo.substr(0, largoPadre)) << codigo;
    }
    // Every level of the tree (lengths 1, 2, 4 and 6) must hold at least one family.
    for (std::size_t largo : {1, 2, 4, 6}) EXPECT_GT(niveles[largo], 0u) << largo;
}

// Each awkward case of real data occurs at least once; none of these may come back empty.
TEST_F(BaseDemo, TieneCadaCasoIncomodo) {
    struct Caso {
        const char* nombre;
        const char* cuenta;
    };
    const Caso casos[] = {
        {"precio con IVA", "SELECT count(*) FROM v_ma_precios WHERE ConIva = 1"},
        {"precio sin IVA", "SELECT count(*) FROM v_ma_precios WHERE ConIva = 0"},
        {"ConIva nulo", "SELECT count(*) FROM v_ma_precios WHERE ConIva IS NULL"},
        {"exento", "SELECT count(*) FROM V_MA_ARTICULOS WHERE EXENTO = 1 AND TASAIVA = 21"},
        {"exento nulo", "SELECT count(*) FROM V_MA_ARTICULOS WHERE EXENTO IS NULL"},
        {"tasa 0 no exento",
         "SELECT count(*) FROM V_MA_ARTICULOS WHERE TASAIVA = 0 AND coalesce(EXENTO, 0) = 0"},
        {"tasa 10,5", "SELECT count(*) FROM V_MA_ARTICULOS WHERE TASAIVA = 10.5"},
        {"costo cero con precio",
         "SELECT count(*) FROM VT_MA_PRECIOS_Articulos WHERE costo = 0 AND precio4 > 0 AND "
         "IDLISTA = '   1'"},
        {"costo y precio cero",
         "SELECT count(*) FROM VT_MA_PRECIOS_Articulos WHERE costo = 0 AND precio4 = 0 AND "
         "IDLISTA = '   1'"},
        {"sin precio en una lista de venta",
         "SELECT count(*) FROM MA_ARTICULOS a WHERE NOT EXISTS (SELECT 1 FROM v_ma_precios p "
         "WHERE p.idlista = '   2' AND p.idarticulo = a.IdArticulo)"},
        {"precio nulo",
         "SELECT count(*) FROM v_ma_precios WHERE precio5 IS NULL OR precio6 IS NULL OR precio7 "
         "IS NULL OR precio8 IS NULL"},
        {"familia de cuarto nivel",
         "SELECT count(*) FROM V_MA_ARTICULOS WHERE length(IDFAMILIA) = 6"},
        {"familia intermedia", "SELECT count(*) FROM V_MA_ARTICULOS WHERE length(IDFAMILIA) = 2"},
        {"suspendido", "SELECT count(*) FROM V_MA_ARTICULOS WHERE SUSPENDIDO = 1"},
        {"oferta vigente",
         "SELECT count(*) FROM V_MA_ARTICULOS WHERE FHOFERTADESDE < '2024-03-15' AND "
         "FHOFERTAHASTA >= '2024-03-15'"},
        {"oferta desde hoy",
         "SELECT count(*) FROM V_MA_ARTICULOS WHERE FHOFERTADESDE = '2024-03-15'"},
        {"oferta pasada", "SELECT count(*) FROM V_MA_ARTICULOS WHERE FHOFERTAHASTA < '2024-03-15'"},
        {"oferta futura", "SELECT count(*) FROM V_MA_ARTICULOS WHERE FHOFERTADESDE > '2024-03-15'"},
        {"codigo con ceros", "SELECT count(*) FROM V_MA_ARTICULOS WHERE IDARTICULO LIKE '0%'"},
        {"codigo sin ceros", "SELECT count(*) FROM V_MA_ARTICULOS WHERE IDARTICULO NOT LIKE '0%'"},
        {"sin proveedor", "SELECT count(*) FROM V_MA_ARTICULOS WHERE CUENTAPROVEEDOR IS NULL"},
        {"apostrofo", "SELECT count(*) FROM V_MA_ARTICULOS WHERE DESCRIPCION LIKE '%''%'"},
        {"margen negativo",
         "SELECT count(*) FROM VT_MA_PRECIOS_Articulos p JOIN V_MA_ARTICULOS a ON "
         "a.IDARTICULO = p.IDARTICULO WHERE p.IDLISTA = '   1' AND p.ConIva = 0 AND "
         "p.precio4 < p.costo"},
        {"lista de costo", "SELECT count(*) FROM v_ma_precios WHERE tipolista = 'C'"},
        {"proveedor dado de baja", "SELECT count(*) FROM VT_PROVEEDORES WHERE Dada_De_Baja = 1"},
        {"cuenta confidencial",
         "SELECT count(*) FROM MA_CUENTAS WHERE Codigo NOT IN (SELECT Codigo FROM SS_MA_CUENTAS)"},
        {"lista con blancos en el nombre",
         "SELECT count(*) FROM V_MA_PRECIOSCAB WHERE NOMBRE <> trim(NOMBRE)"},
    };
    // Each awkward case must count at least one row. A statement that fails to run counts -1 and
    // fails as well.
    for (const Caso& caso : casos) {
        EXPECT_GT(Numero(db_, caso.cuenta), 0) << caso.nombre;
    }
}

// Codes at width 4, references that lead somewhere, dates in ISO form. None may find a row.
TEST_F(BaseDemo, LosDatosSonCoherentes) {
    struct Caso {
        const char* nombre;
        const char* cuenta;
    };
    const Caso casos[] = {
        {"listas de ancho 4",
         "SELECT count(*) FROM V_MA_PRECIOSCAB WHERE length(IDLISTA) <> 4 "
         "OR IDLISTA NOT LIKE ' %'"},
        {"rubros de ancho 4", "SELECT count(*) FROM V_TA_RUBROS WHERE length(IdRubro) <> 4"},
        {"marcas de ancho 4",
         "SELECT count(*) FROM V_TA_TIPOARTICULO WHERE length(IdTipoArticulo) <> 4"},
        {"rubro existente",
         "SELECT count(*) FROM V_MA_ARTICULOS a WHERE NOT EXISTS (SELECT 1 "
         "FROM V_TA_RUBROS r WHERE r.IdRubro = a.RUBRO)"},
        {"familia existente",
         "SELECT count(*) FROM V_MA_ARTICULOS a WHERE NOT EXISTS (SELECT 1 "
         "FROM V_TA_FAMILIAS f WHERE f.IdFamilia = a.IDFAMILIA)"},
        {"marca existente",
         "SELECT count(*) FROM V_MA_ARTICULOS a WHERE NOT EXISTS (SELECT 1 "
         "FROM V_TA_TIPOARTICULO t WHERE t.IdTipoArticulo = a.TIPO)"},
        {"proveedor existente",
         "SELECT count(*) FROM V_MA_ARTICULOS a WHERE a.CUENTAPROVEEDOR IS NOT NULL AND NOT "
         "EXISTS (SELECT 1 FROM VT_PROVEEDORES p WHERE p.CODIGO = a.CUENTAPROVEEDOR)"},
        {"precio de lista existente",
         "SELECT count(*) FROM MA_PRECIOS p WHERE NOT EXISTS "
         "(SELECT 1 FROM MA_PRECIOSCAB c WHERE c.IdLista = p.IdLista)"},
        {"tasa nula", "SELECT count(*) FROM V_MA_ARTICULOS WHERE TASAIVA IS NULL"},
        {"fechas ISO",
         "SELECT count(*) FROM V_MA_ARTICULOS WHERE (FHOFERTADESDE IS NULL) <> (FHOFERTAHASTA IS "
         "NULL) OR FHOFERTADESDE NOT GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]' OR "
         "FHOFERTAHASTA NOT GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]' OR "
         "FHOFERTADESDE > FHOFERTAHASTA"},
        {"clase 4 nula en lista de venta",
         "SELECT count(*) FROM v_ma_precios WHERE tipolista = 'V' AND precio4 IS NULL"},
    };
    // Each check must count zero offending rows.
    for (const Caso& caso : casos) {
        EXPECT_EQ(Numero(db_, caso.cuenta), 0) << caso.nombre;
    }
    // The view holds exactly the number of articles asked for with --articulos.
    EXPECT_EQ(Numero(db_, "SELECT count(*) FROM V_MA_ARTICULOS"), 1000);
    // The generated file uses write-ahead logging.
    EXPECT_EQ(Filas(db_, "PRAGMA journal_mode")[0][0], "wal");
}

TEST(Demo, LaMismaSemillaDaElMismoContenidoYOtraSemillaOtro) {
    QTemporaryDir carpeta;
    auto generar = [&](const char* nombre, const char* semilla) {
        const QString archivo = carpeta.filePath(QString::fromLatin1(nombre));
        // Seed and today are fixed, so the content can depend on nothing else.
        const Corrida c = Generar(
            {"--articulos", "1000", "--semilla", semilla, "--hoy", kHoy, "--salida", archivo});
        EXPECT_EQ(c.codigo, 0) << c.errores.toStdString();
        // A good run prints exactly one line on standard output.
        EXPECT_EQ(c.salida.count(u'\n'), 1) << c.salida.toStdString();
        BaseAbierta db = Abrir(archivo);
        // A file that cannot be opened gives a digest of 0, which then fails the comparisons
        // below.
        return db ? Huella(db.get()) : 0;
    };
    const std::uint64_t a = generar("a.db", "42");
    const std::uint64_t b = generar("b.db", "42");
    const std::uint64_t c = generar("c.db", "43");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(Demo, OpcionesIncorrectasTerminanConDosSinCrearElArchivo) {
    QTemporaryDir carpeta;
    const QString archivo = carpeta.filePath(QStringLiteral("x.db"));
    // The cases are: no arguments, a missing value, a missing --articulos, a missing --salida,
    // non-numeric, negative or suffixed counts, a bad seed, an impossible date, an unknown option,
    // and --salida without a value.
    const QStringList casos[] = {
        {},
        {"--articulos"},
        {"--salida", archivo},
        {"--articulos", "10"},
        {"--articulos", "diez", "--salida", archivo},
        {"--articulos", "-3", "--salida", archivo},
        {"--articulos", "10x", "--salida", archivo},
        {"--articulos", "10", "--salida", archivo, "--semilla", "abc"},
        {"--articulos", "10", "--salida", archivo, "--hoy", "2024-02-30"},
        {"--articulos", "10", "--salida", archivo, "--colores"},
        {"--articulos", "10", "--salida"},
    };
    for (const QStringList& argumentos : casos) {
        const Corrida c = Generar(argumentos);
        // Each one exits with 2 and prints the usage line on standard error.
        EXPECT_EQ(c.codigo, 2) << argumentos.join(u' ').toStdString();
        EXPECT_TRUE(c.errores.contains(QStringLiteral("uso: margenes-demo")))
            << c.errores.toStdString();
        // The output file must not exist afterwards, so options are checked before anything is
        // written.
        EXPECT_FALSE(QFileInfo::exists(archivo)) << argumentos.join(u' ').toStdString();
    }
}

TEST(Demo, NoSobrescribeUnArchivoSalvoConReemplazar) {
    QTemporaryDir carpeta;
    const QString archivo = carpeta.filePath(QStringLiteral("x.db"));
    {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no es una base");
    }
    // Without --reemplazar the generator exits with 1 and names the option in its message.
    Corrida c = Generar({"--articulos", "5", "--salida", archivo});
    EXPECT_EQ(c.codigo, 1);
    EXPECT_TRUE(c.errores.contains(QStringLiteral("--reemplazar"))) << c.errores.toStdString();
    // 14 is the length of "no es una base", so the file was not touched.
    EXPECT_EQ(QFileInfo(archivo).size(), 14);

    // With --reemplazar the same file becomes a database holding exactly the 5 articles asked for.
    c = Generar({"--articulos", "5", "--reemplazar", "--salida", archivo});
    ASSERT_EQ(c.codigo, 0) << c.errores.toStdString();
    BaseAbierta db = Abrir(archivo);
    EXPECT_EQ(Numero(db.get(), "SELECT count(*) FROM MA_ARTICULOS"), 5);
}

// --- On the test server ---------------------------------------------------------------------

namespace db = margenes::db;
using margenes::Valor;

// A database of its own on the test server (MARGENES_POSTGRESQL), copied from the schema's
// template and dropped at the end, with its command text for the generator.
class BaseEnServidor {
  public:
    // Every object gets a fresh database on the test server.
    BaseEnServidor() : base_(margenes::prueba::Motor::PostgreSQL) {}

    // The command text, with another password when one is given.
    QString Comando(const QString& clave = QString()) const {
        // No password given means the command text is returned as is. Otherwise it is rebuilt from
        // its parsed parts with the given password. An empty but non-null text would rebuild it
        // with an empty password.
        if (clave.isNull()) return base_.TextoComando();
        const margenes::TextoComando v = margenes::LeerTextoComando(base_.TextoComando()).valores;
        return QStringLiteral("@server=%1; @dbname=%2; @usuario=%3; @Password=%4;")
            .arg(v.servidor, v.baseDatos, v.usuario, clave);
    }
    QString Conexion() const { return base_.TextoConexion(); }
    // The real password, used only to check that the generator never prints it.
    QString Clave() const { return margenes::LeerTextoComando(base_.TextoComando()).valores.clave; }

  private:
    margenes::prueba::BaseNueva base_;
};

// A cell in a form both engines give alike: numbers as numbers (21 and 21.0000 are one value),
// flags as 0/1,
// dates in ISO form, texts without trailing blanks (the server drops them on the way in; texts
// compare without them on both engines).
QString TextoDe(const Valor& v) {
    // Example: an integer 21 and a money value 21.0000 both print as "21". The format keeps 15
    // significant digits.
    switch (v.tipo()) {
        case Valor::Tipo::Vacio:
        case Valor::Tipo::Nulo:
            return QStringLiteral("<null>");
        case Valor::Tipo::Booleano:
            // A BIT column of the embedded engine reads as a flag, the server's smallint as 0/1.
            return v.ComoBooleano() ? QStringLiteral("1") : QStringLiteral("0");
        case Valor::Tipo::Entero:
        case Valor::Tipo::Doble:
        case Valor::Tipo::Moneda:
            return QString::number(v.ComoDoble(), 'g', 15);
        case Valor::Tipo::Fecha: {
            const QDateTime f = v.ComoFecha();
            // A time of midnight prints only the date; any other time prints with seconds.
            return f.time() == QTime(0, 0) ? f.date().toString(Qt::ISODate)
                                           : f.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
        case Valor::Tipo::Texto:
            break;
    }
    // Texts lose their trailing blanks, which are dropped on the way into the server.
    return margenes::RecortarDer(v.ComoTexto());
}

// Every row of a table, each as the text of its cells, sorted.
QStringList FilasOrdenadas(db::Connection& c, const QString& tabla) {
    // Only the first result set is used. No result set gives an empty list.
    const auto resultados = c.ConMotor(
        [&](db::Motor& m) { return m.Ejecutar(QStringLiteral("SELECT * FROM %1").arg(tabla)); });
    QStringList filas;
    if (resultados.isEmpty()) return filas;
    for (const QList<Valor>& fila : resultados.first().filas) {
        QStringList celdas;
        for (const Valor& v : fila) celdas << TextoDe(v);
        filas << celdas.join(QStringLiteral(" | "));
    }
    // Sorting makes the comparison independent of each engine's row order.
    filas.sort();
    return filas;
}

// Every table of the file (the embedded engine's procedure table aside) holds on the server the
// same rows as in the file.
void MismasFilas(const QString& archivo, const QString& conexion) {
    db::Connection local;
    // The file is read through the program's own connection, so both sides turn cells into Valor
    // by the same path.
    local.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database=%1;").arg(archivo));
    db::Connection servidor;
    servidor.Open(conexion);
    BaseAbierta sqlite = Abrir(archivo);
    // The table list comes from the file itself, skipping SQLite's internal tables and the
    // procedure table.
    const auto tablas = Filas(sqlite.get(),
                              "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                              "LIKE 'sqlite%' AND name <> 'sys_procedimientos' ORDER BY name");
    // Requiring more than 20 tables keeps an empty list from passing the check.
    ASSERT_GT(tablas.size(), 20u);
    for (const auto& t : tablas) {
        const QString tabla = QString::fromStdString(t[0]);
        const QStringList enArchivo = FilasOrdenadas(local, tabla);
        const QStringList enServidor = FilasOrdenadas(servidor, tabla);
        // The first mismatch ends the comparison, so one difference does not bring a flood of
        // failures.
        ASSERT_EQ(enServidor.size(), enArchivo.size()) << tabla.toStdString();
        for (qsizetype i = 0; i < enArchivo.size(); ++i) {
            ASSERT_EQ(enServidor[i].toStdString(), enArchivo[i].toStdString())
                << tabla.toStdString();
        }
    }
}

void SinClave(const Corrida& c, const QString& clave) {
    // The password must not appear in either output stream.
    EXPECT_FALSE(c.salida.contains(clave)) << "la clave aparece en la salida";
    EXPECT_FALSE(c.errores.contains(clave)) << "la clave aparece en los errores";
}

// The same seed to a file and to the server gives the same rows; a database that already holds
// articles is refused and left as it was; --reemplazar loads it again with another seed.
TEST(DemoEnServidor, LasMismasFilasQueElArchivoSoloReemplazaConReemplazar) {
    QTemporaryDir carpeta;
    BaseEnServidor base;
    auto archivoDe = [&](const char* semilla) {
        const QString archivo = carpeta.filePath(QStringLiteral("s%1.db").arg(semilla));
        const Corrida c = Generar(
            {"--articulos", "1500", "--semilla", semilla, "--hoy", kHoy, "--salida", archivo});
        EXPECT_EQ(c.codigo, 0) << c.errores.toStdString();
        return archivo;
    };
    auto alServidor = [&](const char* semilla, bool reemplazar) {
        // The command text goes in as the --salida value, as the program's own connection text
        // would.
        QStringList argumentos{"--articulos", "1500", "--semilla", semilla, "--hoy", kHoy};
        if (reemplazar) argumentos << "--reemplazar";
        const Corrida c = Generar(argumentos << "--salida" << base.Comando());
        SinClave(c, base.Clave());
        return c;
    };

    Corrida c = alServidor("7", false);
    ASSERT_EQ(c.codigo, 0) << c.errores.toStdString();
    // Standard output reports the number of articles loaded.
    EXPECT_TRUE(c.salida.contains(QStringLiteral("1500 artículos"))) << c.salida.toStdString();
    const QString siete = archivoDe("7");
    MismasFilas(siete, base.Conexion());

    c = alServidor("8", false);
    // The database already holds articles, so the run is refused with exit code 1.
    EXPECT_EQ(c.codigo, 1);
    EXPECT_TRUE(c.errores.contains(QStringLiteral("ya tiene artículos")) &&
                c.errores.contains(QStringLiteral("--reemplazar")))
        << c.errores.toStdString();
    // Still equal to the seed-7 file, so the refused run changed nothing.
    MismasFilas(siete, base.Conexion());

    c = alServidor("8", true);
    ASSERT_EQ(c.codigo, 0) << c.errores.toStdString();
    // The replaced content matches a file generated with seed 8.
    MismasFilas(archivoDe("8"), base.Conexion());

    // Copied row ids do not stop the program's own inserts: the counters went on past them.
    db::Connection servidor;
    servidor.Open(base.Conexion());
    // The new code is expected not to collide with any copied row.
    EXPECT_NO_THROW(servidor.Execute(QStringLiteral(
        "INSERT INTO MA_CONTACTOS (Codigo, Nombre_y_Apellido) VALUES ('100001', 'Otro')")));
}

// Each refusal says why, changes nothing and never shows the password.
TEST(DemoEnServidor, RehusaSinEsquemaSinServidorPostgresYConClaveErronea) {
    BaseEnServidor incompleta;
    {
        db::Connection c;
        c.Open(incompleta.Conexion());
        c.Execute(QStringLiteral("DROP TABLE MA_PRECIOS CASCADE"));
    }
    Corrida c = Generar({"--articulos", "10", "--salida", incompleta.Comando()});
    EXPECT_EQ(c.codigo, 1);
    // The error names the missing table and the folder holding the server schema.
    EXPECT_TRUE(c.errores.contains(QStringLiteral("faltan tablas")) &&
                c.errores.contains(QStringLiteral("MA_PRECIOS")) &&
                c.errores.contains(QStringLiteral("data/schema/postgresql")))
        << c.errores.toStdString();
    SinClave(c, incompleta.Clave());

    const QString otraClave = QStringLiteral("NoEsLaClave-7731");
    // Only the password differs from the working command text.
    c = Generar({"--articulos", "10", "--salida", incompleta.Comando(otraClave)});
    EXPECT_EQ(c.codigo, 1);
    EXPECT_TRUE(c.errores.contains(QStringLiteral("no se puede conectar")))
        << c.errores.toStdString();
    SinClave(c, otraClave);

    // This command text names a server other than the test PostgreSQL. The generator treats it as
    // a usage error (exit 2) and mentions PostgreSQL in the message.
    c = Generar({"--articulos", "10", "--salida",
                 "@server=SRV01; @dbname=margenes; @usuario=sa; @Password=Secreto-991;"});
    EXPECT_EQ(c.codigo, 2);
    EXPECT_TRUE(c.errores.contains(QStringLiteral("PostgreSQL"))) << c.errores.toStdString();
    SinClave(c, QStringLiteral("Secreto-991"));
}

}  // namespace

int main(int argc, char** argv) {
    // The core application object exists before any test starts; no widgets are used in this file.
    QCoreApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
