// SQL literals, name cleaning, statement execution, scripts run as one transaction and the
// splitting of scripts for Oracle connections.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLocale>
#include <QMap>
#include <QTemporaryDir>

#include "db/db_dll.h"
#include "db/sql_literals.h"
#include "db/statements.h"
#include "motor_prueba.h"
#include "platform/db/codigos.h"
#include "platform/db/fabrica.h"
#include "platform/db/fallas/motor_con_fallas.h"
#include "platform/db/recordset.h"
#include "platform/db/sqlite/esquema.h"
#include "platform/ui/ui_guion.h"
#include "runtime/carpeta.h"
#include "runtime/fin.h"

// Readable texts in failure messages.
void PrintTo(const QString& texto, std::ostream* os) {
    *os << '"' << texto.toStdString() << '"';
}

namespace margenes {
namespace {

// ---- Literals and names (no database) -------------------------------------------------------

TEST(Literales, SQLValueSegunLaMarca) {
    // Each case pairs a value with the type marker handed to SQLValue and the exact literal
    // expected. "@" gives a bare number rounded to four decimals, so 1234.56789 becomes 1234.5679
    // and a raw currency of 1 becomes 0.0001. "'" gives a quoted text with each apostrophe
    // doubled. "" and "#" pass the text through bare. A null becomes NULL except under "@", where
    // it is 0 like any non-number.
    struct Caso {
        Valor valor;
        const char* tipo;
        const char* esperado;
    };
    const Caso casos[] = {
        {Valor(12.5), "@", "12.5"},
        {Valor(1234.56789), "@", "1234.5679"},
        {Valor(QStringLiteral("1234.56789")), "@", "1234.5679"},
        {Valor(-3), "@", "-3"},
        {Valor(Moneda::DesdeCrudo(1)), "@", "0.0001"},
        {Valor(QStringLiteral("abc")), "@", "0"},  // no number: never quoted
        {Valor(QStringLiteral("12abc")), "@", "12"},
        {Valor(), "@", "0"},
        {Valor::Nulo(), "@", "0"},
        {Valor::Nulo(), "'", "NULL"},
        {Valor::Nulo(), "", "NULL"},
        {Valor::Nulo(), "#", "NULL"},
        {Valor(QStringLiteral("O'Brien")), "'", "'O''Brien'"},
        {Valor(QStringLiteral("x'); DELETE FROM T; --")), "'", "'x''); DELETE FROM T; --'"},
        {Valor(QStringLiteral("texto")), "'", "'texto'"},
        {Valor(), "'", "''"},
        {Valor(QDate(2024, 12, 31)), "'", "'31/12/2024'"},
        {Valor(QStringLiteral("bare")), "", "bare"},
        {Valor(QStringLiteral("it's")), "#", "it's"},
    };
    // A default-constructed QLocale copies the current default, so this saves it for the restore
    // after the loop; without that restore, the Spanish locale set in the loop would leak into
    // every later test.
    const QLocale anterior;
    // The literal never depends on how the user's locale writes decimals.
    for (const QLocale& local :
         {QLocale(QLocale::C), QLocale(QLocale::Spanish, QLocale::Argentina)}) {
        // setDefault affects every QLocale built afterwards, so each pass runs the whole table
        // under a different decimal separator; the C locale writes 12.5 and the Argentine one
        // writes 12,5.
        QLocale::setDefault(local);
        for (const Caso& c : casos) {
            // The type marker is built from Latin-1 because the table holds only ASCII markers;
            // the empty marker is a real case and not a missing one.
            const Valor r = DB().SQLValue(c.valor, QString::fromLatin1(c.tipo));
            // Whatever the input type, the result is expected as a text Valor, numbers included,
            // since it is pasted into SQL text.
            EXPECT_EQ(r.tipo(), Valor::Tipo::Texto);
            EXPECT_EQ(r.ComoTexto(), QString::fromUtf8(c.esperado))
                << c.esperado << " / " << local.name().toStdString();
        }
    }
    // Restores the locale saved above even when an EXPECT failed, since EXPECT_EQ does not leave
    // the test.
    QLocale::setDefault(anterior);
    // TextoSql doubles each apostrophe and wraps the result in one more pair: a''b' holds three
    // apostrophes, which become six, and the outer quotes make eight.
    EXPECT_EQ(TextoSql(QStringLiteral("a''b'")), QStringLiteral("'a''''b'''"));
}

// gCamposValores is a global field/value list that AgregaCampoValor fills for ArmaSentencia; the
// test checks both its content and what happens to the caller's variable.
TEST(Literales, AgregaCampoValorQuitaApostrofesYGuardaNull) {
    // Seeded with a stale pair so the test can show that a call with the last argument true throws
    // earlier entries away.
    gCamposValores = {{QStringLiteral("viejo"), QStringLiteral("1")}};
    QString maquina = QStringLiteral("PC'01");
    // The value goes by reference: its apostrophe is removed in the caller's string, and the
    // stored literal is quoted because of the "'" marker.
    AgregaCampoValor(QStringLiteral("Maquina"), maquina, QStringLiteral("'"), true);
    EXPECT_EQ(maquina, QStringLiteral("PC01"));  // the caller's variable is cleaned too
    struct Caso {
        const char* campo;
        const char* valor;
        const char* tipo;
        const char* literal;
    };
    // The apostrophes are stripped before the null check, so 'NULL' still becomes the bare word
    // Null. The word null in any letter case gives Null whatever the marker. "@" leaves 12.5
    // unquoted, and an empty text with "'" gives ''.
    const Caso casos[] = {
        {"Usuario", "o'brien", "'", "'obrien'"},
        {"Tarea", "null", "'", "Null"},
        {"Ingreso", "NuLl", "@", "Null"},
        {"Nota", "'NULL'", "'", "Null"},  // the quotes go first
        {"Importe", "12.5", "@", "12.5"},
        {"Vacio", "", "'", "''"},
    };
    // With the last argument false each call appends after the Maquina entry, so the list keeps
    // the table's order.
    for (const Caso& c : casos) {
        QString valor = QString::fromUtf8(c.valor);
        AgregaCampoValor(QString::fromUtf8(c.campo), valor, QString::fromUtf8(c.tipo), false);
    }
    // One entry for Maquina plus one per case; the seeded "viejo" pair is gone, which proves the
    // first call reset the list.
    ASSERT_EQ(gCamposValores.size(), 1 + static_cast<qsizetype>(std::size(casos)));
    EXPECT_EQ(gCamposValores[0], CampoValor(QStringLiteral("Maquina"), QStringLiteral("'PC01'")));
    for (size_t i = 0; i < std::size(casos); ++i) {
        EXPECT_EQ(gCamposValores[static_cast<qsizetype>(i) + 1].first,
                  QString::fromUtf8(casos[i].campo));
        EXPECT_EQ(gCamposValores[static_cast<qsizetype>(i) + 1].second,
                  QString::fromUtf8(casos[i].literal))
            << casos[i].campo;
    }
    // A second call with true starts again from an empty list, so only the Nuevo pair remains.
    QString otra = QStringLiteral("x");
    AgregaCampoValor(QStringLiteral("Nuevo"), otra, QStringLiteral("'"), true);
    EXPECT_EQ(gCamposValores, CamposValores({{QStringLiteral("Nuevo"), QStringLiteral("'x'")}}));
}

// Each type code must fall into at most one class. Codes given as text, padded text (" 203 ") or a
// whole double (131.0) count like integers. 7.5, non-numeric text, empty and null values, and
// booleans fall into none of them.
TEST(Literales, ClasesDeTipos) {
    enum Clase { Fecha, Texto, Numero, Moneda_, Logico, Otra };
    struct Caso {
        Valor codigo;
        Clase clase;
    };
    const Caso casos[] = {
        {Valor(7), Fecha},     {Valor(64), Fecha},      {Valor(133), Fecha},
        {Valor(134), Fecha},   {Valor(135), Fecha},     {Valor(137), Fecha},
        {Valor("135"), Fecha}, {Valor(8), Texto},       {Valor(129), Texto},
        {Valor(130), Texto},   {Valor(200), Texto},     {Valor(201), Texto},
        {Valor(202), Texto},   {Valor(" 203 "), Texto}, {Valor(2), Numero},
        {Valor(3), Numero},    {Valor(4), Numero},      {Valor(5), Numero},
        {Valor(14), Numero},   {Valor(16), Numero},     {Valor(17), Numero},
        {Valor(18), Numero},   {Valor(19), Numero},     {Valor(20), Numero},
        {Valor(21), Numero},   {Valor("131"), Numero},  {Valor(131.0), Numero},
        {Valor(6), Moneda_},   {Valor("6"), Moneda_},   {Valor(11), Logico},
        {Valor("11"), Logico}, {Valor(0), Otra},        {Valor(1), Otra},
        {Valor(128), Otra},    {Valor(7.5), Otra},      {Valor("abc"), Otra},
        {Valor(), Otra},       {Valor::Nulo(), Otra},   {Valor(true), Otra},
    };
    DB_Dll& d = DB();
    for (const Caso& c : casos) {
        // A null Valor is labelled "Null" by hand so the failure message names the case.
        const QString nombre = c.codigo.EsNulo() ? QStringLiteral("Null") : c.codigo.ComoTexto();
        EXPECT_EQ(d.adodate(c.codigo), c.clase == Fecha) << nombre.toStdString();
        EXPECT_EQ(d.ADOText(c.codigo), c.clase == Texto) << nombre.toStdString();
        EXPECT_EQ(d.ADONumeric(c.codigo), c.clase == Numero) << nombre.toStdString();
        EXPECT_EQ(d.ADOCurrency(c.codigo), c.clase == Moneda_) << nombre.toStdString();
        EXPECT_EQ(d.ADOBoolean(c.codigo), c.clase == Logico) << nombre.toStdString();
        // ADOComilla returns the apostrophe for the date and text classes and an empty text for
        // every other class, the same split the "'" marker makes in SQLValue.
        EXPECT_EQ(d.ADOComilla(c.codigo),
                  c.clase == Fecha || c.clase == Texto ? QStringLiteral("'") : QString())
            << nombre.toStdString();
    }
}

// Each case gives the operation, the input, the expected return and what the argument must hold
// afterwards, because StripOwner and stSTF on a three-part name also rewrite their argument.
TEST(Literales, LimpiezaDeNombres) {
    DB_Dll& d = DB();
    enum Op { Add, Brackets, Owner, Connect, FileName, StfParte, StfDueno };
    struct Caso {
        Op op;
        const char* nombre;
        const char* resultado;
        const char* argumentoDespues;  // nullptr: unchanged
    };
    // AddBrackets brackets only a name with a space that is not yet bracketed. StripOwner drops
    // just the first dotted part. StripConnect keeps the trimmed text before "->". StripFileName
    // keeps the directory for either separator and returns empty with none. On srv.dbo.Tabla,
    // stSTF returns and stores dbo.Tabla in both modes.
    const Caso casos[] = {
        {Add, "Mi Tabla", "[Mi Tabla]", nullptr},
        {Add, "[Mi Tabla]", "[Mi Tabla]", nullptr},
        {Add, "Tabla", "Tabla", nullptr},
        {Brackets, "[Mi Tabla]", "Mi Tabla", nullptr},
        {Brackets, "[]", "", nullptr},
        {Brackets, "Tabla]", "Tabla]", nullptr},
        {Owner, "dbo.Tabla", "Tabla", "Tabla"},
        {Owner, "srv.dbo.Tabla", "dbo.Tabla", "dbo.Tabla"},
        {Owner, "Tabla", "Tabla", nullptr},
        {Connect, "Clientes -> Ventas", "Clientes", nullptr},
        {Connect, "Clientes", "Clientes", nullptr},
        {Connect, " ->Ventas", "", nullptr},
        {FileName, "C:\\Datos\\Base.mdb", "C:\\Datos", nullptr},
        {FileName, "/srv/datos/base.db", "/srv/datos", nullptr},
        {FileName, "base.db", "", nullptr},
        {StfParte, "dbo.Tabla", "Tabla", nullptr},
        {StfParte, "Tabla", "Tabla", nullptr},
        {StfDueno, "dbo.Tabla", "dbo", nullptr},
        {StfDueno, "srv.dbo.Tabla", "dbo.Tabla", "dbo.Tabla"},
        {StfParte, "srv.dbo.Tabla", "dbo.Tabla", "dbo.Tabla"},
    };
    for (const Caso& c : casos) {
        const QString original = QString::fromUtf8(c.nombre);
        // arg is a copy, so after the call it can be compared with the untouched original to
        // detect in-place changes.
        QString arg = original;
        QString r;
        switch (c.op) {
            case Add:
                r = d.AddBrackets(arg);
                break;
            case Brackets:
                r = d.StripBrackets(arg);
                break;
            case Owner:
                r = d.StripOwner(arg);
                break;
            case Connect:
                r = d.StripConnect(arg);
                break;
            case FileName:
                r = d.StripFileName(arg);
                break;
            case StfParte:
                r = d.stSTF(arg, true);
                break;
            case StfDueno:
                r = d.stSTF(arg, false);
                break;
        }
        EXPECT_EQ(r, QString::fromUtf8(c.resultado)) << c.nombre;
        // A null expectation in the table means the argument must come back equal to the input.
        EXPECT_EQ(arg, c.argumentoDespues ? QString::fromUtf8(c.argumentoDespues) : original)
            << c.nombre;
    }
}

// Malformed names raise ErrorEjecucion with kLlamadaNoValida instead of returning. "->Ventas" with
// nothing before the arrow fails, while " ->Ventas" returned an empty text above. stSTF in owner
// mode fails on a name without a dot, while part mode returned the name.
TEST(Literales, NombresFueraDeFormaSonArgumentosNoValidos) {
    DB_Dll& d = DB();
    QString sinPunto = QStringLiteral("Tabla");
    // Each call is wrapped in a lambda so the loop can run every one inside its own try block.
    const std::function<void()> llamadas[] = {
        [&] { d.StripBrackets(QStringLiteral("[")); },
        [&] { d.StripConnect(QStringLiteral("->Ventas")); },
        [&] { d.stSTF(sinPunto, false); },
    };
    for (const auto& llamada : llamadas) {
        try {
            llamada();
            // Reached only when the call returned normally instead of throwing.
            ADD_FAILURE() << "no error raised";
        } catch (const ErrorEjecucion& e) {
            // Any other exception type escapes the catch and fails the test as an uncaught
            // exception.
            EXPECT_EQ(e.Numero(), err::kLlamadaNoValida);
        }
    }
}

// ArmaSentencia appends one statement and then an empty string to the list. The INSERT names the
// fields and lists the literals in pair order, with literals pasted as given.
TEST(Sentencias, ArmaSentenciaInsertYUpdate) {
    CamposValores pares{{QStringLiteral("Maquina"), QStringLiteral("'PC01'")},
                        {QStringLiteral("Importe"), QStringLiteral("12.5")},
                        {QStringLiteral("Tarea"), QStringLiteral("Null")}};
    // The existing entry shows that ArmaSentencia appends to the list rather than replacing it.
    QStringList sentencias{QStringLiteral("previa")};
    QString where = QStringLiteral("Id = 3");
    // The fourth argument false asks for an INSERT. With the last argument true the pairs survive
    // the call; the UPDATE below passes false and gets them emptied.
    ArmaSentencia(pares, sentencias, QStringLiteral("Control_Acceso"), false, where, true);
    EXPECT_EQ(sentencias,
              QStringList({QStringLiteral("previa"),
                           QStringLiteral("INSERT INTO Control_Acceso (Maquina,Importe,Tarea) "
                                          "VALUES ('PC01',12.5,Null)"),
                           QString()}));
    EXPECT_EQ(where, QStringLiteral("Id = 3"));  // INSERT leaves it alone
    EXPECT_EQ(pares.size(), 3);                  // kept

    // For an UPDATE a where text lacking the keyword gains " WHERE " and is written back to the
    // caller. The SET list, a space and that text give the double space before WHERE.
    ArmaSentencia(pares, sentencias, QStringLiteral("Control_Acceso"), true, where, false);
    EXPECT_EQ(where, QStringLiteral(" WHERE Id = 3"));
    // Five entries: "previa", the INSERT and its empty companion, then the UPDATE and its empty
    // companion.
    ASSERT_EQ(sentencias.size(), 5);
    EXPECT_EQ(sentencias[3],
              QStringLiteral("UPDATE Control_Acceso SET Maquina = 'PC01',Importe = 12.5,"
                             "Tarea = Null  WHERE Id = 3"));
    EXPECT_EQ(sentencias[4], QString());
    EXPECT_EQ(pares, CamposValores({CampoValor()}));  // emptied, ready for a first call

    CamposValores uno{{QStringLiteral("a"), QStringLiteral("1")}};
    // A where text that already starts with the keyword, in lower case here, is left as it is and
    // joined to the SET list by one space.
    QString conWhere = QStringLiteral("where b = 2");
    ArmaSentencia(uno, sentencias, QStringLiteral("T"), true, conWhere, true);
    EXPECT_EQ(conWhere, QStringLiteral("where b = 2"));
    EXPECT_EQ(sentencias[5], QStringLiteral("UPDATE T SET a = 1 where b = 2"));
}

// EjecutaConsultaSQL and its twin EjecutaConsultaRSQL rewrite the SQL argument in place before
// running it. The @Admin_ prefix in any case is removed. With both DROP and CREATE but no DELETE
// and no prefix, MA_CUENTAS becomes SS_MA_CUENTAS. V1 and T are left alone.
TEST(Sentencias, PreparacionDeNombresDeTabla) {
    struct Caso {
        const char* sql;
        const char* esperado;
    };
    const Caso casos[] = {
        // Neither DROP nor CREATE: only the prefix goes, no synonym.
        {"INSERT INTO @Admin_MA_CUENTAS (a) SELECT a FROM MA_CUENTAS WHERE 1=0",
         "INSERT INTO MA_CUENTAS (a) SELECT a FROM MA_CUENTAS WHERE 1=0"},
        {"CREATE TABLE X (a INT) -- @ADMIN_", "CREATE TABLE X (a INT) -- "},
        // DROP and CREATE without DELETE or @Admin_: the synonyms.
        {"DROP VIEW V1 CREATE VIEW V1 AS SELECT * FROM MA_CUENTAS WHERE a = 1",
         "DROP VIEW V1 CREATE VIEW V1 AS SELECT * FROM SS_MA_CUENTAS WHERE a = 1"},
        // ... with @Admin_: the prefix goes and nothing else changes.
        {"drop view V1 create view V1 AS SELECT * FROM @admin_MA_CUENTAS, MA_CUENTAS WHERE 1=1",
         "drop view V1 create view V1 AS SELECT * FROM MA_CUENTAS, MA_CUENTAS WHERE 1=1"},
        // ... with DELETE: unchanged, or without the prefix.
        {"DROP TABLE T CREATE TABLE T (a INT) DELETE FROM MA_CUENTAS WHERE a = 1",
         "DROP TABLE T CREATE TABLE T (a INT) DELETE FROM MA_CUENTAS WHERE a = 1"},
        {"DROP TABLE T CREATE TABLE T (a INT) DELETE FROM @Admin_MA_CUENTAS WHERE a = 1",
         "DROP TABLE T CREATE TABLE T (a INT) DELETE FROM MA_CUENTAS WHERE a = 1"},
    };
    // UiGuion records message boxes instead of showing them. InstalarUi hands back the previous
    // UI, which is reinstalled at the end so later tests get it back.
    auto guion = std::make_unique<UiGuion>();
    // The raw pointer stays usable after the move because ownership passed to the installed UI,
    // which lives until it is replaced at the end of the test.
    UiGuion* cajas = guion.get();
    std::unique_ptr<Ui> anterior = InstalarUi(std::move(guion));
    // A DB_Dll that was never opened: running fails, but the prepared text left in the argument
    // can still be checked.
    DB_Dll d;  // closed: the execution fails, the prepared text stays
    // The expected texts in the table are those for a user who is not an administrator.
    d.gEsAdmin = false;
    for (const Caso& c : casos) {
        QString sql = QString::fromUtf8(c.sql);
        // Both functions get the same input so the table can prove they prepare the text alike.
        d.EjecutaConsultaSQL(sql);
        EXPECT_EQ(sql, QString::fromUtf8(c.esperado)) << c.sql;
        QString gemelo = QString::fromUtf8(c.sql);
        d.EjecutaConsultaRSQL(gemelo);
        EXPECT_EQ(gemelo, QString::fromUtf8(c.esperado)) << c.sql;
    }
    // Only the twin shows the closed connection, once per statement.
    EXPECT_EQ(cajas->Cajas().size(), static_cast<qsizetype>(std::size(casos)));
    InstalarUi(std::move(anterior));
}

// PasosScriptOracle splits a script into classified steps. BEGIN TRAN/TRANSACTION in any case
// becomes SET TRANSACTION, COMMIT becomes COMMIT and ROLLBACK becomes ROLLBACK. SET NOCOUNT and GO
// vanish. A statement starts at each INSERT, UPDATE, DELETE, CREATE, DROP, ALTER, GRANT or IF, so
// an IF guard and its CREATE become two steps.
TEST(ScriptOracle, ScriptPartidoEnSentencias) {
    using C = PasoOracle::Clase;
    struct Caso {
        const char* script;
        QList<PasoOracle> pasos;
    };
    const Caso casos[] = {
        {"BEGIN TRANSACTION\r\nINSERT INTO T (a) VALUES ('x')\r\nCOMMIT TRANSACTION",
         {{C::Comenzar, "SET TRANSACTION"},
          {C::Sentencia, "INSERT INTO T (a) VALUES ('x')"},
          {C::Confirmar, "COMMIT"}}},
        // The form GActualizarDatoScript sends, and the rollback sent after it.
        {"BEGIN TRANSACTION \r\r\rINSERT INTO T (a) VALUES (1)\rUPDATE T SET a = 2\r",
         {{C::Comenzar, "SET TRANSACTION"},
          {C::Sentencia, "INSERT INTO T (a) VALUES (1)"},
          {C::Sentencia, "UPDATE T SET a = 2"}}},
        {"ROLLBACK TRANSACTION", {{C::Deshacer, "ROLLBACK"}}},
        {"begin trans\ndelete from T where a = 1\nrollback trans",
         {{C::Comenzar, "SET TRANSACTION"},
          {C::Sentencia, "delete from T where a = 1"},
          {C::Deshacer, "ROLLBACK"}}},
        {"SET NOCOUNT ON\r\nUPDATE T SET a = 1\r\nSET NOCOUNT OFF",
         {{C::Sentencia, "UPDATE T SET a = 1"}}},
        {"IF NOT EXISTS (SELECT * FROM sysobjects WHERE name = 'T') CREATE TABLE T (a INT)",
         {{C::Sentencia, "IF NOT EXISTS (SELECT * FROM sysobjects WHERE name = 'T')"},
          {C::Sentencia, "CREATE TABLE T (a INT)"}}},
        {"CREATE TABLE A (x INT)\r\nGO\r\nDROP TABLE B\r\nGO ALTER TABLE C ADD y INT",
         {{C::Sentencia, "CREATE TABLE A (x INT)"},
          {C::Sentencia, "DROP TABLE B"},
          {C::Sentencia, "ALTER TABLE C ADD y INT"}}},
        {"GRANT SELECT ON T TO ana IF EXISTS (SELECT 1) DROP TABLE T",
         {{C::Sentencia, "GRANT SELECT ON T TO ana"},
          {C::Sentencia, "IF EXISTS (SELECT 1)"},
          {C::Sentencia, "DROP TABLE T"}}},
        // Text before the first keyword belongs to no statement.
        {"SELECT * FROM T", {}},
        {"SELECT 1 INSERT INTO T VALUES (1)", {{C::Sentencia, "INSERT INTO T VALUES (1)"}}},
    };
    // The sizes are asserted before the index loop so it never reads past the shorter list.
    for (const Caso& c : casos) {
        const QList<PasoOracle> pasos = PasosScriptOracle(QString::fromUtf8(c.script));
        ASSERT_EQ(pasos.size(), c.pasos.size()) << c.script;
        for (qsizetype i = 0; i < pasos.size(); ++i) {
            EXPECT_EQ(pasos[i].clase, c.pasos[i].clase) << c.script << " #" << i;
            EXPECT_EQ(pasos[i].texto, c.pasos[i].texto) << c.script << " #" << i;
        }
    }
    // Trace: "set nocount on" is removed, each \r and each \n becomes a space, giving two spaces
    // before and after BEGIN TRAN. " GO " between words leaves one space, so "x GO y" turns into
    // "x y".
    EXPECT_EQ(NormalizaScriptOracle(QStringLiteral("set nocount on\r\nBEGIN TRAN\r\nx GO y")),
              QStringLiteral("  BEGIN TRAN  x y"));

    // DescartadaEnOracle judges a step after translation. IF NOT EXIST guards, with or without the
    // final S and in any case, SET NOCOUNT and blank or empty texts are dropped. An IF EXISTS
    // guard and ordinary statements are kept.
    struct Descarte {
        const char* traducida;
        bool descartada;
    };
    const Descarte descartes[] = {
        {"IF NOT EXISTS (SELECT * FROM sysobjects WHERE name = 'T')", true},
        {"if not exist x", true},
        {"SET NOCOUNT ON", true},
        {"   ", true},
        {"", true},
        {"CREATE TABLE T (a INT)", false},
        {"IF EXISTS (SELECT 1)", false},
    };
    for (const Descarte& d : descartes) {
        EXPECT_EQ(DescartadaEnOracle(QString::fromUtf8(d.traducida)), d.descartada) << d.traducida;
    }
}

// ---- On a real database ----------------------------------------------------------------------

using FinDelPrograma = FinDePrograma;

// The fixture opens the shared DB() connection on the engine under test, with every engine wrapped
// in MotorConFallas. Through control_, tests read each text sent (textos) and schedule a chosen
// error for the next statements (errorElegido, erroresPendientes). Filas and Cuenta read results
// over a separate connection.
class BaseSentencias : public prueba::MotorPrueba {
  protected:
    // The base setup runs first because it provides base_ and TextoConexion; after a fatal failure
    // there, the rest would use a missing database.
    void SetUp() override {
        MotorPrueba::SetUp();
        if (HasFatalFailure()) return;
        // A failed temporary directory stops the setup here, before the environment variable would
        // point at it.
        ASSERT_TRUE(carpeta_.isValid());
        // The program's folder variable points at a temporary directory, which QTemporaryDir
        // deletes when the fixture is destroyed.
        qputenv("MARGENES_CARPETA", carpeta_.path().toUtf8());
        control_ = std::make_shared<db::ControlFallas>();
        // The lambda holds its own copy of the shared_ptr, so the control object lives as long as
        // any wrapped engine, even past TearDown.
        db::InstalarEnvoltorioMotor([control = control_](std::unique_ptr<db::Motor> real) {
            return std::make_unique<db::MotorConFallas>(std::move(real), control);
        });
        auto guion = std::make_unique<UiGuion>();
        guion_ = guion.get();
        anterior_ = InstalarUi(std::move(guion));
        // Program termination throws FinDelPrograma instead of exiting, so a path that would end
        // the program shows up as an uncaught exception in the test.
        InstalarTerminacion([](int estado) { throw FinDelPrograma{estado}; });
        // Reiniciar runs before the connection fields are set and again in TearDown, bracketing
        // each test.
        DB().Reiniciar();
        // As the start-up connects: the embedded engine by its file, the server by the
        // connection text made from the command text.
        DB().gDBName = base_->Nombre();
        DB().gUsuario = QStringLiteral("ana");
        DB().gUserPassWord = QStringLiteral("pw-9f3k");
        QString cadena;
        // The embedded engine is named by its file through gDBName and needs no connection text;
        // the server gets the text built by TextoConexion.
        if (Incorporado()) {
            DB().gServidor = QStringLiteral("sqlite");
        } else {
            DB().gServidor = QStringLiteral("127.0.0.1");
            DB().gProveedor = QStringLiteral("PostgreSQL");
            cadena = TextoConexion();
        }
        // cadena is empty for the embedded engine. gOpenFlag must be set afterwards or every test
        // would run on a closed connection.
        DB().OpenServerADODB(false, 3, cadena, true, true);
        ASSERT_TRUE(DB().gOpenFlag);
        // Forgets the texts sent while logging in, so tests compare only their own statements.
        control_->textos.clear();
    }
    // Undoes the setup's installations in reverse order: termination handler, UI, engine wrapper
    // and environment variable.
    void TearDown() override {
        DB().Reiniciar();
        InstalarTerminacion({});
        InstalarUi(std::move(anterior_));
        db::InstalarEnvoltorioMotor({});
        qunsetenv("MARGENES_CARPETA");
        MotorPrueba::TearDown();
    }

    // Reads through a connection of its own, so only committed rows are seen.
    QList<QMap<QString, Valor>> Filas(const QString& sql) const {
        // Field names are stored in lower case, so lookups use lower-case keys whatever case the
        // engine reports.
        db::Connection c;
        c.Open(TextoConexion());
        db::Recordset rs;
        rs.Open(sql, &c);
        QList<QMap<QString, Valor>> filas;
        for (; !rs.Eof(); rs.MoveNext()) {
            QMap<QString, Valor> fila;
            for (int i = 0; i < rs.Fields().Count(); ++i) {
                fila.insert(rs.Fields().Item(i).Name().toLower(), rs.Fields().Item(i).Value());
            }
            filas.append(fila);
        }
        return filas;
    }
    // COUNT(*) always yields one row, so first() has a row to read; the column is aliased n to
    // match the lower-case key.
    long Cuenta(const QString& tabla, const QString& condicion = QStringLiteral("1=1")) const {
        return static_cast<long>(
            Filas(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2").arg(tabla, condicion))
                .first()
                .value(QStringLiteral("n"))
                .ComoEntero());
    }
    // The key goes through TextoSql so apostrophes stay inside the literal. Inserting the same key
    // twice makes the second insert fail, which the duplicate-key cases rely on.
    static QString Alta(const QString& clave) {
        return QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES (%1, 'v')")
            .arg(TextoSql(clave));
    }

    QTemporaryDir carpeta_;
    std::shared_ptr<db::ControlFallas> control_;
    UiGuion* guion_ = nullptr;
    std::unique_ptr<Ui> anterior_;
};

// The defaults are markers (error set, -1, "sin tocar") so a test can tell which outputs
// GActualizarDatoScript actually wrote.
struct Resultado {
    bool huboError = true;
    long numeroError = -1;
    QString script = QStringLiteral("sin tocar");
    QString mensaje = QStringLiteral("sin tocar");
};

// The list is taken by value; GActualizarDatoScript receives that copy, so the caller's list is
// unchanged.
Resultado Correr(QStringList sentencias, bool soloClave = false, bool soloReferencia = false,
                 bool mostrar = true) {
    Resultado r;
    GActualizarDatoScript(sentencias, r.huboError, r.numeroError, soloClave, soloReferencia,
                          r.script, r.mensaje, mostrar);
    return r;
}

// Blank and whitespace-only entries are skipped. With nothing left, only huboError is cleared: no
// text reaches the engine, no box appears, and the other outputs keep their markers.
TEST_P(BaseSentencias, ListaEnBlancoNoEnviaNada) {
    const Resultado r = Correr({QString(), QStringLiteral("   "), QString()});
    EXPECT_FALSE(r.huboError);
    EXPECT_EQ(r.numeroError, -1);  // left as it was
    EXPECT_EQ(r.script, QStringLiteral("sin tocar"));
    EXPECT_EQ(r.mensaje, QStringLiteral("sin tocar"));
    EXPECT_TRUE(control_->textos.isEmpty());
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

TEST_P(BaseSentencias, ScriptCorrectoSeConfirma) {
    // An error left by an earlier, unrelated statement is not this script's failure.
    DB().gCnn.Errors().Agregar({QStringLiteral("42S02"), db::error::kTablaNoEncontrada,
                                QStringLiteral("vieja"), db::nativo::kObjetoInexistente,
                                QString()});
    const Resultado r =
        Correr({Alta(QStringLiteral("K1")), QString(), Alta(QStringLiteral("K2")), QString()});
    const QStringList enviados = control_->textos;
    EXPECT_FALSE(r.huboError);
    EXPECT_EQ(r.numeroError, 0);
    // The script sent is "BEGIN TRANSACTION " plus three carriage returns, then each non-blank
    // statement followed by one; the empty entries add nothing.
    EXPECT_EQ(r.script, QStringLiteral("BEGIN TRANSACTION \r\r\r") + Alta(QStringLiteral("K1")) +
                            u'\r' + Alta(QStringLiteral("K2")) + u'\r');
    EXPECT_EQ(r.mensaje, QStringLiteral("sin tocar"));
    // Cuenta reads over its own connection, so seeing both rows proves the commit took place.
    EXPECT_EQ(Cuenta(QStringLiteral("TA_CONFIGURACION"), QStringLiteral("CLAVE IN ('K1','K2')")),
              2);
    // The commit is sent as a second, separate text after the script.
    EXPECT_EQ(enviados, QStringList({r.script, QStringLiteral("COMMIT TRANSACTION")}));
    // AUX_ERR is where failed scripts are logged; a successful script must add no row.
    EXPECT_EQ(Cuenta(QStringLiteral("AUX_ERR")), 0);
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

// With the user "demo" whose password is "demo", the value 'demo' of a failed statement stays
// as written in AUX_ERR and in the box; only a credential fragment is masked.
TEST_P(BaseSentencias, ScriptConErrorGuardaLosValoresYOcultaSoloLasClaves) {
    DB().gUsuario = QStringLiteral("demo");
    DB().gUserPassWord = QStringLiteral("demo");
    const QString alta = QStringLiteral(
        "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('demo', "
        "'Server=s;Pwd=Secreta77;')");
    // The same insert twice, so the second one fails on the duplicate key and the script is
    // logged.
    const Resultado r = Correr({alta, alta});
    EXPECT_TRUE(r.huboError);

    const auto filas = Filas(QStringLiteral("SELECT SQL, Usuario FROM AUX_ERR"));
    // One logged row for the failed script; the user and password values in the statement are not
    // masked, only the Pwd= fragment.
    ASSERT_EQ(filas.size(), 1);
    const QString sql = filas[0].value(QStringLiteral("sql")).ComoTexto();
    EXPECT_TRUE(sql.contains(QStringLiteral("VALUES ('demo', 'Server=s;Pwd=****;')")))
        << sql.toStdString();
    EXPECT_FALSE(sql.contains(QStringLiteral("Secreta77")));
    EXPECT_EQ(filas[0].value(QStringLiteral("usuario")).ComoTexto(), QStringLiteral("demo"));
    ASSERT_EQ(guion_->Cajas().size(), 1);
    EXPECT_EQ(guion_->Cajas()[0].texto, r.mensaje);
}

// The cases vary soloClave and mostrar over a duplicate key, and add one script whose second
// statement names a missing table.
TEST_P(BaseSentencias, ScriptConErrorSeDeshaceYSeRegistra) {
    struct Caso {
        const char* nombre;
        QStringList sentencias;
        bool soloClave;
        bool mostrar;
        long numero;
        bool soloPrimeraDescripcion;  // the message is the first description alone
    };
    const QString k1 = QStringLiteral("K1");
    const Caso casos[] = {
        {"clave duplicada", {Alta(k1), Alta(k1)}, false, true, 2627, false},
        {"solo mensaje de clave", {Alta(k1), Alta(k1)}, true, true, 2627, true},
        {"sin caja", {Alta(k1), Alta(k1)}, false, false, 2627, false},
        {"un solo error",
         {Alta(k1), QStringLiteral("INSERT INTO NoExiste (a) VALUES (1)")},
         false,
         true,
         208,
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Every case starts from an empty AUX_ERR.
        DB().gCnn.Execute(QStringLiteral("DELETE FROM AUX_ERR"));
        // Clears the boxes and sent texts of the previous case, so counts and indexes refer to
        // this case alone.
        guion_->Olvidar();
        control_->textos.clear();

        const Resultado r = Correr(c.sentencias, c.soloClave, false, c.mostrar);
        const QStringList enviados = control_->textos;
        EXPECT_TRUE(r.huboError);
        EXPECT_EQ(r.numeroError, c.numero);
        // The expected script has the same shape as in the successful case: the BEGIN header, then
        // each statement closed by a carriage return.
        const QString script =
            QStringLiteral("BEGIN TRANSACTION \r\r\r") + c.sentencias.join(u'\r') + u'\r';
        EXPECT_EQ(r.script, script);
        // Only the first server error is listed: the last one ("Se terminó la instrucción.")
        // is left out, and a single error is listed alone.
        if (c.soloPrimeraDescripcion) {
            EXPECT_TRUE(r.mensaje.startsWith(QStringLiteral("Infracción de la restricción")))
                << r.mensaje.toStdString();
            EXPECT_FALSE(r.mensaje.contains(QStringLiteral("\r\n")));
        } else {
            EXPECT_TRUE(r.mensaje.startsWith(QString::number(c.numero) + QStringLiteral(" : ")))
                << r.mensaje.toStdString();
            EXPECT_TRUE(r.mensaje.endsWith(QStringLiteral("\r\n")));
            EXPECT_EQ(r.mensaje.count(QStringLiteral("\r\n")), 1);
            EXPECT_FALSE(r.mensaje.contains(QStringLiteral("Se terminó")));
        }
        // The failed script leaves the connection's error collection empty.
        EXPECT_EQ(DB().gCnn.Errors().Count(), 0);
        // Rolled back: the first insert is gone, and no transaction is left open.
        EXPECT_EQ(Cuenta(QStringLiteral("TA_CONFIGURACION"), QStringLiteral("CLAVE = 'K1'")), 0);
        // The script, then the rollback (and the AUX_ERR row's query); never a commit.
        ASSERT_GE(enviados.size(), 2);
        EXPECT_EQ(enviados[0], script);
        EXPECT_EQ(enviados[1], QStringLiteral("ROLLBACK TRANSACTION"));
        EXPECT_FALSE(enviados.join(u'|').contains(QStringLiteral("COMMIT")));

        const auto filas =
            Filas(QStringLiteral("SELECT Proceso, Error, Descripcion, SQL, Usuario FROM AUX_ERR"));
        ASSERT_EQ(filas.size(), 1);
        EXPECT_EQ(filas[0].value(QStringLiteral("proceso")).ComoTexto(), NombreEjecutable());
        EXPECT_EQ(filas[0].value(QStringLiteral("error")).ComoEntero(), c.numero);
        // The logged description is the message cut to 250 characters.
        EXPECT_EQ(filas[0].value(QStringLiteral("descripcion")).ComoTexto(), r.mensaje.left(250));
        EXPECT_EQ(filas[0].value(QStringLiteral("sql")).ComoTexto(), script);
        EXPECT_EQ(filas[0].value(QStringLiteral("usuario")).ComoTexto(), QStringLiteral("ana"));

        if (c.mostrar) {
            ASSERT_EQ(guion_->Cajas().size(), 1);
            // The script's box uses this title and style 16; the twin's box below uses a different
            // title.
            EXPECT_EQ(guion_->Cajas()[0].titulo, QStringLiteral("Aviso al Operador!"));
            EXPECT_EQ(guion_->Cajas()[0].estilo, 16);
            EXPECT_EQ(guion_->Cajas()[0].texto, r.mensaje);
        } else {
            EXPECT_TRUE(guion_->Cajas().isEmpty());
        }
    }
    // The connection works normally afterwards.
    EXPECT_FALSE(Correr({Alta(QStringLiteral("K1"))}).huboError);
    // Exactly one row: the K1 insert made after the loop committed, and the earlier rolled-back
    // attempts left nothing.
    EXPECT_EQ(Cuenta(QStringLiteral("TA_CONFIGURACION"), QStringLiteral("CLAVE = 'K1'")), 1);
}

// With erroresPendientes at 1 the wrapper fails the next statement with errorElegido. With
// soloReferencia the message is the bare description; without it, it is "number : description"
// followed by \r\n.
TEST_P(BaseSentencias, SoloMensajeReferenciaYErrorDelServidorElegido) {
    // A reference error (547) chosen on the server.
    control_->errorElegido = {QStringLiteral("23000"), db::error::kViolacionIntegridad,
                              QStringLiteral("Conflicto con la restricción FK_X."),
                              db::nativo::kRestriccion, QString()};
    struct Caso {
        bool soloReferencia;
        const char* mensaje;
    };
    const Caso casos[] = {
        {true, "Conflicto con la restricción FK_X."},
        {false, "547 : Conflicto con la restricción FK_X.\r\n"},
    };
    for (const Caso& c : casos) {
        control_->erroresPendientes = 1;
        // mostrar is false in both cases, so no box may appear, as checked after the loop.
        const Resultado r = Correr({Alta(QStringLiteral("R1"))}, false, c.soloReferencia, false);
        EXPECT_TRUE(r.huboError);
        EXPECT_EQ(r.numeroError, 547);
        EXPECT_EQ(r.mensaje, QString::fromUtf8(c.mensaje));
    }
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

// A truncation warning is removed from the connection's errors by EjecutaConsultaSQL. It is kept
// when the statement holds TRANS anywhere, even inside a value, and always by the twin.
TEST_P(BaseSentencias, AvisoDeTruncadoNoEsUnFallo) {
    control_->errorElegido = {QStringLiteral("22001"), db::error::kErrorComando,
                              QStringLiteral("Los datos de cadena o binarios se truncarían."),
                              db::nativo::kTruncado, QString()};
    struct Caso {
        const char* sql;
        bool gemelo;
        int erroresQuedan;
    };
    const Caso casos[] = {
        {"UPDATE TA_CONFIGURACION SET VALOR = 'x' WHERE 1=0", false, 0},
        {"UPDATE TA_CONFIGURACION SET VALOR = 'TRANS' WHERE 1=0", false, 1},
        {"UPDATE TA_CONFIGURACION SET VALOR = 'x' WHERE 1=0", true, 1},  // the twin keeps it
    };
    for (const Caso& c : casos) {
        // Clears errors left by the previous case, so the count reflects this statement alone.
        DB().gCnn.Errors().Clear();
        control_->erroresPendientes = 1;
        QString sql = QString::fromUtf8(c.sql);
        if (c.gemelo) {
            DB().EjecutaConsultaRSQL(sql);
        } else {
            DB().EjecutaConsultaSQL(sql);
        }
        EXPECT_EQ(DB().gCnn.Errors().Count(), c.erroresQuedan) << c.sql;
    }
    // Other errors stay for the caller to see.
    DB().EjecutaConsultaSQL(QStringLiteral("INSERT INTO NoExiste (a) VALUES (1)"));
    ASSERT_EQ(DB().gCnn.Errors().Count(), 1);
    // The only error left is the missing table's, proving that just the truncation warning is
    // removed.
    EXPECT_EQ(DB().gCnn.Errors().Item(0).NativeError, db::nativo::kObjetoInexistente);
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

TEST_P(BaseSentencias, EjecutaDevuelveFilasYCuentaAfectadas) {
    // Preset to -5 so the test proves the count was written, not left as it was.
    long afectados = -5;
    DB().EjecutaConsultaSQL(Alta(QStringLiteral("A1")), &afectados);
    EXPECT_EQ(afectados, 1);
    std::shared_ptr<db::Recordset> rs;
    // The @Admin_ prefix is removed before running. The recordset comes back through the third
    // argument, and the affected count is skipped with nullptr.
    DB().EjecutaConsultaSQL(
        QStringLiteral("SELECT CLAVE FROM @Admin_TA_CONFIGURACION WHERE CLAVE = 'A1'"), nullptr,
        &rs);
    ASSERT_TRUE(rs);
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ((*rs)[QStringLiteral("CLAVE")].ComoTexto(), QStringLiteral("A1"));
    EXPECT_EQ(DB().gCnn.Errors().Count(), 0);
}

// The twin shows a box only for an unexpected error. A missing table shows none. The chosen error
// shows one for the plain UPDATE but none for COMMIT TRANSACTION, which holds TRANS.
TEST_P(BaseSentencias, GemeloMuestraSoloErroresInesperados) {
    QString sintaxis = QStringLiteral("INSERT INTO NoExiste (a) VALUES (1)");
    DB().EjecutaConsultaRSQL(sintaxis);  // table not found: expected, no box
    EXPECT_TRUE(guion_->Cajas().isEmpty());

    // A made-up error with native number 0, used only to check which statements get a box.
    control_->errorElegido = {QStringLiteral("HY000"), 3704, QStringLiteral("Objeto cerrado."), 0,
                              QString()};
    for (const char* sql :
         {"UPDATE TA_CONFIGURACION SET VALOR = 'x' WHERE 1=0", "COMMIT TRANSACTION"}) {
        control_->erroresPendientes = 1;
        QString s = QString::fromLatin1(sql);
        DB().EjecutaConsultaRSQL(s);
    }
    ASSERT_EQ(guion_->Cajas().size(), 1);  // not for a statement with TRANS
    EXPECT_EQ(guion_->Cajas()[0].texto, QStringLiteral("Objeto cerrado."));
    EXPECT_EQ(guion_->Cajas()[0].titulo, QStringLiteral("Aviso al operador!!!"));
    EXPECT_EQ(guion_->Cajas()[0].estilo, 16);
}

TEST_P(BaseSentencias, ComillaEnUnaClaveNoSaleDelLiteral) {
    // TA_MENU is counted first; the keys below contain DELETE FROM TA_MENU, and the count must not
    // change.
    const long menus = Cuenta(QStringLiteral("TA_MENU"));
    ASSERT_GT(menus, 0);
    const QString claves[] = {
        QStringLiteral("O'Brien"),
        QStringLiteral("x'); DELETE FROM TA_MENU; --"),
        QStringLiteral("y', 'z'); DELETE FROM TA_MENU WHERE 'a'='a"),
    };
    for (const QString& clave : claves) {
        // SQLValue doubles each apostrophe, so every key stays one quoted literal whatever it
        // contains.
        const QString literal = DB().SQLValue(Valor(clave), QStringLiteral("'")).ComoTexto();
        // Through a script built from the field/value list.
        CamposValores pares{{QStringLiteral("CLAVE"), literal},
                            {QStringLiteral("VALOR"), QStringLiteral("'v'")}};
        QStringList sentencias;
        QString where;
        // An INSERT built from the pairs and run as a script through Correr.
        ArmaSentencia(pares, sentencias, QStringLiteral("TA_CONFIGURACION"), false, where, false);
        const Resultado r = Correr(sentencias);
        EXPECT_FALSE(r.huboError) << r.mensaje.toStdString();
        const auto filas =
            Filas(QStringLiteral("SELECT CLAVE FROM TA_CONFIGURACION WHERE CLAVE = ") + literal);
        ASSERT_EQ(filas.size(), 1) << clave.toStdString();
        EXPECT_EQ(filas[0].value(QStringLiteral("clave")).ComoTexto(), clave);

        // And a single statement that finds the row by that key.
        long afectados = 0;
        DB().EjecutaConsultaSQL(
            QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'w' WHERE CLAVE = ") + literal,
            &afectados);
        EXPECT_EQ(afectados, 1) << clave.toStdString();
    }
    EXPECT_EQ(Cuenta(QStringLiteral("TA_MENU")), menus);
    // One row per key was updated to 'w', three in all, so each UPDATE matched its own key only.
    EXPECT_EQ(Cuenta(QStringLiteral("TA_CONFIGURACION"), QStringLiteral("VALOR = 'w'")), 3);
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

// A database file whose name holds "oracle" makes its connection text look like an Oracle one:
// the script path for Oracle then runs on the embedded engine, statement by statement.
class BaseComoOracle : public BaseSentencias {
  protected:
    // The base setup opens the normal connection first; it is then closed and opened again with an
    // Oracle provider text that names the embedded engine's file.
    void SetUp() override {
        BaseSentencias::SetUp();
        // The dialect follows the provider: an Oracle text, pointed at the embedded engine.
        DB().gCnn.Close();
        // The flag is cleared so the following open checks that a fresh connection set it again.
        DB().gOpenFlag = false;
        QString cadena = QStringLiteral(
                             "Provider=OraOLEDB.Oracle.1;Server=sqlite;Data Source=%1;User "
                             "Id=ana;Password=pw-9f3k;")
                             .arg(base_->Nombre());
        DB().OpenServerADODB(false, 3, cadena, true, true);
        ASSERT_TRUE(DB().gOpenFlag);
        // Forgets the texts sent while logging in, so only the statements under test are compared.
        control_->textos.clear();
        // The log-in's own queries get the Oracle translation too (ROWNUM), which this engine
        // refuses; their errors are not the statements' under test.
        DB().gCnn.Errors().Clear();
    }
};

// On this connection the script is split into steps. BEGIN and COMMIT become the connection's own
// transaction calls, so only the two inserts reach the engine and the empty entry is dropped.
TEST_P(BaseComoOracle, ScriptPartidoConTransaccionPropia) {
    ASSERT_TRUE(DB().gCnn.ConnectionString().contains(QStringLiteral("Oracle")));
    const QString alta1 = Alta(QStringLiteral("O1"));
    const QString alta2 = Alta(QStringLiteral("O2"));
    const Resultado r = Correr({alta1, QString(), alta2});
    EXPECT_FALSE(r.huboError) << r.mensaje.toStdString();
    EXPECT_EQ(r.numeroError, 0);
    // BEGIN and COMMIT went to the connection's own calls: only the statements were sent.
    EXPECT_EQ(control_->textos, QStringList({alta1, alta2}));
    EXPECT_EQ(Cuenta(QStringLiteral("TA_CONFIGURACION"), QStringLiteral("CLAVE IN ('O1','O2')")),
              2);

    // A failing statement: the script's transaction is rolled back through RollbackTrans.
    control_->textos.clear();
    const QString alta3 = Alta(QStringLiteral("O3"));
    // alta1 repeats key O1, already committed above, so the second statement fails. alta2 is never
    // sent, and O3 is rolled back.
    const Resultado f = Correr({alta3, alta1, alta2});
    EXPECT_TRUE(f.huboError);
    EXPECT_EQ(f.numeroError, 2627);
    EXPECT_TRUE(f.mensaje.startsWith(QStringLiteral("2627 : "))) << f.mensaje.toStdString();
    // Only the first two texts are compared; anything sent after the failure is left out of the
    // check.
    EXPECT_EQ(control_->textos.mid(0, 2), QStringList({alta3, alta1}));  // alta2 never runs
    EXPECT_EQ(Cuenta(QStringLiteral("TA_CONFIGURACION"), QStringLiteral("CLAVE = 'O3'")), 0);
    // The failure box, when shown, is the last one recorded; its title is the same as in the
    // unsplit script path.
    ASSERT_FALSE(guion_->Cajas().isEmpty());
    EXPECT_EQ(guion_->Cajas().last().titulo, QStringLiteral("Aviso al Operador!"));
}

TEST_P(BaseComoOracle, PartesQueOracleNoUsaSeDescartan) {
    long afectados = -5;
    // SET NOCOUNT, the IF NOT EXISTS guard and GO are dropped, so three statements run. The
    // affected rows add up to 0 for the CREATE plus 1 for each insert.
    DB().EjecutaConsultaSQL(
        QStringLiteral("SET NOCOUNT ON\r\nIF NOT EXISTS (SELECT * FROM sysobjects WHERE name = "
                       "'TX') CREATE TABLE TX (a INT)\r\nGO\r\nINSERT INTO TX (a) VALUES (1)\r\n"
                       "INSERT INTO TX (a) VALUES (2)"),
        &afectados);
    EXPECT_EQ(DB().gCnn.Errors().Count(), 0);
    EXPECT_EQ(control_->textos, QStringList({QStringLiteral("CREATE TABLE TX (a INT)"),
                                             QStringLiteral("INSERT INTO TX (a) VALUES (1)"),
                                             QStringLiteral("INSERT INTO TX (a) VALUES (2)")}));
    EXPECT_EQ(afectados, 2);  // summed over the statements run
    EXPECT_EQ(Cuenta(QStringLiteral("TX")), 2);
}

// Instantiates BaseSentencias with the EN_AMBOS_MOTORES macro; its parameter is what Incorporado()
// reads in SetUp.
EN_AMBOS_MOTORES(BaseSentencias);
// The Oracle path pointed at the embedded engine.
INSTANTIATE_TEST_SUITE_P(, BaseComoOracle, ::testing::Values(prueba::Motor::Incorporado),
                         prueba::NombreDelParametro);

}  // namespace
}  // namespace margenes

// Without a display the offscreen platform is chosen, unless the environment already names one.
// The QApplication lives for the whole run, before any test builds UI objects.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
