// Statement rewriting: the restricted views for users who are not administrators, the Oracle
// translation of the SQL Server forms the program writes, and the TOP rewriting of queries.
#include <gtest/gtest.h>

#include "db/db_dll.h"
#include "db/dialect.h"
#include "runtime/error_ejecucion.h"
#include "startup/variables_globales.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& texto, std::ostream* os) {
    *os << '"' << texto.toStdString() << '"';
}

namespace margenes {
namespace {

const QString kOracle =
    QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=u;Password=p;");
const QString kSqlServer =
    QStringLiteral("PROVIDER=SQLOLEDB;Server=SRV01;Database =Ventas;UId=u;Pwd=p;");

struct Caso {
    const char* entrada;
    const char* salida;
};

long NumeroDeError(const std::function<void()>& accion) {
    try {
        accion();
    } catch (const ErrorEjecucion& e) {
        return e.Numero();
    }
    return 0;
}

TEST(Sinonimos, UsuarioNoAdministradorVeLasVistasRestringidas) {
    const Caso casos[] = {
        // A name at the very end has no listed form; with a blank after it, it is rewritten.
        {"SELECT * FROM MA_CUENTAS", "SELECT * FROM MA_CUENTAS"},
        {"SELECT * FROM MA_CUENTAS WHERE Codigo = '1'",
         "SELECT * FROM SS_MA_CUENTAS WHERE Codigo = '1'"},
        {"SELECT * FROM @Admin_MA_CUENTAS c JOIN MA_CUENTAS d ON 1=1",
         "SELECT * FROM MA_CUENTAS c JOIN SS_MA_CUENTAS d ON 1=1"},
        {"SELECT ma_cuentas.Codigo,V_TA_CAJAS.x FROM (v_ta_familias f)",
         "SELECT SS_MA_CUENTAS.Codigo,SS_V_TA_CAJAS.x FROM (SS_V_TA_FAMILIAS f)"},
        {"{MA_CUENTAS.Codigo} AND V_TA_DEPOSITO.x",
         "{SS_MA_CUENTAS.Codigo} AND SS_V_TA_DEPOSITO.x"},
        {"FROM AC_CUENTASDIARIO a, AC_CUENTASDIARIO_CCOSTO b",
         "FROM SS_AC_CUENTASDIARIO a, SS_AC_CUENTAS_DIARIO_CCOSTO b"},
        // A mention of MV_ASIENTOS stops the rewriting, apart from "@Admin_".
        {"SELECT * FROM MV_ASIENTOS m, MA_CUENTAS c, @Admin_V_TA_CAJAS k",
         "SELECT * FROM MV_ASIENTOS m, MA_CUENTAS c, V_TA_CAJAS k"},
    };
    DB_Dll d;
    d.gEsAdmin = false;
    gSSConfidencialidad = false;
    for (const Caso& c : casos) {
        EXPECT_EQ(d.SS_TSinonimos(QString::fromLatin1(c.entrada)), QString::fromLatin1(c.salida))
            << c.entrada;
    }
    gSSConfidencialidad = true;
    EXPECT_EQ(d.SS_TSinonimos(QStringLiteral("SELECT * FROM MV_ASIENTOS m, MA_CUENTAS c")),
              QStringLiteral("SELECT * FROM SS_MV_ASIENTOS m, SS_MA_CUENTAS c"));
    gSSConfidencialidad = false;

    d.gEsAdmin = true;
    EXPECT_EQ(d.SS_TSinonimos(QStringLiteral("SELECT * FROM MA_CUENTAS c, @Admin_V_TA_CAJAS k")),
              QStringLiteral("SELECT * FROM MA_CUENTAS c, V_TA_CAJAS k"));
}

TEST(DiccionarioOracle, ReglasEnOrden) {
    const Caso casos[] = {
        // Rule 1: the limit goes before ORDER BY, with AND when there is a WHERE.
        {"SELECT TOP 10 * FROM MA_ARTICULOS WHERE Rubro = 'A' ORDER BY IdArticulo",
         "SELECT  * FROM MA_ARTICULOS WHERE Rubro = 'A'    AND ROWNUM <= 10  ORDER BY IdArticulo"},
        {"select top 5 Codigo from MA_CUENTAS",
         "select  Codigo from MA_CUENTAS  WHERE ROWNUM <= 5  "},
        {"SELECT TOP 3 Rubro, count(*) FROM MA_ARTICULOS GROUP BY Rubro ORDER BY Rubro",
         "SELECT  Rubro, count(*) FROM MA_ARTICULOS    WHERE ROWNUM <= 3  GROUP BY Rubro ORDER BY "
         "Rubro "},
        // Rule 2: one to four blanks before the parenthesis, and a blank before LEN.
        {"SELECT a FROM T WHERE LEN(a) > 3 AND len (b) = 1 AND Len    (c) = 2",
         "SELECT a FROM T WHERE LENGTH(a) > 3 AND LENGTH(b) = 1 AND LENGTH(c) = 2"},
        {"LEN(a) AS n FROM T", "LEN(a) AS n FROM T"},
        {"SELECT LEN     (a) FROM T", "SELECT LEN     (a) FROM T"},
        // Rule 3.
        {"SELECT [Precio Lista] FROM [MA_PRECIOS]", "SELECT \"Precio Lista\" FROM \"MA_PRECIOS\""},
        // Rule 4: dates in day/month/year and ISO form; codes and names stay quoted.
        {"SELECT * FROM MV WHERE Fecha >= '31/12/2024' AND Codigo = '0012' AND Nombre = "
         "'O''Brien'",
         "SELECT * FROM MV WHERE Fecha >= TO_DATE('31/12/2024','DD/MM/YYYY') AND Codigo = '0012' "
         "AND Nombre = 'O''Brien'"},
        {"SELECT * FROM MV WHERE Fecha = '1/2/2024' OR Fecha = '2024-12-31'",
         "SELECT * FROM MV WHERE Fecha = TO_DATE('01/02/2024','DD/MM/YYYY') OR Fecha = "
         "TO_DATE('31/12/2024','DD/MM/YYYY')"},
        {"SELECT * FROM MV WHERE Codigo = '31/02/2024' OR Codigo = '12/2024'",
         "SELECT * FROM MV WHERE Codigo = '31/02/2024' OR Codigo = '12/2024'"},
        // A literal already converted, or one that occurs twice, is converted once.
        {"SELECT * FROM MV WHERE F = TO_DATE('31/12/2024','DD/MM/YYYY')",
         "SELECT * FROM MV WHERE F = TO_DATE('31/12/2024','DD/MM/YYYY')"},
        {"SELECT * FROM MV WHERE F >= '31/12/2024' AND G <= '31/12/2024'",
         "SELECT * FROM MV WHERE F >= TO_DATE('31/12/2024','DD/MM/YYYY') AND G <= "
         "TO_DATE('31/12/2024','DD/MM/YYYY')"},
        // Rules 5 and 6, then 8: style 103 only inside TO_CHAR(.
        {"SELECT CHARINDEX('-', Codigo) FROM T", "SELECT InStr('-', Codigo) FROM T"},
        {"SELECT CONVERT(NVARCHAR,Fecha,103), convert(int,Codigo) FROM T",
         "SELECT TO_CHAR(Fecha,'DD/MM/YYYY'), TO_NUMBER(Codigo) FROM T"},
        {"SELECT Codigo FROM T WHERE Numero = 103", "SELECT Codigo FROM T WHERE Numero = 103"},
        // Rule 7: only from the first WHERE on.
        {"SELECT Vacio = '' FROM T WHERE Nombre = '' AND Rubro=''",
         "SELECT Vacio = '' FROM T WHERE Nombre  IS NULL  AND Rubro IS NULL "},
        // Rules 9 and 10 (a 103 inside another function is left alone).
        {"SELECT SUBSTRING(Codigo,1,2), ISNULL(Nombre,103) FROM T",
         "SELECT SUBSTR(Codigo,1,2), NVL(Nombre,103) FROM T"},
        // One word or none.
        {"len", "LENGTH"},
        {"Len", "LENGTH"},
        {"Codigo", "Codigo"},
        {"", ""},
    };
    DB_Dll d;
    d.gConnString = kOracle;
    for (const Caso& c : casos) {
        const QString entrada = QString::fromLatin1(c.entrada);
        EXPECT_EQ(d.ORACLE_Dicc(entrada), QString::fromLatin1(c.salida)) << c.entrada;
    }
}

TEST(DiccionarioOracle, TextosQueNoPuedeTraducir) {
    DB_Dll d;
    d.gConnString = kOracle;
    const char* malos[] = {
        "SELECT * FROM T WHERE Nombre = 'O'Brien'",  // odd number of quotes
        "SELECT TOP 10",                             // row count without a blank after it
    };
    for (const char* texto : malos) {
        EXPECT_EQ(NumeroDeError([&] { d.ORACLE_Dicc(QString::fromLatin1(texto)); }),
                  err::kLlamadaNoValida)
            << texto;
    }
}

TEST(DiccionarioOracle, SinConexionOracleNoCambiaNada) {
    DB_Dll d;
    for (const QString& conexion : {kSqlServer, QString()}) {
        d.gConnString = conexion;
        for (const char* texto : {"SELECT TOP 10 * FROM [T] WHERE F = '31/12/2024' ORDER BY a",
                                  "len", "SELECT * FROM T WHERE Nombre = 'O'Brien'"}) {
            EXPECT_EQ(d.ORACLE_Dicc(QString::fromLatin1(texto)), QString::fromLatin1(texto));
        }
    }
}

TEST(DiccionarioOracle, SoloElProveedorDecideElDialecto) {
    struct CasoConexion {
        const char* texto;
        bool oracle;
    };
    const CasoConexion casos[] = {
        {"Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=u;Password=p;", true},
        {"provider = oraoledb.oracle ; data source=XE;", true},
        {"Provider=MSDAORA;Data Source=XE;", true},
        // Names that merely contain the word: the embedded engine and SQL Server stay themselves.
        {"PROVIDER=SQLOLEDB;Server=sqlite;Database =oracle_demo.db;UId=u;Pwd=p;", false},
        {"PROVIDER=SQLOLEDB;Server=ORACLE01;Database =Ventas;UId=oracle;Pwd=Oracle;", false},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/srv/oracle/base.mdb;", false},
        {"DSN=oracle_demo.db; UID=u; PWD=p", false},
        {"", false},
    };
    for (const CasoConexion& c : casos) {
        EXPECT_EQ(EsConexionOracle(QString::fromLatin1(c.texto)), c.oracle) << c.texto;
        DB_Dll d;
        d.gConnString = QString::fromLatin1(c.texto);
        const QString sql = QStringLiteral("SELECT TOP 10 * FROM T WHERE isnull(a,0) = 1");
        EXPECT_EQ(d.ORACLE_Dicc(sql) != sql, c.oracle) << c.texto;
    }
}

TEST(ConvierteTop, FormaOracleSegunLaConexionPrincipal) {
    const QString anterior = DB().gConnString;
    DB().gConnString = kOracle;
    const Caso casos[] = {
        {"SELECT TOP 5 * FROM T", "SELECT  *  FROM T WHERE ROWNUM <=  5 "},
        {"select top 1 * from T where a = 1", "select  *  from T where a = 1 WHERE ROWNUM <=  1 "},
        {"SELECT * FROM T", "SELECT * FROM T"},
        {"LEN", "LENGTH"},
        {"len", "LENGTH"},
        {"Codigo", "Codigo"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(ConvierteTop(QString::fromLatin1(c.entrada)), QString::fromLatin1(c.salida))
            << c.entrada;
    }
    EXPECT_EQ(NumeroDeError([] { ConvierteTop(QStringLiteral("SELECT TOP 5 Codigo FROM T")); }),
              err::kLlamadaNoValida);

    // The instance's own text does not count: the main connection's does.
    DB().gConnString = kSqlServer;
    DB_Dll oracle;
    oracle.gConnString = kOracle;
    EXPECT_EQ(ConvierteTop(QStringLiteral("SELECT TOP 5 * FROM T")),
              QStringLiteral("SELECT TOP 5 * FROM T"));
    EXPECT_EQ(ConvierteTop(QStringLiteral("len")), QStringLiteral("len"));
    DB().gConnString = anterior;
}

}  // namespace
}  // namespace margenes
