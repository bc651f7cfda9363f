// The lookup-definition file: its 1202-byte records, the default catalogue appended to it, and
// finding the definition of a table, on real files in a temporary folder.
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include "lookup/definiciones.h"
#include "lookup/lib_clscons3.h"
#include "runtime/error_ejecucion.h"

namespace margenes {
namespace {

// Pads with blanks to `ancho` and, because the third argument is true, also cuts longer text.
// Every field therefore comes out exactly `ancho` bytes: "ab" at width 4 gives "ab  ", and 120
// letters at width 100 give 100.
QByteArray Campo(const QByteArray& texto, int ancho) {
    return texto.leftJustified(ancho, ' ', true);
}

// The byte layout the tests compare against is entity 100, table 100, fields 500 and filter 500,
// then CR LF. That makes 1202 bytes per record, with the table field starting at offset 100 and
// the filter at offset 700.
QByteArray RegistroEsperado(const QByteArray& entidad, const QByteArray& tabla,
                            const QByteArray& campos, const QByteArray& filtro = {}) {
    return Campo(entidad, 100) + Campo(tabla, 100) + Campo(campos, 500) + Campo(filtro, 500) +
           "\r\n";
}

// An unreadable or missing file gives an empty array, so a failed write shows up later as a size
// mismatch and not as a crash in the helper.
QByteArray Leer(const QString& ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Truncate lets one path be rewritten with shorter content, as the loop in ArchivosIncompletos
// needs. The ASSERTs only leave this helper; the calling test goes on.
void Escribir(const QString& ruta, const QByteArray& bytes) {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Each test gets its own definition file. The global path is pointed at it in SetUp and put back
// in TearDown, so later tests see the path they had before.
class Definiciones : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(carpeta_.isValid());
        ruta_ = carpeta_.filePath(QStringLiteral("consultas.kxw"));
        // The previous path is saved before the override, because TearDown restores exactly this
        // value.
        anterior_ = Consultas().gRutaMascaraConsultas;
        Consultas().gRutaMascaraConsultas = ruta_;
    }
    void TearDown() override { Consultas().gRutaMascaraConsultas = anterior_; }

    QTemporaryDir carpeta_;
    QString ruta_;
    QString anterior_;
};

// The round trip keeps the widths. Registro writes one Latin-1 byte per character, cuts 120
// letters to 100 and pads the rest. DesdeRegistro hands every field back at its full width, blanks
// included, not trimmed.
TEST_F(Definiciones, DisposicionDelRegistro) {
    MascaraConsulta m;
    m.Entidad = QStringLiteral("  Año ");  // written as given, one Latin-1 byte per character
    m.Tabla = QString(120, u'T');          // cut at its width
    m.Campos = QStringLiteral("|A|B|");
    m.Filtro = QStringLiteral("X = 'ñ'");
    const QByteArray r = m.Registro();
    ASSERT_EQ(r.size(), 1202);
    EXPECT_EQ(r, RegistroEsperado("  A\xF1o ", QByteArray(100, 'T'), "|A|B|", "X = '\xF1'"));

    const MascaraConsulta leido = MascaraConsulta::DesdeRegistro(r);
    EXPECT_EQ(leido.Entidad, QStringLiteral("  Año ").leftJustified(100));
    EXPECT_EQ(leido.Tabla, QString(100, u'T'));
    EXPECT_EQ(leido.Campos, QStringLiteral("|A|B|").leftJustified(500));
    EXPECT_EQ(leido.Filtro, QStringLiteral("X = 'ñ'").leftJustified(500));
}

// A new file receives the default catalogue of 11 records: 11 × 1202 = 13222 bytes. Record n
// starts at (n − 1) × 1202, so record 4 starts at 3606.
TEST_F(Definiciones, CatalogoPredeterminadoEnArchivoNuevo) {
    CrearMascarasConsultas();
    const QByteArray bytes = Leer(ruta_);
    ASSERT_EQ(bytes.size(), 13222);
    const auto registro = [&](int n) { return bytes.mid((n - 1) * 1202, 1202); };
    EXPECT_EQ(registro(1),
              RegistroEsperado("ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|"));
    EXPECT_EQ(registro(2),
              RegistroEsperado("CLIENTES", "VT_CLIENTES", "|RAZON_SOCIAL|CODIGO|CONTACTO|"));
    EXPECT_EQ(registro(4), RegistroEsperado("CONTACTOS", "MA_CONTACTOS",
                                            "|Nombre_y_Apellido|Domicilio|Localidad|Telefono|"));
    EXPECT_EQ(registro(9), RegistroEsperado("TAREAS", "V_TA_Tareas", "|Descripcion|IdTarea|"));
    EXPECT_EQ(registro(10),
              RegistroEsperado("UnidadNegocio", "V_TA_UnidadNegocio", "|Descripcion|Codigo|"));
    EXPECT_EQ(registro(11),
              RegistroEsperado("DEPOSITO", "V_TA_DEPOSITO", "|Descripcion|IdDeposito|"));
    // The table field of every default record, in file order. The filter field (bytes 700 to 1199)
    // is blank in all of them.
    const char* tablas[] = {"V_MA_ARTICULOS",      "VT_CLIENTES",     "VT_PROVEEDORES",
                            "MA_CONTACTOS",        "V_TA_VENDEDORES", "V_TA_TECNICOS",
                            "V_MA_MANTENIMIENTOS", "MA_CUENTAS",      "V_TA_Tareas",
                            "V_TA_UnidadNegocio",  "V_TA_DEPOSITO"};
    for (int n = 1; n <= 11; ++n) {
        EXPECT_EQ(registro(n).mid(100, 100), Campo(tablas[n - 1], 100)) << n;
        EXPECT_EQ(registro(n).mid(700, 500), QByteArray(500, ' ')) << n;  // no condition
        EXPECT_EQ(registro(n).right(2), QByteArray("\r\n")) << n;
    }
}

// The catalogue is appended after the records already present, not written over them. Three old
// records plus 11 gives 14 × 1202 bytes, and ARTICULOS lands at offset 3 × 1202 = 3606.
TEST_F(Definiciones, CatalogoAgregadoTrasTresRegistros) {
    QByteArray previos;
    for (const char* t : {"UNO", "DOS", "TRES"}) previos += RegistroEsperado("E", t, "|C|");
    Escribir(ruta_, previos);
    CrearMascarasConsultas();
    const QByteArray bytes = Leer(ruta_);
    ASSERT_EQ(bytes.size(), 14 * 1202);
    EXPECT_EQ(bytes.left(3 * 1202), previos);
    EXPECT_EQ(bytes.mid(3 * 1202, 1202),
              RegistroEsperado("ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|"));
    EXPECT_EQ(bytes.mid(13 * 1202, 1202),
              RegistroEsperado("DEPOSITO", "V_TA_DEPOSITO", "|Descripcion|IdDeposito|"));
}

// The parent folders do not exist, so the file cannot be created; CrearMascarasConsultas reports
// this by throwing ErrorEjecucion.
TEST_F(Definiciones, ArchivoQueNoSePuedeEscribir) {
    Consultas().gRutaMascaraConsultas = carpeta_.filePath(QStringLiteral("no/existe/c.kxw"));
    EXPECT_THROW(CrearMascarasConsultas(), ErrorEjecucion);
}

TEST_F(Definiciones, BusquedaDeUnaTabla) {
    // Bytes 0 and 255 around a stored name, as other programs leave them.
    QByteArray sucia = RegistroEsperado("X", "", "|ID|", "");
    // Twelve bytes of the table field are overwritten, starting at its first byte. The (const
    // char*, size) constructor keeps the embedded zero byte that a plain C string would end at.
    sucia.replace(100, 12, QByteArray("\0V_SUCIA\xFF  ", 12));
    // The same is done at offset 700, the start of the filter field: a 255 byte before the text
    // and zero bytes after it.
    sucia.replace(700, 12,
                  QByteArray("\xFF"
                             " A = 1 \0\0\0\0",
                             12));
    const QByteArray bytes = RegistroEsperado("E1", "v_ma_articulos", "|DESCRIPCION|") +
                             RegistroEsperado("E2", "V_MA_ARTICULOS", "|OTRA|") + sucia;
    Escribir(ruta_, bytes);

    // Any case, blanks around the request; the first record wins.
    const auto m = BuscarMascara(ruta_, QStringLiteral("  V_MA_Articulos "));
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->Tabla, QStringLiteral("v_ma_articulos"));
    // Campos comes back padded to 500 while Tabla is trimmed and a blank filter becomes an empty
    // string. The lookup cleans Tabla and Filtro but hands Campos back as stored.
    EXPECT_EQ(m->Campos, QStringLiteral("|DESCRIPCION|").leftJustified(500));  // as stored
    EXPECT_EQ(m->Filtro, QString());

    const auto s = BuscarMascara(ruta_, QStringLiteral("v_sucia"));
    ASSERT_TRUE(s.has_value());
    // The zero and 255 bytes around the stored name and filter are removed along with the blanks,
    // so "v_sucia" finds "V_SUCIA".
    EXPECT_EQ(s->Tabla, QStringLiteral("V_SUCIA"));
    EXPECT_EQ(s->Filtro, QStringLiteral("A = 1"));

    // A prefix of a stored name does not match; the whole trimmed name must be equal.
    EXPECT_FALSE(BuscarMascara(ruta_, QStringLiteral("V_MA")).has_value());
}

// Only whole 1202-byte records are read. An empty file or a 300-byte fragment finds nothing, a
// trailing record one byte short is ignored while the complete one before it is found, and a
// missing file gives no value instead of an error.
TEST_F(Definiciones, ArchivosIncompletos) {
    struct Caso {
        const char* nombre;
        QByteArray contenido;
        bool primera;  // "PRIMERA" found
        bool segunda;  // "SEGUNDA" found
    };
    const QByteArray primera = RegistroEsperado("E", "PRIMERA", "|A|");
    const QByteArray segunda = RegistroEsperado("E", "SEGUNDA", "|B|");
    const Caso casos[] = {
        {"vacio", QByteArray(), false, false},
        {"menor que un registro", primera.left(300), false, false},
        {"ultimo registro parcial", primera + segunda.left(1201), true, false},
        {"completo", primera + segunda, true, true},
    };
    // Each case rewrites the same path, which Escribir truncates first, so earlier cases leave
    // nothing behind.
    for (const Caso& c : casos) {
        Escribir(ruta_, c.contenido);
        EXPECT_EQ(BuscarMascara(ruta_, QStringLiteral("PRIMERA")).has_value(), c.primera)
            << c.nombre;
        EXPECT_EQ(BuscarMascara(ruta_, QStringLiteral("SEGUNDA")).has_value(), c.segunda)
            << c.nombre;
    }
    EXPECT_FALSE(
        BuscarMascara(carpeta_.filePath(QStringLiteral("falta.kxw")), QStringLiteral("PRIMERA"))
            .has_value());
}

}  // namespace
}  // namespace margenes
