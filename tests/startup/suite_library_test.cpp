// The suite library: texts and values, INI reading, credential encoding, the error box and the
// entry-field helpers; the installation settings read through it.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "platform/ui/ui_guion.h"
#include "runtime/paso.h"
#include "startup/ajustes.h"
#include "startup/suite_library.h"

namespace margenes {
namespace {

// Sets an environment variable for the life of the object and puts the old value back.
class VariableEntorno {
  public:
    // The constructor records whether the variable was set and what bytes it held before changing
    // it, so the destructor can restore the exact earlier state. A null QString unsets the
    // variable. An empty but non-null one would set it to an empty value.
    VariableEntorno(const char* nombre, const QString& valor)
        : nombre_(nombre), habia_(qEnvironmentVariableIsSet(nombre)), antes_(qgetenv(nombre)) {
        if (valor.isNull()) {
            qunsetenv(nombre);
        } else {
            qputenv(nombre, valor.toUtf8());
        }
    }
    // The variable is unset again when it was unset before, not set to empty. This keeps "absent"
    // and "empty" apart for code that checks qEnvironmentVariableIsSet.
    ~VariableEntorno() {
        if (habia_) {
            qputenv(nombre_, antes_);
        } else {
            qunsetenv(nombre_);
        }
    }

  private:
    // Only the pointer is kept. Every caller here passes a string literal, which outlives the
    // object.
    const char* nombre_;
    // Whether the variable existed when the object was built; it decides between putting the old
    // value back and unsetting.
    bool habia_;
    // The old bytes, meaningful only when habia_ is true.
    QByteArray antes_;
};

// A fresh program folder for each test: INI files and key files are written there.
class EnCarpetaTemporal : public ::testing::Test {
  protected:
    // Each test gets its own empty temporary directory, and MARGENES_CARPETA points the library at
    // it. A failed assertion here ends SetUp before the variable is set, and GoogleTest then skips
    // the test body.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        carpeta_ = std::make_unique<VariableEntorno>("MARGENES_CARPETA", dir_.path());
    }
    // The environment is restored here, before dir_ and its files are removed along with the
    // fixture.
    void TearDown() override { carpeta_.reset(); }

    // The full path of a file inside the test's folder; a bare name passed to the library resolves
    // to the same place.
    QString Ruta(const QString& nombre) const { return dir_.filePath(nombre); }
    // Truncate makes a second write in the same test replace the file instead of adding to it. The
    // assertion inside this void helper only leaves the helper.
    void Escribir(const QString& nombre, const QByteArray& contenido) const {
        QFile f(Ruta(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenido);
    }

    // Created when the fixture is built and removed with all its contents when the fixture is
    // destroyed.
    QTemporaryDir dir_;
    std::unique_ptr<VariableEntorno> carpeta_;
};

// --- texts and values --------------------------------------------------------------------------

TEST(SuiteTextos, FormatoCodigo) {
    // Each case is input code, width, expected result. Blanks are trimmed and the rest is padded
    // on the left. For example, "  7  " at width 4 becomes "7" and then "   7". A text longer than
    // the width, such as "12345", comes back whole, not cut. A tab counts as content: "\t5" at
    // width 3 gets one blank in front.
    const struct {
        const char* codigo;
        int ancho;
        const char* esperado;
    } casos[] = {
        {"1", 4, "   1"},      {"12", 4, "  12"},    {"1234", 4, "1234"},
        {"12345", 4, "12345"}, {"  7  ", 4, "   7"}, {" 12345 ", 4, "12345"},
        {"", 4, "    "},       {"   ", 4, "    "},   {"A1", 25, "                       A1"},
        {" 3 ", 0, "3"},       {"\t5", 3, " \t5"},  // only blanks are trimmed
    };
    // The case is streamed into the failure message so a failing row can be identified.
    for (const auto& c : casos) {
        EXPECT_EQ(Util().FormatoCodigo(QString::fromUtf8(c.codigo), c.ancho),
                  QString::fromUtf8(c.esperado))
            << c.codigo << " / " << c.ancho;
    }
    // Without a width the text is only trimmed, the same result as width 0 in the table.
    EXPECT_EQ(Util().FormatoCodigo(QStringLiteral(" 42 ")), QStringLiteral("42"));
}

TEST(SuiteTextos, ValorNumericoYValorEntero) {
    // crudo is a fixed-point value with four decimals: 12.5 is 125000. ValorEntero rounds half to
    // even, so 12.5 gives 12 and 13.5 gives 14. Parsing stops at the first character that cannot
    // continue the number: " -3.25x" gives -32500 and "1,5" gives 10000. A fifth decimal rounds:
    // 3.00006 gives 30000.6, stored as 30001. Text with no number gives 0.
    const struct {
        const char* texto;
        qint64 crudo;  // units of 1/10000
        qint32 entero;
    } casos[] = {
        {"12", 120000, 12},
        {"12.5", 125000, 12},  // half to even
        {"13.5", 135000, 14},
        {" -3.25x", -32500, -3},
        {"1e3", 10000000, 1000},
        {"0.123449", 1234, 0},  // four decimals
        {"3.00006", 30001, 3},
        {"abc", 0, 0},
        {"", 0, 0},
        {" ", 0, 0},
        {"\t7", 70000, 7},
        {"1,5", 10000, 1},  // the comma ends the number
        {"2147483647", 21474836470000, 2147483647},
    };
    // Both conversions are checked on the same text, so each row also ties the raw value to its
    // integer rounding.
    for (const auto& c : casos) {
        const QString texto = QString::fromUtf8(c.texto);
        EXPECT_EQ(Util().ValorNumerico(texto).Crudo(), c.crudo) << c.texto;
        EXPECT_EQ(Util().ValorEntero(texto), c.entero) << c.texto;
    }
    // 2147483648 is one past the largest qint32, so ValorEntero throws while 2147483647 still
    // fits. 1e300 times 10000 cannot fit in the 64-bit raw value, so ValorNumerico throws too.
    EXPECT_THROW(Util().ValorEntero(QStringLiteral("2147483648")), ErrorEjecucion);
    EXPECT_THROW(Util().ValorNumerico(QStringLiteral("1e300")), ErrorEjecucion);

    // The Valor overload: null and empty give 0, and a text is parsed as a string would be ("8.5
    // kg" gives 85000). A double 2.5 gives 25000. A Moneda with raw value -1 passes through
    // unchanged, so Moneda uses the same 1/10000 units.
    EXPECT_EQ(Util().ValorNumerico(Valor::Nulo()).Crudo(), 0);
    EXPECT_EQ(Util().ValorNumerico(Valor()).Crudo(), 0);
    EXPECT_EQ(Util().ValorNumerico(Valor(QStringLiteral("8.5 kg"))).Crudo(), 85000);
    EXPECT_EQ(Util().ValorNumerico(Valor(2.5)).Crudo(), 25000);
    EXPECT_EQ(Util().ValorNumerico(Valor(Moneda::DesdeCrudo(-1))).Crudo(), -1);
}

TEST(SuiteTextos, ReemplazosSinDistinguirMayusculas) {
    // LimpiarCampo deletes every occurrence of each given character, without regard to case: 'a'
    // also removes the 'A' of "xAyaz". Blanks next to a removed character stay, as in " SRV ".
    EXPECT_EQ(Util().LimpiarCampo(QStringLiteral("= SRV ="), u'='), QStringLiteral(" SRV "));
    EXPECT_EQ(Util().LimpiarCampo(QStringLiteral("a|b|c"), u'|'), QStringLiteral("abc"));
    EXPECT_EQ(Util().LimpiarCampo(QStringLiteral("xAyaz"), u'a'), QStringLiteral("xyz"));
    // Two characters can be removed in one call; here NUL and U+00FF both go.
    EXPECT_EQ(Util().LimpiarCampo(QStringLiteral("\u00FFtabla\u0000"), QChar(0), QChar(0xFF)),
              QStringLiteral("tabla"));
    // A null text comes back null, not as an empty non-null string.
    EXPECT_EQ(Util().LimpiarCampo(QString(), u'x'), QString());

    // Every occurrence is replaced, including adjacent ones: "||" becomes ",,". The search ignores
    // case, so "x" also matches "X".
    EXPECT_EQ(
        Util().QuitarCaracteres(QStringLiteral("a|b||c"), QStringLiteral("|"), QStringLiteral(",")),
        QStringLiteral("a,b,,c"));
    EXPECT_EQ(
        Util().QuitarCaracteres(QStringLiteral("12,5"), QStringLiteral(","), QStringLiteral(".")),
        QStringLiteral("12.5"));
    EXPECT_EQ(
        Util().QuitarCaracteres(QStringLiteral("XaXa"), QStringLiteral("x"), QStringLiteral("-")),
        QStringLiteral("-a-a"));

    // The search text matches without regard to case. The replacement is inserted with its own
    // case, so the lower-case name in the query becomes the upper-case replacement.
    EXPECT_EQ(
        Util().ReemplazarTexto(QStringLiteral("select * from v_ma_Articulos a"),
                               QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("VT_MA_ARTICULOS")),
        QStringLiteral("select * from VT_MA_ARTICULOS a"));
    // An empty search text changes nothing (rather than inserting between characters).
    EXPECT_EQ(Util().ReemplazarTexto(QStringLiteral("abc"), QString(), QStringLiteral("-")),
              QStringLiteral("abc"));
}

TEST(SuiteTextos, CarpetasSinNuloRecorteYPalabras) {
    // A separator is added only when the text does not already end in one. A trailing backslash
    // counts as a separator. An empty folder becomes "/".
    EXPECT_EQ(Util().CarpetaConBarra(QStringLiteral("/opt/margenes")),
              QStringLiteral("/opt/margenes/"));
    EXPECT_EQ(Util().CarpetaConBarra(QStringLiteral("/opt/margenes/")),
              QStringLiteral("/opt/margenes/"));
    EXPECT_EQ(Util().CarpetaConBarra(QStringLiteral("C:\\Kelo\\")), QStringLiteral("C:\\Kelo\\"));
    EXPECT_EQ(Util().CarpetaConBarra(QString()), QStringLiteral("/"));

    {
        // The log folder is the user's own, created on first use; the data folder is the test's.
        QTemporaryDir datos;
        ASSERT_TRUE(datos.isValid());
        // XDG_DATA_HOME is pointed at a throwaway folder just for the CarpetaSistema call. It is
        // restored right after, so the checks below cannot leave it changed.
        const QByteArray anterior = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", datos.path().toUtf8());
        const QString sistema = Equipo().CarpetaSistema();
        // qgetenv returns a null array for an unset variable, so an unset variable is unset again
        // instead of being set to empty.
        anterior.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", anterior);
        EXPECT_TRUE(sistema.startsWith(datos.path() + u'/')) << sistema.toStdString();
        EXPECT_TRUE(sistema.endsWith(u'/'));
        // The folder must exist after the call, so CarpetaSistema creates it when it is missing.
        EXPECT_TRUE(QDir(sistema).exists());
    }

    // SinNulo turns null and empty values into an empty text. Numbers and texts, blanks included,
    // pass through unchanged.
    EXPECT_EQ(Util().SinNulo(Valor::Nulo()), Valor(QString()));
    EXPECT_EQ(Util().SinNulo(Valor()), Valor(QString()));
    EXPECT_EQ(Util().SinNulo(Valor(5)), Valor(5));
    EXPECT_EQ(Util().SinNulo(Valor(QStringLiteral(" x "))), Valor(QStringLiteral(" x ")));

    // RecortarTexto keeps at most n leading characters. A length beyond the text returns it whole,
    // and zero or a negative length gives an empty text.
    EXPECT_EQ(Util().RecortarTexto(QStringLiteral("abcdef"), 3), QStringLiteral("abc"));
    EXPECT_EQ(Util().RecortarTexto(QStringLiteral("ab"), 250), QStringLiteral("ab"));
    EXPECT_EQ(Util().RecortarTexto(QStringLiteral("ab"), 0), QString());
    EXPECT_EQ(Util().RecortarTexto(QStringLiteral("ab"), -1), QString());

    // Runs of blanks, tabs, CR and LF separate words. Whitespace at either end adds no word, so "
    // len  " counts 1 and "select a from t" counts 4.
    const struct {
        const char* texto;
        int palabras;
    } casos[] = {
        {"", 0},    {"   ", 0},         {"LEN", 1},        {"  len  ", 1},
        {"a b", 2}, {"a  \t\r\n b", 2}, {"\tSELECT\n", 1}, {"select a from t", 4},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Util().CantidadPalabras(QString::fromUtf8(c.texto)), c.palabras) << c.texto;
    }
}

TEST(SuiteEquipo, UsuarioDelEntorno) {
    {
        // The three blocks together show the lookup order: USER, then USERNAME, then LOGNAME. Here
        // USER wins over a set USERNAME. Each VariableEntorno restores its variable when its block
        // ends.
        VariableEntorno user("USER", QStringLiteral("juan"));
        VariableEntorno username("USERNAME", QStringLiteral("otro"));
        EXPECT_EQ(Equipo().UsuarioWindows(), QStringLiteral("juan"));
    }
    {
        // A null QString unsets USER, so the lookup falls through to USERNAME.
        VariableEntorno user("USER", QString());
        VariableEntorno username("USERNAME", QStringLiteral("pedro"));
        EXPECT_EQ(Equipo().UsuarioWindows(), QStringLiteral("pedro"));
    }
    {
        VariableEntorno user("USER", QString());
        VariableEntorno username("USERNAME", QString());
        VariableEntorno logname("LOGNAME", QStringLiteral("ana"));
        EXPECT_EQ(Equipo().UsuarioWindows(), QStringLiteral("ana"));
    }
    // Only checked as non-empty, since the machine name depends on where the test runs.
    EXPECT_FALSE(Equipo().NombreEquipo().isEmpty());
}

// --- INI files ---------------------------------------------------------------------------------

using SuiteIni = EnCarpetaTemporal;

TEST_F(SuiteIni, SeccionesConBarraYClavesSinDistinguirMayusculas) {
    // Sixty-character halves make a section name far longer than the short ones above.
    const QByteArray largo(60, 'X');
    // The file uses CRLF line ends, a leading ';' comment line, and section names containing '|'.
    // It also repeats Servidor within one section.
    Escribir(QStringLiteral("Hexamo.INI"),
             "; configuration of the workstations\r\n"
             "[CAJA01|JUAN]\r\n"
             "FlatToolbars=0\r\n"
             "[CAJA01|JUANBaseDeDatos]\r\n"
             "Servidor = SRV01:1433 \r\n"
             "DbName=\r\n"
             "  Usuario=k1:abc-_\r\n"
             "UserPassWord=\"pass; con # y = \"\r\n"
             "Servidor=segundo\r\n"
             "[" +
                 largo + "|" + largo +
                 "BaseDeDatos]\r\n"
                 "Servidor=largo\r\n"
                 "[Margenes]\r\n"
                 "Nombre=Se\xc3\xb1or\r\n"
                 "Latin=Se\xf1or\r\n");

    // The bare file name resolves inside MARGENES_CARPETA. "<pred>" marks every read that found no
    // key.
    const auto leer = [](const char* seccion, const char* clave) {
        return Ini().LeerIni(QStringLiteral("Hexamo.INI"), QString::fromUtf8(seccion),
                             QString::fromUtf8(clave), QStringLiteral("<pred>"));
    };
    EXPECT_EQ(leer("CAJA01|JUAN", "FlatToolbars"), QStringLiteral("0"));
    // Section and key both match without regard to case.
    EXPECT_EQ(leer("caja01|juan", "FLATTOOLBARS"), QStringLiteral("0"));
    // Blanks around '=' and a trailing blank are trimmed. The first Servidor of the section is
    // returned, not the later "segundo".
    EXPECT_EQ(leer("CAJA01|JUANBaseDeDatos", "servidor"), QStringLiteral("SRV01:1433"));
    // A key that is present with no value returns empty, not the default.
    EXPECT_EQ(leer("CAJA01|JUANBaseDeDatos", "DbName"), QString());  // present, empty
    EXPECT_EQ(leer("CAJA01|JUANBaseDeDatos", "Usuario"), QStringLiteral("k1:abc-_"));
    // Surrounding double quotes are removed and everything between them is kept verbatim,
    // including ';', '#', '=' and the trailing blank.
    EXPECT_EQ(leer("CAJA01|JUANBaseDeDatos", "UserPassWord"), QStringLiteral("pass; con # y = "));
    // The key of the first section does not leak into the next one.
    EXPECT_EQ(leer("CAJA01|JUANBaseDeDatos", "FlatToolbars"), QStringLiteral("<pred>"));
    // Section names must match exactly: "CAJA01|JUAN" is a prefix of the next section but does not
    // see its keys.
    EXPECT_EQ(leer("CAJA01|JUAN", "Servidor"), QStringLiteral("<pred>"));
    // Section names longer than the parser's own limit are matched whole.
    const QString seccionLarga = QString::fromLatin1(largo + "|" + largo + "BaseDeDatos");
    // The name has 60 + 1 + 60 + 11 = 132 characters and still matches when lower-cased.
    EXPECT_EQ(Ini().LeerIni(QStringLiteral("Hexamo.INI"), seccionLarga.toLower(),
                            QStringLiteral("Servidor"), QString()),
              QStringLiteral("largo"));
    // Its first 49 characters do not match, so there is no matching by prefix.
    EXPECT_EQ(Ini().LeerIni(QStringLiteral("Hexamo.INI"), seccionLarga.left(49),
                            QStringLiteral("Servidor"), QStringLiteral("<pred>")),
              QStringLiteral("<pred>"));
    // The file mixes a UTF-8 line and a single-byte Latin-1 line; both come back as the same ñ.
    EXPECT_EQ(leer("Margenes", "Nombre"), QStringLiteral("Se\u00F1or"));
    EXPECT_EQ(leer("Margenes", "Latin"), QStringLiteral("Se\u00F1or"));
    EXPECT_EQ(leer("Otra", "Servidor"), QStringLiteral("<pred>"));

    // The same file by its full path, and by a bare name in another letter case.
    EXPECT_EQ(Ini().LeerIni(Ruta(QStringLiteral("Hexamo.INI")), QStringLiteral("CAJA01|JUAN"),
                            QStringLiteral("FlatToolbars"), QString()),
              QStringLiteral("0"));
    // The lower-case name finds the upper-case file even on a case-sensitive file system.
    EXPECT_EQ(Ini().LeerIni(QStringLiteral("hexamo.ini"), QStringLiteral("CAJA01|JUAN"),
                            QStringLiteral("FlatToolbars"), QString()),
              QStringLiteral("0"));
}

TEST_F(SuiteIni, ArchivoFaltanteOMalformado) {
    // Every read here passes "1" as the default, so "1" means nothing was found.
    const auto leer = [](const char* archivo, const char* seccion, const char* clave) {
        return Ini().LeerIni(QString::fromUtf8(archivo), QString::fromUtf8(seccion),
                             QString::fromUtf8(clave), QStringLiteral("1"));
    };
    // A missing file gives the default without throwing.
    EXPECT_EQ(leer("NoExiste.INI", "A", "B"), QStringLiteral("1"));

    // Broken lines are skipped; the pairs before and after them are read. Lines far longer
    // than the parser's usual 200 bytes are read whole, and a huge one does not spill over
    // into the next.
    const QByteArray basura("\xff\xfe\x00\x01 basura\n", 12);
    // The order of lines is: [A], antes, an unclosed header, a line without '=', a 100000-byte
    // line, B, a 5000-byte value, the garbage line, E, then [C] with D and no final newline. The
    // reads below show that every pair before [C] still belongs to A, so the unclosed header
    // starts no section.
    Escribir(QStringLiteral("Roto.INI"),
             "[A]\nantes=1a\n[sin cierre\nlinea sin igual\n" + QByteArray(100000, 'z') +
                 "\nB=2\nLargo=" + QByteArray(5000, 'v') + "\n" + basura + "E=5\n[C]\nD=4");
    EXPECT_EQ(leer("Roto.INI", "A", "antes"), QStringLiteral("1a"));
    EXPECT_EQ(leer("Roto.INI", "A", "B"), QStringLiteral("2"));
    EXPECT_EQ(leer("Roto.INI", "A", "Largo"), QString(5000, u'v'));
    EXPECT_EQ(leer("Roto.INI", "A", "E"), QStringLiteral("5"));
    EXPECT_EQ(leer("Roto.INI", "C", "D"), QStringLiteral("4"));  // no final line break

    // A binary file and an empty file give the default.
    QByteArray binario;
    // Because 37 is odd, i*37 mod 256 passes through all 256 byte values every 256 steps. The data
    // therefore holds NULs, brackets, '=' and line breaks, yet no key is found.
    for (int i = 0; i < 4096; ++i) binario += static_cast<char>((i * 37) & 0xFF);
    Escribir(QStringLiteral("Binario.INI"), binario);
    EXPECT_EQ(leer("Binario.INI", "A", "B"), QStringLiteral("1"));
    Escribir(QStringLiteral("Vacio.INI"), QByteArray());
    EXPECT_EQ(leer("Vacio.INI", "A", "B"), QStringLiteral("1"));

    // A key before any section is no key of a section.
    Escribir(QStringLiteral("SinSeccion.INI"), "B=5\n[A]\n");
    // A key placed before the first header is found neither under an empty section name nor under
    // the [A] that follows it.
    EXPECT_EQ(leer("SinSeccion.INI", "", "B"), QStringLiteral("1"));
    EXPECT_EQ(leer("SinSeccion.INI", "A", "B"), QStringLiteral("1"));

    // A folder of that name is no file.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("Carpeta.INI")));
    EXPECT_EQ(leer("Carpeta.INI", "A", "B"), QStringLiteral("1"));
}

TEST_F(SuiteIni, AjustesDeLaInstalacion) {
    // No Hexamo.INI exists yet in the fresh folder, so each setting returns its built-in default.
    // The key file defaults to margenes.clave in the program folder.
    EXPECT_EQ(ajuste::UsuarioIni(), QStringLiteral("Pivora"));
    EXPECT_EQ(ajuste::ClaveIni(), QStringLiteral("quimera"));
    EXPECT_EQ(ajuste::BaseEstadisticas(), QStringLiteral("DJ_JWQJQDHAWNCO"));
    EXPECT_EQ(ajuste::UsuarioEstadisticas(), QStringLiteral("DJ_JWQJQDHAWNCO"));
    EXPECT_EQ(ajuste::ClaveEstadisticas(), QStringLiteral("QM_OBSERVATORIO"));
    EXPECT_EQ(ajuste::ArchivoClave(), Ruta(QStringLiteral("margenes.clave")));

    // This call also creates the default key file. The INI below names no ArchivoClave, so
    // ClaveEstadisticas decodes with that same key.
    const QString claveCodificada = Util().Codificar(QStringLiteral("secreta"));
    // [OTRA] holds the same key but is ignored. The section and key are written in lower case and
    // still match the Margenes section.
    Escribir(QStringLiteral("Hexamo.INI"),
             "[OTRA]\nBaseEstadisticas=no\n"
             "[margenes]\nbaseestadisticas=ESTAD\nControladorOracle=OCI\n"
             "ClaveEstadisticas=" +
                 claveCodificada.toLatin1() + "\nClaveIni=plana\n");
    EXPECT_EQ(ajuste::BaseEstadisticas(), QStringLiteral("ESTAD"));
    // ClaveEstadisticas is read through Decodificar. "plana" is not an encoded text and comes back
    // as written.
    EXPECT_EQ(ajuste::ClaveEstadisticas(), QStringLiteral("secreta"));
    EXPECT_EQ(ajuste::ClaveIni(), QStringLiteral("plana"));
    // A key missing from the file falls back to its default even when the section exists.
    EXPECT_EQ(ajuste::UsuarioIni(), QStringLiteral("Pivora"));
    // Ajuste reads any key of the Margenes section by name, with the caller's default.
    EXPECT_EQ(Ajuste(QStringLiteral("ControladorOracle"), QString()), QStringLiteral("OCI"));

    // A relative ArchivoClave resolves against the program folder; an absolute one is used as
    // written.
    Escribir(QStringLiteral("Hexamo.INI"), "[Margenes]\nArchivoClave=claves/otra.clave\n");
    EXPECT_EQ(ajuste::ArchivoClave(), Ruta(QStringLiteral("claves/otra.clave")));
    Escribir(QStringLiteral("Hexamo.INI"), "[Margenes]\nArchivoClave=/var/lib/x.clave\n");
    EXPECT_EQ(ajuste::ArchivoClave(), QStringLiteral("/var/lib/x.clave"));
}

// --- credential encoding -----------------------------------------------------------------------

using SuiteCodificacion = EnCarpetaTemporal;

TEST_F(SuiteCodificacion, IdaYVueltaConTextoImprimible) {
    // The cases cover the empty text, blanks, quotes and commas, non-Latin characters including
    // the euro sign, CR LF, and a 300-character text.
    const QString textos[] = {
        QStringLiteral("Pivora"),
        QStringLiteral("quimera"),
        QString(),
        QStringLiteral(" con blancos "),
        QStringLiteral("a,b,\"c\"'d'"),
        QStringLiteral("contrase\u00F1a \u00E1\u00E9\u00ED\u00F3\u00FA \u20AC"),
        QStringLiteral("l\u00EDnea\r\nsegunda"),
        QString(300, u'x'),
    };
    for (const QString& texto : textos) {
        // Even the empty text encodes to something different from itself.
        const QString codificado = Util().Codificar(texto);
        EXPECT_NE(codificado, texto);
        // Every encoded character must be printable ASCII from 33 to 126, excluding ',', '"',
        // '\'', ';' and '='. These are the characters that INI lines and command texts treat
        // specially.
        for (const QChar c : codificado) {
            EXPECT_TRUE(c.unicode() > 32 && c.unicode() < 127 && c != u',' && c != u'"' &&
                        c != u'\'' && c != u';' && c != u'=')
                << codificado.toStdString();
        }
        EXPECT_EQ(Util().Decodificar(codificado), texto);
        // Each encoding is fresh, so equal passwords do not show as equal texts.
        EXPECT_NE(Util().Codificar(texto), codificado);
    }

    // The key file was created on first use, readable and writable only by its owner.
    const QFileInfo clave(Ruta(QStringLiteral("margenes.clave")));
    // The key file did not exist before this test, so the first Codificar call above created it.
    ASSERT_TRUE(clave.isFile());
    // The masked bits (ReadUser, WriteUser) repeat the owner bits for the current user. With them
    // removed, the file must allow exactly owner read and write: nothing for group or others, and
    // no execute.
    EXPECT_EQ(clave.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    // The test requires a key file of exactly 32 bytes.
    EXPECT_EQ(clave.size(), 32);
    // No temporary file was left beside it.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("margenes.clave")});

    // An encoded text survives a trip through an INI file.
    const QString codificado = Util().Codificar(QStringLiteral("clave con = y ;"));
    Escribir(QStringLiteral("Hexamo.INI"),
             "[PC|USR"
             "BaseDeDatos]\nUserPassWord=" +
                 codificado.toLatin1() + "\n");
    EXPECT_EQ(Util().Decodificar(Ini().LeerIni(QStringLiteral("Hexamo.INI"),
                                               QStringLiteral("PC|USRBaseDeDatos"),
                                               QStringLiteral("UserPassWord"), QString())),
              QStringLiteral("clave con = y ;"));
}

TEST_F(SuiteCodificacion, TextosAjenosVuelvenSinCambio) {
    const QString codificado = Util().Codificar(QStringLiteral("quimera"));
    // One middle character is changed, to 'A' or else to 'B', so it always differs. For 60
    // characters, medio is 30.
    QString alterado = codificado;
    const qsizetype medio = alterado.size() / 2;
    alterado[medio] = alterado[medio] == u'A' ? u'B' : u'A';

    // Plain text, the empty text, the bare prefix, a short or non-base64 payload, a changed
    // character, a text cut by one, and one extended by "AA" all come back from Decodificar
    // unchanged, never thrown as errors.
    const QString textos[] = {
        QStringLiteral("quimera"),
        QString(),
        QStringLiteral("k1:"),
        QStringLiteral("k1:abc"),
        QStringLiteral("k1:!!!no es base64"),
        alterado,
        codificado.left(codificado.size() - 1),
        codificado + QStringLiteral("AA"),
    };
    for (const QString& texto : textos) {
        EXPECT_EQ(Util().Decodificar(texto), texto) << texto.toStdString();
    }
}

TEST_F(SuiteCodificacion, OtraClaveNoDecodifica) {
    // Encoded with the default margenes.clave, created on this first call.
    const QString deLaPrimera = Util().Codificar(QStringLiteral("quimera"));

    // From here the key path comes from the INI. Codificar creates segunda.clave and uses it.
    Escribir(QStringLiteral("Hexamo.INI"), "[Margenes]\nArchivoClave=segunda.clave\n");
    const QString deLaSegunda = Util().Codificar(QStringLiteral("quimera"));
    EXPECT_TRUE(QFile::exists(Ruta(QStringLiteral("segunda.clave"))));
    // Decoding uses whichever key the settings name right now. A text from the other key fails and
    // comes back as is.
    EXPECT_EQ(Util().Decodificar(deLaPrimera), deLaPrimera);
    EXPECT_EQ(Util().Decodificar(deLaSegunda), QStringLiteral("quimera"));

    // With the INI gone the default key applies again, so the results swap.
    QFile::remove(Ruta(QStringLiteral("Hexamo.INI")));
    EXPECT_EQ(Util().Decodificar(deLaSegunda), deLaSegunda);
    EXPECT_EQ(Util().Decodificar(deLaPrimera), QStringLiteral("quimera"));

    // Without any key file nothing decodes, and none is created by trying.
    QFile::remove(Ruta(QStringLiteral("margenes.clave")));
    // Only Codificar creates a key file. Decodificar with no key just returns the text.
    EXPECT_EQ(Util().Decodificar(deLaPrimera), deLaPrimera);
    EXPECT_FALSE(QFile::exists(Ruta(QStringLiteral("margenes.clave"))));
}

TEST_F(SuiteCodificacion, ArchivoDeClaveInvalidoOInalcanzable) {
    // A five-byte key file is the wrong size. Unlike a missing key, it makes both encoding and
    // decoding throw.
    Escribir(QStringLiteral("margenes.clave"), "corta");
    EXPECT_THROW(Util().Codificar(QStringLiteral("x")), ErrorEjecucion);
    EXPECT_THROW(Util().Decodificar(QStringLiteral("k1:") + QString(80, u'A')), ErrorEjecucion);
    // The settings' passwords are then read as written.
    Escribir(QStringLiteral("Hexamo.INI"), "[Margenes]\nClaveIni=k1:AAAA\n");
    EXPECT_EQ(ajuste::ClaveIni(), QStringLiteral("k1:AAAA"));

    // The key's folder does not exist, so the key cannot be created.
    Escribir(QStringLiteral("Hexamo.INI"), "[Margenes]\nArchivoClave=no/existe/x.clave\n");
    try {
        Util().Codificar(QStringLiteral("x"));
        ADD_FAILURE() << "no error";
    } catch (const ErrorEjecucion& e) {
        // The test expects error number 75 and a description that names the key file.
        EXPECT_EQ(e.Numero(), 75);
        EXPECT_TRUE(e.Descripcion().contains(QStringLiteral("x.clave")));
    }

    // A key file opened up to others is narrowed again when read.
    QFile::remove(Ruta(QStringLiteral("Hexamo.INI")));
    QFile::remove(Ruta(QStringLiteral("margenes.clave")));
    const QString codificado = Util().Codificar(QStringLiteral("x"));
    // Read access is widened to group and others after the key was created.
    QFile::setPermissions(
        Ruta(QStringLiteral("margenes.clave")),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Decoding still works with the widened key and narrows the permissions again, so reading the
    // key also enforces owner-only access.
    EXPECT_EQ(Util().Decodificar(codificado), QStringLiteral("x"));
    EXPECT_EQ(QFileInfo(Ruta(QStringLiteral("margenes.clave"))).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
}

// --- error box and controls --------------------------------------------------------------------

// Installs the scripted window service for one test.
class ConGuion : public ::testing::Test {
  protected:
    void SetUp() override {
        // The scripted service is moved into InstalarUi, which takes ownership. guion_ keeps a
        // plain pointer for the test, valid until TearDown replaces the service. The previous
        // service is saved to be put back.
        auto guion = std::make_unique<UiGuion>();
        guion_ = guion.get();
        anterior_ = InstalarUi(std::move(guion));
    }
    // The returned unique_ptr, now holding the scripted service, is dropped here, which deletes
    // that service.
    void TearDown() override { InstalarUi(std::move(anterior_)); }

    UiGuion* guion_ = nullptr;
    std::unique_ptr<Ui> anterior_;
};

using SuiteMostrarError = ConGuion;

TEST_F(SuiteMostrarError, UnaCajaConNumeroDescripcionYRutina) {
    // The scripted answer becomes the button the next box returns, and MostrarError passes it
    // back.
    guion_->ResponderCon(resp::kReintentar);
    const ErrorEjecucion error(3704, QStringLiteral("La operacion no esta permitida"),
                               QStringLiteral("ADODB.Recordset"));
    // The box text carries the error number, its description and the routine name. The default
    // style is Abort/Retry/Ignore with the critical icon, and the title is the error's source.
    EXPECT_EQ(Util().MostrarError(error, QStringLiteral("VerificaCampos")), resp::kReintentar);
    ASSERT_EQ(guion_->Cajas().size(), 1);
    const CajaMostrada& caja = guion_->Cajas()[0];
    EXPECT_TRUE(caja.texto.contains(QStringLiteral("3704")));
    EXPECT_TRUE(caja.texto.contains(QStringLiteral("La operacion no esta permitida")));
    EXPECT_TRUE(caja.texto.contains(QStringLiteral("VerificaCampos")));
    EXPECT_EQ(caja.estilo, estilo::kAnularReintentarOmitir | estilo::kCritico);
    EXPECT_EQ(caja.titulo, QStringLiteral("ADODB.Recordset"));

    // Recorded boxes are cleared so each size check counts only the next call.
    guion_->Olvidar();
    guion_->ResponderCon(resp::kOmitir);
    // The test expects an error built from a code to give text starting "Error 13: ". With no
    // routine name, the text stays on a single line.
    EXPECT_EQ(Util().MostrarError(ErrorEjecucion::De(err::kTiposNoCoinciden)), resp::kOmitir);
    ASSERT_EQ(guion_->Cajas().size(), 1);
    EXPECT_TRUE(guion_->Cajas()[0].texto.startsWith(QStringLiteral("Error 13: ")));
    EXPECT_FALSE(guion_->Cajas()[0].texto.contains(u'\n'));

    guion_->Olvidar();
    guion_->ResponderCon(resp::kAceptar);
    // A third argument replaces the default box style.
    EXPECT_EQ(Util().MostrarError(ErrorEjecucion::De(err::kDesbordamiento), QString(),
                                  estilo::kOk | estilo::kExclamacion),
              resp::kAceptar);
    ASSERT_EQ(guion_->Cajas().size(), 1);
    EXPECT_EQ(guion_->Cajas()[0].estilo, estilo::kOk | estilo::kExclamacion);
}

TEST(SuiteControles, IndicePorNombreDeCampo) {
    QWidget ventana;
    // Widgets are parented to ventana, which deletes them when the test ends.
    auto* lista = new QLineEdit(&ventana);
    lista->setProperty("NombreCampo", QStringLiteral("ListaDesde"));
    lista->setObjectName(QStringLiteral("txtfields_0"));
    auto* rubro = new QLineEdit(&ventana);
    rubro->setProperty("NombreCampo", QStringLiteral("RubroDesde"));
    auto* margen = new QLineEdit(&ventana);
    // With no NombreCampo property set, the object name is the field name.
    margen->setObjectName(QStringLiteral("MargenHasta"));  // no field name: its object name
    auto* vacio = new QLineEdit(&ventana);
    // An empty NombreCampo also falls back to the object name, so this control is found as
    // "vacio".
    vacio->setProperty("NombreCampo", QString());
    vacio->setObjectName(QStringLiteral("Vacio"));
    // The nullptr entry is skipped but still takes a position, which puts rubro at index 2.
    const QList<QWidget*> controles{lista, nullptr, rubro, margen, vacio};

    // Names match without regard to case. A control with a field name is not found by its object
    // name: "txtfields_0" gives -1. Unknown or empty names give -1.
    const struct {
        const char* nombre;
        int indice;
    } casos[] = {
        {"listadesde", 0}, {"LISTADESDE", 0},   {"RubroDesde", 2},  {"margenhasta", 3},
        {"vacio", 4},      {"txtfields_0", -1}, {"RubroHasta", -1}, {"", -1},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Controles().IndiceControl(QString::fromUtf8(c.nombre), controles), c.indice)
            << c.nombre;
    }
    // An empty list gives -1.
    EXPECT_EQ(Controles().IndiceControl(QStringLiteral("ListaDesde"), {}), -1);
}

TEST(SuiteControles, EnterPasaAlSiguienteCampoYQuedaEnTrece) {
    QWidget ventana;
    // Layout order sets the focus chain that Enter walks.
    auto* disposicion = new QVBoxLayout(&ventana);
    auto* desde = new QLineEdit(&ventana);
    auto* apagado = new QLineEdit(&ventana);
    apagado->setEnabled(false);
    auto* sinFoco = new QLineEdit(&ventana);
    sinFoco->setFocusPolicy(Qt::NoFocus);
    auto* hasta = new QLineEdit(&ventana);
    auto* boton = new QPushButton(QStringLiteral("Aceptar"), &ventana);
    for (QWidget* w : {static_cast<QWidget*>(desde), static_cast<QWidget*>(apagado),
                       static_cast<QWidget*>(sinFoco), static_cast<QWidget*>(hasta),
                       static_cast<QWidget*>(boton)}) {
        disposicion->addWidget(w);
    }
    // The window is shown and pending events processed so setFocus takes effect on the offscreen
    // platform. The assertion stops the test if it did not.
    ventana.show();
    QApplication::processEvents();
    desde->setFocus();
    ASSERT_EQ(ventana.focusWidget(), desde);

    int tecla = 'a';
    // A key other than 13 leaves both the key and the focus as they were.
    Controles().TeclaCampo(desde, tecla);
    EXPECT_EQ(tecla, 'a');
    EXPECT_EQ(ventana.focusWidget(), desde);

    tecla = 13;
    // Enter moves focus to the next field that is enabled and accepts focus. The key code stays 13
    // and is not cleared.
    Controles().TeclaCampo(desde, tecla);
    EXPECT_EQ(tecla, 13);
    EXPECT_EQ(ventana.focusWidget(), hasta);  // disabled and no-focus fields are passed over

    // Enter from the last field moves on to the button, so the walk is not limited to line edits.
    Controles().TeclaCampo(hasta, tecla);
    EXPECT_EQ(ventana.focusWidget(), boton);

    // TeclaCampoAbajo leaves every code unchanged, including Enter, Tab, Escape and 0.
    for (int codigo : {13, 9, 27, int{'x'}, 0}) {
        int abajo = codigo;
        Controles().TeclaCampoAbajo(abajo);
        EXPECT_EQ(abajo, codigo);
    }

    // Nothing is read back from the window operations; the window stays usable.
    Util().AplicarEstilo(&ventana, false);
    // An empty window name is passed. Afterwards the window is still visible.
    Util().CerrarVentana(&ventana, QString());
    EXPECT_TRUE(ventana.isVisible());
}

}  // namespace
}  // namespace margenes

int main(int argc, char** argv) {
    // The offscreen platform lets widgets run without a display. A platform already named in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication must exist before any QWidget is built in the tests.
    QApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
