// The ODBC engine against a real PostgreSQL server (see TextoDelEntorno), through the
// connection and recordset interface: statements, bound values, transactions, schema listings,
// updatable recordsets and the error numbers callers react to. A few cases need no server: the
// FreeTDS driver refusing a closed port, a driver missing from the ODBC configuration, the
// server texts, and the error tables of the servers we cannot start here.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include "platform/db/codigos.h"
#include "platform/db/connection.h"
#include "platform/db/fabrica.h"
#include "platform/db/odbc/controladores.h"
#include "platform/db/odbc/errores_odbc.h"
#include "platform/db/recordset.h"
#include "runtime/error_ejecucion.h"

namespace margenes::prueba {
namespace {

using db::Connection;
using db::Recordset;

// The client's number for a refused login.
constexpr long kAutenticacionFallida = -2147217843;

// Runs `paso` and returns the error it raised (number 0 when it raised none).
template <typename F>
ErrorEjecucion Error(F&& paso) {
    // Only ErrorEjecucion is caught, and any other exception leaves the helper. Returning a
    // number-0 error lets callers compare Numero() without a separate flag.
    try {
        paso();
    } catch (const ErrorEjecucion& e) {
        return e;
    }
    return ErrorEjecucion(0, QStringLiteral("sin error"));
}

// A connection text with one key replaced (or added).
QString ConClave(const QString& texto, const QString& clave, const QString& valor) {
    // Keys are matched case-insensitively on the text before the first '='. The first match is
    // replaced by clave=valor, later matches are dropped, and the key is appended when absent.
    // Example: ConClave("Server=a;pwd=x;", "Pwd", "y") gives "Server=a;Pwd=y;". Empty parts from
    // ";;" are skipped, and the result always ends in ';'.
    QStringList partes;
    bool puesta = false;
    for (const QString& parte : texto.split(u';', Qt::SkipEmptyParts)) {
        if (parte.section(u'=', 0, 0).trimmed().compare(clave, Qt::CaseInsensitive) == 0) {
            if (!puesta) partes << clave + u'=' + valor;
            puesta = true;
        } else {
            partes << parte;
        }
    }
    if (!puesta) partes << clave + u'=' + valor;
    return partes.join(u';') + u';';
}

// The test server's connection text: MARGENES_PG holds one; MARGENES_POSTGRESQL holds the
// program's command text that scripts/postgres prints ("@server=postgresql/host:port; @dbname=
// ...; @usuario=...; @Password=...;").
QString TextoDelEntorno() {
    // A non-empty MARGENES_PG, after trimming, wins over MARGENES_POSTGRESQL.
    const QString texto = qEnvironmentVariable("MARGENES_PG").trimmed();
    if (!texto.isEmpty()) return texto;
    const QString orden = qEnvironmentVariable("MARGENES_POSTGRESQL");
    auto clave = [&](const char* nombre) {
        // Each key is matched as "@name = value;" without regard to case, and the capture runs up
        // to the next ';'. A missing key yields an empty string; for example
        // "@server=postgresql/h:5432;" gives server "postgresql/h:5432".
        const QRegularExpression forma(
            QStringLiteral("@%1\\s*=([^;]*);").arg(QLatin1String(nombre)),
            QRegularExpression::CaseInsensitiveOption);
        return forma.match(orden).captured(1).trimmed();
    };
    // With no server key the result is empty, which SetUp treats as no test server.
    if (clave("server").isEmpty()) return QString();
    return QStringLiteral("Provider=PostgreSQL;Server=%1;Database=%2;Uid=%3;Pwd=%4;")
        .arg(clave("server"), clave("dbname"), clave("usuario"), clave("Password"));
}

// Every test gets its own tables (named after its process), so tests may run side by side on
// one database.
class ServidorPostgres : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body. TearDown still runs and finds
        // c_ closed, so it drops nothing.
        texto_ = TextoDelEntorno();
        ASSERT_FALSE(texto_.isEmpty())
            << "Falta el servidor PostgreSQL de prueba: MARGENES_PG debe tener su texto de "
               "conexión (\"Provider=PostgreSQL;Server=127.0.0.1;Port=...;Database=...;Uid=...;"
               "Pwd=...;\") o MARGENES_POSTGRESQL la línea de órdenes que imprime "
               "\"scripts/postgres start\" (scripts/test lo arranca y la define).";
        // The process id keeps the table names of test processes apart on one database; for
        // example, pid 4242 turns odbc_conf into odbc_conf_4242.
        sufijo_ = QStringLiteral("_%1").arg(QCoreApplication::applicationPid());
        c_.Open(texto_);
        // Borrar runs before the CREATEs to remove objects left behind by an earlier run that had
        // the same pid.
        Borrar();
        // Creation order matters: the view and the procedure refer to odbc_conf. odbc_conf has the
        // defaults read back by the updatable-recordset test, odbc_tipos has one column for each
        // value class, and odbc_libre has no primary key.
        for (const QString& sql : {
                 QStringLiteral("CREATE TABLE %1 (CLAVE varchar(20) PRIMARY KEY, VALOR "
                                "varchar(50), Grupo varchar(30), Alta timestamp DEFAULT "
                                "'2001-02-03 04:05:06', Numero integer DEFAULT 7)")
                     .arg(T("odbc_conf")),
                 QStringLiteral("CREATE TABLE %1 (id integer PRIMARY KEY, texto varchar(20), "
                                "entero integer, grande bigint, doble double precision, dinero "
                                "numeric(19,4), fecha timestamp, dia date, bandera boolean, peq "
                                "smallint, nulo integer, nota text)")
                     .arg(T("odbc_tipos")),
                 QStringLiteral("CREATE TABLE %1 (nombre varchar(10), cantidad integer)")
                     .arg(T("odbc_libre")),
                 QStringLiteral("CREATE VIEW %1 AS SELECT CLAVE, VALOR FROM %2")
                     .arg(T("odbc_vconf"), T("odbc_conf")),
                 QStringLiteral("CREATE PROCEDURE %1(clave text, valor text) LANGUAGE sql AS "
                                "$$ INSERT INTO %2 (CLAVE, VALOR) VALUES (clave, valor) $$")
                     .arg(T("odbc_alta"), T("odbc_conf")),
             }) {
            c_.Execute(sql);
        }
    }

    // Nothing is dropped when a test left c_ closed. Drop errors are swallowed by Error, so a
    // cleanup problem does not raise out of TearDown.
    void TearDown() override {
        if (c_.State() != db::kStateOpen) return;
        Error([&] { Borrar(); });
    }

    // The procedure and the view are dropped before the tables because the view reads odbc_conf.
    // IF EXISTS makes each drop harmless when the object is missing.
    void Borrar() {
        c_.Execute(QStringLiteral("DROP PROCEDURE IF EXISTS %1").arg(T("odbc_alta")));
        c_.Execute(QStringLiteral("DROP VIEW IF EXISTS %1").arg(T("odbc_vconf")));
        for (const char* tabla : {"odbc_conf", "odbc_tipos", "odbc_libre"}) {
            c_.Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(T(tabla)));
        }
    }

    QString T(const char* base) const { return QString::fromLatin1(base) + sufijo_; }

    // Counts through a client-side recordset on c_, so the result reflects what that session sees.
    long Contar(const QString& desde) {
        Recordset rs;
        rs.Open(QStringLiteral("SELECT count(*) AS n FROM ") + desde, &c_);
        return static_cast<long>(rs[QStringLiteral("n")].ComoEntero());
    }

    // Opens a second session straight on an engine built from the parsed connection text, separate
    // from c_, for the engine-level calls used below. The caller owns the returned engine.
    std::unique_ptr<db::Motor> AbrirMotor() const {
        const db::ParametrosConexion p = db::LeerTextoConexion(texto_);
        auto motor = db::CrearMotor(p);
        motor->Abrir(p);
        return motor;
    }

    QString texto_;
    QString sufijo_;
    Connection c_;
};

// Opening an already open connection fails with kObjetoAbierto. After Close, Execute fails with
// kConexionCerrada, and the same text opens it again.
TEST_F(ServidorPostgres, AbreInformaElMotorCierraYVuelveAAbrir) {
    EXPECT_EQ(c_.State(), db::kStateOpen);
    EXPECT_EQ(c_.Dbms(), QStringLiteral("PostgreSQL"));
    EXPECT_EQ(Error([&] { c_.Open(texto_); }).Numero(), db::error::kObjetoAbierto);
    c_.Close();
    EXPECT_EQ(c_.State(), db::kStateClosed);
    EXPECT_EQ(Error([&] { c_.Execute(QStringLiteral("SELECT 1")); }).Numero(),
              db::error::kConexionCerrada);
    c_.Open(texto_);
    auto rs = c_.Execute(QStringLiteral("SELECT 1 AS uno"));
    EXPECT_EQ((*rs)[QStringLiteral("uno")].ComoEntero(), 1);
}

TEST_F(ServidorPostgres, LoteYProcedimientoDevuelvenFilasYRegistrosAfectados) {
    const QString conf = T("odbc_conf");
    long afectados = 0;
    // The batch mixes a ';' separator, bare CRLF line breaks and a with(nolock) hint, all accepted
    // on PostgreSQL. afectados sums both inserts to 2, and the returned recordset is the SELECT's.
    auto rs = c_.Execute(QStringLiteral("INSERT INTO %1 (CLAVE, VALOR) VALUES ('A', 'uno');\r\n"
                                        "INSERT INTO %1 (CLAVE, VALOR) VALUES ('B', 'dos')\r\n"
                                        "SELECT CLAVE, VALOR FROM %1 with(nolock) ORDER BY CLAVE")
                             .arg(conf),
                         &afectados);
    EXPECT_EQ(afectados, 2);
    ASSERT_EQ(rs->State(), db::kStateOpen);
    ASSERT_EQ(rs->RecordCount(), 2);
    rs->MoveLast();
    EXPECT_EQ((*rs)[QStringLiteral("valor")].ComoTexto(), QStringLiteral("dos"));

    // A procedure call in the program's words; the quote inside the text survives the trip.
    c_.Execute(QStringLiteral("EXEC %1 'C', 'O''Brien'").arg(T("odbc_alta")));
    Recordset leido;
    leido.Open(QStringLiteral("SELECT VALOR FROM %1 WHERE CLAVE = 'C'").arg(conf), &c_);
    ASSERT_EQ(leido.RecordCount(), 1);
    EXPECT_EQ(leido[QStringLiteral("VALOR")].ComoTexto(), QStringLiteral("O'Brien"));

    // An unknown procedure gives kErrorComando with the missing-procedure native code.
    const ErrorEjecucion e = Error([&] { c_.Execute(QStringLiteral("EXEC NO_EXISTE_ODBC 1")); });
    EXPECT_EQ(e.Numero(), db::error::kErrorComando);
    EXPECT_EQ(c_.Errors().Item(0).NativeError, db::nativo::kProcedimientoInexistente);
}

TEST_F(ServidorPostgres, ValoresEnlazadosDeCadaClaseSeLeenConSuTipo) {
    auto motor = AbrirMotor();
    const QDateTime fecha(QDate(2026, 12, 12), QTime(10, 30, 15));
    // The values are in the INSERT's column order. false goes into the smallint peq and reads back
    // as 0, and the 5000-character text goes into the unbounded text column nota.
    const QList<Valor> valores{
        Valor(1),      Valor(QStringLiteral("O'Brien ñandú")),
        Valor(-42),    Valor(9000000000LL),
        Valor(1.25),   Valor(*Moneda::DesdeTexto(QStringLiteral("12345.6789"))),
        Valor(fecha),  Valor(QDate(2026, 1, 2)),
        Valor(true),   Valor(false),
        Valor::Nulo(), Valor(QString(5000, u'n'))};
    const db::Resultado r = motor->EjecutarConParametros(
        QStringLiteral("INSERT INTO %1 (id, texto, entero, grande, doble, dinero, fecha, dia, "
                       "bandera, peq, nulo, nota) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)")
            .arg(T("odbc_tipos")),
        valores);
    EXPECT_EQ(r.afectados, 1);

    Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM %1").arg(T("odbc_tipos")), &c_);
    ASSERT_EQ(rs.RecordCount(), 1);
    // Each case names a column, the type its field reports and the expected value. Values are
    // compared by type and by text, and the null case by type only. Integer columns come back as
    // 64-bit values such as 1LL, and the date column dia reports kDBTimeStamp.
    const struct {
        const char* campo;
        int tipo;
        Valor valor;
    } casos[] = {
        {"id", db::tipo::kInteger, Valor(1LL)},
        {"texto", db::tipo::kVarWChar, Valor(QStringLiteral("O'Brien ñandú"))},
        {"entero", db::tipo::kInteger, Valor(-42LL)},
        {"grande", db::tipo::kBigInt, Valor(9000000000LL)},
        {"doble", db::tipo::kDouble, Valor(1.25)},
        {"dinero", db::tipo::kCurrency, Valor(*Moneda::DesdeTexto(QStringLiteral("12345.6789")))},
        {"fecha", db::tipo::kDBTimeStamp, Valor(fecha)},
        {"dia", db::tipo::kDBTimeStamp, Valor(QDate(2026, 1, 2))},
        {"bandera", db::tipo::kBoolean, Valor(true)},
        {"peq", db::tipo::kSmallInt, Valor(0LL)},
        {"nulo", db::tipo::kInteger, Valor::Nulo()},
        // A text without a length is a text too, read whole.
        {"nota", db::tipo::kVarWChar, Valor(QString(5000, u'n'))},
    };
    for (const auto& caso : casos) {
        const db::Field f = rs.Fields().Item(QString::fromLatin1(caso.campo));
        EXPECT_EQ(f.Type(), caso.tipo) << caso.campo;
        EXPECT_EQ(f.Value().tipo(), caso.valor.tipo()) << caso.campo;
        if (!caso.valor.EsNulo()) {
            EXPECT_EQ(f.Value().ComoTexto(), caso.valor.ComoTexto()) << caso.campo;
        }
    }
    // DefinedSize carries the declared varchar(20) length.
    EXPECT_EQ(rs.Fields().Item(QStringLiteral("texto")).DefinedSize(), 20);

    // A bound text is a value, never SQL: it is found as written and changes nothing else.
    const db::Resultado buscado = motor->EjecutarConParametros(
        QStringLiteral("SELECT id FROM %1 WHERE texto = ? OR texto = ?").arg(T("odbc_tipos")),
        {Valor(QStringLiteral("x' OR '1'='1")), Valor(QStringLiteral("O'Brien ñandú"))});
    ASSERT_EQ(buscado.filas.size(), 1);
    // Bound values go with one statement only.
    EXPECT_THROW(
        motor->EjecutarConParametros(QStringLiteral("SELECT ?; SELECT ?"), {Valor(1), Valor(2)}),
        db::ErrorMotor);
}

TEST_F(ServidorPostgres, TransaccionesSeConfirmanOSeDeshacen) {
    const QString conf = T("odbc_conf");
    auto alta = [&](const char* clave) {
        c_.Execute(
            QStringLiteral("INSERT INTO %1 (CLAVE) VALUES ('%2')").arg(conf, QLatin1String(clave)));
    };
    // The first transaction is undone, so DESHECHA never stays. In the second, the duplicate
    // GUARDADA fails with kViolacionIntegridad while the transaction goes on, and SEGUNDA is then
    // added, so the commit leaves GUARDADA and SEGUNDA.
    c_.BeginTrans();
    alta("DESHECHA");
    c_.RollbackTrans();
    c_.BeginTrans();
    alta("GUARDADA");
    // A failed statement inside a transaction undoes only itself, as on SQL Server.
    EXPECT_EQ(Error([&] { alta("GUARDADA"); }).Numero(), db::error::kViolacionIntegridad);
    alta("SEGUNDA");
    c_.CommitTrans();

    // The program's own script form: BEGIN TRANSACTION in the text, ROLLBACK later.
    c_.Execute(QStringLiteral("BEGIN TRANSACTION \r\r INSERT INTO %1 (CLAVE) VALUES ('SCRIPT')\r")
                   .arg(conf));
    c_.Execute(QStringLiteral("ROLLBACK TRANSACTION"));

    Recordset rs;
    rs.Open(QStringLiteral("SELECT CLAVE FROM %1 ORDER BY CLAVE").arg(conf), &c_);
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs[QStringLiteral("clave")].ComoTexto(), QStringLiteral("GUARDADA"));
    rs.MoveNext();
    EXPECT_EQ(rs[QStringLiteral("clave")].ComoTexto(), QStringLiteral("SEGUNDA"));
    // Nothing left to commit or undo.
    EXPECT_EQ(Error([&] { c_.Execute(QStringLiteral("COMMIT TRANSACTION")); }).Numero(),
              db::error::kErrorComando);
    EXPECT_EQ(Error([&] { c_.RollbackTrans(); }).Numero(), db::error::kErrorComando);
    // Statements after a transaction are committed on their own again.
    alta("SOLA");
    // A second session sees SOLA, which shows the statement committed on its own after the earlier
    // transactions ended.
    Connection otra;
    otra.Open(texto_);
    Recordset visto;
    visto.Open(QStringLiteral("SELECT CLAVE FROM %1 WHERE CLAVE = 'SOLA'").arg(conf), &otra);
    EXPECT_EQ(visto.RecordCount(), 1);
}

TEST_F(ServidorPostgres, ListadosDeTablasColumnasYClave) {
    // Names are compared without regard to case because PostgreSQL folds unquoted identifiers to
    // lower case. TABLE_TYPE tells the base table from the view.
    auto tablas = c_.OpenSchema(db::kSchemaTables);
    QString claseTabla, claseVista;
    for (; !tablas->Eof(); tablas->MoveNext()) {
        const QString nombre = (*tablas)[QStringLiteral("TABLE_NAME")].ComoTexto();
        const QString clase = (*tablas)[QStringLiteral("TABLE_TYPE")].ComoTexto();
        if (nombre.compare(T("odbc_conf"), Qt::CaseInsensitive) == 0) claseTabla = clase;
        if (nombre.compare(T("odbc_vconf"), Qt::CaseInsensitive) == 0) claseVista = clase;
    }
    EXPECT_EQ(claseTabla, QStringLiteral("TABLE"));
    EXPECT_EQ(claseVista, QStringLiteral("VIEW"));

    // Found without regard to case.
    auto columnas =
        c_.OpenSchema(db::kSchemaColumns, {QString(), QString(), T("ODBC_CONF").toUpper()});
    QStringList nombres;
    for (; !columnas->Eof(); columnas->MoveNext())
        nombres << (*columnas)[QStringLiteral("COLUMN_NAME")].ComoTexto();
    EXPECT_EQ(nombres.join(u',').toLower(), QStringLiteral("clave,valor,grupo,alta,numero"));
    // The fourth restriction picks the single column DINERO, whose numeric(19,4) type is reported
    // as kCurrency.
    auto una = c_.OpenSchema(db::kSchemaColumns,
                             {QString(), QString(), T("odbc_tipos"), QStringLiteral("DINERO")});
    ASSERT_EQ(una->RecordCount(), 1);
    EXPECT_EQ((*una)[QStringLiteral("DATA_TYPE")].ComoEntero(), db::tipo::kCurrency);

    auto motor = AbrirMotor();
    // The key column comes back in lower case. A table without a key gives an empty list, and an
    // unknown table gives no columns rather than an error.
    EXPECT_EQ(motor->ClavePrimaria(T("ODBC_CONF").toUpper()), QStringList{QStringLiteral("clave")});
    EXPECT_TRUE(motor->ClavePrimaria(T("odbc_libre")).isEmpty());
    EXPECT_TRUE(motor->Columnas(QStringLiteral("odbc_no_existe")).isEmpty());
}

TEST_F(ServidorPostgres, RecordsetActualizableAgregaYCambiaUnaFila) {
    const QString conf = T("odbc_conf");
    Recordset rs;
    const QString consulta =
        QStringLiteral("SELECT * FROM %1 with(nolock) WHERE CLAVE = 'PRUEBA'").arg(conf);
    // No row has CLAVE 'PRUEBA' yet, so the dynamic recordset opens at EOF, and AddNew then Update
    // inserts one. After Update, the recordset holds the row as stored, so the defaults of the
    // columns not set can be read.
    rs.Open(consulta, &c_, db::kCursorDynamic, db::kLockOptimistic);
    ASSERT_TRUE(rs.Eof());
    rs.AddNew();
    rs.Fields().Item(QStringLiteral("CLAVE")).SetValue(QStringLiteral("PRUEBA"));
    rs.Fields().Item(QStringLiteral("VALOR")).SetValue(QStringLiteral("uno"));
    rs.Update();
    // The row as the server stored it, defaults included.
    EXPECT_EQ(rs[QStringLiteral("numero")].ComoEntero(), 7);
    EXPECT_EQ(rs[QStringLiteral("alta")].ComoFecha(), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    rs.Close();

    // Reopened, the recordset finds the inserted row. Setting Grupo to Valor::Nulo() stores NULL,
    // which the plain reopen below reads back as null.
    rs.Open(consulta, &c_, db::kCursorDynamic, db::kLockOptimistic);
    ASSERT_EQ(rs.RecordCount(), 1);
    rs.Fields().Item(QStringLiteral("VALOR")).SetValue(QStringLiteral("dos"));
    rs.Fields().Item(QStringLiteral("Grupo")).SetValue(Valor::Nulo());
    rs.Update();
    rs.Close();
    rs.Open(consulta, &c_);
    EXPECT_EQ(rs[QStringLiteral("VALOR")].ComoTexto(), QStringLiteral("dos"));
    EXPECT_TRUE(rs[QStringLiteral("GRUPO")].EsNulo());
    rs.Close();

    // Two rows alike in a table without a key: only the one the recordset stands on changes.
    const QString libre = T("odbc_libre");
    // With two identical rows and no key, the update must change only the row the recordset is on.
    // Ordered by cantidad, the rows then read 1 and 5.
    c_.Execute(QStringLiteral("INSERT INTO %1 VALUES ('igual', 1); INSERT INTO %1 VALUES "
                              "('igual', 1)")
                   .arg(libre));
    rs.Open(QStringLiteral("SELECT * FROM %1").arg(libre), &c_, db::kCursorDynamic,
            db::kLockOptimistic);
    rs.Fields().Item(QStringLiteral("cantidad")).SetValue(Valor(5));
    rs.Update();
    rs.Close();
    rs.Open(QStringLiteral("SELECT cantidad FROM %1 ORDER BY cantidad").arg(libre), &c_);
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs[QStringLiteral("cantidad")].ComoEntero(), 1);
    rs.MoveNext();
    EXPECT_EQ(rs[QStringLiteral("cantidad")].ComoEntero(), 5);
}

TEST_F(ServidorPostgres, ErroresDelServidorConLosNumerosDelPrograma) {
    const QString conf = T("odbc_conf");
    const QString alta = QStringLiteral("INSERT INTO %1 (CLAVE) VALUES ('DOBLE')").arg(conf);
    // The row is inserted once first, so the first case's identical statement is a duplicate key.
    c_.Execute(alta);
    // Each case gives a statement, the program's error number and the native code Errors() must
    // carry, and every error must come with a SQLState. The cases are a duplicate key, a null
    // CLAVE in the primary key, 30 characters into varchar(20), an unknown table, an unknown
    // column and a misspelt keyword.
    const struct {
        QString sql;
        long numero;
        long nativo;
    } casos[] = {
        {alta, db::error::kViolacionIntegridad, db::nativo::kClaveDuplicada},
        {QStringLiteral("INSERT INTO %1 (VALOR) VALUES ('x')").arg(conf),
         db::error::kViolacionIntegridad, db::nativo::kNoNulo},
        {QStringLiteral("INSERT INTO %1 (CLAVE) VALUES ('%2')").arg(conf, QString(30, u'x')),
         db::error::kErrorComando, db::nativo::kTruncado},
        {QStringLiteral("SELECT * FROM odbc_no_existe"), db::error::kTablaNoEncontrada,
         db::nativo::kObjetoInexistente},
        {QStringLiteral("SELECT no_existe FROM %1").arg(conf), db::error::kErrorComando,
         db::nativo::kColumnaInexistente},
        {QStringLiteral("SELEKT * FROM %1").arg(conf), db::error::kErrorComando,
         db::nativo::kSintaxis},
    };
    for (const auto& caso : casos) {
        const ErrorEjecucion e = Error([&] { c_.Execute(caso.sql); });
        EXPECT_EQ(e.Numero(), caso.numero) << caso.sql.toStdString();
        ASSERT_GE(c_.Errors().Count(), 1);
        EXPECT_EQ(c_.Errors().Item(0).NativeError, caso.nativo) << caso.sql.toStdString();
        EXPECT_FALSE(c_.Errors().Item(0).SQLState.isEmpty());
    }
    // An integrity error is followed by the statement's end, as SQL Server reports it.
    Error([&] { c_.Execute(alta); });
    ASSERT_EQ(c_.Errors().Count(), 2);
    EXPECT_EQ(c_.Errors().Item(0).Description.left(23), QStringLiteral("Infracción de la restri"));
    EXPECT_EQ(c_.Errors().Item(1).NativeError, db::nativo::kInstruccionFinalizada);

    // The command time-out reaches the server.
    c_.SetCommandTimeout(1);
    EXPECT_EQ(Error([&] { c_.Execute(QStringLiteral("SELECT pg_sleep(5)")); }).Numero(),
              db::error::kTiempoAgotado);
    c_.SetCommandTimeout(30);
    c_.Execute(QStringLiteral("SELECT pg_sleep(0)"));
}

TEST_F(ServidorPostgres, ClaveEquivocadaEsUnInicioDeSesionFallidoSinLaClave) {
    const QString equivocada = QStringLiteral("Clave_Equivocada_2468");
    // The right password is read from the parsed text, so the loop below can check that neither
    // password shows in any description.
    const QString correcta = db::LeerTextoConexion(texto_).clave;
    Connection otra;
    const ErrorEjecucion e =
        Error([&] { otra.Open(ConClave(texto_, QStringLiteral("Pwd"), equivocada)); });
    EXPECT_EQ(e.Numero(), kAutenticacionFallida);
    EXPECT_EQ(otra.State(), db::kStateClosed);
    ASSERT_GE(otra.Errors().Count(), 1);
    EXPECT_EQ(otra.Errors().Item(0).NativeError, 18456);
    for (int i = 0; i < otra.Errors().Count(); ++i) {
        const QString d = otra.Errors().Item(i).Description;
        EXPECT_FALSE(d.contains(equivocada)) << d.toStdString();
        // The check is guarded because every text contains an empty string, which would fail the
        // expectation when the password is empty.
        EXPECT_FALSE(!correcta.isEmpty() && d.contains(correcta)) << d.toStdString();
    }
    // A database that is not there.
    EXPECT_EQ(Error([&] {
                  // The same Connection object is reused after its failed open. A missing database
                  // gives kFalloGenerico with kBaseNoDisponible.
                  otra.Open(ConClave(texto_, QStringLiteral("Database"),
                                     QStringLiteral("odbc_base_inexistente")));
              }).Numero(),
              db::error::kFalloGenerico);
    EXPECT_EQ(otra.Errors().Item(0).NativeError, db::nativo::kBaseNoDisponible);
}

TEST_F(ServidorPostgres, PuertoCerradoSeRechazaDentroDelTiempoDeEspera) {
    // Port 1 of the loopback: nothing listens there.
    const QString texto = ConClave(ConClave(texto_, QStringLiteral("Port"), QStringLiteral("1")),
                                   QStringLiteral("Connect Timeout"), QStringLiteral("3"));
    Connection otra;
    EXPECT_EQ(Error([&] { otra.Open(texto); }).Numero(), db::error::kFalloGenerico);
    EXPECT_EQ(otra.State(), db::kStateClosed);
    EXPECT_EQ(otra.Errors().Item(0).NativeError, db::nativo::kServidorNoExiste);
}

TEST_F(ServidorPostgres, ConexionPerdidaDaElFalloGenericoHastaReabrirse) {
    // The test reads c_'s own backend pid and ends that backend from a second session with
    // pg_terminate_backend, so c_'s next statement meets a lost link.
    auto rs = c_.Execute(QStringLiteral("SELECT pg_backend_pid() AS pid"));
    const qint64 pid = (*rs)[QStringLiteral("pid")].ComoEntero();
    Connection otra;
    otra.Open(texto_);
    otra.Execute(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));

    const ErrorEjecucion e = Error([&] { c_.Execute(QStringLiteral("SELECT 1")); });
    EXPECT_EQ(e.Numero(), db::error::kFalloGenerico) << e.Descripcion().toStdString();
    ASSERT_GE(c_.Errors().Count(), 1);
    EXPECT_EQ(c_.Errors().Item(0).NativeError, db::nativo::kEnlacePerdido);
    // Still lost on the next statement, until the connection is opened again.
    EXPECT_EQ(Error([&] { c_.Execute(QStringLiteral("SELECT 1")); }).Numero(),
              db::error::kFalloGenerico);
    // Reopening with c_'s own ConnectionString restores the session, and Contar shows the table
    // reachable and empty.
    c_.Close();
    c_.Open(c_.ConnectionString());
    EXPECT_EQ(Contar(T("odbc_conf")), 0);
}

// The client's ODBC provider names a data source of the machine's ODBC configuration, which
// names the driver and the server; the dialect follows the server that answers.
TEST_F(ServidorPostgres, OrigenDeDatosOdbcConfigurado) {
    // A temporary odbc.ini defines the data source odbc_prueba for the test server. Its port comes
    // from the Port key, then from the port in the server text, then 5432.
    const db::ParametrosConexion p = db::LeerTextoConexion(texto_);
    const auto direccion = db::LeerDireccionServidor(p.servidor);
    ASSERT_TRUE(direccion.has_value());
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    const QString ini = carpeta.filePath(QStringLiteral("odbc.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        f.write(QStringLiteral("[odbc_prueba]\nDriver = PostgreSQL Unicode\nServername = %1\n"
                               "Port = %2\nDatabase = %3\n")
                    .arg(direccion->host,
                         p.puerto.isEmpty() ? QString::number(direccion->puerto.value_or(5432))
                                            : p.puerto,
                         p.baseDatos)
                    .toUtf8());
    }
    // ODBCINI is saved and then restored, or unset if it had no value. No fatal assertion lies
    // between setting and restoring, so the variable is restored even when expectations fail.
    const QByteArray antes = qgetenv("ODBCINI");
    qputenv("ODBCINI", ini.toUtf8());
    Connection c;
    const ErrorEjecucion e = Error([&] {
        c.Open(QStringLiteral("PROVIDER=MSDASQL;Server=odbc_prueba;DSN=odbc_prueba;UID=%1;PWD=%2;")
                   .arg(p.usuario, p.clave));
    });
    EXPECT_EQ(e.Numero(), 0) << e.Descripcion().toStdString();
    // The body runs only when the open succeeded, so a failed open is reported once. The row
    // inserted through c_ is visible to the separate session c, and TOP 1 with with(nolock) checks
    // that the dialect follows the answering server.
    if (e.Numero() == 0) {
        EXPECT_EQ(c.Dbms(), QStringLiteral("PostgreSQL"));
        c_.Execute(QStringLiteral("INSERT INTO %1 (CLAVE) VALUES ('DSN')").arg(T("odbc_conf")));
        Recordset rs;
        rs.Open(QStringLiteral("SELECT TOP 1 CLAVE FROM %1 with(nolock)").arg(T("odbc_conf")), &c);
        EXPECT_EQ(rs.RecordCount(), 1);
    }
    Connection otra;
    const ErrorEjecucion falta = Error([&] {
        // The open of an unconfigured DSN is made while the temporary ODBCINI is still set. Its
        // error must name the DSN in quotes and must not carry the password.
        otra.Open(QStringLiteral("PROVIDER=MSDASQL;DSN=odbc_no_configurado;UID=u;PWD=secreta;"));
    });
    if (antes.isNull()) {
        qunsetenv("ODBCINI");
    } else {
        qputenv("ODBCINI", antes);
    }
    EXPECT_EQ(falta.Numero(), db::error::kFalloGenerico);
    EXPECT_TRUE(falta.Descripcion().contains(QStringLiteral("\"odbc_no_configurado\"")))
        << falta.Descripcion().toStdString();
    EXPECT_FALSE(falta.Descripcion().contains(QStringLiteral("secreta")));
}

// ---- no server needed --------------------------------------------------------------------------

// A server that takes the connection and never answers: the connection's time-out ends the wait.
TEST(Odbc, ServidorMudoSeAbandonaAlAgotarseLaEspera) {
    // The server only listens: it accepts no connection and sends nothing, so a client that
    // connects waits for a reply that never comes, and its Connect Timeout must end the wait.
    QTcpServer mudo;  // listens, and never accepts nor answers
    ASSERT_TRUE(mudo.listen(QHostAddress::LocalHost));
    const QString puerto = QString::number(mudo.serverPort());
    // The PostgreSQL provider and the SQLOLEDB provider with a "host,port" server are tried in
    // turn. Each must give up with kServidorNoExiste and stay closed.
    for (const QString& texto :
         {QStringLiteral("Provider=PostgreSQL;Server=127.0.0.1;Port=%1;Database=d;Uid=u;"
                         "Pwd=secreta_de_prueba;Connect Timeout=2;")
              .arg(puerto),
          QStringLiteral("PROVIDER=SQLOLEDB;Server=127.0.0.1,%1;Database =d;UId=u;"
                         "Pwd=secreta_de_prueba;Connect Timeout=2;")
              .arg(puerto)}) {
        Connection c;
        const ErrorEjecucion e = Error([&] { c.Open(texto); });
        EXPECT_EQ(e.Numero(), db::error::kFalloGenerico) << e.Descripcion().toStdString();
        EXPECT_EQ(c.State(), db::kStateClosed);
        ASSERT_GE(c.Errors().Count(), 1);
        EXPECT_EQ(c.Errors().Item(0).NativeError, db::nativo::kServidorNoExiste);
    }
}

TEST(Odbc, FreeTdsRechazaUnPuertoLocalCerrado) {
    Connection c;
    // Nothing listens on port 1 of the loopback, so the SQLOLEDB provider's open is refused. The
    // description names FreeTDS, and no error text may carry the password.
    const ErrorEjecucion e = Error([&] {
        c.Open(
            QStringLiteral("PROVIDER=SQLOLEDB;Server=127.0.0.1,1;Database =Ventas;UId=ana;"
                           "Pwd=secreta_de_prueba;Connect Timeout=3"));
    });
    EXPECT_EQ(e.Numero(), db::error::kFalloGenerico) << e.Descripcion().toStdString();
    EXPECT_EQ(c.State(), db::kStateClosed);
    ASSERT_GE(c.Errors().Count(), 1);
    EXPECT_EQ(c.Errors().Item(0).NativeError, db::nativo::kServidorNoExiste);
    EXPECT_TRUE(c.Errors().Item(0).Description.contains(QStringLiteral("FreeTDS")))
        << c.Errors().Item(0).Description.toStdString();
    for (int i = 0; i < c.Errors().Count(); ++i) {
        EXPECT_FALSE(c.Errors().Item(i).Description.contains(QStringLiteral("secreta")));
    }
}

TEST(Odbc, ControladorAusenteSeNombraConSuAjuste) {
    // The driver setting is shared by later opens, so it is reset with an empty name right after
    // Open, before any expectation. The check below shows that the empty name brings back the
    // default driver name.
    db::FijarControladorOdbc(db::ClaseServidor::PostgreSQL, QStringLiteral("Controlador Ausente"));
    Connection c;
    const ErrorEjecucion e = Error([&] {
        c.Open(
            QStringLiteral("Provider=PostgreSQL;Server=127.0.0.1;Port=1;Database=x;Uid=u;"
                           "Pwd=secreta_de_prueba;"));
    });
    db::FijarControladorOdbc(db::ClaseServidor::PostgreSQL, QString());
    EXPECT_EQ(e.Numero(), db::error::kFalloGenerico);
    ASSERT_EQ(c.Errors().Count(), 1);
    // IM002 is the ODBC driver-manager state for a driver or data source that cannot be found. The
    // description names the driver and the setting to change.
    EXPECT_EQ(c.Errors().Item(0).SQLState, QStringLiteral("IM002"));
    EXPECT_TRUE(e.Descripcion().contains(QStringLiteral("\"Controlador Ausente\"")));
    EXPECT_TRUE(e.Descripcion().contains(QStringLiteral("ControladorPostgreSQL")));
    EXPECT_TRUE(e.Descripcion().contains(QStringLiteral("Hexamo.INI")));
    EXPECT_EQ(db::ControladorOdbc(db::ClaseServidor::PostgreSQL),
              QStringLiteral("PostgreSQL Unicode"));

    // A provider of no known server is refused by name, before any driver is asked.
    Connection otra;
    // A provider that maps to no known server class, here given with no DSN key, is refused naming
    // the provider.
    EXPECT_EQ(Error([&] {
                  otra.Open(QStringLiteral("Provider=MSDASQL;Server=s;Database=d;Uid=u;Pwd=p;"));
              }).Numero(),
              db::error::kFalloGenerico);
    EXPECT_TRUE(otra.Errors().Item(0).Description.contains(QStringLiteral("\"MSDASQL\"")));
}

TEST(Odbc, ServidoresPuertosYTextoDelControlador) {
    // The accepted forms are a bare host, host:port, host,port, the tcp/ and tcp: prefixes, a
    // trimmed instance name with a backslash, a bracketed IPv6 address with a port, and a bare
    // IPv6 address without one.
    const struct {
        const char* servidor;
        const char* host;
        int puerto;  // 0: none
    } formas[] = {
        {"srv01", "srv01", 0},
        {"srv01:5433", "srv01", 5433},
        {"srv01,1500", "srv01", 1500},
        {"tcp/10.0.0.5:99", "10.0.0.5", 99},
        {"tcp:srv01,1433", "srv01", 1433},
        {" SRV\\SQLEXPRESS ", "SRV\\SQLEXPRESS", 0},
        {"[::1]:5432", "::1", 5432},
        {"fe80::1", "fe80::1", 0},
    };
    for (const auto& f : formas) {
        const auto d = db::LeerDireccionServidor(QString::fromLatin1(f.servidor));
        ASSERT_TRUE(d.has_value()) << f.servidor;
        EXPECT_EQ(d->host, QString::fromLatin1(f.host)) << f.servidor;
        EXPECT_EQ(d->puerto.value_or(0), f.puerto) << f.servidor;
    }
    // The refused forms are an empty text, port 0, a port above 65535, a port that is not a
    // number, a missing host and an embedded space.
    for (const char* malo : {"", "srv:0", "srv:70000", "srv,abc", ":5432", "a b"}) {
        EXPECT_FALSE(db::LeerDireccionServidor(QString::fromLatin1(malo)).has_value()) << malo;
    }

    // In Pwd=a;b; the password ends at the first ';', so the ODBC text carries PWD=a;. The last
    // argument, 15, becomes the pqopt connect_timeout.
    const auto pg = db::LeerTextoConexion(QStringLiteral(
        "Provider=PostgreSQL;Server=db.local;Port=6543;Database=ventas;Uid=ana;Pwd=a;b;"));
    EXPECT_EQ(pg.puerto, QStringLiteral("6543"));
    EXPECT_EQ(db::ClaseDeProveedor(pg.proveedor), db::ClaseServidor::PostgreSQL);
    const QString texto =
        db::TextoConexionOdbc(pg, db::ClaseServidor::PostgreSQL, QStringLiteral("PG"), 15);
    EXPECT_TRUE(
        texto.startsWith(QStringLiteral("DRIVER={PG};SERVER=db.local;PORT=6543;"
                                        "DATABASE=ventas;UID=ana;PWD=a;")))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("pqopt={connect_timeout=15};")));
    // The Port key wins over a port in the server text; the default port fills a gap.
    auto sql = db::LeerTextoConexion(QStringLiteral(
        "PROVIDER=SQLOLEDB;Server=tcp/srv:1500;Port=1600;Database =V;UId=u;Pwd={x;y}"));
    EXPECT_TRUE(
        db::TextoConexionOdbc(sql, db::ClaseServidor::SqlServer, QStringLiteral("FreeTDS"), 15)
            .contains(QStringLiteral("SERVER=srv;PORT=1600;")));
    // With no port and a plain server, FreeTDS gets PORT=1433. The password is braced and its '}'
    // doubled, so a;b}c becomes {a;b}}c}. The other SQL Server driver takes the tcp:host,port
    // form, and a port that is not a number raises ErrorMotor.
    sql.puerto.clear();
    sql.servidor = QStringLiteral("srv");
    sql.clave = QStringLiteral("a;b}c");
    const QString tds =
        db::TextoConexionOdbc(sql, db::ClaseServidor::SqlServer, QStringLiteral("FreeTDS"), 0);
    EXPECT_TRUE(tds.contains(QStringLiteral("SERVER=srv;PORT=1433;"))) << tds.toStdString();
    EXPECT_TRUE(tds.contains(QStringLiteral("PWD={a;b}}c};"))) << tds.toStdString();
    EXPECT_TRUE(db::TextoConexionOdbc(sql, db::ClaseServidor::SqlServer,
                                      QStringLiteral("ODBC Driver 18 for SQL Server"), 0)
                    .contains(QStringLiteral("SERVER=tcp:srv,1433;")));
    sql.puerto = QStringLiteral("http");
    EXPECT_THROW(
        db::TextoConexionOdbc(sql, db::ClaseServidor::SqlServer, QStringLiteral("FreeTDS"), 0),
        db::ErrorMotor);

    // Provider names with version suffixes still map to their class, and an unknown provider gives
    // no value.
    EXPECT_EQ(db::ClaseDeProveedor(QStringLiteral("SQLNCLI11")), db::ClaseServidor::SqlServer);
    EXPECT_EQ(db::ClaseDeProveedor(QStringLiteral("OraOLEDB.Oracle.1")), db::ClaseServidor::Oracle);
    EXPECT_EQ(db::ClaseDeProveedor(QStringLiteral("MSDAORA")), db::ClaseServidor::Oracle);
    EXPECT_FALSE(db::ClaseDeProveedor(QStringLiteral("Microsoft.Jet.OLEDB.4.0")).has_value());
}

// The servers this machine cannot start: their tables of numbers, read from the drivers' own
// diagnostics.
TEST(Odbc, TablasDeErroresDeSqlServerYOracle) {
    // Each case feeds one diagnostic (SQLState, the driver's native number and a text) to
    // MapearErrores. It checks the program's number, the native code chosen and that the driver's
    // text survives in Description. The case with native 156 is passed through unchanged.
    const struct {
        db::ClaseServidor clase;
        db::Momento momento;
        const char* estado;
        long nativoDriver;
        long numero;
        long nativo;
    } casos[] = {
        {db::ClaseServidor::SqlServer, db::Momento::Sentencia, "23000", 2601,
         db::error::kViolacionIntegridad, db::nativo::kClaveDuplicada},
        {db::ClaseServidor::SqlServer, db::Momento::Sentencia, "23000", 547,
         db::error::kViolacionIntegridad, db::nativo::kRestriccion},
        {db::ClaseServidor::SqlServer, db::Momento::Sentencia, "22001", 8152,
         db::error::kErrorComando, db::nativo::kTruncado},
        {db::ClaseServidor::SqlServer, db::Momento::Sentencia, "42S02", 208,
         db::error::kTablaNoEncontrada, db::nativo::kObjetoInexistente},
        {db::ClaseServidor::SqlServer, db::Momento::Sentencia, "42000", 156,
         db::error::kErrorComando, 156},
        {db::ClaseServidor::SqlServer, db::Momento::Sentencia, "HYT00", 0,
         db::error::kTiempoAgotado, 0},
        {db::ClaseServidor::SqlServer, db::Momento::Sentencia, "08S01", 20004,
         db::error::kFalloGenerico, db::nativo::kEnlacePerdido},
        {db::ClaseServidor::SqlServer, db::Momento::Conexion, "28000", 18456, kAutenticacionFallida,
         18456},
        {db::ClaseServidor::SqlServer, db::Momento::Conexion, "08S01", 20009,
         db::error::kFalloGenerico, db::nativo::kServidorNoExiste},
        {db::ClaseServidor::Oracle, db::Momento::Sentencia, "23000", 1,
         db::error::kViolacionIntegridad, db::nativo::kClaveDuplicada},
        {db::ClaseServidor::Oracle, db::Momento::Sentencia, "42S02", 942,
         db::error::kTablaNoEncontrada, db::nativo::kObjetoInexistente},
        {db::ClaseServidor::Oracle, db::Momento::Sentencia, "HY000", 3113,
         db::error::kFalloGenerico, db::nativo::kEnlacePerdido},
        {db::ClaseServidor::Oracle, db::Momento::Conexion, "28000", 1017, kAutenticacionFallida,
         18456},
    };
    for (const auto& caso : casos) {
        const auto errores =
            db::MapearErrores(caso.clase, caso.momento,
                              {{QString::fromLatin1(caso.estado), caso.nativoDriver,
                                QStringLiteral("texto del controlador")}},
                              QString());
        ASSERT_FALSE(errores.isEmpty());
        EXPECT_EQ(errores.first().Number, caso.numero) << caso.estado << " " << caso.nativoDriver;
        EXPECT_EQ(errores.first().NativeError, caso.nativo)
            << caso.estado << " " << caso.nativoDriver;
        EXPECT_TRUE(errores.first().Description.contains(QStringLiteral("texto del controlador")));
    }
    // SQL Server ends an integrity error itself; the list is the server's.
    const auto duplicada = db::MapearErrores(
        db::ClaseServidor::SqlServer, db::Momento::Sentencia,
        {{QStringLiteral("23000"), 2627, QStringLiteral("Violation of PRIMARY KEY")},
         {QStringLiteral("01000"), 3621, QStringLiteral("The statement has been terminated.")}},
        QString());
    ASSERT_EQ(duplicada.size(), 2);
    EXPECT_EQ(duplicada[1].NativeError, db::nativo::kInstruccionFinalizada);
    EXPECT_EQ(duplicada[1].Number, db::error::kViolacionIntegridad);
    // A driver that repeats the password in its words never shows it.
    const auto conClave = db::MapearErrores(
        db::ClaseServidor::SqlServer, db::Momento::Conexion,
        {{QStringLiteral("08001"), 0, QStringLiteral("login 'ana' with Zx9 failed; PWD=Zx9;")}},
        QStringLiteral("Zx9"));
    EXPECT_FALSE(conClave.first().Description.contains(QStringLiteral("Zx9")))
        << conClave.first().Description.toStdString();
}

}  // namespace
}  // namespace margenes::prueba
