#include "platform/db/tsql/tsql.h"

#include <gtest/gtest.h>

#include <ostream>

namespace margenes::db::tsql {

// Readable failure messages: the class, the text and, for procedures, the arguments.
void PrintTo(const Sentencia& s, std::ostream* os) {
    static const char* const clases[] = {"Consulta", "Comienzo", "Confirmar", "Deshacer",
                                         "Procedimiento"};
    *os << clases[static_cast<int>(s.clase)] << " [" << s.texto.toStdString() << "]";
    if (s.clase != Sentencia::Clase::Procedimiento) return;
    *os << " " << s.procedimiento.toStdString() << "(";
    for (const Valor& v : s.argumentos) {
        switch (v.tipo()) {
            case Valor::Tipo::Nulo:
                *os << "NULL";
                break;
            case Valor::Tipo::Texto:
                *os << "text:'" << v.ComoTexto().toStdString() << "'";
                break;
            case Valor::Tipo::Entero:
                *os << "whole:" << v.ComoTexto().toStdString();
                break;
            case Valor::Tipo::Doble:
                *os << "double:" << v.ComoTexto().toStdString();
                break;
            default:
                *os << "other:" << v.ComoTexto().toStdString();
        }
        *os << ";";
    }
    *os << ")";
}

namespace {

QString U(const char* texto) {
    return QString::fromUtf8(texto);
}

Sentencia Consulta(const char* texto) {
    Sentencia s;
    s.texto = U(texto);
    return s;
}

Sentencia De(Sentencia::Clase clase, const char* texto) {
    Sentencia s;
    s.clase = clase;
    s.texto = U(texto);
    return s;
}

Sentencia Comienzo(const char* texto) {
    return De(Sentencia::Clase::Comienzo, texto);
}
Sentencia Confirmar(const char* texto) {
    return De(Sentencia::Clase::Confirmar, texto);
}
Sentencia Deshacer(const char* texto) {
    return De(Sentencia::Clase::Deshacer, texto);
}

Sentencia Proc(const char* texto, const char* nombre, QList<Valor> argumentos) {
    Sentencia s = De(Sentencia::Clase::Procedimiento, texto);
    s.procedimiento = U(nombre);
    s.argumentos = std::move(argumentos);
    return s;
}

Valor Txt(const char* texto) {
    return Valor(U(texto));
}
Valor Ent(long long n) {
    return Valor(n);
}

struct Caso {
    const char* nombre;
    const char* entrada;
    QList<Sentencia> esperado;
};

void Verificar(const std::vector<Caso>& casos, Dialecto dialecto) {
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        EXPECT_EQ(Traducir(U(caso.entrada), dialecto), caso.esperado);
    }
}

// The statements as the program composes them, odd blanks included.
TEST(Traducir, SentenciasDelProgramaEnSQLite) {
    const std::vector<Caso> casos = {
        // The date of the offer filter as an ODBC escape, read alike by every server.
        {"fecha con escape ODBC",
         "SELECT 1 FROM t WHERE FhOfertaDesde <= {d '2026-12-12'} AND FhOfertaHasta >= { d "
         "'2026-12-12' } AND x = 'a{d}'",
         {Consulta("SELECT 1 FROM t WHERE FhOfertaDesde <= '2026-12-12' COLLATE NOCASE AND "
                   "FhOfertaHasta >= '2026-12-12' COLLATE NOCASE AND x = 'a{d}' COLLATE NOCASE")}},
        // Price lists of the report window.
        {"listas de precios",
         "SELECT IDLISTA, NOMBRE FROM V_MA_PRECIOSCAB WHERE TIPOLISTA='V'",
         {Consulta(
             "SELECT IDLISTA, NOMBRE FROM V_MA_PRECIOSCAB WHERE TIPOLISTA='V' COLLATE NOCASE")}},

        // Margin table generation.
        {"articulos con todos los filtros",
         "SELECT VT_MA_PRECIOS_Articulos.IDARTICULO, isnull(VT_MA_PRECIOS_Articulos.costo,0) as "
         "costo,  isnull(mkteorico,0)as mkteorico ,isnull(VT_MA_PRECIOS_Articulos.precio4,0) as "
         "Precio, TaSaIva,VT_MA_PRECIOS_Articulos.EXENTO, ConIva from VT_MA_PRECIOS_Articulos  "
         "INNER JOIN V_MA_ARTICULOS ON VT_MA_PRECIOS_Articulos.IDARTICULO = "
         "V_MA_ARTICULOS.IDARTICULO  WHERE VT_MA_PRECIOS_Articulos.TIPOLISTA='V' AND "
         "VT_MA_PRECIOS_Articulos.SUSPENDIDO = 0  AND VT_MA_PRECIOS_Articulos.rubro>='0001' AND "
         "VT_MA_PRECIOS_Articulos.rubro<='0009' AND "
         "VT_MA_PRECIOS_Articulos.cuentaproveedor>='P01' AND "
         "(VT_MA_PRECIOS_Articulos.IDFAMILIA LIKE'12%') AND VT_MA_PRECIOS_Articulos.TIPO>='0002' "
         "AND VT_MA_PRECIOS_Articulos.FhOfertaDesde >= '12/12/2026' AND "
         "VT_MA_PRECIOS_Articulos.FhOfertaDesde <= '12/12/2026' AND "
         "VT_MA_PRECIOS_Articulos.IDLISTA='0001'",
         {Consulta("SELECT VT_MA_PRECIOS_Articulos.IDARTICULO, "
                   "coalesce(VT_MA_PRECIOS_Articulos.costo,0) as costo,  coalesce(mkteorico,0)as "
                   "mkteorico ,coalesce(VT_MA_PRECIOS_Articulos.precio4,0) as Precio, "
                   "TaSaIva,VT_MA_PRECIOS_Articulos.EXENTO, ConIva from VT_MA_PRECIOS_Articulos  "
                   "INNER JOIN V_MA_ARTICULOS ON VT_MA_PRECIOS_Articulos.IDARTICULO = "
                   "V_MA_ARTICULOS.IDARTICULO  WHERE VT_MA_PRECIOS_Articulos.TIPOLISTA='V' COLLATE "
                   "NOCASE AND VT_MA_PRECIOS_Articulos.SUSPENDIDO = 0  AND "
                   "VT_MA_PRECIOS_Articulos.rubro>='0001' COLLATE NOCASE AND "
                   "VT_MA_PRECIOS_Articulos.rubro<='0009' COLLATE NOCASE AND "
                   "VT_MA_PRECIOS_Articulos.cuentaproveedor>='P01' COLLATE NOCASE AND "
                   "(VT_MA_PRECIOS_Articulos.IDFAMILIA LIKE'12%') AND "
                   "VT_MA_PRECIOS_Articulos.TIPO>='0002' COLLATE NOCASE AND "
                   "VT_MA_PRECIOS_Articulos.FhOfertaDesde >= '12/12/2026' COLLATE NOCASE AND "
                   "VT_MA_PRECIOS_Articulos.FhOfertaDesde <= '12/12/2026' COLLATE NOCASE AND "
                   "VT_MA_PRECIOS_Articulos.IDLISTA='0001' COLLATE NOCASE")}},
        {"precio de una lista comparada",
         "Select ConIva, precio4 as precio from v_ma_precios where idarticulo = '0000123' and  "
         "idlista='0002'",
         {Consulta("Select ConIva, precio4 as precio from v_ma_precios where idarticulo = "
                   "'0000123' COLLATE NOCASE and  idlista='0002' COLLATE NOCASE")}},
        {"borrado de las filas del usuario",
         "DELETE Aux_Articulos where USUARIO = 'PC01|ana|margenes' ",
         {Consulta(
             "DELETE FROM Aux_Articulos where USUARIO = 'PC01|ana|margenes' COLLATE NOCASE")}},
        {"grabacion de un articulo",
         "EXEC ABM_QUENARO 'dep','12/12/2026','0000123',82.6446,0,14.99,90.5,0,0,0,"
         "'PC01|ana|margenes'",
         {Proc("EXEC ABM_QUENARO 'dep','12/12/2026','0000123',82.6446,0,14.99,90.5,0,0,0,"
               "'PC01|ana|margenes'",
               "ABM_QUENARO",
               {Txt("dep"), Txt("12/12/2026"), Txt("0000123"), Valor(82.6446), Ent(0), Valor(14.99),
                Valor(90.5), Ent(0), Ent(0), Ent(0), Txt("PC01|ana|margenes")})}},

        // Report files.
        {"reportes",
         "SELECT * FROM TA_REPORTES  with(nolock)  WHERE NOMBRE = 'PC01|ana|RP_Quenaro'",
         {Consulta(
             "SELECT * FROM TA_REPORTES  WHERE NOMBRE = 'PC01|ana|RP_Quenaro' COLLATE NOCASE")}},

        // Configuration and global settings.
        {"configuracion",
         "SELECT VALOR, valoraux FROM ta_configuracion with(nolock)  WHERE CLAVE = 'piva'",
         {Consulta(
             "SELECT VALOR, valoraux FROM ta_configuracion  WHERE CLAVE = 'piva' COLLATE NOCASE")}},
        {"configuracion en mayusculas",
         "SELECT VALOR, VALORAUX FROM TA_CONFIGURACION WITH(NOLOCK)  WHERE CLAVE = '[FECHA "
         "HASTA]'",
         {Consulta("SELECT VALOR, VALORAUX FROM TA_CONFIGURACION  WHERE CLAVE = '[FECHA HASTA]' "
                   "COLLATE NOCASE")}},
        {"configuracion para grabar",
         "SELECT * FROM ta_configuracion with(nolock)  WHERE CLAVE = ' TimeOut '",
         {Consulta("SELECT * FROM ta_configuracion  WHERE CLAVE = ' TimeOut ' COLLATE NOCASE")}},
        {"usuario",
         "Select * from ta_usuarios  with(nolock)  where Nombre = 'ana'",
         {Consulta("Select * from ta_usuarios  where Nombre = 'ana' COLLATE NOCASE")}},

        // Access control.
        {"permisos",
         "SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave , TA_MENU.Nombre  FROM "
         "TA_TAREAS  with(nolock) INNER JOIN TA_MENU ON TA_TAREAS.TAREA = TA_MENU.Clave  WHERE "
         "(TA_TAREAS.USUARIO = 'ana ') AND (TA_MENU.Proceso LIKE '%margenes%')",
         {Consulta("SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave , TA_MENU.Nombre  "
                   "FROM TA_TAREAS INNER JOIN TA_MENU ON TA_TAREAS.TAREA = TA_MENU.Clave  WHERE "
                   "(TA_TAREAS.USUARIO = 'ana ' COLLATE NOCASE) AND (TA_MENU.Proceso LIKE "
                   "'%margenes%')")}},
        {"guion del registro de acceso",
         "BEGIN TRANSACTION \r\r\rINSERT INTO Control_Acceso "
         "(Maquina,Usuario,Formulario,Tarea,Ingreso,NombreUsuario) VALUES "
         "('PC01','ANA','MARGENES','','12/12/26 10:30','ana')\r",
         {Comienzo("BEGIN TRANSACTION"),
          Consulta("INSERT INTO Control_Acceso "
                   "(Maquina,Usuario,Formulario,Tarea,Ingreso,NombreUsuario) VALUES "
                   "('PC01','ANA','MARGENES','','12/12/26 10:30','ana')")}},
        {"confirmacion", "COMMIT TRANSACTION", {Confirmar("COMMIT TRANSACTION")}},
        {"deshacer", "ROLLBACK TRANSACTION", {Deshacer("ROLLBACK TRANSACTION")}},

        // Statement scripts.
        {"guion de dos sentencias",
         "BEGIN TRANSACTION \r\r\rINSERT INTO T (a,b) VALUES ('1','x')\rUPDATE T SET a = "
         "'2',b = 'y'  WHERE a = '1'\r",
         {Comienzo("BEGIN TRANSACTION"), Consulta("INSERT INTO T (a,b) VALUES ('1','x')"),
          Consulta("UPDATE T SET a = '2' COLLATE NOCASE,b = 'y' COLLATE NOCASE  WHERE a = '1' "
                   "COLLATE NOCASE")}},
        {"guion con CRLF y LF",
         "BEGIN TRAN\r\nDELETE T WHERE a = 1\n\n  \nCOMMIT\r\n",
         {Comienzo("BEGIN TRAN"), Consulta("DELETE FROM T WHERE a = 1"), Confirmar("COMMIT")}},
        {"transacciones en otras formas",
         "begin transaction; commit tran; ROLLBACK WORK;rollback",
         {Comienzo("begin transaction"), Confirmar("commit tran"), Deshacer("ROLLBACK WORK"),
          Deshacer("rollback")}},

        // Probes.
        {"dato de una tabla",
         "SELECT TOP 1 * FROM ta_usuarios with(nolock)  WHERE LTRIM(RTRIM(nombre)) ='ana' ",
         {Consulta("SELECT * FROM ta_usuarios  WHERE LTRIM(RTRIM(nombre)) ='ana' COLLATE NOCASE "
                   "LIMIT 1")}},
        {"dato con condicion",
         "SELECT TOP 1 * FROM V_TA_CPTE with(nolock)  WHERE LTRIM(RTRIM(Codigo)) ='FA'  AND "
         "SISTEMA = 'Compras'",
         {Consulta("SELECT * FROM V_TA_CPTE  WHERE LTRIM(RTRIM(Codigo)) ='FA' COLLATE NOCASE  AND "
                   "SISTEMA = 'Compras' COLLATE NOCASE LIMIT 1")}},
        {"existe en tabla, texto",
         "SELECT TOP 1  * FROM V_TA_FAMILIAS with(nolock)  WHERE LTRIM(RTRIM(IDFAMILIA)) ='0101'",
         {Consulta("SELECT * FROM V_TA_FAMILIAS  WHERE LTRIM(RTRIM(IDFAMILIA)) ='0101' COLLATE "
                   "NOCASE LIMIT 1")}},
        {"existe en tabla, numero",
         "SELECT TOP 1 * FROM MA_POSICIONES with(nolock)  WHERE IDPOSICION = 12",
         {Consulta("SELECT * FROM MA_POSICIONES  WHERE IDPOSICION = 12 LIMIT 1")}},
        {"existe en tabla con su propio WHERE",
         "SELECT TOP 1 * FROM MA_CUENTAS with(nolock)   WHERE CODIGO = '11'",
         {Consulta("SELECT * FROM MA_CUENTAS   WHERE CODIGO = '11' COLLATE NOCASE LIMIT 1")}},
        {"existe en tabla sin TOP",
         "SELECT * FROM TA_CCOSTO with(nolock)   WHERE CODIGO ='0101'",
         {Consulta("SELECT * FROM TA_CCOSTO   WHERE CODIGO ='0101' COLLATE NOCASE")}},
        {"dato por fecha: el #...# queda para el motor",
         "SELECT TOP 1 * FROM MV_ASIENTOS with(nolock)  WHERE Fecha = #12/12/2026# ",
         {Consulta("SELECT * FROM MV_ASIENTOS  WHERE Fecha = #12/12/2026# LIMIT 1")}},
        {"maximo",
         "SELECT MAX(idarticulo) AS MAYOR FROM V_MA_ARTICULOS WHERE "
         "substring(ltrim(idarticulo),1,1)<>'0'",
         {Consulta("SELECT MAX(idarticulo) AS MAYOR FROM V_MA_ARTICULOS WHERE "
                   "substring(ltrim(idarticulo),1,1)<>'0' COLLATE NOCASE")}},
        {"minimo",
         "SELECT MIN(precio1) AS MENOR FROM V_MA_PRECIOS  with(nolock)  WHERE idlista = '0001'",
         {Consulta("SELECT MIN(precio1) AS MENOR FROM V_MA_PRECIOS  WHERE idlista = '0001' COLLATE "
                   "NOCASE")}},
        {"minimo sin condicion",
         "SELECT MIN(precio1) AS MENOR FROM V_MA_PRECIOS  with(nolock) ",
         {Consulta("SELECT MIN(precio1) AS MENOR FROM V_MA_PRECIOS")}},
        {"columna nueva",
         "ALTER TABLE dbo.Clientes ADD Saldo money Null  CONSTRAINT DF_Clientes_Saldo DEFAULT "
         "(0)",
         {Consulta("ALTER TABLE Clientes ADD Saldo money Null  CONSTRAINT DF_Clientes_Saldo "
                   "DEFAULT (0)")}},
        {"columna nueva sin valor por defecto",
         "ALTER TABLE dbo.Clientes ADD Saldo money Not Null ",
         {Consulta("ALTER TABLE Clientes ADD Saldo money Not Null")}},

        // Error rows.
        {"errores",
         "select  top 1 * from AUX_ERR  with(nolock) ",
         {Consulta("select  * from AUX_ERR LIMIT 1")}},

        // Lookups.
        {"consulta por definicion",
         "SELECT TOP 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock)  WHERE "
         "Dada_De_Baja = 0 ORDER BY RAZON_SOCIAL",
         {Consulta("SELECT RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  WHERE Dada_De_Baja = 0 "
                   "ORDER BY RAZON_SOCIAL LIMIT 1000")}},
        {"consulta por definicion sin orden",
         "SELECT TOP 250 IDRUBRO,DESCRIPCION FROM V_TA_RUBROS with(nolock) ",
         {Consulta("SELECT IDRUBRO,DESCRIPCION FROM V_TA_RUBROS LIMIT 250")}},
        {"campos de una tabla",
         "select top 1 * from v_ta_rubros",
         {Consulta("select * from v_ta_rubros LIMIT 1")}},
        {"regla por defecto",
         "SELECT TOP 1000 Descripcion,IdRubro FROM v_ta_rubros  ORDER BY Descripcion",
         {Consulta("SELECT Descripcion,IdRubro FROM v_ta_rubros  ORDER BY Descripcion "
                   "LIMIT 1000")}},
        {"regla por defecto con condicion",
         "SELECT TOP 1000 Descripcion,IdRubro FROM v_ta_rubros WHERE   (IdRubro > '0005')  "
         "ORDER BY Descripcion",
         {Consulta("SELECT Descripcion,IdRubro FROM v_ta_rubros WHERE   (IdRubro > '0005' COLLATE "
                   "NOCASE)  ORDER BY Descripcion LIMIT 1000")}},
        {"depositos",
         "SELECT TOP 1000 Descripcion,IdDeposito,UnidadNegocio FROM V_TA_DEPOSITO  ORDER BY "
         "IDDEPOSITO",
         {Consulta("SELECT Descripcion,IdDeposito,UnidadNegocio FROM V_TA_DEPOSITO  ORDER BY "
                   "IDDEPOSITO LIMIT 1000")}},
        {"sentencia del llamador",
         "SELECT DISTINCT IDLISTA, NOMBRE FROM V_MA_PRECIOSCAB WHERE TIPOLISTA = 'V'",
         {Consulta("SELECT DISTINCT IDLISTA, NOMBRE FROM V_MA_PRECIOSCAB WHERE TIPOLISTA = 'V' "
                   "COLLATE NOCASE")}},
        {"DISTINCT con TOP",
         "SELECT DISTINCT TOP 10 IDLISTA FROM V_MA_PRECIOSCAB",
         {Consulta("SELECT DISTINCT IDLISTA FROM V_MA_PRECIOSCAB LIMIT 10")}},
        {"F5 por el comienzo",
         "SELECT TOP 1000 DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS  with(nolock)  WHERE "
         "SUSPENDIDO = 0  and DESCRIPCION like 'tor%%' ORDER BY DESCRIPCION ",
         {Consulta("SELECT DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS  WHERE SUSPENDIDO = 0  "
                   "and DESCRIPCION like 'tor%%' ORDER BY DESCRIPCION LIMIT 1000")}},
        {"F5 en cualquier parte",
         "select top 1000 IDARTICULO,DESCRIPCION from v_ma_articulos  where "
         "v_ma_articulos.DESCRIPCION like '%tor%ni%' ",
         {Consulta("select IDARTICULO,DESCRIPCION from v_ma_articulos  where "
                   "v_ma_articulos.DESCRIPCION like '%tor%ni%' LIMIT 1000")}},
        {"faltante de stock",
         "INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) "
         "values('12/12/2026 10:30:00','0000000000000000000000123','TORNILLO 3/8','ana')",
         {Consulta("INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) "
                   "values('12/12/2026 10:30:00','0000000000000000000000123','TORNILLO "
                   "3/8','ana')")}},
        {"arbol de familias",
         "SELECT     TOP 100 PERCENT IdFamilia, Descripcion, (SELECT     TOP 1 idfamilia FROM "
         "v_ta_familias a   Where a.IdFamilia < b.IdFamilia And "
         "(Len(LTrim(RTrim(a.IdFamilia))) < Len(LTrim(RTrim(b.IdFamilia))))  ORDER BY "
         "idfamilia DESC) AS [relative] FROM dbo.V_TA_FAMILIAS b Where IdFamilia<>'' ORDER BY "
         "IdFamilia",
         {Consulta(
             "SELECT     IdFamilia, Descripcion, (SELECT     idfamilia FROM v_ta_familias a   "
             "Where a.IdFamilia < b.IdFamilia And (length(LTrim(RTrim(a.IdFamilia))) < "
             "length(LTrim(RTrim(b.IdFamilia))))  ORDER BY idfamilia DESC LIMIT 1) AS [relative] "
             "FROM V_TA_FAMILIAS b Where IdFamilia<>'' COLLATE NOCASE ORDER BY IdFamilia")}},
    };
    Verificar(casos, Dialecto::SQLite);
}

// Quoted text never changes, batches split only where a statement really starts, and forms the
// translator does not know reach the engine as written.
TEST(Traducir, TextoEntreComillasLotesYFormasDesconocidas) {
    const std::vector<Caso> casos = {
        {"comillas, comillas dobles y corchetes intactos",
         "SELECT * FROM t WHERE a = 'with(nolock) len(x) top 5; isnull(y) dbo.z' AND "
         "b = \"len(\" AND [top 5;] = 1",
         {Consulta("SELECT * FROM t WHERE a = 'with(nolock) len(x) top 5; isnull(y) dbo.z' COLLATE "
                   "NOCASE AND b = \"len(\" AND [top 5;] = 1")}},
        {"salto de linea dentro de un texto",
         "INSERT INTO t (a) VALUES ('uno\r\nSELECT dos\nDELETE tres')",
         {Consulta("INSERT INTO t (a) VALUES ('uno\r\nSELECT dos\nDELETE tres')")}},
        {"comilla duplicada",
         "SELECT * FROM t with(nolock) WHERE a = 'O''Brien; top 1 '' with(nolock)' AND b = len(c)",
         {Consulta("SELECT * FROM t WHERE a = 'O''Brien; top 1 '' with(nolock)' COLLATE NOCASE AND "
                   "b = length(c)")}},
        {"comentarios intactos",
         "SELECT a -- top 5; len(\nFROM t /* with(nolock) */",
         {Consulta("SELECT a -- top 5; len(\nFROM t /* with(nolock) */")}},
        {"lote partido por ; y por lineas",
         "SET NOCOUNT ON\r\nDELETE dbo.Aux_Articulos WHERE USUARIO = 'a;b'; SELECT TOP 5 * FROM "
         "t\n\n   \nUPDATE t SET a = 1\r\nSET NOCOUNT OFF",
         {Consulta("DELETE FROM Aux_Articulos WHERE USUARIO = 'a;b' COLLATE NOCASE"),
          Consulta("SELECT * FROM t LIMIT 5"), Consulta("UPDATE t SET a = 1")}},
        {"subconsulta en su propia linea",
         "SELECT a,\r\n  b\r\nFROM t\r\nWHERE x IN (\r\n  SELECT TOP 2 y FROM u ORDER BY y)\r\n"
         "ORDER BY a",
         {Consulta("SELECT a,\r\n  b\r\nFROM t\r\nWHERE x IN (\r\n  SELECT y FROM u ORDER BY y "
                   "LIMIT 2)\r\nORDER BY a")}},
        {"SET de un UPDATE en otra linea",
         "UPDATE t\nSET a = 1\nWHERE b = 2\nUPDATE u\nSET c = 3",
         {Consulta("UPDATE t\nSET a = 1\nWHERE b = 2"), Consulta("UPDATE u\nSET c = 3")}},
        {"INSERT ... SELECT en dos lineas",
         "INSERT INTO t (a)\nSELECT TOP 3 b FROM u\nDELETE u",
         {Consulta("INSERT INTO t (a)\nSELECT b FROM u LIMIT 3"), Consulta("DELETE FROM u")}},
        {"nada que ejecutar", "  \r\n\r\n ; ;\n", {}},
        {"formas del hint",
         "SELECT * FROM a WITH (NOLOCK) INNER JOIN b With ( NoLock ) ON a.x = b.x "
         "JOIN c with(nolock)WHERE 1 = 1",
         {Consulta("SELECT * FROM a INNER JOIN b ON a.x = b.x JOIN c WHERE 1 = 1")}},
        {"TOP entre parentesis",
         "SELECT TOP (5) a FROM t ORDER BY a",
         {Consulta("SELECT a FROM t ORDER BY a LIMIT 5")}},
        {"funciones con espacios y calificadas",
         "SELECT ISNULL(a,0), IsNull (b, 1), Len (b), LEN  (c), t.len(d), isnull FROM t",
         {Consulta("SELECT COALESCE(a,0), coalesce (b, 1), length (b), LENGTH  (c), t.len(d), "
                   "isnull FROM t")}},
        {"dbo entre corchetes",
         "SELECT * FROM [dbo].[Aux Articulos] x",
         {Consulta("SELECT * FROM [Aux Articulos] x")}},
        {"DELETE que ya tiene FROM",
         "DELETE FROM Aux_Articulos WHERE a = 1",
         {Consulta("DELETE FROM Aux_Articulos WHERE a = 1")}},
        {"DELETE con subconsulta",
         "delete Aux where a in (select b from c)",
         {Consulta("delete FROM Aux where a in (select b from c)")}},

        // Procedure calls.
        {"argumentos de un procedimiento",
         "EXECUTE dbo.ABM_QUENARO 'O''Brien',-5,-12.75, NULL ,N'ñandú',+3,1e3,'',null,.5",
         {Proc("EXECUTE dbo.ABM_QUENARO 'O''Brien',-5,-12.75, NULL ,N'ñandú',+3,1e3,'',null,.5",
               "ABM_QUENARO",
               {Txt("O'Brien"), Ent(-5), Valor(-12.75), Valor::Nulo(), Txt("ñandú"), Ent(3),
                Valor(1000.0), Txt(""), Valor::Nulo(), Valor(0.5)})}},
        {"procedimiento sin argumentos",
         "exec [dbo].[ABM_QUENARO]",
         {Proc("exec [dbo].[ABM_QUENARO]", "ABM_QUENARO", {})}},
        {"texto con ; y coma dentro",
         "EXEC ABM_QUENARO 'a;b', 'c,d' ; EXEC Otro 1",
         {Proc("EXEC ABM_QUENARO 'a;b', 'c,d'", "ABM_QUENARO", {Txt("a;b"), Txt("c,d")}),
          Proc("EXEC Otro 1", "Otro", {Ent(1)})}},
        {"procedimiento con parametros por nombre",
         "EXEC ABM_QUENARO @a = 1",
         {Consulta("EXEC ABM_QUENARO @a = 1")}},
        {"procedimiento con coma final",
         "EXEC ABM_QUENARO 'a',",
         {Consulta("EXEC ABM_QUENARO 'a',")}},
        {"procedimiento con texto sin cerrar",
         "EXEC ABM_QUENARO 'a",
         {Consulta("EXEC ABM_QUENARO 'a")}},
        {"EXEC de un texto", "EXEC ('SELECT 1')", {Consulta("EXEC ('SELECT 1')")}},

        // Forms the translator does not know.
        {"TOP en porcentaje",
         "SELECT TOP 50 PERCENT a FROM t",
         {Consulta("SELECT TOP 50 PERCENT a FROM t")}},
        {"DELETE TOP", "DELETE TOP (10) FROM t", {Consulta("DELETE TOP (10) FROM t")}},
        {"otra pista",
         "SELECT * FROM t WITH (ROWLOCK)",
         {Consulta("SELECT * FROM t WITH (ROWLOCK)")}},
        {"sentencia desconocida",
         "WAITFOR DELAY '00:00:01'",
         {Consulta("WAITFOR DELAY '00:00:01'")}},
        {"BEGIN suelto", "BEGIN", {Consulta("BEGIN")}},
    };
    Verificar(casos, Dialecto::SQLite);
}

TEST(Traducir, PostgreSQLCitaLosNombresEntreCorchetes) {
    const std::vector<Caso> casos = {
        {"corchetes",
         "SELECT [a]]b], [x\"y], '[z]' FROM [dbo].[Aux Articulos] with(nolock)",
         {Consulta("SELECT \"a]b\", \"x\"\"y\", '[z]' FROM \"Aux Articulos\"")}},
        {"arbol de familias",
         "SELECT     TOP 100 PERCENT IdFamilia, (SELECT     TOP 1 idfamilia FROM v_ta_familias a "
         "  Where Len(a.IdFamilia) < Len(b.IdFamilia)  ORDER BY idfamilia DESC) AS [relative] "
         "FROM dbo.V_TA_FAMILIAS b",
         {Consulta("SELECT     IdFamilia, (SELECT     idfamilia FROM v_ta_familias a   Where "
                   "length(a.IdFamilia) < length(b.IdFamilia)  ORDER BY idfamilia DESC LIMIT 1) "
                   "AS \"relative\" FROM V_TA_FAMILIAS b")}},
        {"procedimiento",
         "EXEC [ABM_QUENARO] 'dep',1.5",
         {Proc("EXEC [ABM_QUENARO] 'dep',1.5", "ABM_QUENARO", {Txt("dep"), Valor(1.5)})}},
    };
    Verificar(casos, Dialecto::PostgreSQL);
}

}  // namespace
}  // namespace margenes::db::tsql
