/*
 * Checks the SQL Server to SQLite/PostgreSQL translator and then runs its PostgreSQL output on a
 * real server. Table-driven cases (Caso) pair one input text with the statement list expected for
 * each dialect; Verificar feeds each input to Traducir and compares the lists, and PrintTo makes a
 * mismatch readable. The server tests take their login from the environment (Servidor::DelEntorno)
 * and create a throwaway database (BaseCopiada). They then check Creada, build one psql script
 * through ParaPostgreSQL and Marca, and run it through Servidor::Correr. Each script opens with
 * BEGIN and ends with ROLLBACK, and the echoed markers let UltimoCaso and PorCaso tie the output
 * lines back to the case that produced them.
 */
#include "platform/db/tsql/tsql.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <ostream>

#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/db/sqlite/esquema.h"

namespace margenes::db::tsql {

// Readable failure messages: the class, the text and, for procedures, the arguments.
void PrintTo(const Sentencia& s, std::ostream* os) {
    // Position i names the class whose integer value is i, because the next line indexes this
    // array with the enum cast to int; the order here has to follow Sentencia::Clase.
    static const char* const clases[] = {"Consulta", "Comienzo", "Confirmar", "Deshacer",
                                         "Procedimiento"};
    *os << clases[static_cast<int>(s.clase)] << " [" << s.texto.toStdString() << "]";
    // Only procedure calls carry a parsed name and argument list, so every other class prints just
    // its class and text.
    if (s.clase != Sentencia::Clase::Procedimiento) return;
    *os << " " << s.procedimiento.toStdString() << "(";
    // Each argument prints as its kind plus its text and ends with ";", so a failure tells
    // Txt("0") apart from Ent(0): text:'0'; against whole:0;.
    for (const Valor& v : s.argumentos) {
        // Nulls print as NULL with no kind, and texts are quoted so leading or trailing blanks
        // show up in the message.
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
            // Any value kind beyond these four still prints, tagged "other", so a new kind never
            // produces an empty argument.
            default:
                *os << "other:" << v.ComoTexto().toStdString();
        }
        *os << ";";
    }
    *os << ")";
}

namespace {

// Converts from UTF-8, so literals such as the accented procedure argument in the argument cases
// reach QString as the characters written and not as Latin-1 bytes.
QString U(const char* texto) {
    return QString::fromUtf8(texto);
}

// Leaves clase as a default-constructed Sentencia has it, and the cases use it for ordinary
// statements; only the other builders go through De to set a class.
Sentencia Consulta(const char* texto) {
    Sentencia s;
    s.texto = U(texto);
    return s;
}

// Sets only the class and the text; procedimiento and argumentos keep their default empty values,
// which is what Traducir is expected to return for transaction statements.
Sentencia De(Sentencia::Clase clase, const char* texto) {
    Sentencia s;
    s.clase = clase;
    s.texto = U(texto);
    return s;
}

// The three transaction builders differ only in the class they pass; texto keeps the statement
// exactly as written, e.g. "commit tran" in lower case.
Sentencia Comienzo(const char* texto) {
    return De(Sentencia::Clase::Comienzo, texto);
}
Sentencia Confirmar(const char* texto) {
    return De(Sentencia::Clase::Confirmar, texto);
}
Sentencia Deshacer(const char* texto) {
    return De(Sentencia::Clase::Deshacer, texto);
}

// texto is the whole statement as written, while procedimiento is the bare name the cases expect
// after brackets and "dbo." are removed, e.g. "exec [dbo].[ABM_QUENARO]" gives "ABM_QUENARO".
Sentencia Proc(const char* texto, const char* nombre, QList<Valor> argumentos) {
    Sentencia s = De(Sentencia::Clase::Procedimiento, texto);
    s.procedimiento = U(nombre);
    s.argumentos = std::move(argumentos);
    return s;
}

// Text arguments are compared as Valor texts with the SQL quoting already removed: 'O''Brien' in
// the input is expected as Txt("O'Brien").
Valor Txt(const char* texto) {
    return Valor(U(texto));
}
// Takes long long so that a literal such as Ent(0) selects Valor's integer constructor; doubles
// are written as Valor(…) directly in the cases.
Valor Ent(long long n) {
    return Valor(n);
}

// One statement as written for SQL Server and what each engine receives.
struct Caso {
    // Shown by SCOPED_TRACE on a failure, and written by Marca as the case's output marker on the
    // server.
    const char* nombre;
    // The statement or batch exactly as the program would send it to SQL Server, including stray
    // blanks and \r line ends.
    const char* entrada;
    // Expected output of Traducir for SQLite; an empty list means the input has nothing to run.
    QList<Sentencia> sqlite;
    // Expected output of Traducir for PostgreSQL; procedure calls appear here as plain CALL
    // statements, not as Procedimiento.
    QList<Sentencia> postgresql;
    // Defaults to true so only exceptions need to spell it out; a false value keeps the case out
    // of the server run, as for the #...# date that only the engine itself reads.
    bool servidor = true;  // runs as translated on the PostgreSQL test server
};

// Every case is translated twice, once per dialect. EXPECT rather than ASSERT lets a failing case
// report while the remaining cases still run, and the trace adds the case name to each message.
void Verificar(const std::vector<Caso>& casos) {
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        EXPECT_EQ(Traducir(U(caso.entrada), Dialecto::SQLite), caso.sqlite) << "SQLite";
        EXPECT_EQ(Traducir(U(caso.entrada), Dialecto::PostgreSQL), caso.postgresql) << "PostgreSQL";
    }
}

// The statements as the program composes them, odd blanks included. Every one of them runs on
// the PostgreSQL test server as translated (see SentenciasDelProgramaCorrenEnElServidor).
const std::vector<Caso>& SentenciasDelPrograma() {
    // Built once, on first use, as a function-local static. The translation test and the server
    // test therefore read the very same list, so every statement checked for its text is also
    // checked for running, unless its servidor flag is false.
    static const std::vector<Caso> casos = {
        // The date of the offer filter as an ODBC escape, read alike by every server.
        {"fecha con escape ODBC",
         "SELECT 1 FROM VT_MA_PRECIOS_Articulos WHERE FhOfertaDesde <= {d '2026-12-12'} AND "
         "FhOfertaHasta >= { d '2026-12-12' } AND DESCRIPCION = 'a{d}'",
         {Consulta("SELECT 1 FROM VT_MA_PRECIOS_Articulos WHERE FhOfertaDesde <= '2026-12-12' "
                   "COLLATE NOCASE AND FhOfertaHasta >= '2026-12-12' COLLATE NOCASE AND "
                   "DESCRIPCION = 'a{d}' COLLATE NOCASE")},
         {Consulta("SELECT 1 FROM VT_MA_PRECIOS_Articulos WHERE FhOfertaDesde <= DATE "
                   "'2026-12-12' AND FhOfertaHasta >= DATE '2026-12-12' AND DESCRIPCION = "
                   "'a{d}'")}},
        // Price lists of the report window.
        {"listas de precios",
         "SELECT IDLISTA, NOMBRE FROM V_MA_PRECIOSCAB WHERE TIPOLISTA='V'",
         {Consulta(
             "SELECT IDLISTA, NOMBRE FROM V_MA_PRECIOSCAB WHERE TIPOLISTA='V' COLLATE NOCASE")},
         {Consulta("SELECT IDLISTA, NOMBRE FROM V_MA_PRECIOSCAB WHERE TIPOLISTA='V'")}},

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
                   "VT_MA_PRECIOS_Articulos.IDLISTA='0001' COLLATE NOCASE")},
         {Consulta("SELECT VT_MA_PRECIOS_Articulos.IDARTICULO, "
                   "coalesce(VT_MA_PRECIOS_Articulos.costo,0) as costo,  coalesce(mkteorico,0)as "
                   "mkteorico ,coalesce(VT_MA_PRECIOS_Articulos.precio4,0) as Precio, "
                   "TaSaIva,VT_MA_PRECIOS_Articulos.EXENTO, ConIva from VT_MA_PRECIOS_Articulos  "
                   "INNER JOIN V_MA_ARTICULOS ON VT_MA_PRECIOS_Articulos.IDARTICULO = "
                   "V_MA_ARTICULOS.IDARTICULO  WHERE VT_MA_PRECIOS_Articulos.TIPOLISTA='V' AND "
                   "VT_MA_PRECIOS_Articulos.SUSPENDIDO = 0  AND "
                   "VT_MA_PRECIOS_Articulos.rubro>='0001' AND "
                   "VT_MA_PRECIOS_Articulos.rubro<='0009' AND "
                   "VT_MA_PRECIOS_Articulos.cuentaproveedor>='P01' AND "
                   "(VT_MA_PRECIOS_Articulos.IDFAMILIA LIKE'12%') AND "
                   "VT_MA_PRECIOS_Articulos.TIPO>='0002' AND "
                   "VT_MA_PRECIOS_Articulos.FhOfertaDesde >= '12/12/2026' AND "
                   "VT_MA_PRECIOS_Articulos.FhOfertaDesde <= '12/12/2026' AND "
                   "VT_MA_PRECIOS_Articulos.IDLISTA='0001'")}},
        {"precio de una lista comparada",
         "Select ConIva, precio4 as precio from v_ma_precios where idarticulo = '0000123' and  "
         "idlista='0002'",
         {Consulta("Select ConIva, precio4 as precio from v_ma_precios where idarticulo = "
                   "'0000123' COLLATE NOCASE and  idlista='0002' COLLATE NOCASE")},
         {Consulta("Select ConIva, precio4 as precio from v_ma_precios where idarticulo = "
                   "'0000123' and  idlista='0002'")}},
        {"borrado de las filas del usuario",
         "DELETE Aux_Articulos where USUARIO = 'PC01|ana|margenes' ",
         {Consulta("DELETE FROM Aux_Articulos where USUARIO = 'PC01|ana|margenes' COLLATE NOCASE")},
         {Consulta("DELETE FROM Aux_Articulos where USUARIO = 'PC01|ana|margenes'")}},
        {"grabacion de un articulo",
         "EXEC ABM_QUENARO 'dep','12/12/2026','0000123',82.6446,0,14.99,90.5,0,0,0,"
         "'PC01|ana|margenes'",
         {Proc("EXEC ABM_QUENARO 'dep','12/12/2026','0000123',82.6446,0,14.99,90.5,0,0,0,"
               "'PC01|ana|margenes'",
               "ABM_QUENARO",
               {Txt("dep"), Txt("12/12/2026"), Txt("0000123"), Valor(82.6446), Ent(0), Valor(14.99),
                Valor(90.5), Ent(0), Ent(0), Ent(0), Txt("PC01|ana|margenes")})},
         {Consulta("CALL ABM_QUENARO('dep', '12/12/2026', '0000123', 82.6446, 0, 14.99, 90.5, 0, "
                   "0, 0, 'PC01|ana|margenes')")}},

        // Report files and the report's data.
        {"reportes",
         "SELECT * FROM TA_REPORTES  with(nolock)  WHERE NOMBRE = 'PC01|ana|RP_Quenaro'",
         {Consulta(
             "SELECT * FROM TA_REPORTES  WHERE NOMBRE = 'PC01|ana|RP_Quenaro' COLLATE NOCASE")},
         {Consulta("SELECT * FROM TA_REPORTES  WHERE NOMBRE = 'PC01|ana|RP_Quenaro'")}},
        {"datos del reporte",
         "SELECT aux_articulos.idarticulo, v_ma_articulos.DESCRIPCION, v_ta_rubros.Descripcion, "
         "ma_cuentas.Razon_Social FROM aux_articulos LEFT JOIN v_ma_articulos ON "
         "v_ma_articulos.IDARTICULO = aux_articulos.idarticulo LEFT JOIN v_ta_rubros ON "
         "v_ta_rubros.idrubro = v_ma_articulos.RUBRO LEFT JOIN ma_cuentas ON ma_cuentas.codigo = "
         "v_ma_articulos.CUENTAPROVEEDOR WHERE aux_articulos.usuario = 'PC01|ana|margenes' ORDER "
         "BY aux_articulos.idarticulo",
         {Consulta("SELECT aux_articulos.idarticulo, v_ma_articulos.DESCRIPCION, "
                   "v_ta_rubros.Descripcion, ma_cuentas.Razon_Social FROM aux_articulos LEFT JOIN "
                   "v_ma_articulos ON v_ma_articulos.IDARTICULO = aux_articulos.idarticulo LEFT "
                   "JOIN v_ta_rubros ON v_ta_rubros.idrubro = v_ma_articulos.RUBRO LEFT JOIN "
                   "ma_cuentas ON ma_cuentas.codigo = v_ma_articulos.CUENTAPROVEEDOR WHERE "
                   "aux_articulos.usuario = 'PC01|ana|margenes' COLLATE NOCASE ORDER BY "
                   "aux_articulos.idarticulo")},
         {Consulta("SELECT aux_articulos.idarticulo, v_ma_articulos.DESCRIPCION, "
                   "v_ta_rubros.Descripcion, ma_cuentas.Razon_Social FROM aux_articulos LEFT JOIN "
                   "v_ma_articulos ON v_ma_articulos.IDARTICULO = aux_articulos.idarticulo LEFT "
                   "JOIN v_ta_rubros ON v_ta_rubros.idrubro = v_ma_articulos.RUBRO LEFT JOIN "
                   "ma_cuentas ON ma_cuentas.codigo = v_ma_articulos.CUENTAPROVEEDOR WHERE "
                   "aux_articulos.usuario = 'PC01|ana|margenes' ORDER BY "
                   "aux_articulos.idarticulo")}},

        // Configuration and global settings.
        {"configuracion",
         "SELECT VALOR, valoraux FROM ta_configuracion with(nolock)  WHERE CLAVE = 'piva'",
         {Consulta(
             "SELECT VALOR, valoraux FROM ta_configuracion  WHERE CLAVE = 'piva' COLLATE NOCASE")},
         {Consulta("SELECT VALOR, valoraux FROM ta_configuracion  WHERE CLAVE = 'piva'")}},
        {"configuracion en mayusculas",
         "SELECT VALOR, VALORAUX FROM TA_CONFIGURACION WITH(NOLOCK)  WHERE CLAVE = '[FECHA "
         "HASTA]'",
         {Consulta("SELECT VALOR, VALORAUX FROM TA_CONFIGURACION  WHERE CLAVE = '[FECHA HASTA]' "
                   "COLLATE NOCASE")},
         {Consulta("SELECT VALOR, VALORAUX FROM TA_CONFIGURACION  WHERE CLAVE = '[FECHA HASTA]'")}},
        {"configuracion para grabar",
         "SELECT * FROM ta_configuracion with(nolock)  WHERE CLAVE = ' TimeOut '",
         {Consulta("SELECT * FROM ta_configuracion  WHERE CLAVE = ' TimeOut ' COLLATE NOCASE")},
         {Consulta("SELECT * FROM ta_configuracion  WHERE CLAVE = ' TimeOut'")}},
        {"usuario",
         "Select * from ta_usuarios  with(nolock)  where Nombre = 'ana'",
         {Consulta("Select * from ta_usuarios  where Nombre = 'ana' COLLATE NOCASE")},
         {Consulta("Select * from ta_usuarios  where Nombre = 'ana'")}},

        // Access control.
        {"permisos",
         "SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave , TA_MENU.Nombre  FROM "
         "TA_TAREAS  with(nolock) INNER JOIN TA_MENU ON TA_TAREAS.TAREA = TA_MENU.Clave  WHERE "
         "(TA_TAREAS.USUARIO = 'ana ') AND (TA_MENU.Proceso LIKE '%margenes%')",
         {Consulta("SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave , TA_MENU.Nombre  "
                   "FROM TA_TAREAS INNER JOIN TA_MENU ON TA_TAREAS.TAREA = TA_MENU.Clave  WHERE "
                   "(TA_TAREAS.USUARIO = 'ana ' COLLATE NOCASE) AND (TA_MENU.Proceso LIKE "
                   "'%margenes%')")},
         {Consulta("SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave , TA_MENU.Nombre  "
                   "FROM TA_TAREAS INNER JOIN TA_MENU ON TA_TAREAS.TAREA = TA_MENU.Clave  WHERE "
                   "(TA_TAREAS.USUARIO = 'ana') AND (TA_MENU.Proceso LIKE '%margenes%')")}},
        {"guion del registro de acceso",
         "BEGIN TRANSACTION \r\r\rINSERT INTO Control_Acceso "
         "(Maquina,Usuario,Formulario,Tarea,Ingreso,NombreUsuario) VALUES "
         "('PC01','ANA','MARGENES','','12/12/26 10:30','ana')\r",
         {Comienzo("BEGIN TRANSACTION"),
          Consulta("INSERT INTO Control_Acceso "
                   "(Maquina,Usuario,Formulario,Tarea,Ingreso,NombreUsuario) VALUES "
                   "('PC01','ANA','MARGENES','','12/12/26 10:30','ana')")},
         {Comienzo("BEGIN TRANSACTION"),
          Consulta("INSERT INTO Control_Acceso "
                   "(Maquina,Usuario,Formulario,Tarea,Ingreso,NombreUsuario) VALUES "
                   "('PC01','ANA','MARGENES','','12/12/26 10:30','ana')")}},
        {"confirmacion",
         "COMMIT TRANSACTION",
         {Confirmar("COMMIT TRANSACTION")},
         {Confirmar("COMMIT TRANSACTION")}},
        {"deshacer",
         "ROLLBACK TRANSACTION",
         {Deshacer("ROLLBACK TRANSACTION")},
         {Deshacer("ROLLBACK TRANSACTION")}},

        // Statement scripts (T is a table of the test server's fixture).
        {"guion de dos sentencias",
         "BEGIN TRANSACTION \r\r\rINSERT INTO T (a,b) VALUES ('1','x')\rUPDATE T SET a = "
         "'2',b = 'y'  WHERE a = '1'\r",
         {Comienzo("BEGIN TRANSACTION"), Consulta("INSERT INTO T (a,b) VALUES ('1','x')"),
          Consulta("UPDATE T SET a = '2' COLLATE NOCASE,b = 'y' COLLATE NOCASE  WHERE a = '1' "
                   "COLLATE NOCASE")},
         {Comienzo("BEGIN TRANSACTION"), Consulta("INSERT INTO T (a,b) VALUES ('1','x')"),
          Consulta("UPDATE T SET a = '2',b = 'y'  WHERE a = '1'")}},
        {"guion con CRLF y LF",
         "BEGIN TRAN\r\nDELETE T WHERE a = 1\n\n  \nCOMMIT\r\n",
         {Comienzo("BEGIN TRAN"), Consulta("DELETE FROM T WHERE a = 1"), Confirmar("COMMIT")},
         {Comienzo("BEGIN TRAN"), Consulta("DELETE FROM T WHERE a = 1"), Confirmar("COMMIT")}},
        {"transacciones en otras formas",
         "begin transaction; commit tran; ROLLBACK WORK;rollback",
         {Comienzo("begin transaction"), Confirmar("commit tran"), Deshacer("ROLLBACK WORK"),
          Deshacer("rollback")},
         {Comienzo("begin transaction"), Confirmar("commit tran"), Deshacer("ROLLBACK WORK"),
          Deshacer("rollback")}},

        // Probes.
        {"dato de una tabla",
         "SELECT TOP 1 * FROM ta_usuarios with(nolock)  WHERE LTRIM(RTRIM(nombre)) ='ana' ",
         {Consulta("SELECT * FROM ta_usuarios  WHERE LTRIM(RTRIM(nombre)) ='ana' COLLATE NOCASE "
                   "LIMIT 1")},
         {Consulta("SELECT * FROM ta_usuarios  WHERE LTRIM(RTRIM(nombre)) ='ana' LIMIT 1")}},
        {"dato con condicion",
         "SELECT TOP 1 * FROM V_TA_CPTE with(nolock)  WHERE LTRIM(RTRIM(Codigo)) ='FA'  AND "
         "SISTEMA = 'Compras'",
         {Consulta("SELECT * FROM V_TA_CPTE  WHERE LTRIM(RTRIM(Codigo)) ='FA' COLLATE NOCASE  AND "
                   "SISTEMA = 'Compras' COLLATE NOCASE LIMIT 1")},
         {Consulta("SELECT * FROM V_TA_CPTE  WHERE LTRIM(RTRIM(Codigo)) ='FA'  AND SISTEMA = "
                   "'Compras' LIMIT 1")}},
        {"existe en tabla, texto",
         "SELECT TOP 1  * FROM V_TA_FAMILIAS with(nolock)  WHERE LTRIM(RTRIM(IDFAMILIA)) ='0101'",
         {Consulta("SELECT * FROM V_TA_FAMILIAS  WHERE LTRIM(RTRIM(IDFAMILIA)) ='0101' COLLATE "
                   "NOCASE LIMIT 1")},
         {Consulta("SELECT * FROM V_TA_FAMILIAS  WHERE LTRIM(RTRIM(IDFAMILIA)) ='0101' LIMIT 1")}},
        // A number compared with a text column: the server converts the text to a number.
        {"existe en tabla, numero",
         "SELECT TOP 1 * FROM MA_POSICIONES with(nolock)  WHERE IDPOSICION = 12",
         {Consulta("SELECT * FROM MA_POSICIONES  WHERE IDPOSICION = 12 LIMIT 1")},
         {Consulta("SELECT * FROM MA_POSICIONES  WHERE IDPOSICION = 12 LIMIT 1")}},
        {"existe en tabla con su propio WHERE",
         "SELECT TOP 1 * FROM MA_CUENTAS with(nolock)   WHERE CODIGO = '11'",
         {Consulta("SELECT * FROM MA_CUENTAS   WHERE CODIGO = '11' COLLATE NOCASE LIMIT 1")},
         {Consulta("SELECT * FROM MA_CUENTAS   WHERE CODIGO = '11' LIMIT 1")}},
        {"existe en tabla sin TOP",
         "SELECT * FROM TA_CCOSTO with(nolock)   WHERE CODIGO ='0101'",
         {Consulta("SELECT * FROM TA_CCOSTO   WHERE CODIGO ='0101' COLLATE NOCASE")},
         {Consulta("SELECT * FROM TA_CCOSTO   WHERE CODIGO ='0101'")}},
        {"dato por fecha: el #...# queda para el motor",
         "SELECT TOP 1 * FROM MV_ASIENTOS with(nolock)  WHERE Fecha = #12/12/2026# ",
         {Consulta("SELECT * FROM MV_ASIENTOS  WHERE Fecha = #12/12/2026# LIMIT 1")},
         {Consulta("SELECT * FROM MV_ASIENTOS  WHERE Fecha = #12/12/2026# LIMIT 1")},
         false},
        {"maximo",
         "SELECT MAX(idarticulo) AS MAYOR FROM V_MA_ARTICULOS WHERE "
         "substring(ltrim(idarticulo),1,1)<>'0'",
         {Consulta("SELECT MAX(idarticulo) AS MAYOR FROM V_MA_ARTICULOS WHERE "
                   "substring(ltrim(idarticulo),1,1)<>'0' COLLATE NOCASE")},
         {Consulta("SELECT MAX(idarticulo) AS MAYOR FROM V_MA_ARTICULOS WHERE "
                   "substring(ltrim(idarticulo),1,1)<>'0'")}},
        {"minimo",
         "SELECT MIN(precio1) AS MENOR FROM V_MA_PRECIOS  with(nolock)  WHERE idlista = '0001'",
         {Consulta("SELECT MIN(precio1) AS MENOR FROM V_MA_PRECIOS  WHERE idlista = '0001' COLLATE "
                   "NOCASE")},
         {Consulta("SELECT MIN(precio1) AS MENOR FROM V_MA_PRECIOS  WHERE idlista = '0001'")}},
        {"minimo sin condicion",
         "SELECT MIN(precio1) AS MENOR FROM V_MA_PRECIOS  with(nolock) ",
         {Consulta("SELECT MIN(precio1) AS MENOR FROM V_MA_PRECIOS")},
         {Consulta("SELECT MIN(precio1) AS MENOR FROM V_MA_PRECIOS")}},
        {"columna nueva",
         "ALTER TABLE dbo.Clientes ADD Saldo money Null  CONSTRAINT DF_Clientes_Saldo DEFAULT "
         "(0)",
         {Consulta("ALTER TABLE Clientes ADD Saldo money Null  CONSTRAINT DF_Clientes_Saldo "
                   "DEFAULT (0)")},
         {Consulta("ALTER TABLE Clientes ADD Saldo money Null  CONSTRAINT DF_Clientes_Saldo "
                   "DEFAULT (0)")}},
        {"columna nueva sin valor por defecto",
         "ALTER TABLE dbo.Clientes ADD Saldo money Not Null ",
         {Consulta("ALTER TABLE Clientes ADD Saldo money Not Null")},
         {Consulta("ALTER TABLE Clientes ADD Saldo money Not Null")}},

        // Error rows.
        {"errores",
         "select  top 1 * from AUX_ERR  with(nolock) ",
         {Consulta("select  * from AUX_ERR LIMIT 1")},
         {Consulta("select  * from AUX_ERR LIMIT 1")}},

        // Lookups.
        {"consulta por definicion",
         "SELECT TOP 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock)  WHERE "
         "Dada_De_Baja = 0 ORDER BY RAZON_SOCIAL",
         {Consulta("SELECT RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  WHERE Dada_De_Baja = 0 "
                   "ORDER BY RAZON_SOCIAL LIMIT 1000")},
         {Consulta("SELECT RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  WHERE Dada_De_Baja = 0 "
                   "ORDER BY RAZON_SOCIAL LIMIT 1000")}},
        {"consulta por definicion sin orden",
         "SELECT TOP 250 IDRUBRO,DESCRIPCION FROM V_TA_RUBROS with(nolock) ",
         {Consulta("SELECT IDRUBRO,DESCRIPCION FROM V_TA_RUBROS LIMIT 250")},
         {Consulta("SELECT IDRUBRO,DESCRIPCION FROM V_TA_RUBROS LIMIT 250")}},
        {"campos de una tabla",
         "select top 1 * from v_ta_rubros",
         {Consulta("select * from v_ta_rubros LIMIT 1")},
         {Consulta("select * from v_ta_rubros LIMIT 1")}},
        {"regla por defecto",
         "SELECT TOP 1000 Descripcion,IdRubro FROM v_ta_rubros  ORDER BY Descripcion",
         {Consulta("SELECT Descripcion,IdRubro FROM v_ta_rubros  ORDER BY Descripcion "
                   "LIMIT 1000")},
         {Consulta("SELECT Descripcion,IdRubro FROM v_ta_rubros  ORDER BY Descripcion "
                   "LIMIT 1000")}},
        {"regla por defecto con condicion",
         "SELECT TOP 1000 Descripcion,IdRubro FROM v_ta_rubros WHERE   (IdRubro > '0005')  "
         "ORDER BY Descripcion",
         {Consulta("SELECT Descripcion,IdRubro FROM v_ta_rubros WHERE   (IdRubro > '0005' COLLATE "
                   "NOCASE)  ORDER BY Descripcion LIMIT 1000")},
         {Consulta("SELECT Descripcion,IdRubro FROM v_ta_rubros WHERE   (IdRubro > '0005')  "
                   "ORDER BY Descripcion LIMIT 1000")}},
        {"depositos",
         "SELECT TOP 1000 Descripcion,IdDeposito,UnidadNegocio FROM V_TA_DEPOSITO  ORDER BY "
         "IDDEPOSITO",
         {Consulta("SELECT Descripcion,IdDeposito,UnidadNegocio FROM V_TA_DEPOSITO  ORDER BY "
                   "IDDEPOSITO LIMIT 1000")},
         {Consulta("SELECT Descripcion,IdDeposito,UnidadNegocio FROM V_TA_DEPOSITO  ORDER BY "
                   "IDDEPOSITO LIMIT 1000")}},
        {"sentencia del llamador",
         "SELECT DISTINCT IDLISTA, NOMBRE FROM V_MA_PRECIOSCAB WHERE TIPOLISTA = 'V'",
         {Consulta("SELECT DISTINCT IDLISTA, NOMBRE FROM V_MA_PRECIOSCAB WHERE TIPOLISTA = 'V' "
                   "COLLATE NOCASE")},
         {Consulta("SELECT DISTINCT IDLISTA, NOMBRE FROM V_MA_PRECIOSCAB WHERE TIPOLISTA = 'V'")}},
        {"DISTINCT con TOP",
         "SELECT DISTINCT TOP 10 IDLISTA FROM V_MA_PRECIOSCAB",
         {Consulta("SELECT DISTINCT IDLISTA FROM V_MA_PRECIOSCAB LIMIT 10")},
         {Consulta("SELECT DISTINCT IDLISTA FROM V_MA_PRECIOSCAB LIMIT 10")}},
        {"F5 por el comienzo",
         "SELECT TOP 1000 DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS  with(nolock)  WHERE "
         "SUSPENDIDO = 0  and DESCRIPCION like 'tor%%' ORDER BY DESCRIPCION ",
         {Consulta("SELECT DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS  WHERE SUSPENDIDO = 0  "
                   "and DESCRIPCION like 'tor%%' ORDER BY DESCRIPCION LIMIT 1000")},
         {Consulta("SELECT DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS  WHERE SUSPENDIDO = 0  "
                   "and DESCRIPCION like 'tor%%' ORDER BY DESCRIPCION LIMIT 1000")}},
        {"F5 en cualquier parte",
         "select top 1000 IDARTICULO,DESCRIPCION from v_ma_articulos  where "
         "v_ma_articulos.DESCRIPCION like '%tor%ni%' ",
         {Consulta("select IDARTICULO,DESCRIPCION from v_ma_articulos  where "
                   "v_ma_articulos.DESCRIPCION like '%tor%ni%' LIMIT 1000")},
         {Consulta("select IDARTICULO,DESCRIPCION from v_ma_articulos  where "
                   "v_ma_articulos.DESCRIPCION like '%tor%ni%' LIMIT 1000")}},
        {"faltante de stock",
         "INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) "
         "values('12/12/2026 10:30:00','0000000000000000000000123','TORNILLO 3/8','ana')",
         {Consulta("INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) "
                   "values('12/12/2026 10:30:00','0000000000000000000000123','TORNILLO "
                   "3/8','ana')")},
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
             "FROM V_TA_FAMILIAS b Where IdFamilia<>'' COLLATE NOCASE ORDER BY IdFamilia")},
         {Consulta(
             "SELECT     IdFamilia, Descripcion, (SELECT     idfamilia FROM v_ta_familias a   "
             "Where a.IdFamilia < b.IdFamilia And (length(LTrim(RTrim(a.IdFamilia))) < "
             "length(LTrim(RTrim(b.IdFamilia))))  ORDER BY idfamilia DESC LIMIT 1) AS "
             "\"relative\" FROM V_TA_FAMILIAS b Where IdFamilia<>'' ORDER BY IdFamilia")}},
    };
    // Returns a reference to the static list, which stays valid for the rest of the process.
    return casos;
}

// Compares both dialects for every statement the program composes; the server run of the same list
// is in SentenciasDelProgramaCorrenEnElServidor.
TEST(Traducir, SentenciasDelPrograma) {
    Verificar(SentenciasDelPrograma());
}

// Quoted text never changes, batches split only where a statement really starts, and forms the
// translator does not know reach the engine as written.
TEST(Traducir, TextoEntreComillasLotesYFormasDesconocidas) {
    // In these cases SQLite keeps [brackets] while PostgreSQL turns them into lower-cased
    // double-quoted names. SET NOCOUNT lines disappear, and ";" or a new line splits a batch only
    // outside quotes and comments. An EXEC that cannot be parsed (named parameters, a trailing
    // comma, an unclosed quote, EXEC of a string) falls back to an unchanged Consulta.
    const std::vector<Caso> casos = {
        {"comillas, comillas dobles y corchetes intactos",
         "SELECT * FROM t WHERE a = 'with(nolock) len(x) top 5; isnull(y) dbo.z' AND "
         "b = \"len(\" AND [top 5;] = 1",
         {Consulta("SELECT * FROM t WHERE a = 'with(nolock) len(x) top 5; isnull(y) dbo.z' COLLATE "
                   "NOCASE AND b = \"len(\" AND [top 5;] = 1")},
         {Consulta("SELECT * FROM t WHERE a = 'with(nolock) len(x) top 5; isnull(y) dbo.z' AND "
                   "b = \"len(\" AND \"top 5;\" = 1")}},
        {"salto de linea dentro de un texto",
         "INSERT INTO t (a) VALUES ('uno\r\nSELECT dos\nDELETE tres')",
         {Consulta("INSERT INTO t (a) VALUES ('uno\r\nSELECT dos\nDELETE tres')")},
         {Consulta("INSERT INTO t (a) VALUES ('uno\r\nSELECT dos\nDELETE tres')")}},
        {"comilla duplicada",
         "SELECT * FROM t with(nolock) WHERE a = 'O''Brien; top 1 '' with(nolock)' AND b = len(c)",
         {Consulta("SELECT * FROM t WHERE a = 'O''Brien; top 1 '' with(nolock)' COLLATE NOCASE AND "
                   "b = length(c)")},
         {Consulta("SELECT * FROM t WHERE a = 'O''Brien; top 1 '' with(nolock)' AND "
                   "b = length(c)")}},
        {"comentarios intactos",
         "SELECT a -- top 5; len(\nFROM t /* with(nolock) */",
         {Consulta("SELECT a -- top 5; len(\nFROM t /* with(nolock) */")},
         {Consulta("SELECT a -- top 5; len(\nFROM t /* with(nolock) */")}},
        {"lote partido por ; y por lineas",
         "SET NOCOUNT ON\r\nDELETE dbo.Aux_Articulos WHERE USUARIO = 'a;b'; SELECT TOP 5 * FROM "
         "t\n\n   \nUPDATE t SET a = 1\r\nSET NOCOUNT OFF",
         {Consulta("DELETE FROM Aux_Articulos WHERE USUARIO = 'a;b' COLLATE NOCASE"),
          Consulta("SELECT * FROM t LIMIT 5"), Consulta("UPDATE t SET a = 1")},
         {Consulta("DELETE FROM Aux_Articulos WHERE USUARIO = 'a;b'"),
          Consulta("SELECT * FROM t LIMIT 5"), Consulta("UPDATE t SET a = 1")}},
        {"subconsulta en su propia linea",
         "SELECT a,\r\n  b\r\nFROM t\r\nWHERE x IN (\r\n  SELECT TOP 2 y FROM u ORDER BY y)\r\n"
         "ORDER BY a",
         {Consulta("SELECT a,\r\n  b\r\nFROM t\r\nWHERE x IN (\r\n  SELECT y FROM u ORDER BY y "
                   "LIMIT 2)\r\nORDER BY a")},
         {Consulta("SELECT a,\r\n  b\r\nFROM t\r\nWHERE x IN (\r\n  SELECT y FROM u ORDER BY y "
                   "LIMIT 2)\r\nORDER BY a")}},
        {"SET de un UPDATE en otra linea",
         "UPDATE t\nSET a = 1\nWHERE b = 2\nUPDATE u\nSET c = 3",
         {Consulta("UPDATE t\nSET a = 1\nWHERE b = 2"), Consulta("UPDATE u\nSET c = 3")},
         {Consulta("UPDATE t\nSET a = 1\nWHERE b = 2"), Consulta("UPDATE u\nSET c = 3")}},
        {"INSERT ... SELECT en dos lineas",
         "INSERT INTO t (a)\nSELECT TOP 3 b FROM u\nDELETE u",
         {Consulta("INSERT INTO t (a)\nSELECT b FROM u LIMIT 3"), Consulta("DELETE FROM u")},
         {Consulta("INSERT INTO t (a)\nSELECT b FROM u LIMIT 3"), Consulta("DELETE FROM u")}},
        {"nada que ejecutar", "  \r\n\r\n ; ;\n", {}, {}},
        {"formas del hint",
         "SELECT * FROM a WITH (NOLOCK) INNER JOIN b With ( NoLock ) ON a.x = b.x "
         "JOIN c with(nolock)WHERE 1 = 1",
         {Consulta("SELECT * FROM a INNER JOIN b ON a.x = b.x JOIN c WHERE 1 = 1")},
         {Consulta("SELECT * FROM a INNER JOIN b ON a.x = b.x JOIN c WHERE 1 = 1")}},
        {"TOP entre parentesis",
         "SELECT TOP (5) a FROM t ORDER BY a",
         {Consulta("SELECT a FROM t ORDER BY a LIMIT 5")},
         {Consulta("SELECT a FROM t ORDER BY a LIMIT 5")}},
        {"funciones con espacios y calificadas",
         "SELECT ISNULL(a,0), IsNull (b, 1), Len (b), LEN  (c), t.len(d), isnull FROM t",
         {Consulta("SELECT COALESCE(a,0), coalesce (b, 1), length (b), LENGTH  (c), t.len(d), "
                   "isnull FROM t")},
         {Consulta("SELECT COALESCE(a,0), coalesce (b, 1), length (b), LENGTH  (c), t.len(d), "
                   "isnull FROM t")}},
        {"dbo entre corchetes",
         "SELECT * FROM [dbo].[Aux Articulos] x",
         {Consulta("SELECT * FROM [Aux Articulos] x")},
         {Consulta("SELECT * FROM \"aux articulos\" x")}},
        {"DELETE que ya tiene FROM",
         "DELETE FROM Aux_Articulos WHERE a = 1",
         {Consulta("DELETE FROM Aux_Articulos WHERE a = 1")},
         {Consulta("DELETE FROM Aux_Articulos WHERE a = 1")}},
        {"DELETE con subconsulta",
         "delete Aux where a in (select b from c)",
         {Consulta("delete FROM Aux where a in (select b from c)")},
         {Consulta("delete FROM Aux where a in (select b from c)")}},

        // Procedure calls: the embedded engine runs its own procedure table, PostgreSQL a
        // procedure of the server called with the same literals.
        {"argumentos de un procedimiento",
         "EXECUTE dbo.ABM_QUENARO 'O''Brien',-5,-12.75, NULL ,N'ñandú',+3,1e3,'',null,.5",
         {Proc("EXECUTE dbo.ABM_QUENARO 'O''Brien',-5,-12.75, NULL ,N'ñandú',+3,1e3,'',null,.5",
               "ABM_QUENARO",
               {Txt("O'Brien"), Ent(-5), Valor(-12.75), Valor::Nulo(), Txt("ñandú"), Ent(3),
                Valor(1000.0), Txt(""), Valor::Nulo(), Valor(0.5)})},
         {Consulta("CALL ABM_QUENARO('O''Brien', -5, -12.75, NULL, 'ñandú', 3, 1e3, '', NULL, "
                   ".5)")}},
        {"procedimiento sin argumentos",
         "exec [dbo].[ABM_QUENARO]",
         {Proc("exec [dbo].[ABM_QUENARO]", "ABM_QUENARO", {})},
         {Consulta("CALL \"abm_quenaro\"()")}},
        {"texto con ; y coma dentro",
         "EXEC ABM_QUENARO 'a;b', 'c,d' ; EXEC Otro 1",
         {Proc("EXEC ABM_QUENARO 'a;b', 'c,d'", "ABM_QUENARO", {Txt("a;b"), Txt("c,d")}),
          Proc("EXEC Otro 1", "Otro", {Ent(1)})},
         {Consulta("CALL ABM_QUENARO('a;b', 'c,d')"), Consulta("CALL Otro(1)")}},
        {"procedimiento con parametros por nombre",
         "EXEC ABM_QUENARO @a = 1",
         {Consulta("EXEC ABM_QUENARO @a = 1")},
         {Consulta("EXEC ABM_QUENARO @a = 1")}},
        {"procedimiento con coma final",
         "EXEC ABM_QUENARO 'a',",
         {Consulta("EXEC ABM_QUENARO 'a',")},
         {Consulta("EXEC ABM_QUENARO 'a',")}},
        {"procedimiento con texto sin cerrar",
         "EXEC ABM_QUENARO 'a",
         {Consulta("EXEC ABM_QUENARO 'a")},
         {Consulta("EXEC ABM_QUENARO 'a")}},
        {"EXEC de un texto",
         "EXEC ('SELECT 1')",
         {Consulta("EXEC ('SELECT 1')")},
         {Consulta("EXEC ('SELECT 1')")}},

        // Forms the translator does not know.
        {"TOP en porcentaje",
         "SELECT TOP 50 PERCENT a FROM t",
         {Consulta("SELECT TOP 50 PERCENT a FROM t")},
         {Consulta("SELECT TOP 50 PERCENT a FROM t")}},
        {"DELETE TOP",
         "DELETE TOP (10) FROM t",
         {Consulta("DELETE TOP (10) FROM t")},
         {Consulta("DELETE TOP (10) FROM t")}},
        {"otra pista",
         "SELECT * FROM t WITH (ROWLOCK)",
         {Consulta("SELECT * FROM t WITH (ROWLOCK)")},
         {Consulta("SELECT * FROM t WITH (ROWLOCK)")}},
        {"sentencia desconocida",
         "WAITFOR DELAY '00:00:01'",
         {Consulta("WAITFOR DELAY '00:00:01'")},
         {Consulta("WAITFOR DELAY '00:00:01'")}},
        {"BEGIN suelto", "BEGIN", {Consulta("BEGIN")}, {Consulta("BEGIN")}},
    };
    // Runs the same two-dialect comparison as the program's statements; none of these cases go to
    // the server.
    Verificar(casos);
}

// Names, texts and dates in the forms PostgreSQL reads its own way.
TEST(Traducir, NombresTextosYFechas) {
    // In these cases the N prefix is dropped for both engines. SQLite keeps trailing blanks and
    // adds COLLATE NOCASE to compared literals, while PostgreSQL trims trailing blanks from
    // compared literals only: WHERE a = 'ana ' becomes 'ana', but LIKE 'ab ' and INSERT values
    // keep their blanks. ODBC escapes become plain literals for SQLite and typed DATE, TIMESTAMP
    // or TIME literals for PostgreSQL.
    const std::vector<Caso> casos = {
        {"corchetes",
         "SELECT [a]]b], [x\"y], [Relative], '[z]' FROM [dbo].[Aux_Articulos] with(nolock)",
         {Consulta("SELECT [a]]b], [x\"y], [Relative], '[z]' FROM [Aux_Articulos]")},
         {Consulta("SELECT \"a]b\", \"x\"\"y\", \"relative\", '[z]' FROM \"aux_articulos\"")}},
        // PostgreSQL reads N'...' as a blank-padded CHAR; SQLite not at all.
        {"texto nacional",
         "SELECT * FROM ta_usuarios WHERE Nombre = N'Ana  ' AND NombreCompleto LIKE N'a%' AND "
         "n = 'x'",
         {Consulta("SELECT * FROM ta_usuarios WHERE Nombre = 'Ana  ' COLLATE NOCASE AND "
                   "NombreCompleto LIKE 'a%' AND n = 'x' COLLATE NOCASE")},
         {Consulta("SELECT * FROM ta_usuarios WHERE Nombre = 'Ana' AND NombreCompleto LIKE 'a%' "
                   "AND n = 'x'")}},
        // Only the blanks at the end of a compared text go; patterns and stored values keep
        // theirs (the tables drop them on the way in).
        {"blancos al final de un texto comparado",
         "SELECT * FROM t WHERE a = 'ana ' AND b <> '   ' AND 'ABC  ' = c AND d >= '  12 ' AND "
         "e = 'O'' ' AND f LIKE 'ab ' AND g != 'x\t '",
         {Consulta("SELECT * FROM t WHERE a = 'ana ' COLLATE NOCASE AND b <> '   ' COLLATE NOCASE "
                   "AND 'ABC  ' COLLATE NOCASE = c AND d >= '  12 ' COLLATE NOCASE AND e = 'O'' ' "
                   "COLLATE NOCASE AND f LIKE 'ab ' AND g != 'x\t ' COLLATE NOCASE")},
         {Consulta("SELECT * FROM t WHERE a = 'ana' AND b <> '' AND 'ABC' = c AND d >= '  12' AND "
                   "e = 'O''' AND f LIKE 'ab ' AND g != 'x\t'")}},
        {"valores de un INSERT",
         "INSERT INTO t (a, b) VALUES ('ana ', N'b ')",
         {Consulta("INSERT INTO t (a, b) VALUES ('ana ', 'b ')")},
         {Consulta("INSERT INTO t (a, b) VALUES ('ana ', 'b ')")}},
        {"fechas, fechas y horas, horas",
         "SELECT * FROM t WHERE a = {d '2026-12-12'} AND b < {ts '2026-12-12 10:30:00'} AND "
         "c > {t '10:30:00'} AND d IN ({d'2026-01-01'})",
         {Consulta("SELECT * FROM t WHERE a = '2026-12-12' COLLATE NOCASE AND b < '2026-12-12 "
                   "10:30:00' COLLATE NOCASE AND c > '10:30:00' COLLATE NOCASE AND d IN "
                   "('2026-01-01')")},
         {Consulta("SELECT * FROM t WHERE a = DATE '2026-12-12' AND b < TIMESTAMP '2026-12-12 "
                   "10:30:00' AND c > TIME '10:30:00' AND d IN (DATE '2026-01-01')")}},
        {"procedimiento entre corchetes",
         "EXEC [ABM_QUENARO] 'dep',1.5",
         {Proc("EXEC [ABM_QUENARO] 'dep',1.5", "ABM_QUENARO", {Txt("dep"), Valor(1.5)})},
         {Consulta("CALL \"abm_quenaro\"('dep', 1.5)")}},
        {"procedimiento de otro esquema",
         "EXEC ventas.dbo.ABM_QUENARO N'a'",
         {Proc("EXEC ventas.dbo.ABM_QUENARO N'a'", "ventas.ABM_QUENARO", {Txt("a")})},
         {Consulta("CALL ventas.ABM_QUENARO('a')")}},
    };
    // Same comparison; none of these cases run on the server.
    Verificar(casos);
}

// ---- The PostgreSQL test server ----------------------------------------------------------
//
// The tests below run the translated statements for real through psql, on the server that
// scripts/postgres starts. They run when MARGENES_POSTGRESQL holds the command text that script
// prints (scripts/test and scripts/postgres probar set it); without it they fail, since a server
// test that does not run proves nothing. Everything they write is rolled back.

struct Salida {
    // Stays -1 when psql cannot start or does not end normally; otherwise it is psql's exit code,
    // which ON_ERROR_STOP makes non-zero when any statement fails.
    int codigo = -1;
    QStringList lineas;  // standard output, one line per row, fields separated by tabs
    // Everything psql wrote to standard error, or the reason it could not be started.
    QString errores;
};

// Holds one login on one database. DelEntorno builds it and EnBase derives copies for other
// databases, so the password set in the environment is passed only through the process environment
// of each psql run.
class Servidor {
  public:
    // Reads the connection text the server script prints; an unset variable reads as empty, does
    // not match, and gives nullopt, which every server test turns into a failure.
    static std::optional<Servidor> DelEntorno() {
        const QString texto = qEnvironmentVariable("MARGENES_POSTGRESQL");
        // The parts must come in this order, each ended by ";", with anything allowed between
        // them: the host runs up to ":" or ";", the port is digits, and the password may be empty.
        // Matching ignores case, so "@SERVER=PostgreSQL/" is accepted too. The regular expression
        // is compiled once and kept in a static.
        static const QRegularExpression forma(
            QStringLiteral("@server=postgresql/([^;:]+):(\\d+);.*@dbname=([^;]+);.*"
                           "@usuario=([^;]+);.*@Password=([^;]*);"),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = forma.match(texto);
        if (!m.hasMatch()) return std::nullopt;
        Servidor s;
        // Surrounding blanks are trimmed from every part, so "@dbname= margenes ;" gives the
        // database name without blanks.
        s.host_ = m.captured(1).trimmed();
        s.puerto_ = m.captured(2).trimmed();
        s.base_ = m.captured(3).trimmed();
        s.usuario_ = m.captured(4).trimmed();
        s.clave_ = m.captured(5).trimmed();
        return s;
    }

    // The same server and login, on another database.
    Servidor EnBase(const QString& base) const {
        // Host, port, user and password are copied unchanged; only the database differs.
        Servidor s = *this;
        s.base_ = base;
        return s;
    }

    // Runs a psql script; it stops at the first error.
    Salida Correr(const QString& guion) const {
        // Every PG-prefixed variable inherited from the caller is removed before the five below
        // are set, so settings such as a service name or default options in the runner's
        // environment cannot redirect or change the connection.
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        // keys() returns a list by value, so removing entries inside the loop does not disturb the
        // iteration.
        for (const QString& nombre : entorno.keys()) {
            if (nombre.startsWith(QLatin1String("PG"))) entorno.remove(nombre);
        }
        entorno.insert(QStringLiteral("PGHOST"), host_);
        entorno.insert(QStringLiteral("PGPORT"), puerto_);
        entorno.insert(QStringLiteral("PGDATABASE"), base_);
        entorno.insert(QStringLiteral("PGUSER"), usuario_);
        entorno.insert(QStringLiteral("PGPASSWORD"), clave_);  // never on the command line
        // libpq gives up after 10 seconds on an unreachable server instead of blocking the test.
        entorno.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
        QProcess psql;
        psql.setProcessEnvironment(entorno);
        // -X skips psqlrc, -q drops informational messages, and -A -t print rows unaligned without
        // headers or footers, with fields separated by tabs. ON_ERROR_STOP=1 stops at the first
        // error, and -f - reads the script from standard input. So each output line is one row,
        // which PorCaso and the tests depend on.
        psql.start(
            QStringLiteral("psql"),
            {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
             QStringLiteral("-F"), QStringLiteral("\t"), QStringLiteral("-v"),
             QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-f"), QStringLiteral("-")});
        Salida salida;
        // Fails when psql is not on PATH or cannot be executed; codigo stays -1 and the tests
        // print this message.
        if (!psql.waitForStarted()) {
            salida.errores = QStringLiteral("psql no arranca: ") + psql.errorString();
            return salida;
        }
        // The whole script goes to psql's standard input. Closing the channel sends end of input,
        // without which psql would keep waiting and the run would never finish on its own.
        psql.write(guion.toUtf8());
        psql.closeWriteChannel();
        // Waits up to 300000 ms (five minutes) for the whole script, the template copy included.
        psql.waitForFinished(300000);
        // A crash maps to -1 rather than to whatever exit code Qt reports, so it can never read as
        // success (0).
        salida.codigo = psql.exitStatus() == QProcess::NormalExit ? psql.exitCode() : -1;
        // Empty lines are skipped, so a row holding a single empty text field yields no line at
        // all; \echo markers are interleaved with the rows in script order.
        salida.lineas =
            QString::fromUtf8(psql.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        salida.errores = QString::fromUtf8(psql.readAllStandardError());
        return salida;
    }

  private:
    // The port is kept as text because it is only ever placed into PGPORT.
    QString host_, puerto_, base_, usuario_, clave_;
};

// A copy of the schema's template database for one test, dropped at its end: what the main
// database holds (the demo generator may have filled it) never changes what a test sees.
class BaseCopiada {
  public:
    // The name joins the process id and a per-process counter, e.g. tsql_4321_2 for the second
    // copy in process 4321. The id keeps test processes running side by side apart, and the
    // counter keeps copies within one process apart.
    explicit BaseCopiada(const Servidor& servidor)
        : admin_(servidor),
          nombre_(
              QStringLiteral("tsql_%1_%2").arg(QCoreApplication::applicationPid()).arg(++cuenta_)) {
        // Runs on the login's own database, because PostgreSQL cannot create or drop the database
        // a session is connected to. A leftover of the same name is dropped first, so a run that
        // reuses a process id starts clean. Day-first datestyle makes dd/mm/yyyy texts read as
        // day, then month, then year.
        const Salida salida =
            admin_.Correr(QStringLiteral("DROP DATABASE IF EXISTS %1;\n"
                                         "CREATE DATABASE %1 TEMPLATE margenes_plantilla;\n"
                                         // A copy does not keep its template's settings.
                                         "ALTER DATABASE %1 SET datestyle TO 'ISO, DMY';\n")
                              .arg(nombre_));
        // Only a zero exit code counts as created; the tests assert on this and print errores_
        // when it fails.
        creada_ = salida.codigo == 0;
        errores_ = salida.errores;
    }
    // WITH (FORCE) ends any sessions still connected, so the drop succeeds after a failed test
    // too; it also runs when creation failed, where IF EXISTS makes it harmless. The result is not
    // checked.
    ~BaseCopiada() {
        admin_.Correr(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE);\n").arg(nombre_));
    }
    // Copies are forbidden because each copy would drop the same database in its destructor,
    // removing it from under the other.
    BaseCopiada(const BaseCopiada&) = delete;
    BaseCopiada& operator=(const BaseCopiada&) = delete;

    bool Creada() const { return creada_; }
    const QString& Errores() const { return errores_; }
    // The returned login points at the copy, not at the template or the main database.
    Servidor En() const { return admin_.EnBase(nombre_); }

  private:
    // Shared by every BaseCopiada in the process and incremented by each constructor, so no two
    // copies in one process get the same name.
    static inline int cuenta_ = 0;
    Servidor admin_;
    QString nombre_;
    bool creada_ = false;
    QString errores_;
};

// Reported through FAIL() when MARGENES_POSTGRESQL does not parse, so a missing server shows up as
// a failure and not as a skip.
const char* const kSinServidor =
    "sin servidor PostgreSQL de prueba (MARGENES_POSTGRESQL vacía); scripts/test y "
    "scripts/postgres "
    "probar lo arrancan y corren estas pruebas";

// The statements of a SQL Server text as PostgreSQL receives them, each ended by ";".
// Transaction statements are left to the connection, as the program's backend does.
QString ParaPostgreSQL(const QString& sql) {
    // Keeps only Consulta statements. Procedure calls already arrive as CALL statements of that
    // class for PostgreSQL, while begin, commit and rollback are dropped because a COMMIT inside
    // the script would end the outer BEGIN and the final ROLLBACK would no longer undo the case.
    // Example: "BEGIN TRAN\r\nDELETE T WHERE a = 1\nCOMMIT" gives just "DELETE FROM T WHERE a =
    // 1;\n".
    QString guion;
    for (const Sentencia& s : Traducir(sql, Dialecto::PostgreSQL)) {
        if (s.clase != Sentencia::Clase::Consulta) continue;
        guion += s.texto + QStringLiteral(";\n");
    }
    return guion;
}

// Translates each statement separately and joins the results in list order, so a later statement
// sees the rows written by an earlier one.
QString ParaPostgreSQL(const QStringList& sentencias) {
    QString guion;
    for (const QString& s : sentencias) guion += ParaPostgreSQL(s);
    return guion;
}

// psql's \echo line that marks where the output of each case begins.
QString Marca(const QString& nombre) {
    // Single quotes are removed from the name so it fits inside psql's quoted \echo argument, and
    // psql prints the line "#name". The case names here contain no quotes, so the marker matches
    // the name the tests later look up.
    return QStringLiteral("\\echo '#") + QString(nombre).remove(u'\'') + QStringLiteral("'\n");
}

// The name of the last case that began: where a script that stopped at an error stopped.
QString UltimoCaso(const QStringList& lineas) {
    // With ON_ERROR_STOP, psql stops at the failing statement, so the last marker printed names
    // the case that failed; "fin" appears only when the whole script ran. This relies on no result
    // row beginning with "#".
    QString ultimo;
    for (const QString& linea : lineas) {
        if (linea.startsWith(u'#')) ultimo = linea.mid(1);
    }
    return ultimo;
}

// The output lines of each marked case, by name.
QMap<QString, QStringList> PorCaso(const QStringList& lineas) {
    // Lines that come before the first marker go under the empty name; a name that is marked twice
    // gathers both cases' lines in one list.
    QMap<QString, QStringList> casos;
    QString actual;
    for (const QString& linea : lineas) {
        if (linea.startsWith(u'#')) {
            actual = linea.mid(1);
            // Adds an empty list, so a case whose statements return no rows still has an entry in
            // the map.
            casos[actual];
        } else {
            casos[actual] << linea;
        }
    }
    return casos;
}

// The rows the suite would hold, written as the program writes SQL Server statements: price
// lists, masters, articles (one suspended, one exempt, one on offer) and their prices.
const QStringList kFilasDePrueba = {
    "INSERT INTO MA_PRECIOSCAB (IdLista, Nombre, TipoLista) VALUES ('   1','Publico','V'), "
    "('   2','Mayorista','V'), ('   9','Compra','C')",
    "INSERT INTO TA_RUBROS (IdRubro, Descripcion) VALUES ('   1','Ferreteria'), ('   2','Dos'), "
    "('  12','Doce'), (' 100','Cien'), ('0001','Cero uno'), ('A1','Letra a'), ('b2','Letra b')",
    "INSERT INTO TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('1','Varios'), ('12','Tornillos'), "
    "('1201','Tornillos chicos'), ('120105','Tornillos de 3/8'), ('13','Tuercas'), ('2','Otros')",
    "INSERT INTO MA_CUENTAS (Codigo, Razon_Social, Tipo) VALUES ('P01','Proveedor Uno','P')",
    "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('CON BLANCOS  ', 'x')",
    "INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, Rubro, IdFamilia, CuentaProveedor, Tipo, "
    "Costo, TasaIva, Exento, MkTeorico, Suspendido, FhOfertaDesde, FhOfertaHasta) VALUES "
    "('A1','Tornillo 3/8','   1','1201','P01','   1',100,21,0,30,0,{d '2026-12-01'},"
    "{d '2026-12-31'}), "
    "('A2','tuerca','   1','12','P01','   1',9.5,0,1,25,0,NULL,NULL), "
    "('A3','arandela','   1','12','P01','   1',10,21,0,0,1,NULL,NULL)",
    "INSERT INTO MA_PRECIOS (IdArticulo, IdLista, ConIva, Precio1, Precio4) VALUES "
    "('A1','   1',1,121,150), ('A1','   2',0,100,110), ('A2','   1',0,60,70), "
    "('A3','   1',0,12,12)",
};

// Every server-capable statement of the program runs in one psql script over the shared test rows,
// each case inside its own savepoint, so one case's DELETE or CALL never changes what the next
// case sees.
TEST(PostgreSQL, SentenciasDelProgramaCorrenEnElServidor) {
    // FAIL() ends the test function, so the code below runs only when a server was configured.
    const std::optional<Servidor> entorno = Servidor::DelEntorno();
    if (!entorno) FAIL() << kSinServidor;
    // The copy lives to the end of the test; its destructor drops the database even when an ASSERT
    // returns early.
    const BaseCopiada copia(*entorno);
    ASSERT_TRUE(copia.Creada()) << copia.Errores().toStdString();
    // From here on, every statement goes to the copied database and not to the login's main one.
    const std::optional<Servidor> servidor = copia.En();
    // Each case runs in a savepoint of its own over the same rows.
    QString guion = QStringLiteral(
        "BEGIN;\n"
        "CREATE TEMP TABLE t (a integer, b citext);\n"
        "CREATE TEMP TABLE clientes (codigo citext);\n");
    // The rows are inserted before any savepoint, so every case sees them. They are themselves
    // written in SQL Server form ({d '...'} dates, codes padded with leading blanks) and go
    // through the translator too.
    guion += ParaPostgreSQL(kFilasDePrueba);
    // Counts the cases actually sent, so that a list that shrank, or cases switched off, fail the
    // threshold below.
    int corridos = 0;
    for (const Caso& caso : SentenciasDelPrograma()) {
        // Cases flagged false, such as the #...# date that PostgreSQL cannot parse, are left out
        // and not counted.
        if (!caso.servidor) continue;
        // The marker comes before the savepoint, so an error in this case is reported under this
        // case's name rather than the previous one.
        guion += Marca(U(caso.nombre)) + QStringLiteral("SAVEPOINT caso;\n");
        // Transaction-only cases such as the commit and rollback ones add no SQL here, leaving
        // only the savepoint pair.
        guion += ParaPostgreSQL(U(caso.entrada));
        // Rolling back to the savepoint undoes the case's writes but keeps the outer transaction
        // and the test rows. The next SAVEPOINT reuses the name, and PostgreSQL resolves it to the
        // most recent one.
        guion += QStringLiteral("ROLLBACK TO SAVEPOINT caso;\n");
        ++corridos;
    }
    // "#fin" is echoed only when every case before it succeeded; the final ROLLBACK discards the
    // test rows and the temporary tables as well.
    guion += QStringLiteral("\\echo '#fin'\nROLLBACK;\n");
    // One psql process runs the whole script, so any error stops everything after it.
    const Salida salida = servidor->Correr(guion);
    const QString ultimo = UltimoCaso(salida.lineas);
    // A non-zero code means a statement failed; the message names the last case that began, and
    // that case is where the failure occurred.
    EXPECT_EQ(salida.codigo, 0) << "falló en el caso \"" << ultimo.toStdString() << "\":\n"
                                << salida.errores.toStdString();
    // Also catches a script that ended early with a zero code, because only a complete run echoes
    // the final marker.
    EXPECT_EQ(ultimo.toStdString(), "fin");
    // At least 40 cases must have run on the server; the list holds a few more than that.
    EXPECT_GE(corridos, 40);
}

// The same statements on the embedded engine and on the server find and order the same rows:
// texts without regard to case or trailing blanks, codes with leading blanks in byte order,
// numbers as numbers.
TEST(PostgreSQL, ComparaYOrdenaComoElMotorIncorporado) {
    const std::optional<Servidor> entorno = Servidor::DelEntorno();
    if (!entorno) FAIL() << kSinServidor;
    const BaseCopiada copia(*entorno);
    ASSERT_TRUE(copia.Creada()) << copia.Errores().toStdString();
    const std::optional<Servidor> servidor = copia.En();
    // Each case has a statement that both engines receive as SQL Server text, and the one result
    // both must produce.
    struct Comparacion {
        const char* nombre;
        const char* sentencia;
        const char* filas;  // rows joined by ",", fields by "|"
    };
    // Some expectations depend on rows that kFilasDePrueba does not insert, such as the PIVA and
    // NOM_PCLASE1 keys and the permissions of DEMO, so the template database and
    // CrearBaseIncorporada must both provide them. Example: ">= 'a' AND <= 'B9'" finds A1 and b2
    // only because case is ignored.
    const Comparacion casos[] = {
        {"clave en minusculas", "SELECT CLAVE FROM TA_CONFIGURACION WHERE CLAVE = 'piva'", "PIVA"},
        {"blancos al final del texto buscado",
         "SELECT CLAVE FROM TA_CONFIGURACION WHERE CLAVE = 'PIVA   '", "PIVA"},
        {"blancos al final del texto guardado",
         "SELECT count(*) FROM TA_CONFIGURACION WHERE CLAVE = 'con blancos'", "1"},
        {"blancos distintos a cada lado",
         "SELECT count(*) FROM TA_CONFIGURACION WHERE CLAVE = 'Con Blancos '", "1"},
        {"recortado sin distinguir mayusculas",
         "SELECT CLAVE FROM TA_CONFIGURACION with(nolock) WHERE LTRIM(RTRIM(CLAVE)) = 'piva'",
         "PIVA"},
        {"distinto",
         "SELECT count(*) FROM TA_CONFIGURACION WHERE CLAVE <> 'piva ' AND CLAVE LIKE 'p%'", "0"},
        {"LIKE sin distinguir mayusculas",
         "SELECT CLAVE FROM TA_CONFIGURACION WHERE CLAVE LIKE 'nom_pclase1%'", "NOM_PCLASE1"},
        {"familias por patron",
         "SELECT IdFamilia FROM V_TA_FAMILIAS WHERE IDFAMILIA LIKE '12%' ORDER BY IdFamilia",
         "12,1201,120105"},
        {"orden de los codigos", "SELECT IdRubro FROM V_TA_RUBROS ORDER BY IdRubro",
         "   1,   2,  12, 100,0001,A1,b2"},
        {"rango de codigos",
         "SELECT IdRubro FROM V_TA_RUBROS WHERE IdRubro >= '   2' AND IdRubro <= ' 100' ORDER BY "
         "IdRubro",
         "   2,  12, 100"},
        {"rango sin distinguir mayusculas",
         "SELECT IdRubro FROM V_TA_RUBROS WHERE IdRubro >= 'a' AND IdRubro <= 'B9' ORDER BY "
         "IdRubro DESC",
         "b2,A1"},
        {"maximo", "SELECT MAX(IdRubro) AS MAYOR FROM V_TA_RUBROS", "b2"},
        {"orden sin distinguir mayusculas",
         "SELECT DESCRIPCION FROM V_MA_ARTICULOS ORDER BY DESCRIPCION",
         "arandela,Tornillo 3/8,tuerca"},
        {"numeros como numeros",
         "SELECT IDARTICULO FROM V_MA_ARTICULOS WHERE COSTO >= 9.5 AND SUSPENDIDO = 0 ORDER BY "
         "COSTO DESC",
         "A1,A2"},
        {"permisos de un usuario escrito con blancos",
         "SELECT TA_MENU.Clave FROM TA_TAREAS  with(nolock) INNER JOIN TA_MENU ON TA_TAREAS.TAREA "
         "= TA_MENU.Clave  WHERE (TA_TAREAS.USUARIO = 'DEMO ') AND (TA_MENU.Proceso LIKE "
         "'%MARGENES%')",
         "REP_MARGENES"},
        {"oferta vigente",
         "SELECT IDARTICULO FROM VT_MA_PRECIOS_Articulos WHERE FhOfertaDesde <= {d '2026-12-13'} "
         "AND FhOfertaHasta >= {d '2026-12-13'} AND IDLISTA = '   1'",
         "A1"},
    };

    // The embedded engine, from the project's schema.
    QTemporaryDir carpeta;
    // The directory and the database file in it are removed when carpeta goes out of scope at the
    // end of the test.
    ASSERT_TRUE(carpeta.isValid());
    const QString archivo = carpeta.filePath(QStringLiteral("prueba.db"));
    // Creates the embedded database from the project schema, the counterpart of the server's
    // template.
    CrearBaseIncorporada(archivo);
    Connection c;
    // The file path goes into a SQL Server style connection string, as the program builds one.
    c.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database =%1;UId=prueba;Pwd=secreta;")
               .arg(archivo));
    // The same SQL Server text inserted on the server, so both engines start from identical rows.
    for (const QString& fila : kFilasDePrueba) c.Execute(fila);

    // No savepoints are needed here because the cases only read; one marker per case separates
    // their output.
    QString guion = QStringLiteral("BEGIN;\n") + ParaPostgreSQL(kFilasDePrueba);
    for (const Comparacion& caso : casos) {
        guion += Marca(U(caso.nombre)) + ParaPostgreSQL(U(caso.sentencia));
    }
    guion += QStringLiteral("ROLLBACK;\n");
    const Salida salida = servidor->Correr(guion);
    // Stops on any error, since an incomplete run would leave later cases with no output and
    // mislead the per-case comparisons.
    ASSERT_EQ(salida.codigo, 0) << salida.errores.toStdString();
    // Lines keyed by case name; each statement here selects a single column, so psql's tab
    // separator never appears in a line.
    const QMap<QString, QStringList> enServidor = PorCaso(salida.lineas);

    for (const Comparacion& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        Recordset rs;
        // The embedded side receives the untranslated SQL Server text, so the connection's own
        // translation is under test as well.
        rs.Open(U(caso.sentencia), &c);
        QStringList filas;
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList campos;
            // Fields are joined with "|" and rows with "," to match the filas string, so ComoTexto
            // must format values as psql prints them, e.g. a count as "1".
            for (int i = 0; i < rs.Fields().Count(); ++i) {
                campos << rs.Fields().Item(i).Value().ComoTexto();
            }
            filas << campos.join(u'|');
        }
        EXPECT_EQ(filas.join(u',').toStdString(), caso.filas) << "motor incorporado";
        // value() returns an empty list for a name that never appeared, so a missing case fails
        // against a non-empty expectation.
        EXPECT_EQ(enServidor.value(U(caso.nombre)).join(u',').toStdString(), caso.filas)
            << "PostgreSQL";
    }
}

// The margin report's statements from end to end: the articles with every filter, a compared
// price, the user's old rows deleted, ABM_QUENARO storing rows, and the report reading them
// back through the views.
TEST(PostgreSQL, MargenDeExtremoAExtremo) {
    const std::optional<Servidor> entorno = Servidor::DelEntorno();
    if (!entorno) FAIL() << kSinServidor;
    const BaseCopiada copia(*entorno);
    ASSERT_TRUE(copia.Creada()) << copia.Errores().toStdString();
    const std::optional<Servidor> servidor = copia.En();
    // The steps share one transaction with no savepoints, so later steps see earlier writes: the
    // rows stored in "grabacion" are what "datos del reporte" reads.
    struct Paso {
        const char* nombre;
        QStringList sentencias;  // as the program writes them
        const char* filas;       // output rows joined by ",", fields by "|"
    };
    // Numbers print with the four decimals the server columns keep (100 prints as 100.0000). Dates
    // given as yyyymmdd, dd/mm/yyyy or dd/mm/yy are all stored as one ISO date under the day-first
    // datestyle, and ' A4  ' is stored with its leading blank but without the trailing ones. The
    // DELETE with a lower-case user and a trailing blank still removes the first user's row,
    // leaving only the other user's row.
    const Paso pasos[] = {
        {"articulos",
         {"SELECT VT_MA_PRECIOS_Articulos.IDARTICULO, isnull(VT_MA_PRECIOS_Articulos.costo,0) as "
          "costo,  isnull(mkteorico,0)as mkteorico ,isnull(VT_MA_PRECIOS_Articulos.precio4,0) as "
          "Precio, TaSaIva,VT_MA_PRECIOS_Articulos.EXENTO, ConIva from VT_MA_PRECIOS_Articulos  "
          "INNER JOIN V_MA_ARTICULOS ON VT_MA_PRECIOS_Articulos.IDARTICULO = "
          "V_MA_ARTICULOS.IDARTICULO  WHERE VT_MA_PRECIOS_Articulos.TIPOLISTA='V' AND "
          "VT_MA_PRECIOS_Articulos.SUSPENDIDO = 0  AND VT_MA_PRECIOS_Articulos.rubro>='   1' AND "
          "VT_MA_PRECIOS_Articulos.rubro<='   1' AND "
          "VT_MA_PRECIOS_Articulos.cuentaproveedor>='p01' AND "
          "(VT_MA_PRECIOS_Articulos.IDFAMILIA LIKE'12%') AND "
          "VT_MA_PRECIOS_Articulos.IDLISTA='   1' ORDER BY 1"},
         "A1|100.0000|30.0000|150.0000|21.0000|0|1,A2|9.5000|25.0000|70.0000|0.0000|1|0"},
        {"articulos con sus precios comparados",
         {"SELECT a.*, (Select ConIva from v_ma_precios where idarticulo = a.IDARTICULO and  "
          "idlista='   1') as ConIvaLista1, (Select precio4 from v_ma_precios where idarticulo = "
          "a.IDARTICULO and  idlista='   1') as PrecioLista1 from (SELECT "
          "VT_MA_PRECIOS_Articulos.IDARTICULO, isnull(VT_MA_PRECIOS_Articulos.costo,0) as costo,  "
          "isnull(mkteorico,0)as mkteorico ,isnull(VT_MA_PRECIOS_Articulos.precio4,0) as Precio, "
          "TaSaIva,VT_MA_PRECIOS_Articulos.EXENTO, ConIva from VT_MA_PRECIOS_Articulos  INNER "
          "JOIN V_MA_ARTICULOS ON VT_MA_PRECIOS_Articulos.IDARTICULO = "
          "V_MA_ARTICULOS.IDARTICULO  WHERE VT_MA_PRECIOS_Articulos.TIPOLISTA='V' AND "
          "VT_MA_PRECIOS_Articulos.SUSPENDIDO = 0  AND VT_MA_PRECIOS_Articulos.IDLISTA='   1') a "
          "ORDER BY 1"},
         "A1|100.0000|30.0000|150.0000|21.0000|0|1|1|150.0000,"
         "A2|9.5000|25.0000|70.0000|0.0000|1|0|0|70.0000"},
        {"oferta escrita dia primero",
         {"SELECT IDARTICULO FROM VT_MA_PRECIOS_Articulos WHERE FhOfertaDesde >= '01/12/2026' AND "
          "FhOfertaHasta <= '31/12/2026' AND IDLISTA = '   1'"},
         "A1"},
        {"precio de una lista comparada",
         {"Select ConIva, precio4 as precio from v_ma_precios where idarticulo = 'a1' and  "
          "idlista='   2'"},
         "0|110.0000"},
        {"filas viejas",
         {"EXEC ABM_QUENARO 'dep','20261201','A2',1,0,1,1,1,1,1,'PC01|ana|margenes'",
          "EXEC ABM_QUENARO 'dep','20261201','A2',1,0,1,1,1,1,1,'PC02|luis|margenes'",
          "DELETE Aux_Articulos where USUARIO = 'pc01|ANA|margenes ' ",
          "SELECT usuario FROM Aux_Articulos"},
         "PC02|luis|margenes"},
        {"grabacion",
         {"EXEC ABM_QUENARO 'dep','20261213','A1',121.5,0,25,1,2,3,4,'PC01|ana|margenes'",
          "EXEC ABM_QUENARO 'dep','13/12/2026','A2',82.6446,0,-14.99,0,0,0,0,'PC01|ana|margenes'",
          "EXEC ABM_QUENARO 'dep','13/12/26','A3',0,0,0,0,0,0,0,'PC01|ana|margenes'",
          "EXEC ABM_QUENARO 'dep','01/01/55',' A4  ',0,0,0,0,0,0,0,'PC01|ana|margenes'",
          "SELECT deposito, fecha, idarticulo, precioref, auxiliar, margen, precio1, precio2, "
          "precio3, precio4 FROM Aux_Articulos WHERE usuario = 'PC01|ana|margenes' ORDER BY "
          "idarticulo"},
         "dep|1955-01-01| A4|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000,"
         "dep|2026-12-13|A1|121.5000|0.0000|25.0000|1.0000|2.0000|3.0000|4.0000,"
         "dep|2026-12-13|A2|82.6446|0.0000|-14.9900|0.0000|0.0000|0.0000|0.0000,"
         "dep|2026-12-13|A3|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000"},
        {"datos del reporte",
         {"SELECT aux_articulos.idarticulo, v_ma_articulos.DESCRIPCION, v_ta_rubros.Descripcion, "
          "v_ta_familias.Descripcion, ma_cuentas.Razon_Social FROM aux_articulos LEFT JOIN "
          "v_ma_articulos ON v_ma_articulos.IDARTICULO = aux_articulos.idarticulo LEFT JOIN "
          "v_ta_rubros ON v_ta_rubros.idrubro = v_ma_articulos.RUBRO LEFT JOIN v_ta_familias ON "
          "v_ta_familias.idfamilia = v_ma_articulos.IDFAMILIA LEFT JOIN ma_cuentas ON "
          "ma_cuentas.codigo = v_ma_articulos.CUENTAPROVEEDOR WHERE aux_articulos.usuario = "
          "'PC01|ana|margenes' AND aux_articulos.idarticulo IN ('A1','A2') ORDER BY "
          "aux_articulos.idarticulo"},
         "A1|Tornillo 3/8|Ferreteria|Tornillos chicos|Proveedor Uno,"
         "A2|tuerca|Ferreteria|Tornillos|Proveedor Uno"},
        {"nombre de una lista para el reporte",
         {"SELECT IDLISTA, NOMBRE FROM V_MA_PRECIOSCAB WHERE LTRIM(RTRIM(IDLISTA)) = '2'"},
         "   2|Mayorista"},
        {"registro de acceso",
         {"BEGIN TRANSACTION \r\r\rINSERT INTO Control_Acceso "
          "(Maquina,Usuario,Formulario,Tarea,Ingreso,NombreUsuario) VALUES "
          "('PC01','ANA','MARGENES','','13/12/26 10:30','ana')\r",
          "SELECT Ingreso, Tarea FROM Control_Acceso WHERE NombreUsuario = 'ANA'"},
         "2026-12-13 10:30:00|"},
        {"faltante por la vista",
         {"INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) "
          "values('13/12/2026 10:30:00','A1','TORNILLO 3/8  ','ana')",
          "SELECT FechaHora, Descripcion FROM V_MV_FALTANTES"},
         "2026-12-13 10:30:00|TORNILLO 3/8"},
        {"letras acentuadas",
         {"INSERT INTO TA_RUBROS (IdRubro, Descripcion) VALUES ('   5', 'ÑANDÚ')",
          "SELECT IdRubro FROM V_TA_RUBROS WHERE Descripcion = 'ñandú'"},
         "   5"},
        {"texto comparado con un numero",
         {"INSERT INTO MA_POSICIONES (IdPosicion, Descripcion) VALUES (' 12', 'Doce')",
          "SELECT TOP 1 * FROM MA_POSICIONES with(nolock)  WHERE IDPOSICION = 12",
          "SELECT count(*) FROM MA_POSICIONES WHERE IDPOSICION <> 12.0"},
         " 12|Doce,0"},
    };

    // Output comes only from SELECT statements; the rows, the EXEC calls and the inserts print
    // nothing, since -q is set.
    QString guion = QStringLiteral("BEGIN;\n") + ParaPostgreSQL(kFilasDePrueba);
    for (const Paso& paso : pasos) {
        guion += Marca(U(paso.nombre)) + ParaPostgreSQL(paso.sentencias);
    }
    // The final marker shows the script reached its end; the ROLLBACK discards every write of the
    // steps.
    guion += QStringLiteral("\\echo '#fin'\nROLLBACK;\n");
    const Salida salida = servidor->Correr(guion);
    // Split before the assertion so the failure message can still use the raw lines.
    const QMap<QString, QStringList> porCaso = PorCaso(salida.lineas);
    // Names the last step that began, which is where psql stopped.
    ASSERT_EQ(salida.codigo, 0) << "falló en \"" << UltimoCaso(salida.lineas).toStdString()
                                << "\":\n"
                                << salida.errores.toStdString();
    // Steps whose only statement fails to return rows compare an empty string against their filas.
    for (const Paso& paso : pasos) {
        SCOPED_TRACE(paso.nombre);
        QStringList filas;
        // psql separates fields with tabs; replacing them with "|" matches filas, and an empty
        // last field leaves a trailing "|", as in the access-log step.
        for (const QString& linea : porCaso.value(U(paso.nombre))) {
            filas << QString(linea).replace(u'\t', u'|');
        }
        EXPECT_EQ(filas.join(u',').toStdString(), paso.filas);
    }
}

// The statistics database (named as the setting's default) takes the same login and compares
// its configuration keys as the main one does.
TEST(PostgreSQL, BaseDeEstadisticas) {
    // Uses the login's database setting only to reach the statistics database below; no copy is
    // made, so the only protection is that the writes are rolled back.
    const std::optional<Servidor> servidor = Servidor::DelEntorno();
    if (!servidor) FAIL() << kSinServidor;
    // The key is inserted with trailing blanks and searched in lower case with a single trailing
    // blank, and it must still be found. The count of 1 assumes the table holds no other rows.
    const QString guion =
        QStringLiteral("BEGIN;\n") +
        ParaPostgreSQL(QStringList{
            "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('ULTIMA CARGA  ', '12')",
            "SELECT VALOR FROM TA_CONFIGURACION with(nolock)  WHERE CLAVE = 'ultima carga '",
            "SELECT count(*) FROM TA_CONFIGURACION"}) +
        QStringLiteral("ROLLBACK;\n");
    // Same host, port, user and password, on a database given by name.
    const Salida salida = servidor->EnBase(QStringLiteral("DJ_JWQJQDHAWNCO")).Correr(guion);
    ASSERT_EQ(salida.codigo, 0) << salida.errores.toStdString();
    // "12" is the value found for the key and "1" is the row count; both selects print one line
    // each, in script order.
    EXPECT_EQ(salida.lineas.join(u',').toStdString(), "12,1");
}

}  // namespace
}  // namespace margenes::db::tsql
