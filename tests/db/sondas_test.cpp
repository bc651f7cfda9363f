// The probes of the database class on a real database: the statement each one sends, what it
// answers, its boxes, and that a value holding a quote is looked up as it is.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTemporaryDir>

#include "db/db_dll.h"
#include "motor_prueba.h"
#include "platform/db/codigos.h"
#include "platform/db/fabrica.h"
#include "platform/db/fallas/motor_con_fallas.h"
#include "platform/ui/ui_guion.h"
#include "runtime/error_ejecucion.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& texto, std::ostream* os) {
    *os << '"' << texto.toStdString() << '"';
}

namespace margenes {
namespace {

// Oracle connection text. It is only assigned to DB().gConnString, so that ExisteEnTabla without a
// caller recordset rewrites its statement with ROWNUM. The engine under the connection stays the
// test one, which refuses that rewritten text.
const QString kOracle =
    QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=u;Password=p;");

// Fixture shared by every probe test. Each test gets a fresh folder, an engine wrapper that
// records each statement text in control_->textos, a scripted UI that records boxes and plays set
// answers, and an open database holding fixed rows. Tests then read one statement at a time with
// Enviada().
class Sondas : public prueba::MotorPrueba {
  protected:
    // Order matters: the engine wrapper and the scripted UI are installed before Reiniciar and the
    // open, so the connection opened here already passes through both.
    void SetUp() override {
        MotorPrueba::SetUp();
        // If the base setup failed fatally there is no engine to open, so the rest is skipped.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(carpeta_.isValid());
        // The variable holds the temporary folder only for this test; TearDown unsets it.
        qputenv("MARGENES_CARPETA", carpeta_.path().toUtf8());
        control_ = std::make_shared<db::ControlFallas>();
        // Every engine created from now on is wrapped in MotorConFallas, which shares control_
        // with the test. That sharing is how Enviada sees the statements.
        db::InstalarEnvoltorioMotor([control = control_](std::unique_ptr<db::Motor> real) {
            return std::make_unique<db::MotorConFallas>(std::move(real), control);
        });
        // guion_ stays a non-owning pointer. Ownership moves to InstalarUi, and the UI it replaces
        // is kept in anterior_ so TearDown can put it back.
        auto guion = std::make_unique<UiGuion>();
        guion_ = guion.get();
        anterior_ = InstalarUi(std::move(guion));
        // Clears the database state left by an earlier test before the globals below are filled.
        DB().Reiniciar();

        // As the start-up connects: the embedded engine by its file, the server by the
        // connection text made from the command text.
        DB().gDBName = base_->Nombre();
        DB().gUsuario = QStringLiteral("ana");
        DB().gUserPassWord = QStringLiteral("clave");
        QString cadena;
        if (Incorporado()) {
            DB().gServidor = QStringLiteral("sqlite");
        } else {
            DB().gServidor = QStringLiteral("127.0.0.1");
            DB().gProveedor = QStringLiteral("PostgreSQL");
            cadena = TextoConexion();
        }
        // For the embedded engine cadena stays empty and gServidor names it. For the server, the
        // connection text is built from the command text.
        DB().OpenServerADODB(false, 3, cadena, true, true);
        // An ASSERT here ends the test, so no probe runs on a closed connection.
        ASSERT_TRUE(DB().gOpenFlag);
        // Set after the open, so the value the probes see does not depend on what the open leaves
        // in it.
        DB().gEsAdmin = false;
        // The rows feed the cases below. IdArticulo mixes blank-padded codes ('   12', '  120')
        // with codes led by zero ('0999', '0500'). 'o''brien' is in both users and accounts.
        // Account '2' has Confidencial = 1. Article '0500' has a null Descripcion.
        for (const char* sql : {
                 "INSERT INTO ta_usuarios (Nombre, NombreCompleto, Administrador) "
                 "VALUES ('ana', NULL, 0)",
                 "INSERT INTO ta_usuarios (Nombre, NombreCompleto, Administrador) "
                 "VALUES ('o''brien', 'Brien', 2)",
                 "INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, Rubro, IdFamilia, Costo, "
                 "FhOfertaHasta) VALUES ('   12', 'Doce', 'R1', '01', 10.5, '2024-03-31')",
                 "INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, Rubro, IdFamilia, Costo) "
                 "VALUES ('  120', 'Ciento veinte', 'R1', '02', 7.25)",
                 "INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, Rubro, IdFamilia, Costo, "
                 "FhOfertaHasta) VALUES ('0999', 'Con cero', 'R2', '01', 3, '2024-01-15')",
                 "INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, Rubro, IdFamilia, Costo) "
                 "VALUES ('0500', NULL, 'R2', '02', 4)",
                 "INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo, Confidencial) "
                 "VALUES ('1', 'Uno', 'C', 0)",
                 "INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo, Confidencial) "
                 "VALUES ('2', 'Dos', 'P', 1)",
                 "INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo, Confidencial) "
                 "VALUES ('o''brien', 'Con comilla', 'C', 0)",
             }) {
            // These inserts also pass through the wrapper and land in textos, hence the clear
            // below.
            DB().gCnn.Execute(QString::fromLatin1(sql));
        }
        // From here, textos holds only what the probe under test sends.
        control_->textos.clear();
        // Drops any box recorded while opening, so Cajas() checks start empty.
        guion_->Olvidar();
    }
    // Undoes SetUp in reverse order. The database is reset while the scripted UI is still
    // installed; an empty function removes the engine wrapper.
    void TearDown() override {
        DB().Reiniciar();
        InstalarUi(std::move(anterior_));
        db::InstalarEnvoltorioMotor({});
        qunsetenv("MARGENES_CARPETA");
        MotorPrueba::TearDown();
    }

    // The one statement the engine received since the last call.
    QString Enviada() {
        // EXPECT rather than ASSERT, so a probe that sent zero or several statements is reported
        // with all of them joined by " | " and the test goes on.
        EXPECT_EQ(control_->textos.size(), 1)
            << control_->textos.join(QStringLiteral(" | ")).toStdString();
        // With nothing received the result is a null QString, which never equals an expected
        // statement.
        const QString texto = control_->textos.isEmpty() ? QString() : control_->textos.last();
        control_->textos.clear();
        return texto;
    }

    // QTemporaryDir removes the folder when the fixture is destroyed.
    QTemporaryDir carpeta_;
    // Shared with the wrapper lambda; textos grows with each statement the engine gets.
    std::shared_ptr<db::ControlFallas> control_;
    UiGuion* guion_ = nullptr;
    // The UI in place before SetUp, put back in TearDown.
    std::unique_ptr<Ui> anterior_;
};

// DatosTabla builds "SELECT TOP 1 * FROM <table> with(nolock)  WHERE " plus a comparison on campo,
// then returns column devuelto of the first row as text. Type 8 compares a quoted text; usaTrim
// wraps the column in LTRIM(RTRIM()) and trims the value. For example " ana " becomes ='ana'.
// Types 3, 4 and 11 write the value bare as a number.
TEST_P(Sondas, DatosTablaEnviaLaComparacionDelTipoYDevuelveElTexto) {
    struct Caso {
        const char* valor;
        const char* devuelto;
        const char* campo;
        int tipo;
        const char* condicion;
        bool usaTrim;
        const char* sentencia;
        const char* resultado;
    };
    // Numeric example: "2.50" with type 4 is read as a number and written back as 2.5. No user has
    // Administrador 2.5, so the result is "".
    const Caso casos[] = {
        // The administrator check of the start-up.
        {" ana ", "Administrador", "nombre", 8, "", true,
         "SELECT TOP 1 * FROM ta_usuarios with(nolock)  WHERE LTRIM(RTRIM(nombre)) ='ana' ", "0"},
        // A null column and a missing row both give "".
        {"ana", "NombreCompleto", "nombre", 8, "", false,
         "SELECT TOP 1 * FROM ta_usuarios with(nolock)  WHERE nombre ='ana' ", ""},
        {"nadie", "NombreCompleto", "nombre", 8, "", true,
         "SELECT TOP 1 * FROM ta_usuarios with(nolock)  WHERE LTRIM(RTRIM(nombre)) ='nadie' ", ""},
        // Quotes in the value are doubled: found as it is, and nothing else runs.
        {"o'brien", "NombreCompleto", "nombre", 8, "", false,
         "SELECT TOP 1 * FROM ta_usuarios with(nolock)  WHERE nombre ='o''brien' ", "Brien"},
        {"x' OR '1'='1", "NombreCompleto", "nombre", 8, "", true,
         "SELECT TOP 1 * FROM ta_usuarios with(nolock)  WHERE LTRIM(RTRIM(nombre)) ='x'' OR "
         "''1''=''1' ",
         ""},
        // The condition follows " AND " right after the comparison.
        {"demo", "NombreCompleto", "nombre", 8, "Administrador = 1", true,
         "SELECT TOP 1 * FROM ta_usuarios with(nolock)  WHERE LTRIM(RTRIM(nombre)) ='demo'  AND "
         "Administrador = 1",
         "Usuario de demostracion"},
        {"demo", "NombreCompleto", "nombre", 8, "Administrador = 0", true,
         "SELECT TOP 1 * FROM ta_usuarios with(nolock)  WHERE LTRIM(RTRIM(nombre)) ='demo'  AND "
         "Administrador = 0",
         ""},
        // Numbers are written back with "."; other types go in as given.
        {" 2 ", "Nombre", "Administrador", 3, "", true,
         "SELECT TOP 1 * FROM ta_usuarios with(nolock)  WHERE Administrador = 2", "o'brien"},
        {"2.50", "Nombre", "Administrador", 4, "", true,
         "SELECT TOP 1 * FROM ta_usuarios with(nolock)  WHERE Administrador = 2.5", ""},
        {"1", "Nombre", "Administrador", 11, "", true,
         "SELECT TOP 1 * FROM ta_usuarios with(nolock)  WHERE Administrador = 1", "demo"},
    };
    // The last argument false means errors are not ignored; no box appears anyway, because every
    // case here succeeds.
    for (const Caso& c : casos) {
        const Valor r =
            DB().DatosTabla(QStringLiteral("ta_usuarios"), QString::fromLatin1(c.valor),
                            QString::fromLatin1(c.devuelto), QString::fromLatin1(c.campo),
                            Valor(c.tipo), QString::fromLatin1(c.condicion), c.usaTrim, false);
        // Each probe must send exactly one statement. The doubled quotes in the expected texts
        // show that a hostile value stays inside its literal.
        EXPECT_EQ(Enviada(), QString::fromLatin1(c.sentencia)) << c.valor;
        // A null column and a missing row both come back as the empty text, not as an Empty value.
        EXPECT_EQ(r, Valor(QString::fromLatin1(c.resultado))) << c.valor;
    }
    // Checked once after all cases: no probe asked the operator anything.
    EXPECT_TRUE(guion_->Cajas().isEmpty());
    // A numeric column is also returned as text: Administrador of "demo" reads "1".
    EXPECT_EQ(DB().DatosTabla(QStringLiteral("ta_usuarios"), QStringLiteral("demo"),
                              QStringLiteral("Administrador"), QStringLiteral("nombre"), Valor(8),
                              QString(), true, false),
              Valor(QStringLiteral("1")));
}

// For type 7 the value is trimmed and one pair of outer quotes is dropped. Inner quotes are
// doubled and the closing quote is followed by a blank, so " 2024-03-31 " and "'2024-01-15'" both
// give clean literals. Types 2 and 6 quote the whole value with no trailing blank: "'a' OR 'b'"
// becomes '''a'' OR ''b'''.
TEST_P(Sondas, DatosTablaFechaYValoresHostilesComoTexto) {
    // Dates and values of other types go as quoted texts (numbers and texts the caller quoted
    // whole as they are): a value never ends the literal nor adds SQL of its own.
    struct Caso {
        const char* valor;
        int tipo;
        const char* comparacion;
        const char* resultado;
    };
    const Caso casos[] = {
        {" 2024-03-31 ", 7, "FhOfertaHasta = '2024-03-31' ", "Doce"},
        {"'2024-01-15'", 7, "FhOfertaHasta = '2024-01-15' ", "Con cero"},
        {"2024-03-31' OR '1'='1", 7, "FhOfertaHasta = '2024-03-31'' OR ''1''=''1' ", ""},
        {"2024-03-31# OR 1=1 --", 7, "FhOfertaHasta = '2024-03-31# OR 1=1 --' ", ""},
        {"0 OR 1=1", 2, "FhOfertaHasta = '0 OR 1=1'", ""},
        {"1; DELETE FROM MA_ARTICULOS", 6, "FhOfertaHasta = '1; DELETE FROM MA_ARTICULOS'", ""},
        {"'a' OR 'b'", 6, "FhOfertaHasta = '''a'' OR ''b'''", ""},
    };
    for (const Caso& c : casos) {
        // Tags every failure inside this iteration with the value being probed.
        SCOPED_TRACE(c.valor);
        const Valor r =
            DB().DatosTabla(QStringLiteral("MA_ARTICULOS"), QString::fromLatin1(c.valor),
                            QStringLiteral("Descripcion"), QStringLiteral("FhOfertaHasta"),
                            Valor(c.tipo), QString(), true, false);
        EXPECT_EQ(Enviada(),
                  QStringLiteral("SELECT TOP 1 * FROM MA_ARTICULOS with(nolock)  WHERE ") +
                      QString::fromLatin1(c.comparacion));
        // The returned description is compared only on the embedded engine; on the server only the
        // sent text is checked.
        if (Incorporado()) {
            EXPECT_EQ(r, Valor(QString::fromLatin1(c.resultado)));
        }
    }
    // Nothing ran but the probes: every article is still there.
    auto filas = DB().gCnn.Execute(QStringLiteral("SELECT COUNT(*) AS n FROM MA_ARTICULOS"));
    // Four is the number of articles inserted in SetUp, so no case removed a row.
    EXPECT_EQ((*filas)[QStringLiteral("n")].ComoEntero(), 4);
    guion_->Olvidar();

    // A failing step of its own: ignored errors give "" at once, otherwise the operator's box.
    guion_->Olvidar();
    // Asks for a column that does not exist. ignora decides whether the failure is swallowed or
    // shown to the operator.
    const auto noExiste = [&](bool ignora) {
        return DB().DatosTabla(QStringLiteral("ta_usuarios"), QStringLiteral("demo"),
                               QStringLiteral("NoExiste"), QStringLiteral("nombre"), Valor(8),
                               QString(), true, ignora);
    };
    // Ignored errors return the empty text at once and show no box.
    EXPECT_EQ(noExiste(true), Valor(QString()));
    EXPECT_TRUE(guion_->Cajas().isEmpty());
    // Scripts the answer to the next box. The result is then Empty, which differs from the "" of
    // the ignored case.
    guion_->ResponderCon(3);
    EXPECT_TRUE(noExiste(false).EsVacio());
    ASSERT_EQ(guion_->Cajas().size(), 1);
    EXPECT_EQ(guion_->Cajas()[0].titulo, QStringLiteral("Aviso al Operador"));
    // The box must carry the title and style the probe uses for operator warnings, style 2 + 16.
    EXPECT_EQ(guion_->Cajas()[0].estilo, 2 + 16);
    EXPECT_FALSE(guion_->Cajas()[0].texto.isEmpty());

    // A connection that is not open after the query gives Empty.
    guion_->Olvidar();
    // The connection is closed, its error list cleared and the open flag dropped. The following
    // call then finds no open connection after its query and returns Empty. An answer is scripted
    // in case a box is shown, but the count is not checked.
    DB().gCnn.Close();
    DB().gCnn.Errors().Clear();
    DB().gOpenFlag = false;
    guion_->ResponderCon(3);
    EXPECT_TRUE(DB().DatosTabla(QStringLiteral("ta_usuarios"), QStringLiteral("demo"),
                                QStringLiteral("nombre"), QStringLiteral("nombre"), Valor(8),
                                QString(), true, false)
                    .EsVacio());
}

// One case for ExisteEnTabla and ExisteEnTablaST. tipo is a Valor, so a case can pass an Empty
// type with Valor().
struct CasoExiste {
    const char* tabla;
    const char* valor;
    const char* campo;
    Valor tipo;
    const char* condicion;
    const char* sentencia;
    bool existe;
};

// ExisteEnTabla sends "SELECT TOP 1  * ", with two blanks, and trims both sides for type 8. Other
// types get "SELECT TOP 1 * " and no trim. MA_CUENTAS is read through SS_MA_CUENTAS, so
// confidential account '2' is not found. Example: "12" matches '   12' because the column is
// trimmed in SQL. "10.50" with type 5 is sent as 10.5. An Empty type keeps the caller's quotes in
// "'R2'".
TEST_P(Sondas, ExisteEnTablaEnviaSuSentenciaConSinonimos) {
    const CasoExiste casos[] = {
        {"MA_ARTICULOS", " 0999 ", "IdArticulo", Valor(8), "",
         "SELECT TOP 1  * FROM MA_ARTICULOS with(nolock)  WHERE LTRIM(RTRIM(IdArticulo)) ='0999'",
         true},
        {"MA_ARTICULOS", "12", "IdArticulo", Valor(8), "",
         "SELECT TOP 1  * FROM MA_ARTICULOS with(nolock)  WHERE LTRIM(RTRIM(IdArticulo)) ='12'",
         true},
        {"MA_ARTICULOS", "13", "IdArticulo", Valor(8), "",
         "SELECT TOP 1  * FROM MA_ARTICULOS with(nolock)  WHERE LTRIM(RTRIM(IdArticulo)) ='13'",
         false},
        // Accounts go through the restricted view: the confidential one is not seen.
        {"MA_CUENTAS", "o'brien", "Codigo", Valor(8), "",
         "SELECT TOP 1  * FROM SS_MA_CUENTAS with(nolock)  WHERE LTRIM(RTRIM(Codigo)) "
         "='o''brien'",
         true},
        {"MA_CUENTAS", "2", "Codigo", Valor(8), "",
         "SELECT TOP 1  * FROM SS_MA_CUENTAS with(nolock)  WHERE LTRIM(RTRIM(Codigo)) ='2'", false},
        {"MA_CUENTAS", "x' OR '1'='1", "Codigo", Valor(8), "",
         "SELECT TOP 1  * FROM SS_MA_CUENTAS with(nolock)  WHERE LTRIM(RTRIM(Codigo)) ='x'' OR "
         "''1''=''1'",
         false},
        {"MA_ARTICULOS", "10.50", "Costo", Valor(5), "",
         "SELECT TOP 1 * FROM MA_ARTICULOS with(nolock)  WHERE Costo = 10.5", true},
        {"MA_ARTICULOS", "'R2'", "Rubro", Valor(), "",
         "SELECT TOP 1 * FROM MA_ARTICULOS with(nolock)  WHERE Rubro = 'R2'", true},
        {"MA_ARTICULOS", " '2024-03-31' ", "FhOfertaHasta", Valor(7), "",
         "SELECT TOP 1 * FROM MA_ARTICULOS with(nolock)  WHERE FhOfertaHasta = '2024-03-31' ",
         true},
        {"MA_ARTICULOS", "2024-03-31", "FhOfertaHasta", Valor(7), "",
         "SELECT TOP 1 * FROM MA_ARTICULOS with(nolock)  WHERE FhOfertaHasta = '2024-03-31' ",
         true},
        // A hostile value of another type stays one quoted text.
        {"MA_ARTICULOS", "R9' OR Rubro <> 'x", "Rubro", Valor(), "",
         "SELECT TOP 1 * FROM MA_ARTICULOS with(nolock)  WHERE Rubro = 'R9'' OR Rubro <> ''x'",
         false},
        // A condition replaces the key; one that has its own WHERE joins after one blank.
        {"MA_ARTICULOS", "nada", "IdArticulo", Valor(8), "Rubro = 'R1'",
         "SELECT TOP 1 * FROM MA_ARTICULOS with(nolock)  WHERE Rubro = 'R1'", true},
        {"MA_ARTICULOS", "nada", "IdArticulo", Valor(8), " WHERE Rubro = 'R9'",
         "SELECT TOP 1 * FROM MA_ARTICULOS with(nolock)   WHERE Rubro = 'R9'", false},
    };
    // nullptr means the probe opens a recordset of its own. The last argument is the condition.
    for (const CasoExiste& c : casos) {
        const bool existe = DB().ExisteEnTabla(
            QString::fromLatin1(c.tabla), QString::fromLatin1(c.valor),
            QString::fromLatin1(c.campo), nullptr, c.tipo, QString::fromLatin1(c.condicion));
        EXPECT_EQ(Enviada(), QString::fromLatin1(c.sentencia)) << c.valor;
        EXPECT_EQ(existe, c.existe) << c.valor;
    }
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

// With a recordset of the caller's and no read-only flag, the row is opened with the cursor and
// lock types set beforehand. It can therefore be edited and saved.
TEST_P(Sondas, ExisteEnTablaConRecordsetDelLlamador) {
    // Not only read: reopened with the recordset's own types, so the caller can change the row.
    db::Recordset rs;
    rs.SetCursorType(db::kCursorDynamic);
    rs.SetLockType(db::kLockOptimistic);
    // 0500 is the article whose Descripcion is null; it is changed below and read back.
    ASSERT_TRUE(DB().ExisteEnTabla(QStringLiteral("MA_ARTICULOS"), QStringLiteral("0500"),
                                   QStringLiteral("IdArticulo"), &rs, Valor(8)));
    ASSERT_EQ(rs.State(), db::kStateOpen);
    EXPECT_EQ(rs.CursorType(), db::kCursorDynamic);
    EXPECT_EQ(rs.LockType(), db::kLockOptimistic);
    rs.Fields().Item(QStringLiteral("Descripcion")).SetValue(QStringLiteral("Quinientos"));
    // The update is checked through a separate DatosTabla probe, not through rs.
    rs.Update();
    EXPECT_EQ(DB().DatosTabla(QStringLiteral("MA_ARTICULOS"), QStringLiteral("0500"),
                              QStringLiteral("Descripcion"), QStringLiteral("IdArticulo"), Valor(8),
                              QString(), true, false),
              Valor(QStringLiteral("Quinientos")));

    // Only read: the open recordset is closed and reopened forward-only, read-only. The caller's
    // recordset gets the text untranslated even on an Oracle text.
    DB().gConnString = kOracle;
    control_->textos.clear();
    // The last argument true asks for read only. The same rs is closed and reopened forward-only
    // and read-only. 0501 does not exist, so the answer is false while rs stays open.
    EXPECT_FALSE(DB().ExisteEnTabla(QStringLiteral("MA_ARTICULOS"), QStringLiteral("0501"),
                                    QStringLiteral("IdArticulo"), &rs, Valor(8), QString(), true));
    EXPECT_EQ(rs.State(), db::kStateOpen);
    EXPECT_EQ(rs.CursorType(), db::kCursorForwardOnly);
    EXPECT_EQ(rs.LockType(), db::kLockReadOnly);
    // The text sent for the caller's recordset is not rewritten for Oracle.
    EXPECT_FALSE(Enviada().contains(QStringLiteral("ROWNUM")));
    EXPECT_TRUE(guion_->Cajas().isEmpty());

    // Without it the text is translated; the engine refuses ROWNUM and the operator is asked:
    // Retry sends it again, Abort leaves with false.
    guion_->ResponderCon({4, 3});
    EXPECT_FALSE(DB().ExisteEnTabla(QStringLiteral("MA_ARTICULOS"), QStringLiteral("0500"),
                                    QStringLiteral("IdArticulo")));
    // Exactly two sends, identical, each carrying the ROWNUM rewrite.
    ASSERT_EQ(control_->textos.size(), 2);
    EXPECT_TRUE(control_->textos[0].contains(QStringLiteral("AND ROWNUM <= 1")));
    EXPECT_EQ(control_->textos[0], control_->textos[1]);
    ASSERT_EQ(guion_->Cajas().size(), 2);
    for (const CajaMostrada& caja : guion_->Cajas()) {
        EXPECT_EQ(caja.titulo, QStringLiteral("Aviso al Operador"));
        EXPECT_EQ(caja.estilo, 2 + 16);
    }
}

// ExisteEnTablaST sends "SELECT * " with no TOP. The table is used as named, so confidential
// account '2' is found. Type 8 neither trims nor wraps the column, so " 1" misses '1'. The answer
// comes back as a Valor holding a bool.
TEST_P(Sondas, ExisteEnTablaSTSinTopNiSinonimosEnLaConexionPrincipal) {
    const CasoExiste casos[] = {
        {"MA_CUENTAS", "2", "Codigo", Valor(8), "",
         "SELECT * FROM MA_CUENTAS with(nolock)   WHERE Codigo ='2'", true},
        {"MA_CUENTAS", " 1", "Codigo", Valor(8), "",
         "SELECT * FROM MA_CUENTAS with(nolock)   WHERE Codigo =' 1'", false},
        {"MA_CUENTAS", "o'brien", "Codigo", Valor(8), "",
         "SELECT * FROM MA_CUENTAS with(nolock)   WHERE Codigo ='o''brien'", true},
        {"MA_ARTICULOS", "3", "Costo", Valor(3), "",
         "SELECT * FROM MA_ARTICULOS with(nolock)  WHERE Costo = 3", true},
        {"MA_ARTICULOS", "nada", "Costo", Valor(3), "Rubro = 'R2'",
         "SELECT * FROM MA_ARTICULOS with(nolock)  WHERE Rubro = 'R2'", true},
    };
    // otra is never opened, so its statements go through the main connection and the wrapper still
    // records them.
    DB_Dll otra;  // never opened: the main connection answers
    for (const CasoExiste& c : casos) {
        const Valor existe = otra.ExisteEnTablaST(
            QString::fromLatin1(c.tabla), QString::fromLatin1(c.valor),
            QString::fromLatin1(c.campo), nullptr, c.tipo, QString::fromLatin1(c.condicion));
        EXPECT_EQ(Enviada(), QString::fromLatin1(c.sentencia)) << c.valor;
        EXPECT_EQ(existe, Valor(c.existe)) << c.valor;
    }
    EXPECT_TRUE(guion_->Cajas().isEmpty());

    // A missing table fails. After the scripted answer the result is Empty and one operator box
    // was shown.
    guion_->ResponderCon(3);
    EXPECT_TRUE(otra.ExisteEnTablaST(QStringLiteral("NoTabla"), QStringLiteral("1"),
                                     QStringLiteral("Codigo"), nullptr, Valor(8))
                    .EsVacio());
    ASSERT_EQ(guion_->Cajas().size(), 1);
    EXPECT_EQ(guion_->Cajas()[0].titulo, QStringLiteral("Aviso al Operador"));
}

// The first MAX over V_MA_ARTICULOS returns '0999', since '0' sorts above the blank that pads '
// 120'. The probe then asks once more, leaving out codes whose trimmed first character is '0', and
// gets '  120', read as 120.0.
TEST_P(Sondas, BuscaMaximoDejaFueraLosCodigosConCeroUnaVez) {
    // As texts, codes with a leading zero sort above the blank-padded ones.
    EXPECT_EQ(DB().BuscaMaximo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("idarticulo")),
              Valor(120.0));
    EXPECT_EQ(control_->textos,
              QStringList({QStringLiteral("SELECT MAX(idarticulo) AS MAYOR FROM V_MA_ARTICULOS"),
                           QStringLiteral("SELECT MAX(idarticulo) AS MAYOR FROM V_MA_ARTICULOS "
                                          "WHERE substring(ltrim(idarticulo),1,1)<>'0'")}));

    // The caller's condition is extended in place.
    control_->textos.clear();
    // Passed by pointer: the probe appends the leading-zero filter to it. The WHERE drops the
    // condition's leading blank but keeps its trailing one, hence the two blanks before "and".
    QString condicion = QStringLiteral(" Costo > 1 ");
    EXPECT_EQ(DB().BuscaMaximo(QStringLiteral("v_ma_articulos"), QStringLiteral("idarticulo"),
                               Valor(), &condicion),
              Valor(120.0));
    EXPECT_EQ(condicion, QStringLiteral(" Costo > 1  and substring(ltrim(idarticulo),1,1)<>'0'"));
    EXPECT_EQ(control_->textos.size(), 2);
    EXPECT_EQ(control_->textos.last(),
              QStringLiteral("SELECT MAX(idarticulo) AS MAYOR FROM v_ma_articulos WHERE Costo > 1  "
                             "and substring(ltrim(idarticulo),1,1)<>'0'"));

    // Another column may keep its leading zero: one repetition only.
    control_->textos.clear();
    // The first MAX of IDFAMILIA is '02', which starts with zero, so the probe repeats. The added
    // filter is still on idarticulo and the repeat also answers '02', read as 2.0. There is no
    // third query.
    QString vacia;
    EXPECT_EQ(DB().BuscaMaximo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDFAMILIA"),
                               Valor(), &vacia),
              Valor(2.0));
    // An empty condition gets the filter with a single leading blank and no "and".
    EXPECT_EQ(vacia, QStringLiteral(" substring(ltrim(idarticulo),1,1)<>'0'"));
    EXPECT_EQ(control_->textos.size(), 2);

    // Any other table is asked once.
    control_->textos.clear();
    // MA_ARTICULOS is not the view, so one query suffices and '0999' reads as 999.0.
    EXPECT_EQ(DB().BuscaMaximo(QStringLiteral("MA_ARTICULOS"), QStringLiteral("IdArticulo")),
              Valor(999.0));
    EXPECT_EQ(Enviada(), QStringLiteral("SELECT MAX(IdArticulo) AS MAYOR FROM MA_ARTICULOS"));

    // Type 7 keeps the value; nothing found reads as 0.
    const Valor fecha =
        DB().BuscaMaximo(QStringLiteral("MA_ARTICULOS"), QStringLiteral("FhOfertaHasta"), Valor(7));
    EXPECT_EQ(fecha.ComoFecha().date(), QDate(2024, 3, 31));
    control_->textos.clear();
    QString ninguna = QStringLiteral("Rubro = 'ZZ'");
    // No row matches Rubro 'ZZ', so MAX is null and the probe answers 0.0.
    EXPECT_EQ(DB().BuscaMaximo(QStringLiteral("MA_ARTICULOS"), QStringLiteral("Costo"), Valor(),
                               &ninguna),
              Valor(0.0));
    EXPECT_TRUE(guion_->Cajas().isEmpty());

    // Its errors reach the caller, after the query's own treatment.
    guion_->ResponderCon(3);
    // After the scripted answer 3 to the failing query, the error still propagates as
    // ErrorEjecucion.
    EXPECT_THROW(DB().BuscaMaximo(QStringLiteral("NoTabla"), QStringLiteral("x")), ErrorEjecucion);
}

// Each case pairs a probe with the one statement it must send and its result. BuscaMinimo trims
// the condition and leaves two blanks before with(nolock). BuscaUltimoCodigo copies the condition
// after "WHERE " untrimmed, drops WHERE for a blank-only condition, and asks only once even when
// the maximum starts with zero.
TEST_P(Sondas, BuscaMinimoYUltimoCodigo) {
    struct Caso {
        std::function<Valor()> sonda;
        const char* sentencia;
        Valor resultado;
    };
    // Passed to BuscaMinimo by address; the type 7 case still returns the number 7.25.
    const QString r1 = QStringLiteral(" Rubro = 'R1' ");
    const Caso casos[] = {
        {[&] {
             return DB().BuscaMinimo(QStringLiteral("MA_ARTICULOS"), QStringLiteral("Costo"),
                                     Valor(7), &r1);
         },
         "SELECT MIN(Costo) AS MENOR FROM MA_ARTICULOS  with(nolock)  WHERE Rubro = 'R1'",
         Valor(7.25)},
        {[&] { return DB().BuscaMinimo(QStringLiteral("MA_ARTICULOS"), QStringLiteral("Costo")); },
         "SELECT MIN(Costo) AS MENOR FROM MA_ARTICULOS  with(nolock) ", Valor(3.0)},
        {[&] {
             return DB().BuscaUltimoCodigo(QStringLiteral("MA_ARTICULOS"), QStringLiteral("Costo"),
                                           Valor(), QStringLiteral(" Rubro = 'R2'"));
         },
         "SELECT MAX(Costo) AS MAYOR FROM MA_ARTICULOS WHERE  Rubro = 'R2'", Valor(4.0)},
        {[&] {
             return DB().BuscaUltimoCodigo(QStringLiteral("MA_ARTICULOS"),
                                           QStringLiteral("IdArticulo"), Valor(),
                                           QStringLiteral("  "));
         },
         "SELECT MAX(IdArticulo) AS MAYOR FROM MA_ARTICULOS", Valor(999.0)},
        {[&] {
             // Nothing matches, so the last code reads as 0.0, as in BuscaMaximo.
             return DB().BuscaUltimoCodigo(QStringLiteral("MA_ARTICULOS"), QStringLiteral("Costo"),
                                           Valor(), QStringLiteral("Rubro = 'ZZ'"));
         },
         "SELECT MAX(Costo) AS MAYOR FROM MA_ARTICULOS WHERE Rubro = 'ZZ'", Valor(0.0)},
    };
    for (const Caso& c : casos) {
        const Valor r = c.sonda();
        EXPECT_EQ(Enviada(), QString::fromLatin1(c.sentencia));
        EXPECT_EQ(r, c.resultado) << c.sentencia;
    }
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

// ExisteTablaDB trims the name and finds the view. ExisteCampoDB trims table and column and
// ignores case ("costo" matches Costo). A missing table, or a column from another table, answers
// false without a box.
TEST_P(Sondas, TablasYCamposDelEsquema) {
    EXPECT_TRUE(DB().ExisteTablaDB(QStringLiteral(" v_ma_articulos ")));
    EXPECT_FALSE(DB().ExisteTablaDB(QStringLiteral("NoTabla")));
    struct Caso {
        const char* tabla;
        const char* campo;
        bool existe;
    };
    const Caso casos[] = {
        {"MA_ARTICULOS", "costo", true},       {" MA_ARTICULOS ", " Costo ", true},
        {"V_MA_ARTICULOS", "MKTEORICO", true}, {"MA_ARTICULOS", "NoExiste", false},
        {"NoTabla", "Costo", false},           {"MA_CUENTAS", "Costo", false},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(DB().ExisteCampoDB(QString::fromLatin1(c.tabla), QString::fromLatin1(c.campo)),
                  c.existe)
            << c.tabla << "." << c.campo;
    }
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

// When the main provider is the Oracle one, ExisteCampoDB answers true without asking the
// database, even on an instance that was never opened.
TEST_P(Sondas, ExisteCampoDBConProveedorOracleNoPregunta) {
    DB_Dll cerrada;  // nothing to ask: an Oracle main provider answers true
    DB().gProveedor = QStringLiteral("OraOLEDB.Oracle.1");
    EXPECT_TRUE(cerrada.ExisteCampoDB(QStringLiteral("NoTabla"), QStringLiteral("x")));
    EXPECT_TRUE(guion_->Cajas().isEmpty());

    // The instance's own provider does not count; the closed connection fails and is treated.
    DB().gProveedor = QStringLiteral("SQLOLEDB");
    cerrada.gProveedor = QStringLiteral("OraOLEDB.Oracle.1");
    guion_->ResponderCon(3);
    EXPECT_FALSE(cerrada.ExisteCampoDB(QStringLiteral("MA_ARTICULOS"), QStringLiteral("Costo")));
    ASSERT_EQ(guion_->Cajas().size(), 1);
    EXPECT_TRUE(guion_->Cajas()[0].titulo.contains(QStringLiteral("VerificaCampos")));
}

// AddField on a table created here. Not null with a default produces "Not Null", two blanks, and a
// named constraint DF_<table>_<column>. The existing row is thereby filled with 0.
TEST_P(Sondas, AddFieldYVerCampoDB) {
    DB().gCnn.Execute(QStringLiteral("CREATE TABLE Clientes (Id INT)"));
    DB().gCnn.Execute(QStringLiteral("INSERT INTO Clientes (Id) VALUES (1)"));
    control_->textos.clear();

    DB().AddField(QStringLiteral("Clientes"), QStringLiteral("Saldo"), QStringLiteral("money"),
                  false, Valor(0));
    EXPECT_EQ(Enviada(), QStringLiteral("ALTER TABLE dbo.Clientes ADD Saldo money Not Null  "
                                        "CONSTRAINT DF_Clientes_Saldo DEFAULT (0)"));
    EXPECT_EQ(DB().gCnn.Errors().Count(), 0);
    EXPECT_TRUE(DB().ExisteCampoDB(QStringLiteral("Clientes"), QStringLiteral("Saldo")));
    EXPECT_EQ(
        DB().DatosTabla(QStringLiteral("Clientes"), QStringLiteral("1"), QStringLiteral("Saldo"),
                        QStringLiteral("Id"), Valor(3), QString(), true, false),
        Valor(QStringLiteral("0")));
    control_->textos.clear();

    // VerCampoDB adds only a missing column of an existing table, and only when asked.
    struct Caso {
        const char* tabla;
        const char* campo;
        bool agregar;
        const char* sentencia;  // nullptr: nothing sent
    };
    // VerCampoDB answers true in every case. It sends an ALTER only when adding is asked, the
    // table exists and the column is missing. The added column is nullable, with no default.
    const Caso casos[] = {
        {"Clientes", "Nota", false, nullptr},
        {"Clientes", "Saldo", true, nullptr},
        {"NoTabla", "Nota", true, nullptr},
        {"Clientes", "Nota", true, "ALTER TABLE dbo.Clientes ADD Nota varchar(20) Null "},
    };
    for (const Caso& c : casos) {
        EXPECT_TRUE(DB().VerCampoDB(QString::fromLatin1(c.tabla), QString::fromLatin1(c.campo),
                                    c.agregar, QStringLiteral("varchar(20)"), true));
        if (c.sentencia == nullptr) {
            EXPECT_TRUE(control_->textos.isEmpty()) << c.tabla << "." << c.campo;
        } else {
            EXPECT_EQ(Enviada(), QString::fromLatin1(c.sentencia));
        }
    }
    EXPECT_TRUE(DB().ExisteCampoDB(QStringLiteral("Clientes"), QStringLiteral("Nota")));

    // A refused change is left in the connection's errors; nothing is shown.
    DB().AddField(QStringLiteral("Clientes"), QStringLiteral("Nota"), QStringLiteral("int"), true);
    EXPECT_GT(DB().gCnn.Errors().Count(), 0);
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

// Instantiates the Sondas tests for their engine parameters; SetUp tells the embedded engine from
// the server with Incorporado().
EN_AMBOS_MOTORES(Sondas);

}  // namespace
}  // namespace margenes

int main(int argc, char** argv) {
    // Without a platform set, the offscreen one lets QApplication start with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object is built before the tests, since they install and drive a UI.
    QApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
