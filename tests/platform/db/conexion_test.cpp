// Every engine through the connection and recordset interface: procedures, updatable
// recordsets, transactions, schema listings and the error numbers callers react to; then what
// only the embedded engine has (its files, its lock wait, its statement cache).
#include <sqlite3.h>

#include <QFile>
#include <chrono>
#include <thread>

#include "base_prueba.h"
#include "motor_prueba.h"
#include "platform/db/codigos.h"
#include "platform/db/fabrica.h"
#include "platform/db/sqlite/motor_sqlite.h"

namespace margenes::prueba {
namespace {

using db::Connection;
using db::Recordset;

// The suite every engine runs; Quirks() says what honestly differs.
class Conexion : public MotorPrueba {};

// What only the embedded engine has: its files, its lock wait, its statement cache.
class Incorporada : public BasePrueba {};

// ABM_QUENARO inserts one row into Aux_Articulos with its eleven arguments in column order. The
// date '20261212' reads as 12 December 2026. The affected count differs by engine, so it comes
// from Quirks.
TEST_P(Conexion, ExecAbmQuenaroGuardaUnaFilaConSusOnceValoresEnOrden) {
    Connection c;
    Abrir(c);
    long afectados = 0;
    c.Execute(QStringLiteral("EXEC ABM_QUENARO 'dep','20261212','0001',100.5,0,25.1234,"
                             "10,20.25,0,0,'PC|usr|margenes'"),
              &afectados);
    EXPECT_EQ(afectados, Quirks().afectadosPorProcedimiento);

    Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM Aux_Articulos"), &c, db::kCursorForwardOnly,
            db::kLockReadOnly);
    ASSERT_EQ(rs.RecordCount(), 1);
    const QStringList nombres{"deposito", "fecha",   "idarticulo", "precioref",
                              "auxiliar", "margen",  "precio1",    "precio2",
                              "precio3",  "precio4", "usuario"};
    ASSERT_EQ(rs.Fields().Count(), nombres.size());
    for (int i = 0; i < nombres.size(); ++i) {
        // Column names are compared ignoring case because the engines report them in different
        // letter case.
        EXPECT_TRUE(rs.Fields().Item(i).Name().compare(nombres[i], Qt::CaseInsensitive) == 0)
            << rs.Fields().Item(i).Name().toStdString();
    }
    EXPECT_EQ(rs[QStringLiteral("deposito")].ComoTexto(), QStringLiteral("dep"));
    EXPECT_EQ(rs[QStringLiteral("fecha")].ComoFecha().date(), QDate(2026, 12, 12));
    EXPECT_EQ(rs[QStringLiteral("IDARTICULO")].ComoTexto(), QStringLiteral("0001"));
    EXPECT_EQ(rs[QStringLiteral("precioref")].ComoMoneda(), Moneda::DesdeDoble(100.5));
    EXPECT_EQ(rs[QStringLiteral("margen")].ComoMoneda(), Moneda::DesdeDoble(25.1234));
    EXPECT_EQ(rs[QStringLiteral("precio2")].ComoMoneda(), Moneda::DesdeDoble(20.25));
    EXPECT_EQ(rs[QStringLiteral("usuario")].ComoTexto(), QStringLiteral("PC|usr|margenes"));
    EXPECT_EQ(rs.Fields().Item(QStringLiteral("precioref")).Type(), db::tipo::kCurrency);
}

// A wrong argument count is reported as a missing parameter or as too many arguments where the
// engine counts them. Elsewhere it is reported as an unknown procedure. Every case raises
// kErrorComando with the native code in the first error, and none inserts a row, so the count
// stays 0.
TEST_P(Conexion, ProcedimientoConArgumentosDeMasDeMenosOInexistente) {
    Connection c;
    Abrir(c);
    struct Caso {
        const char* sentencia;
        long nativo;
    };
    const bool cuenta = Quirks().cuentaArgumentos;
    const long inexistente = db::nativo::kProcedimientoInexistente;
    const Caso casos[] = {
        {"EXEC ABM_QUENARO 'dep','12/12/2026','1',1,0,1,1,1,1,1",
         cuenta ? db::nativo::kFaltaParametro : inexistente},
        {"EXEC ABM_QUENARO 'dep','12/12/2026','1',1,0,1,1,1,1,1,'k',9",
         cuenta ? db::nativo::kDemasiadosArgumentos : inexistente},
        {"EXEC NO_EXISTE 1", db::nativo::kProcedimientoInexistente},
    };
    for (const Caso& caso : casos) {
        const ErrorEjecucion e = Error([&] { c.Execute(QString::fromUtf8(caso.sentencia)); });
        EXPECT_EQ(e.Numero(), db::error::kErrorComando) << caso.sentencia;
        ASSERT_GE(c.Errors().Count(), 1);
        EXPECT_EQ(c.Errors().Item(0).NativeError, caso.nativo) << caso.sentencia;
    }
    Recordset rs;
    rs.Open(QStringLiteral("SELECT count(*) AS n FROM Aux_Articulos"), &c);
    EXPECT_EQ(rs[QStringLiteral("n")].ComoEntero(), 0);
}

// The update hint "with(nolock)" is accepted. AddNew puts the recordset in add mode until Update.
// The second query finds the row through a lowercase key.
TEST_P(Conexion, RecordsetActualizableAgregaYCambiaUnaFila) {
    Connection c;
    Abrir(c);
    Recordset rs;
    const QString consulta =
        QStringLiteral("SELECT * FROM TA_CONFIGURACION with(nolock)  WHERE CLAVE = 'PRUEBA'");
    rs.Open(consulta, &c, db::kCursorDynamic, db::kLockOptimistic);
    ASSERT_TRUE(rs.Eof());
    rs.AddNew();
    EXPECT_EQ(rs.EditMode(), db::kEditAdd);
    rs.Fields().Item(QStringLiteral("CLAVE")).SetValue(QStringLiteral("PRUEBA"));
    rs.Fields().Item(QStringLiteral("VALOR")).SetValue(QStringLiteral("uno"));
    rs.Fields().Item(QStringLiteral("Grupo")).SetValue(QStringLiteral("BaseDeDatos"));
    rs.Update();
    EXPECT_EQ(rs.EditMode(), db::kEditNone);
    rs.Close();

    // Change it through a second recordset; the key is found in any letter case.
    rs.Open(QStringLiteral("SELECT * FROM TA_CONFIGURACION WHERE CLAVE = 'prueba'"), &c,
            db::kCursorDynamic, db::kLockOptimistic);
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs[QStringLiteral("valor")].ComoTexto(), QStringLiteral("uno"));
    rs.Fields().Item(QStringLiteral("VALOR")).SetValue(QStringLiteral("dos"));
    // A pending edit keeps the recordset from closing.
    EXPECT_EQ(Error([&] { rs.Close(); }).Numero(), db::error::kOperacionNoPermitida);
    rs.Update();
    rs.Close();

    // A cancelled edit writes nothing.
    rs.Open(consulta, &c, db::kCursorDynamic, db::kLockOptimistic);
    rs.Fields().Item(QStringLiteral("VALOR")).SetValue(QStringLiteral("tres"));
    // CancelUpdate drops the change and the field shows the stored value again.
    rs.CancelUpdate();
    EXPECT_EQ(rs[QStringLiteral("VALOR")].ComoTexto(), QStringLiteral("dos"));
    rs.Close();

    Recordset lectura;
    lectura.Open(QStringLiteral("SELECT VALOR, Grupo FROM TA_CONFIGURACION WHERE CLAVE='PRUEBA'"),
                 &c);
    ASSERT_EQ(lectura.RecordCount(), 1);
    EXPECT_EQ(lectura[QStringLiteral("VALOR")].ComoTexto(), QStringLiteral("dos"));
    EXPECT_EQ(lectura[QStringLiteral("GRUPO")].ComoTexto(), QStringLiteral("BaseDeDatos"));
    // A read-only recordset refuses changes.
    EXPECT_NE(Error([&] { lectura.Fields().Item(0).SetValue(QStringLiteral("x")); }).Numero(), 0);
}

// Aux_Articulos has two identical rows and no primary key. The update must touch only the row that
// was read: ordered by margen, one row keeps 1 and the other has 7.5.
TEST_P(Conexion, RecordsetActualizableSinClavePrimariaCambiaSoloLaFilaLeida) {
    Connection c;
    Abrir(c);
    c.Execute(QStringLiteral("EXEC ABM_QUENARO 'dep','12/12/2026','A',1,0,1,1,1,1,1,'k'"));
    c.Execute(QStringLiteral("EXEC ABM_QUENARO 'dep','12/12/2026','A',1,0,1,1,1,1,1,'k'"));
    Recordset rs;
    rs.Open(QStringLiteral("select top 1 * from Aux_Articulos with(nolock) "), &c,
            db::kCursorDynamic, db::kLockOptimistic);
    rs.Fields().Item(QStringLiteral("margen")).SetValue(Moneda::DesdeDoble(7.5));
    rs.Update();
    rs.Close();
    rs.Open(QStringLiteral("SELECT margen FROM Aux_Articulos ORDER BY margen"), &c);
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs[QStringLiteral("margen")].ComoMoneda(), Moneda::DesdeEntero(1));
    rs.MoveNext();
    EXPECT_EQ(rs[QStringLiteral("margen")].ComoMoneda(), Moneda::DesdeDoble(7.5));
}

// The schema holds eight NOM_PCLASE keys. AbsolutePosition counts from 1. Past the last row,
// reading a field or moving on raises kBofEof. An empty result is at both Bof and Eof with a count
// of 0.
TEST_P(Conexion, RecordsetDelLadoClienteCuentaYRecorre) {
    Connection c;
    Abrir(c);
    Recordset rs;
    rs.Open(QStringLiteral("SELECT CLAVE FROM TA_CONFIGURACION WHERE CLAVE LIKE 'NOM_PCLASE%' "
                           "ORDER BY CLAVE"),
            &c, db::kCursorForwardOnly, db::kLockReadOnly);
    EXPECT_EQ(rs.RecordCount(), 8);
    EXPECT_EQ(rs.AbsolutePosition(), 1);
    rs.MoveLast();
    EXPECT_EQ(rs.AbsolutePosition(), 8);
    EXPECT_EQ(rs[QStringLiteral("clave")].ComoTexto(), QStringLiteral("NOM_PCLASE8"));
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(Error([&] { rs[QStringLiteral("clave")]; }).Numero(), db::error::kBofEof);
    EXPECT_EQ(Error([&] { rs.MoveNext(); }).Numero(), db::error::kBofEof);
    rs.Close();

    rs.Open(QStringLiteral("SELECT * FROM TA_CONFIGURACION WHERE 1 = 0"), &c);
    EXPECT_TRUE(rs.Bof());
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_EQ(Error([&] { rs.Fields().Item(QStringLiteral("NOEXISTE")); }).Numero(),
              db::error::kElementoNoEncontrado);
}

// The text type of IDLISTA and whether a size is reported differ by engine. Columns of a grouped
// query keep the types of the columns they come from.
TEST_P(Conexion, TiposDeCampoSegunElEsquema) {
    Connection c;
    Abrir(c);
    Recordset rs;
    rs.Open(QStringLiteral("SELECT IDLISTA, NOMBRE FROM V_MA_PRECIOSCAB"), &c);
    EXPECT_EQ(rs.Fields().Item(0).Type(), Quirks().tipoTexto);
    if (Quirks().tamanoTexto) {
        EXPECT_EQ(rs.Fields().Item(0).DefinedSize(), 4);
    }
    rs.Close();
    rs.Open(QStringLiteral("SELECT precioref, fecha, usuario, count(*) AS n, 1.5 AS d "
                           "FROM Aux_Articulos GROUP BY precioref, fecha, usuario"),
            &c);
    EXPECT_EQ(rs.Fields().Item(QStringLiteral("precioref")).Type(), db::tipo::kCurrency);
    EXPECT_EQ(rs.Fields().Item(QStringLiteral("fecha")).Type(), db::tipo::kDBTimeStamp);
    EXPECT_EQ(rs.Fields().Item(QStringLiteral("usuario")).DefinedSize(), 255);
}

// Sizes do not always follow the declared length: MONEY is 8, BIT 2, both date types 16,
// DECIMAL(18,4) 19, and TEXT the largest int.
TEST_F(Incorporada, TiposDeclaradosDeLasColumnas) {
    const struct {
        const char* declarado;
        int tipo;
        long tamano;
    } casos[] = {{"VARCHAR(50)", db::tipo::kVarChar, 50},
                 {"NVARCHAR(20)", db::tipo::kVarWChar, 20},
                 {"CHAR(4)", db::tipo::kChar, 4},
                 {"MONEY", db::tipo::kCurrency, 8},
                 {"BIT", db::tipo::kBoolean, 2},
                 {"DATETIME", db::tipo::kDBTimeStamp, 16},
                 {"DATE", db::tipo::kDBTimeStamp, 16},
                 {"INT", db::tipo::kInteger, 4},
                 {"SMALLINT", db::tipo::kSmallInt, 2},
                 {"FLOAT", db::tipo::kDouble, 8},
                 {"DECIMAL(18,4)", db::tipo::kNumeric, 19},
                 {"TEXT", db::tipo::kLongVarChar, 2147483647}};
    for (const auto& caso : casos) {
        const db::Columna col = db::MotorSqlite::TipoDeclarado(QString::fromUtf8(caso.declarado));
        EXPECT_EQ(col.tipo, caso.tipo) << caso.declarado;
        EXPECT_EQ(col.tamano, caso.tamano) << caso.declarado;
    }
}

TEST_P(Conexion, ScriptEnTransaccionSeConfirmaOSeDeshace) {
    Connection c;
    Abrir(c);
    // The script separates its statements with lone carriage returns, blank lines included. The
    // transaction it begins stays open across Execute calls until a separate ROLLBACK or COMMIT.
    // Only the second pair of rows remains.
    const QString cr = QStringLiteral("\r");
    auto script = [&](const QString& clave) {
        return QStringLiteral("BEGIN TRANSACTION ") + cr + cr + cr +
               QStringLiteral("INSERT INTO Control_Acceso (Maquina,Usuario) VALUES ('PC','") +
               clave + QStringLiteral("')") + cr + cr +
               QStringLiteral("INSERT INTO Control_Acceso (Maquina,Usuario) VALUES ('PC2','") +
               clave + QStringLiteral("')") + cr;
    };
    c.Execute(script(QStringLiteral("deshecho")));
    c.Execute(QStringLiteral("ROLLBACK TRANSACTION"));
    c.Execute(script(QStringLiteral("guardado")));
    c.Execute(QStringLiteral("COMMIT TRANSACTION"));
    Recordset rs;
    rs.Open(QStringLiteral("SELECT Usuario FROM Control_Acceso"), &c);
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs[QStringLiteral("Usuario")].ComoTexto(), QStringLiteral("guardado"));
    // Nothing left to commit: the server's own complaint.
    EXPECT_EQ(Error([&] { c.Execute(QStringLiteral("COMMIT TRANSACTION")); }).Numero(),
              db::error::kErrorComando);
}

// The preset −7 shows whether Execute wrote the count at all. 'pc' matches both 'PC' rows because
// comparison ignores case. DELETE without FROM is accepted. The last DELETE finds one row left. A
// statement that returns no rows gives a closed recordset.
TEST_P(Conexion, ExecuteCuentaLasFilasCambiadas) {
    Connection c;
    Abrir(c);
    const struct {
        const char* sentencia;
        long filas;
    } casos[] = {
        {"INSERT INTO Control_Acceso (Maquina, Usuario) VALUES ('PC', 'ana')", 1},
        {"INSERT INTO Control_Acceso (Maquina, Usuario) VALUES ('PC', 'luis')", 1},
        {"INSERT INTO Control_Acceso (Maquina, Usuario) VALUES ('OTRA', 'ana')", 1},
        {"UPDATE Control_Acceso SET Tarea = 'x' WHERE Maquina = 'pc'", 2},
        {"UPDATE Control_Acceso SET Tarea = 'y' WHERE Maquina = 'ninguna'", 0},
        {"DELETE Control_Acceso where USUARIO = 'ANA'", 2},
        {"DELETE FROM Control_Acceso", 1},
    };
    for (const auto& caso : casos) {
        long afectados = -7;
        const auto rs = c.Execute(QString::fromUtf8(caso.sentencia), &afectados);
        EXPECT_EQ(afectados, caso.filas) << caso.sentencia;
        EXPECT_EQ(rs->State(), db::kStateClosed) << caso.sentencia;
    }
}

// The connection's own transactions: a rollback leaves nothing, a commit keeps everything,
// closing with a transaction open rolls it back, and the other connection sees only what was
// committed.
TEST_P(Conexion, TransaccionesDeLaConexion) {
    Connection c, otra;
    Abrir(c);
    Abrir(otra);
    const auto contar = [](Connection& cn) {
        return cn.Execute(QStringLiteral("SELECT count(*) AS n FROM Control_Acceso"))
            ->Fields()
            .Item(0)
            .Value()
            .ComoEntero();
    };
    const QString alta =
        QStringLiteral("INSERT INTO Control_Acceso (Maquina, Usuario) VALUES ('PC', 'ana')");
    // Inside the transaction this connection sees its own two rows; the rollback removes both.
    c.BeginTrans();
    c.Execute(alta);
    c.Execute(alta);
    EXPECT_EQ(contar(c), 2);
    c.RollbackTrans();
    EXPECT_EQ(contar(c), 0);

    c.BeginTrans();
    c.Execute(alta);
    c.CommitTrans();
    EXPECT_EQ(contar(otra), 1);

    c.BeginTrans();
    c.Execute(alta);
    // Closing with the transaction open rolls it back, so the other connection still counts 1.
    c.Close();
    EXPECT_EQ(contar(otra), 1);

    // Nothing to commit or roll back.
    Abrir(c);
    EXPECT_NE(Error([&] { c.CommitTrans(); }).Numero(), 0);
    EXPECT_NE(Error([&] { c.RollbackTrans(); }).Numero(), 0);
    // Outside a transaction each statement is committed at once, and the other connection sees it.
    c.Execute(alta);
    EXPECT_EQ(contar(otra), 2);
}

// Timestamps written the ways the program writes them (day first, the escape; the procedure's
// YYYYMMDD is above) read back as the same moment and compare with timestamp escapes.
TEST_P(Conexion, FechasEscritasYLeidasComoEnElServidor) {
    Connection c;
    Abrir(c);
    const struct {
        const char* literal;
        QDateTime fecha;
    } casos[] = {
        {"'03/02/2001'", QDateTime(QDate(2001, 2, 3), QTime(0, 0))},
        {"'12/12/26 10:30'", QDateTime(QDate(2026, 12, 12), QTime(10, 30))},
        {"{ts '2026-02-05 04:05:06'}", QDateTime(QDate(2026, 2, 5), QTime(4, 5, 6))},
    };
    int n = 0;
    for (const auto& caso : casos) {
        const QString usuario = QStringLiteral("u%1").arg(++n);
        c.Execute(QStringLiteral("INSERT INTO Control_Acceso (Usuario, Ingreso) VALUES ('%1', %2)")
                      .arg(usuario, QString::fromUtf8(caso.literal)));
        Recordset rs;
        rs.Open(QStringLiteral("SELECT Ingreso FROM Control_Acceso WHERE Ingreso = {ts '%1'}")
                    .arg(caso.fecha.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                &c);
        ASSERT_EQ(rs.RecordCount(), 1) << caso.literal;
        EXPECT_EQ(rs.Fields().Item(0).Type(), db::tipo::kDBTimeStamp) << caso.literal;
        EXPECT_EQ(rs[QStringLiteral("Ingreso")].ComoFecha(), caso.fecha) << caso.literal;
    }
    // Only u3, 5 February 2026, falls in the range. u2, at 10:30 on 12 December, is past the upper
    // bound at midnight of that day.
    Recordset rs;
    rs.Open(QStringLiteral(
                "SELECT Usuario FROM Control_Acceso WHERE Ingreso >= {ts '2026-01-01 00:00:00'} "
                "AND Ingreso < {ts '2026-12-12 00:00:00'}"),
            &c);
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs[QStringLiteral("Usuario")].ComoTexto(), QStringLiteral("u3"));
}

// A duplicate key raises kViolacionIntegridad and leaves two errors: the duplicate itself, then
// the statement's termination. The SQLState differs by engine. A later success does not empty the
// list; only Clear does.
TEST_P(Conexion, ClaveDuplicadaDejaLosDosErroresDelServidor) {
    Connection c;
    Abrir(c);
    const QString insercion =
        QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('DOBLE', 'x')");
    c.Execute(insercion);
    const ErrorEjecucion e = Error([&] { c.Execute(insercion); });
    EXPECT_EQ(e.Numero(), db::error::kViolacionIntegridad);
    ASSERT_EQ(c.Errors().Count(), 2);
    EXPECT_EQ(c.Errors().Item(0).NativeError, db::nativo::kClaveDuplicada);
    EXPECT_EQ(c.Errors().Item(0).SQLState, Quirks().estadoClaveDuplicada);
    EXPECT_EQ(c.Errors().Item(1).NativeError, db::nativo::kInstruccionFinalizada);
    // A later success leaves the list for the caller to read and clear.
    c.Execute(QStringLiteral("SELECT 1"));
    EXPECT_EQ(c.Errors().Count(), 2);
    c.Errors().Clear();
    EXPECT_EQ(c.Errors().Count(), 0);
}

// The description quotes the misspelt word. A missing table gives kTablaNoEncontrada as the error
// number.
TEST_P(Conexion, SentenciaDesconocidaFallaConElErrorDelMotor) {
    Connection c;
    Abrir(c);
    const ErrorEjecucion e =
        Error([&] { c.Execute(QStringLiteral("SELEKT * FROM TA_CONFIGURACION")); });
    EXPECT_EQ(e.Numero(), db::error::kErrorComando);
    ASSERT_EQ(c.Errors().Count(), 1);
    EXPECT_EQ(c.Errors().Item(0).NativeError, db::nativo::kSintaxis);
    EXPECT_TRUE(c.Errors().Item(0).Description.contains(QStringLiteral("SELEKT")));

    Error([&] { c.Execute(QStringLiteral("SELECT * FROM NO_EXISTE")); });
    EXPECT_EQ(c.Errors().Item(0).NativeError, db::nativo::kObjetoInexistente);
    EXPECT_EQ(c.Errors().Item(0).Number, db::error::kTablaNoEncontrada);
}

// The codes are stored at width 4 with leading blanks, so '   1' matches and '1' does not.
TEST_P(Conexion, TextosSeComparanComoEnElServidor) {
    Connection c;
    Abrir(c);
    // Letter case and trailing blanks do not matter; leading blanks do (codes at width 4).
    const struct {
        const char* condicion;
        int filas;
    } casos[] = {{"Nombre = 'DEMO'", 1},   {"Nombre = 'demo  '", 1}, {"Nombre = ' demo'", 0},
                 {"Nombre LIKE 'DE%'", 1}, {"UNegocio = '   1'", 1}, {"UNegocio = '1'", 0}};
    for (const auto& caso : casos) {
        Recordset rs;
        rs.Open(QStringLiteral("SELECT Nombre FROM ta_usuarios WHERE ") +
                    QString::fromUtf8(caso.condicion),
                &c);
        EXPECT_EQ(rs.RecordCount(), caso.filas) << caso.condicion;
    }
    // A key that differs only in trailing blanks is the same key.
    c.Execute(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('UNO', '1')"));
    EXPECT_EQ(Error([&] {
                  c.Execute(QStringLiteral(
                      "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('uno  ', '2')"));
              }).Numero(),
              db::error::kViolacionIntegridad);
}

// Before Open, Execute and Recordset::Open raise kConexionCerrada. Opening or closing twice raises
// kObjetoAbierto or kObjetoCerrado. A closed connection can be opened again.
TEST_P(Conexion, ObjetosCerradosYAbiertosDanLosNumerosEsperados) {
    Connection c;
    Recordset rs;
    EXPECT_EQ(Error([&] { c.Execute(QStringLiteral("SELECT 1")); }).Numero(),
              db::error::kConexionCerrada);
    EXPECT_EQ(Error([&] { rs.Open(QStringLiteral("SELECT 1"), &c); }).Numero(),
              db::error::kConexionCerrada);
    EXPECT_EQ(Error([&] { c.Close(); }).Numero(), db::error::kObjetoCerrado);
    Abrir(c);
    EXPECT_EQ(c.State(), db::kStateOpen);
    EXPECT_EQ(Error([&] { Abrir(c); }).Numero(), db::error::kObjetoAbierto);
    rs.Open(QStringLiteral("SELECT 1 AS uno"), &c);
    EXPECT_EQ(Error([&] { rs.Open(QStringLiteral("SELECT 1"), &c); }).Numero(),
              db::error::kObjetoAbierto);
    rs.Close();
    EXPECT_EQ(Error([&] { rs.Close(); }).Numero(), db::error::kObjetoCerrado);
    EXPECT_EQ(Error([&] { rs.MoveNext(); }).Numero(), db::error::kObjetoCerrado);
    c.Close();
    EXPECT_EQ(c.State(), db::kStateClosed);
    EXPECT_EQ(Error([&] { c.Execute(QStringLiteral("SELECT 1")); }).Numero(),
              db::error::kConexionCerrada);
    // The same connection opens again.
    Abrir(c);
    EXPECT_EQ(c.State(), db::kStateOpen);
}

TEST_F(Incorporada, ArchivoFaltanteIlegibleONoBaseRechazaLaConexion) {
    const QString faltante = carpeta_.filePath(QStringLiteral("falta.db"));
    const QString texto = carpeta_.filePath(QStringLiteral("texto.db"));
    {
        QFile f(texto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    // An empty file is no database either: SQLite would take it for a new one.
    const QString vacio = carpeta_.filePath(QStringLiteral("vacio.db"));
    {
        QFile f(vacio);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The refused cases are a missing file, a text file, an empty file, a folder and an empty
    // name. Each is refused with kFalloGenerico, the connection stays closed, and one error with
    // SQLState 08001 remains.
    const QString cases[] = {faltante, texto, vacio, carpeta_.path(), QString()};
    for (const QString& archivo : cases) {
        Connection c;
        const ErrorEjecucion e = Error([&] {
            c.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=SQLite;Database =%1;UId=u;Pwd=p;")
                       .arg(archivo));
        });
        EXPECT_EQ(e.Numero(), db::error::kFalloGenerico) << archivo.toStdString();
        EXPECT_EQ(c.State(), db::kStateClosed);
        ASSERT_EQ(c.Errors().Count(), 1);
        EXPECT_EQ(c.Errors().Item(0).SQLState, QStringLiteral("08001"));
        // The password is "p", so "p;" is searched for; a bare "p" would match other words in the
        // text.
        EXPECT_FALSE(e.Descripcion().contains(QStringLiteral("p;")));
    }
    // A missing file is not created by the attempt.
    EXPECT_FALSE(QFile::exists(faltante));
    // A refused file is left as it was, with no journal files beside it.
    EXPECT_EQ(QFileInfo(vacio).size(), 0);
    for (const QString& archivo : {texto, vacio}) {
        EXPECT_FALSE(QFile::exists(archivo + QStringLiteral("-wal"))) << archivo.toStdString();
        EXPECT_FALSE(QFile::exists(archivo + QStringLiteral("-shm"))) << archivo.toStdString();
    }
    // A server that does not answer is refused the same way.
    Connection otra;
    EXPECT_EQ(Error([&] {
                  otra.Open(QStringLiteral(
                      "PROVIDER=SQLOLEDB;Server=127.0.0.1,1;Database =X;UId=u;Pwd=p;"));
              }).Numero(),
              db::error::kFalloGenerico);
}

// Another program writing the database in the default journal mode: it holds the whole file
// until its transaction ends.
class BaseOcupada : public Incorporada {
  protected:
    // The base SetUp runs first because it creates the file that the second handle opens. BEGIN
    // EXCLUSIVE in DELETE journal mode holds the whole file.
    void SetUp() override {
        Incorporada::SetUp();
        ASSERT_EQ(sqlite3_open(archivo_.toUtf8().constData(), &otro_), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(otro_, "PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE;", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
    }
    // The releasing thread is joined before Liberar so the handle is never closed from two threads
    // at once.
    void TearDown() override {
        if (liberador_.joinable()) liberador_.join();
        Liberar();
    }
    void Liberar() {
        // Liberar may run twice, from the thread and from TearDown; the null check makes the
        // second call do nothing.
        if (otro_ == nullptr) return;
        sqlite3_exec(otro_, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(otro_);
        otro_ = nullptr;
    }
    sqlite3* otro_ = nullptr;
    std::thread liberador_;
};

// The thread frees the file after one second. Open waits for the lock and then succeeds, as the
// default wait read by TiempoConexion is 15 seconds.
TEST_F(BaseOcupada, SeEsperaAlOtroProgramaYLuegoSeAbre) {
    liberador_ = std::thread([this] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        Liberar();
    });
    Connection c;
    const ErrorEjecucion e = Error([&] { Abrir(c); });
    EXPECT_EQ(e.Numero(), 0) << e.Descripcion().toStdString();
    ASSERT_EQ(c.State(), db::kStateOpen);
    auto rs = c.Execute(QStringLiteral("SELECT count(*) AS n FROM TA_CONFIGURACION"));
    EXPECT_FALSE(rs->Eof());
}

// With a one-second wait and the lock never freed, Open gives up with kFalloGenerico. The message
// mentions the lock but not the password. It opens once the lock is released.
TEST_F(BaseOcupada, ElTiempoDeEsperaDelTextoDeConexionSeRespeta) {
    Connection c;
    const ErrorEjecucion e = Error([&] {
        c.Open(QStringLiteral("Server=sqlite;Database =%1;Connect Timeout=1;Pwd=secreta;")
                   .arg(archivo_));
    });
    EXPECT_EQ(e.Numero(), db::error::kFalloGenerico);
    EXPECT_EQ(c.State(), db::kStateClosed);
    ASSERT_EQ(c.Errors().Count(), 1);
    EXPECT_EQ(c.Errors().Item(0).SQLState, QStringLiteral("08001"));
    EXPECT_TRUE(e.Descripcion().contains(QStringLiteral("bloqueada")))
        << e.Descripcion().toStdString();
    EXPECT_FALSE(e.Descripcion().contains(QStringLiteral("secreta")));
    Liberar();
    Abrir(c);
    EXPECT_EQ(c.State(), db::kStateOpen);
}

// Without a timeout the wait is 15 seconds. "connection timeout" matches with any case and blanks,
// the first key found wins (Timeout=7 over a later 9), and a value that is not a whole number of
// seconds gives no value.
TEST_F(Incorporada, TiempoDeEsperaDeLaConexion) {
    const struct {
        const char* texto;
        std::optional<int> segundos;
    } casos[] = {
        {"Server=sqlite;Database =a.db;", 15},
        {"Server=sqlite;Connect Timeout=5;Database =a.db;", 5},
        {"Server=sqlite; connection timeout = 0 ;", 0},
        {"Server=sqlite;Timeout=7;Connect Timeout=9", 7},
        {"Server=sqlite;Connect Timeout=abc;", std::nullopt},
        {"Server=sqlite;Connect Timeout=-1;", std::nullopt},
        {"Server=sqlite;Connect Timeout=;", std::nullopt},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(db::TiempoConexion(db::LeerTextoConexion(QString::fromLatin1(caso.texto))),
                  caso.segundos)
            << caso.texto;
    }
    // A time-out that is no number of seconds is refused, not guessed.
    Connection c;
    EXPECT_EQ(
        Error([&] {
            c.Open(
                QStringLiteral("Server=sqlite;Database =%1;Connect Timeout=pronto;").arg(archivo_));
        }).Numero(),
        db::error::kFalloGenerico);
    EXPECT_EQ(c.State(), db::kStateClosed);
}

// The table listing marks views as VIEW and tables as TABLE. The column listing is narrowed by
// catalogue, schema and table, plus an optional fourth entry for a single column. The lowercase
// table name is matched.
TEST_P(Conexion, ListadosDeTablasYColumnas) {
    Connection c;
    Abrir(c);
    auto tablas = c.OpenSchema(db::kSchemaTables);
    bool vista = false, tabla = false;
    for (; !tablas->Eof(); tablas->MoveNext()) {
        const QString nombre = (*tablas)[QStringLiteral("TABLE_NAME")].ComoTexto();
        const QString clase = (*tablas)[QStringLiteral("TABLE_TYPE")].ComoTexto();
        if (nombre.compare(QStringLiteral("V_MA_ARTICULOS"), Qt::CaseInsensitive) == 0)
            vista = clase == "VIEW";
        if (nombre.compare(QStringLiteral("TA_USUARIOS"), Qt::CaseInsensitive) == 0)
            tabla = clase == "TABLE";
    }
    EXPECT_TRUE(vista);
    EXPECT_TRUE(tabla);

    auto columnas = c.OpenSchema(db::kSchemaColumns,
                                 {base_->Nombre(), QString(), QStringLiteral("aux_articulos")});
    QStringList nombres;
    for (; !columnas->Eof(); columnas->MoveNext())
        nombres << (*columnas)[QStringLiteral("COLUMN_NAME")].ComoTexto();
    EXPECT_EQ(nombres.join(u',').toLower(),
              QStringLiteral("deposito,fecha,idarticulo,precioref,auxiliar,margen,precio1,precio2,"
                             "precio3,precio4,usuario"));
    auto una = c.OpenSchema(
        db::kSchemaColumns,
        {QString(), QString(), QStringLiteral("TA_CONFIGURACION"), QStringLiteral("valoraux")});
    EXPECT_EQ(una->RecordCount(), 1);
}

// Statements are kept prepared by their text. A text run again gives what it gives run fresh:
// other literals, other bound values, rows changed in between, after its own failure.
TEST_P(Conexion, SentenciasRepetidasDanLoMismoQueRecienPreparadas) {
    Connection c;
    Abrir(c);
    const auto contar = [&](const QString& sql) {
        auto rs = c.Execute(sql);
        return (*rs)[QStringLiteral("n")].ComoEntero();
    };
    const QString porUsuario =
        QStringLiteral("SELECT count(*) AS n FROM Aux_Articulos WHERE usuario = 'a'");
    // Each round adds one row for 'a', so the count follows the round: 1, 2, 3. The 'b' text
    // differs only in its literal yet always counts 0.
    for (int vuelta = 1; vuelta <= 3; ++vuelta) {
        c.Execute(
            QStringLiteral("EXEC ABM_QUENARO 'dep','20260101','%1',1,0,1,1,1,1,1,'a'").arg(vuelta));
        EXPECT_EQ(contar(porUsuario), vuelta);
        // Same shape, another literal: another statement.
        EXPECT_EQ(
            contar(QStringLiteral("SELECT count(*) AS n FROM Aux_Articulos WHERE usuario = 'b'")),
            0);
    }
    const QString conValor = QStringLiteral("SELECT ? AS n");
    // The same prepared text run with 7 and then 8 returns each value, never the earlier one.
    for (int valor : {7, 8}) {
        EXPECT_EQ(c.ConMotor([&](db::Motor& m) {
                       return m.EjecutarConParametros(conValor, {Valor(valor)});
                   })
                      .filas.first()
                      .first()
                      .ComoEntero(),
                  valor);
    }

    // A statement that fails half-way is ready again, and leaves no lock behind: another
    // connection can write at once.
    c.Execute(QStringLiteral("INSERT INTO Aux_Articulos (idarticulo, usuario) VALUES ('x', 'c')"));
    // length('x') is 1, so abs receives the smallest 64-bit integer, whose absolute value
    // overflows. The statement prepares and then fails while running.
    const QString falla = QStringLiteral(
        "UPDATE Aux_Articulos SET precioref = 1 WHERE usuario = 'c' AND "
        "abs(-9223372036854775807 - length(idarticulo)) > 0");
    // Both runs fail the same way: the kept statement is reset after its own failure.
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        EXPECT_NE(Error([&] { c.Execute(falla); }).Numero(), 0) << vuelta;
    }
    Connection otra;
    Abrir(otra);
    // The other connection can delete at once, so the failed run left no lock.
    otra.Execute(QStringLiteral("DELETE FROM Aux_Articulos WHERE usuario = 'c'"));
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) AS n FROM Aux_Articulos WHERE usuario = 'c'")),
              0);

    // More texts than the cache keeps: the first ones are prepared again when they come back.
    for (int i = 0; i < 3 * db::MotorSqlite::kSentenciasEnCache; ++i) {
        // Every text is new, so the cache fills up three times over and the earliest statements
        // are dropped.
        EXPECT_EQ(contar(QStringLiteral("SELECT %1 AS n").arg(i)), i);
    }
    // The text that was pushed out is prepared again and still counts the three 'a' rows.
    EXPECT_EQ(contar(porUsuario), 3);
}

// Bound values do not stay bound with the kept statement: a value left out of the next run is
// Null, not the old one. (A server refuses a run with a value missing.)
TEST_F(Incorporada, ValoresEnlazadosNoQuedanEnlazados) {
    Connection c;
    Abrir(c);
    const QString conValor = QStringLiteral("SELECT ? AS n");
    EXPECT_EQ(
        c.ConMotor([&](db::Motor& m) { return m.EjecutarConParametros(conValor, {Valor(7)}); })
            .filas.first()
            .first()
            .ComoEntero(),
        7);
    EXPECT_TRUE(c.ConMotor([&](db::Motor& m) { return m.EjecutarConParametros(conValor, {}); })
                    .filas.first()
                    .first()
                    .EsNulo());
}

// A kept statement follows the schema: changed by this connection (which empties the cache) or
// by another one (SQLite prepares the statement again), its next run sees the new columns, the
// new trigger, the new procedure body.
TEST_F(Incorporada, SentenciasGuardadasSiguenLosCambiosDeEsquema) {
    Connection c;
    Abrir(c);
    Connection otra;
    Abrir(otra);
    const QString todo = QStringLiteral("SELECT * FROM Prueba");
    const auto columnas = [&] {
        auto rs = c.Execute(todo);
        QStringList nombres;
        for (int i = 0; i < rs->Fields().Count(); ++i) {
            nombres << rs->Fields().Item(i).Name() + u':' +
                           QString::number(rs->Fields().Item(i).Type());
        }
        return nombres;
    };
    // The column types come out as the numbers Type() returns.
    c.Execute(QStringLiteral("CREATE TABLE Prueba (a INTEGER, b VARCHAR(10))"));
    EXPECT_EQ(columnas(), QStringList({"a:3", "b:200"}));
    c.Execute(QStringLiteral("DROP TABLE Prueba"));
    c.Execute(QStringLiteral("CREATE TABLE Prueba (c MONEY)"));
    EXPECT_EQ(columnas(), QStringList({"c:6"}));
    otra.Execute(QStringLiteral("DROP TABLE Prueba"));
    otra.Execute(QStringLiteral("CREATE TABLE Prueba (d DATETIME, e BIT)"));
    EXPECT_EQ(columnas(), QStringList({"d:135", "e:11"}));
    otra.Execute(QStringLiteral("DROP TABLE Prueba"));
    // The table dropped by the other connection gives kTablaNoEncontrada on the kept statement.
    const ErrorEjecucion sinTabla = Error([&] { c.Execute(todo); });
    EXPECT_EQ(sinTabla.Numero(), db::error::kTablaNoEncontrada);

    // The procedure: its body is read on every call.
    const QString alta = QStringLiteral("EXEC ABM_QUENARO 'dep','20260101','A',1,0,1,1,1,1,1,'k'");
    c.Execute(alta);
    // ?3 and ?11 take the third and eleventh arguments, so the new body stores "A-bis" under user
    // 'k'.
    otra.Execute(QStringLiteral(
        "UPDATE sys_procedimientos SET cuerpo = 'INSERT INTO Aux_Articulos (idarticulo, "
        "usuario) VALUES (?3 || ''-bis'', ?11)' WHERE nombre = 'ABM_QUENARO'"));
    c.Execute(alta);
    auto rs = c.Execute(
        QStringLiteral("SELECT idarticulo FROM Aux_Articulos WHERE usuario = 'k' ORDER BY 1"));
    QStringList codigos;
    for (; !rs->Eof(); rs->MoveNext()) codigos << (*rs)[QStringLiteral("idarticulo")].ComoTexto();
    EXPECT_EQ(codigos, QStringList({"A", "A-bis"}));

    // A trigger created elsewhere (straight on the engine: the translator has no form for a
    // trigger's body) fires on the kept insert.
    sqlite3* base = nullptr;
    ASSERT_EQ(sqlite3_open_v2(archivo_.toUtf8().constData(), &base, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    // The raw handle gets the same comparison the connection registers before it changes the
    // schema.
    db::RegistrarComparacionServidor(base);
    EXPECT_EQ(sqlite3_exec(base,
                           "CREATE TRIGGER Rechazo BEFORE INSERT ON Aux_Articulos BEGIN SELECT "
                           "RAISE(ABORT, 'rechazada'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close_v2(base);
    EXPECT_NE(Error([&] { c.Execute(alta); }).Descripcion().indexOf(QStringLiteral("rechazada")),
              -1);
}

// Closing lets the file go: no kept statement holds it open (the last connection to close
// checkpoints and removes the write-ahead log).
TEST_F(Incorporada, CerrarSueltaLasSentenciasGuardadas) {
    Connection c;
    Abrir(c);
    for (int i = 0; i < 5; ++i) {
        c.Execute(
            QStringLiteral("EXEC ABM_QUENARO 'dep','20260101','%1',1,0,1,1,1,1,1,'k'").arg(i));
        c.Execute(QStringLiteral("SELECT count(*) FROM Aux_Articulos"));
    }
    // The write-ahead log exists while the connection is open; Close must remove it. Reopening
    // still counts the five rows.
    ASSERT_TRUE(QFile::exists(archivo_ + QStringLiteral("-wal")));
    c.Close();
    EXPECT_FALSE(QFile::exists(archivo_ + QStringLiteral("-wal")));
    Abrir(c);
    auto rs = c.Execute(QStringLiteral("SELECT count(*) AS n FROM Aux_Articulos"));
    EXPECT_EQ((*rs)[QStringLiteral("n")].ComoEntero(), 5);
}

// Keys ignore case and the first one found wins, so server=OTRO is ignored. Values are split at
// the first "=" ("x=y"), and the key "Database " keeps its blank. "Data Source" and "User Id" fill
// the same fields. The embedded engine is chosen by the server name, blanks around it allowed.
// OcultarClave replaces only the password value with "****".
TEST(TextoConexion, ClavesSinDistinguirMayusculasYPrimeraAparicion) {
    const auto p = db::LeerTextoConexion(QStringLiteral(
        "PROVIDER=SQLOLEDB;Server=SRV;Database =Ventas;UId=ana;Pwd=x=y;server=OTRO;"));
    EXPECT_EQ(p.proveedor, QStringLiteral("SQLOLEDB"));
    EXPECT_EQ(p.servidor, QStringLiteral("SRV"));
    EXPECT_EQ(p.baseDatos, QStringLiteral("Ventas"));
    EXPECT_EQ(p.usuario, QStringLiteral("ana"));
    EXPECT_EQ(p.clave, QStringLiteral("x=y"));
    const auto o = db::LeerTextoConexion(
        QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=u;Password=p;"));
    EXPECT_EQ(o.baseDatos, QStringLiteral("XE"));
    EXPECT_EQ(o.usuario, QStringLiteral("u"));
    EXPECT_FALSE(db::EsMotorIncorporado(o));
    EXPECT_TRUE(db::EsMotorIncorporado(
        db::LeerTextoConexion(QStringLiteral("Server= SQLite ;Database =a.db;"))));
    EXPECT_EQ(db::OcultarClave(QStringLiteral("Server=s;UId=u;Pwd=secreta;x=1")),
              QStringLiteral("Server=s;UId=u;Pwd=****;x=1"));
    EXPECT_EQ(db::OcultarClave(QStringLiteral("Data Source=XE;Password = abc;")),
              QStringLiteral("Data Source=XE;Password =****;"));
}

// Instantiates the Conexion suite, so every TEST_P above runs under each engine the macro
// supplies.
EN_AMBOS_MOTORES(Conexion);

}  // namespace
}  // namespace margenes::prueba
