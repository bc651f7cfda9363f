// The margin table: which articles are selected, their prices net of VAT and margins, the
// threshold, the per-user rows, cancelling, and the error handler's answers. Checked on a small
// fixture database and, against an independent computation, on a generated demo database.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <functional>
#include <memory>

#include "db/db_dll.h"
#include "motor_prueba.h"
#include "platform/db/codigos.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/db/sqlite/esquema.h"
#include "platform/db/sqlite/motor_sqlite.h"
#include "platform/ui/ui_guion.h"
#include "progress/dll_display.h"
#include "progress/lbf_ctrl_display.h"
#include "report/frm_rp_quenaro.h"
#include "report/margin_table.h"
#include "runtime/fin.h"
#include "runtime/paso.h"
#include "runtime/texto.h"

namespace margenes {
namespace {

using FinDelPrograma = FinDePrograma;

// The scripted Ui, with two hooks: one runs before a box is answered, one on every event pump.
class UiPrueba : public UiGuion {
  public:
    std::function<void(const QString& texto)> antesDeResponder;
    std::function<void()> alProcesar;

    int MsgBox(const QString& texto, int estilo, const QString& titulo) override {
        if (antesDeResponder) antesDeResponder(texto);
        return UiGuion::MsgBox(texto, estilo, titulo);
    }
    void DoEvents() override {
        UiGuion::DoEvents();
        if (alProcesar) alProcesar();
    }
};

QString Txt(const char* t) {
    return QString::fromUtf8(t);
}

QString Q(const QString& t) {
    return u'\'' + QString(t).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Money compared at the four decimals the table keeps.
qint64 Diezmilesimos(double v) {
    return std::llround(v * 10000.0);
}

// A date column as ISO text, however the engine hands it over.
QString FechaIso(const Valor& v) {
    if (v.EsNulo()) return QString();
    if (v.tipo() == Valor::Tipo::Fecha) return v.ComoFecha().date().toString(Qt::ISODate);
    return v.ComoTexto().left(10);
}

// One stored row of Aux_Articulos.
struct Fila {
    double precioref = 0, margen = 0, auxiliar = 0;
    double precio[4] = {};
    QString deposito, fecha, usuario;
};

// The rows stored under `clave`, by article code.
double Doble(const Valor& v) {
    return v.EsNulo() ? 0 : v.ComoDoble();
}

QMap<QString, Fila> FilasDe(db::Connection& c, const QString& clave) {
    QMap<QString, Fila> filas;
    auto rs = c.Execute(
        QStringLiteral("SELECT idarticulo, precioref, margen, auxiliar, precio1, precio2, precio3, "
                       "precio4, deposito, fecha, usuario FROM Aux_Articulos WHERE usuario = ") +
        Q(clave));
    for (; !rs->Eof(); rs->MoveNext()) {
        Fila f;
        f.precioref = Doble((*rs)[QStringLiteral("precioref")]);
        f.margen = Doble((*rs)[QStringLiteral("margen")]);
        f.auxiliar = Doble((*rs)[QStringLiteral("auxiliar")]);
        for (int i = 0; i < 4; ++i)
            f.precio[i] = Doble((*rs)[QStringLiteral("precio%1").arg(i + 1)]);
        f.deposito = (*rs)[QStringLiteral("deposito")].ComoTexto();
        f.fecha = FechaIso((*rs)[QStringLiteral("fecha")]);
        f.usuario = (*rs)[QStringLiteral("usuario")].ComoTexto();
        filas.insert((*rs)[QStringLiteral("idarticulo")].ComoTexto(), f);
    }
    return filas;
}

QSet<QString> Codigos(const QMap<QString, Fila>& filas) {
    const QStringList lista = filas.keys();
    return QSet<QString>(lista.begin(), lista.end());
}

QSet<QString> Conjunto(std::initializer_list<const char*> codigos) {
    QSet<QString> s;
    for (const char* c : codigos) s.insert(Txt(c));
    return s;
}

void Poner(frmRp_Quenaro& v, const QString& nombre, const QString& texto) {
    for (QLineEdit* campo : v.txtfields) {
        if (IgualTexto(campo->property("NombreCampo").toString(), nombre)) {
            campo->setText(texto);
            return;
        }
    }
    ADD_FAILURE() << "no field " << nombre.toStdString();
}

void Limpiar(frmRp_Quenaro& v) {
    for (QLineEdit* campo : v.txtfields) campo->clear();
    v.ChkArticulosEnOferta->setChecked(false);
}

// An article of the fixture. Prices of the reference and compared lists: class N is N times
// the class-1 price, so a class shows in every value.
struct Articulo {
    const char* codigo;
    double costo;
    double tasa;
    int exento;  // -1 Null
    const char* rubro = "   1";
    const char* familia = "1101";
    const char* proveedor = "200001";
    const char* tipo = "   1";
    int suspendido = 0;
    int ofertaDesde = -999;  // days from today; -999 none
    int ofertaHasta = -999;
};

struct PrecioFijo {
    const char* codigo;
    const char* lista;
    int conIva;  // -1 Null
    double precio;
};

const Articulo kArticulos[] = {
    {"CERO5", 0, 21, 0},
    {"CERO0", 0, 21, 0},
    {"IVA121", 80, 21, 0},
    {"TASA0", 50, 0, 0},
    {"EXENTO", 100, 21, 1},
    {"PORFILA", 100, 21, 0},
    {"EXNULO", 50, 21, -1},
    {"M1499", 100, 21, 0},
    {"M15", 100, 21, 0},
    {"DECIMAL", 3, 21, 0},
    {"SUSP", 10, 21, 0, "   1", "1101", "200001", "   1", 1},
    {"SINLISTA1", 10, 21, 0},
    // For the filters.
    {"R2", 10, 21, 0, "   2", "12", "200002", "   2"},
    {"R3", 10, 21, 0, "   3", "1201", "200003", "   3"},
    {"R5", 10, 21, 0, "   5", "15", "200005", "   5"},
    {"F2", 10, 21, 0, "  12", "2", "200010", "  12"},
    {"F120", 10, 21, 0, "   1", "120105", "200001", "   1"},
    {"OVIGENTE", 10, 21, 0, "   1", "1101", "200001", "   1", 0, -5, 5},
    {"OHOY", 10, 21, 0, "   1", "1101", "200001", "   1", 0, 0, 7},
    {"OTERMINA", 10, 21, 0, "   1", "1101", "200001", "   1", 0, -7, 0},
    {"OPASADA", 10, 21, 0, "   1", "1101", "200001", "   1", 0, -30, -10},
    {"OFUTURA", 10, 21, 0, "   1", "1101", "200001", "   1", 0, 3, 10},
};

const PrecioFijo kPrecios[] = {
    {"CERO5", "   1", 0, 5},      {"CERO0", "   1", 0, 0},      {"IVA121", "   1", 1, 121},
    {"TASA0", "   1", 1, 110.5},  {"TASA0", "   2", 1, 221},    {"EXENTO", "   1", 1, 121},
    {"EXENTO", "   2", 1, 60.5},  {"PORFILA", "   1", 1, 242},  {"PORFILA", "   2", 0, 150},
    {"PORFILA", "   3", -1, 300}, {"PORFILA", "   4", 1, 121},  {"EXNULO", "   1", 1, 121},
    {"M1499", "   1", 0, 114.99}, {"M15", "   1", 0, 115},      {"DECIMAL", "   1", 1, 10},
    {"SUSP", "   1", 0, 20},      {"SINLISTA1", "   2", 0, 20}, {"R2", "   1", 0, 20},
    {"R2", "   9", 0, 10},        {"R3", "   1", 0, 20},        {"R5", "   1", 0, 20},
    {"F2", "   1", 0, 20},        {"F120", "   1", 0, 20},      {"OVIGENTE", "   1", 0, 20},
    {"OHOY", "   1", 0, 20},      {"OTERMINA", "   1", 0, 20},  {"OPASADA", "   1", 0, 20},
    {"OFUTURA", "   1", 0, 20},
};

// The articles of the price and margin cases, without the filter ones.
const QSet<QString> kCalculo = Conjunto({"CERO5", "CERO0", "IVA121", "TASA0", "EXENTO", "PORFILA",
                                         "EXNULO", "M1499", "M15", "DECIMAL"});
const QSet<QString> kFiltro = Conjunto(
    {"R2", "R3", "R5", "F2", "F120", "OVIGENTE", "OHOY", "OTERMINA", "OPASADA", "OFUTURA"});

const QString kOtraClave = QStringLiteral("OTRA PC|ana|margenes");

// A demo database made by the generator, once per test program for each size and seed.
QString Demo(int articulos, int semilla) {
    static QTemporaryDir carpeta;
    static QMap<QPair<int, int>, QString> hechas;
    const auto clave = qMakePair(articulos, semilla);
    if (hechas.contains(clave)) return hechas.value(clave);
    const QString archivo =
        carpeta.filePath(QStringLiteral("demo_%1_%2.db").arg(articulos).arg(semilla));
    QProcess generador;
    generador.start(
        QStringLiteral(MARGENES_DEMO),
        {QStringLiteral("--articulos"), QString::number(articulos), QStringLiteral("--semilla"),
         QString::number(semilla), QStringLiteral("--salida"), archivo});
    if (!generador.waitForFinished(300000) || generador.exitCode() != 0) {
        ADD_FAILURE() << "el generador falló: " << generador.readAllStandardError().toStdString();
        return QString();
    }
    hechas.insert(clave, archivo);
    return archivo;
}

class TablaMargenes : public prueba::MotorPrueba {
  protected:
    void SetUp() override {
        MotorPrueba::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(carpeta_.isValid());
        qputenv("MARGENES_CARPETA", carpeta_.path().toUtf8());
        lector_.Open(TextoConexion());
        CargarFixture();
        auto guion = std::make_unique<UiPrueba>();
        guion_ = guion.get();
        anterior_ = InstalarUi(std::move(guion));
        InstalarTerminacion([](int estado) { throw FinDelPrograma{estado}; });
        DB().Reiniciar();
        ventana_ = std::make_unique<frmRp_Quenaro>();
        Limpiar(*ventana_);
        Poner(*ventana_, QStringLiteral("ListaDesde"), QStringLiteral("1"));
    }
    void TearDown() override {
        ventana_.reset();
        Display().CartelCerrar();
        DB().Reiniciar();
        InstalarTerminacion({});
        InstalarUi(std::move(anterior_));
        qunsetenv("MARGENES_CARPETA");
        if (lector_.State() == db::kStateOpen) lector_.Close();
        MotorPrueba::TearDown();
    }

    void Sql(const QString& sql) { lector_.Execute(sql); }

    // The run goes on a copy of a generated demo database in place of the fixture.
    void UsarDemo(int articulos, int semilla) {
        const QString archivo = Demo(articulos, semilla);
        ASSERT_FALSE(archivo.isEmpty());
        lector_.Close();
        base_ = std::make_unique<prueba::BaseNueva>(motor(), archivo);
        lector_.Open(TextoConexion());
    }

    // From now on the database refuses to store the article `codigo` with the message
    // "articulo rechazado", until Aceptar(). The embedded engine takes a trigger straight (the
    // statement translator has no form for a trigger's body); the server a check constraint of
    // that name, kept off the rows already there.
    void Rechazar(const QString& codigo) {
        if (Incorporado()) {
            Ddl(QStringLiteral("CREATE TRIGGER TR_Rechazo BEFORE INSERT ON Aux_Articulos WHEN "
                               "NEW.idarticulo = %1 BEGIN SELECT RAISE(ABORT, 'articulo "
                               "rechazado'); END")
                    .arg(Q(codigo)));
        } else {
            Sql(QStringLiteral("ALTER TABLE Aux_Articulos ADD CONSTRAINT \"articulo rechazado\" "
                               "CHECK (idarticulo <> %1) NOT VALID")
                    .arg(Q(codigo)));
        }
    }
    void Aceptar() {
        if (Incorporado()) {
            Ddl(QStringLiteral("DROP TRIGGER TR_Rechazo"));
        } else {
            Sql(QStringLiteral("ALTER TABLE Aux_Articulos DROP CONSTRAINT \"articulo rechazado\""));
        }
    }

    void Ddl(const QString& sql) {
        sqlite3* base = nullptr;
        ASSERT_EQ(sqlite3_open_v2(base_->Nombre().toUtf8().constData(), &base,
                                  SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        db::RegistrarComparacionServidor(base);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(base, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
            << (error != nullptr ? error : "");
        sqlite3_free(error);
        sqlite3_close_v2(base);
    }

    void CargarFixture() {
        Sql(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '10.5' WHERE CLAVE = 'PIVA'"));
        Sql(QStringLiteral(
            "INSERT INTO MA_PRECIOSCAB (IdLista, Nombre, TipoLista) VALUES ('   1', 'Publico', "
            "'V'), ('   2', 'Mayorista', 'V'), ('   3', 'Gremio', 'V'), ('   4', 'Tarjeta', 'V'), "
            "('   9', 'Costo', 'C')"));
        const QDate hoy = QDate::currentDate();
        const auto fecha = [&](int dias) {
            return dias == -999 ? QStringLiteral("NULL")
                                : Q(hoy.addDays(dias).toString(Qt::ISODate));
        };
        for (const Articulo& a : kArticulos) {
            Sql(QStringLiteral(
                    "INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, Rubro, IdFamilia, "
                    "CuentaProveedor, Tipo, Costo, TasaIva, Exento, MkTeorico, "
                    "Suspendido, FhOfertaDesde, FhOfertaHasta) VALUES (%1, %1, %2, %3, "
                    "%4, %5, %6, %7, %8, 30, %9, %10, %11)")
                    .arg(Q(Txt(a.codigo)), Q(Txt(a.rubro)), Q(Txt(a.familia)), Q(Txt(a.proveedor)),
                         Q(Txt(a.tipo)), QString::number(a.costo), QString::number(a.tasa),
                         a.exento < 0 ? QStringLiteral("NULL") : QString::number(a.exento),
                         QString::number(a.suspendido))
                    .arg(fecha(a.ofertaDesde), fecha(a.ofertaHasta)));
        }
        for (const PrecioFijo& p : kPrecios) {
            QString clases;
            for (int c = 1; c <= 8; ++c) clases += u',' + QString::number(p.precio * c, 'g', 17);
            Sql(QStringLiteral("INSERT INTO MA_PRECIOS (IdArticulo, IdLista, ConIva, Precio1, "
                               "Precio2, Precio3, Precio4, Precio5, Precio6, Precio7, Precio8) "
                               "VALUES (%1, %2, %3%4)")
                    .arg(Q(Txt(p.codigo)), Q(Txt(p.lista)),
                         p.conIva < 0 ? QStringLiteral("NULL") : QString::number(p.conIva),
                         clases));
        }
        // Rows of another user, which no run of ours may touch.
        Sql(QStringLiteral("INSERT INTO Aux_Articulos (deposito, fecha, idarticulo, precioref, "
                           "usuario) VALUES ('dep', '2020-01-01', 'AJENO', 1, ") +
            Q(kOtraClave) + u')');
    }

    // As the start-up connects: the embedded engine by its file, the server by the connection
    // text made from the command text.
    void Conectar(const QString& usuario = QStringLiteral("ana")) {
        DB().gDBName = base_->Nombre();
        DB().gUsuario = usuario;
        DB().gUserPassWord = QStringLiteral("clave");
        QString cadena;
        if (Incorporado()) {
            DB().gServidor = QStringLiteral("sqlite");
        } else {
            DB().gServidor = QStringLiteral("127.0.0.1");
            DB().gProveedor = QStringLiteral("PostgreSQL");
            cadena = TextoConexion();
        }
        DB().OpenServerADODB(false, 3, cadena, true, true);
        ASSERT_TRUE(DB().gOpenFlag);
    }

    // Old rows of this user, which every run replaces.
    void FilasViejas() {
        Sql(QStringLiteral("INSERT INTO Aux_Articulos (deposito, fecha, idarticulo, precioref, "
                           "usuario) VALUES ('dep', '2020-01-01', 'VIEJO', 1, ") +
            Q(ClaveUsuario()) + u')');
    }

    bool Correr(qint16 clase = 1, std::array<QString, 5> listas = {
                                      QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                      QStringLiteral("4"), QString()}) {
        return VerificaCampos(*ventana_, clase, listas);
    }

    QMap<QString, Fila> Guardadas() { return FilasDe(lector_, ClaveUsuario()); }

    int FilasAjenas() {
        auto rs = lector_.Execute(
            QStringLiteral("SELECT COUNT(*) AS n FROM Aux_Articulos WHERE usuario = ") +
            Q(kOtraClave));
        return static_cast<int>((*rs)[QStringLiteral("n")].ComoEntero());
    }

    QTemporaryDir carpeta_;
    db::Connection lector_;
    UiPrueba* guion_ = nullptr;
    std::unique_ptr<Ui> anterior_;
    std::unique_ptr<frmRp_Quenaro> ventana_;
};

TEST_P(TablaMargenes, LaClaveEsEquipoUsuarioYPrograma) {
    DB().gUsuario = QStringLiteral(" ana ");
    EXPECT_EQ(ClaveUsuario(),
              Recortar(QSysInfo::machineHostName() + QStringLiteral("| ana |test_margin_table")));
}

// Every selected article with its reference price and the four compared prices net of VAT, and
// its margin over cost; every row under the user's key, with the date of today.
TEST_P(TablaMargenes, PreciosNetosYMargenes) {
    Conectar();
    FilasViejas();
    struct Esperado {
        const char* codigo;
        double ref, margen, p1, p2, p3, p4;
    };
    const Esperado esperados[] = {
        {"CERO5", 5, 100, 5, 0, 0, 0},      // no cost: 100
        {"CERO0", 0, 0, 0, 0, 0, 0},        // no cost, no price: 0
        {"IVA121", 100, 25, 100, 0, 0, 0},  // 121 with 21% VAT over a cost of 80
        // Rate 0: the configured 10.5.
        {"TASA0", 100, 100, 100, 200, 0, 0},
        // Exempt: nothing taken off, whatever its rate.
        {"EXENTO", 121, 21, 121, 60.5, 0, 0},
        // Each list by its own row's flag; a Null flag is no VAT.
        {"PORFILA", 200, 100, 200, 150, 300, 100},
        {"EXNULO", 100, 100, 100, 0, 0, 0},  // a Null exempt flag is not exempt
        {"M1499", 114.99, 14.99, 114.99, 0, 0, 0},
        {"M15", 115, 15, 115, 0, 0, 0},
        {"DECIMAL", 8.2645, 175.4821, 8.2645, 0, 0, 0},  // 10 / 1.21 over 3
    };

    EXPECT_FALSE(Correr());

    const QMap<QString, Fila> filas = Guardadas();
    EXPECT_EQ(Codigos(filas), kCalculo + kFiltro);  // suspended and list-less ones left out
    for (const Esperado& e : esperados) {
        SCOPED_TRACE(e.codigo);
        ASSERT_TRUE(filas.contains(Txt(e.codigo)));
        const Fila& f = filas[Txt(e.codigo)];
        EXPECT_EQ(Diezmilesimos(f.precioref), Diezmilesimos(e.ref));
        EXPECT_EQ(Diezmilesimos(f.margen), Diezmilesimos(e.margen));
        const double p[4] = {e.p1, e.p2, e.p3, e.p4};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Diezmilesimos(f.precio[i]), Diezmilesimos(p[i])) << i;
    }
    for (const Fila& f : filas) {
        EXPECT_EQ(f.deposito, QStringLiteral("dep"));
        EXPECT_EQ(f.fecha, QDate::currentDate().toString(Qt::ISODate));
        EXPECT_EQ(f.auxiliar, 0);
        EXPECT_EQ(f.usuario, ClaveUsuario());
    }
    EXPECT_EQ(FilasAjenas(), 1);
    EXPECT_TRUE(guion_->Cajas().isEmpty());
    // The window stays alive: events are let through, at the first article at least.
    EXPECT_GE(guion_->EventosProcesados(), 1);
}

TEST_P(TablaMargenes, LaClaseEligeLaColumnaDePrecio) {
    Conectar();
    EXPECT_FALSE(Correr(3));
    const Fila f = Guardadas().value(QStringLiteral("IVA121"));
    EXPECT_EQ(Diezmilesimos(f.precioref), Diezmilesimos(300));  // 363 / 1.21
    EXPECT_EQ(Diezmilesimos(f.margen), Diezmilesimos(275));
    EXPECT_EQ(Diezmilesimos(f.precio[0]), Diezmilesimos(300));
}

TEST_P(TablaMargenes, SoloDosListasDejanCeroLasOtras) {
    Conectar();
    EXPECT_FALSE(
        Correr(1, {QStringLiteral("1"), QStringLiteral("2"), QString(), QString(), QString()}));
    const Fila f = Guardadas().value(QStringLiteral("PORFILA"));
    EXPECT_EQ(Diezmilesimos(f.precio[0]), Diezmilesimos(200));
    EXPECT_EQ(Diezmilesimos(f.precio[1]), Diezmilesimos(150));
    EXPECT_EQ(f.precio[2], 0);
    EXPECT_EQ(f.precio[3], 0);
}

// The threshold keeps the articles strictly under it; empty, 0 or no number keeps them all.
TEST_P(TablaMargenes, Umbral) {
    Conectar();
    struct Caso {
        const char* tope;
        QSet<QString> esperados;
    };
    const QSet<QString> todos = kCalculo + kFiltro;
    // The filter articles sell at 20 over a cost of 10: margin 100.
    const Caso casos[] = {
        {"", todos},
        {"0", todos},
        {"abc", todos},
        {"15", Conjunto({"CERO0", "M1499"})},                     // 15 itself is not under 15
        {" 25 ", Conjunto({"CERO0", "M1499", "M15", "EXENTO"})},  // IVA121 is at 25
        // A decimal comma counts: 25.1 takes IVA121 in, where "25" would leave it out.
        {"25,1", Conjunto({"CERO0", "M1499", "M15", "EXENTO", "IVA121"})},
        {"25.1", Conjunto({"CERO0", "M1499", "M15", "EXENTO", "IVA121"})},
        {"-1", {}},
        {"1e3", todos},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tope);
        Poner(*ventana_, QStringLiteral("MargenHasta"), Txt(c.tope));
        EXPECT_FALSE(Correr());
        EXPECT_EQ(Codigos(Guardadas()), c.esperados);
    }
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

// The filter fields, and texts that look like SQL, which must be compared as plain text.
TEST_P(TablaMargenes, Filtros) {
    Conectar();
    struct Caso {
        const char* nombre;
        std::vector<std::pair<const char*, const char*>> campos;
        bool oferta;
        QSet<QString> esperados;
    };
    const Caso casos[] = {
        {"rubros por codigo",
         {{"RubroDesde", "2"}, {"RubroHasta", "5"}},
         false,
         Conjunto({"R2", "R3", "R5"})},
        {"rubro desde", {{"rubrodesde", "2"}}, false, Conjunto({"R2", "R3", "R5", "F2"})},
        {"familia con comodin",
         {{"FamiliaDesde", "12*"}, {"FamiliaHasta", "20"}},
         false,
         Conjunto({"R2", "R3", "F120"})},
        {"el comodin no mira el hasta",
         {{"FamiliaDesde", "12*"}, {"FamiliaHasta", "1200"}},
         false,
         Conjunto({"R2", "R3", "F120"})},
        {"familias como texto",
         {{"FamiliaDesde", "12"}, {"FamiliaHasta", "15"}},
         false,
         Conjunto({"R2", "R3", "F120", "R5"})},
        {"proveedores",
         {{"ProveedorDesde", "200002"}, {"ProveedorHasta", "200005"}},
         false,
         Conjunto({"R2", "R3", "R5"})},
        {"marcas",
         {{"MarcaDesde", "3"}, {"MarcaHasta", "12"}},
         false,
         Conjunto({"R3", "R5", "F2"})},
        {"ofertas vigentes hoy", {}, true, Conjunto({"OVIGENTE", "OHOY", "OTERMINA"})},
        {"todo junto",
         {{"RubroHasta", "1"}, {"FamiliaDesde", "1*"}},
         true,
         Conjunto({"OVIGENTE", "OHOY", "OTERMINA"})},
        {"lista de costo", {{"ListaDesde", "9"}}, false, {}},
        {"comilla", {{"ProveedorDesde", "200005'"}}, false, Conjunto({"F2"})},
        {"comilla en el comodin", {{"FamiliaDesde", "1'2*"}}, false, {}},
        {"sentencia", {{"ProveedorDesde", "x'; DELETE FROM Aux_Articulos; --"}}, false, {}},
        {"punto y coma", {{"FamiliaDesde", "1;2*"}}, false, {}},
        {"porcentaje", {{"ProveedorHasta", "2000%"}}, false, {}},
        {"or", {{"RubroDesde", "' OR '1'='1"}, {"RubroHasta", "0"}}, false, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Limpiar(*ventana_);
        Poner(*ventana_, QStringLiteral("ListaDesde"), QStringLiteral("1"));
        for (const auto& [nombre, texto] : c.campos) Poner(*ventana_, Txt(nombre), Txt(texto));
        ventana_->ChkArticulosEnOferta->setChecked(c.oferta);
        EXPECT_FALSE(Correr());
        EXPECT_EQ(Codigos(Guardadas()), c.esperados);
        EXPECT_EQ(FilasAjenas(), 1);
    }
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

// No article passes: the old rows of the key still go, those of other keys stay. A quote in the
// user's name is part of the key.
TEST_P(TablaMargenes, SinArticulosBorraLasFilasViejas) {
    Conectar(QStringLiteral("o'brien"));
    FilasViejas();
    Sql(QStringLiteral("INSERT INTO Aux_Articulos (idarticulo, usuario) VALUES ('CASI', ") +
        Q(QSysInfo::machineHostName() + QStringLiteral("|o|test_margin_table")) + u')');
    Poner(*ventana_, QStringLiteral("RubroDesde"), QStringLiteral("99"));
    EXPECT_FALSE(Correr());
    EXPECT_TRUE(Guardadas().isEmpty());
    EXPECT_EQ(FilasAjenas(), 1);
    auto rs = lector_.Execute(
        QStringLiteral("SELECT COUNT(*) AS n FROM Aux_Articulos WHERE idarticulo = 'CASI'"));
    EXPECT_EQ((*rs)[QStringLiteral("n")].ComoEntero(), 1);

    Limpiar(*ventana_);
    Poner(*ventana_, QStringLiteral("ListaDesde"), QStringLiteral("1"));
    EXPECT_FALSE(Correr());
    EXPECT_EQ(Codigos(Guardadas()), kCalculo + kFiltro);
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

// The progress window shows each article with its position; a cancel keeps the rows stored
// before it and ends the run at the next article.
TEST_P(TablaMargenes, CancelarConservaLoGuardado) {
    Conectar();
    FilasViejas();
    QString titulo;
    QStringList articulos, posiciones, primeras;
    guion_->alProcesar = [&] {
        Lbf_CtrlDisplay* v = Display().Ventana();
        titulo = v->windowTitle();
        const QString pos = v->LblCtrol[2]->text();
        if (posiciones.isEmpty() || posiciones.last() != pos) {
            primeras << v->LblCtrol[0]->text();
            articulos << v->LblCtrol[1]->text();
            posiciones << pos;
        }
        if (pos.startsWith(QStringLiteral("3  de "))) v->CmdDisplayCancelar->click();
        // A slow window system: each pump outlasts the repaint interval, so every article is
        // shown, as in a run where every article takes that long.
        QThread::msleep(Dll_Display::kIntervaloRepintado + 10);
    };
    EXPECT_TRUE(Correr());
    guion_->alProcesar = nullptr;

    const int total = (kCalculo + kFiltro).size();
    EXPECT_EQ(titulo, QStringLiteral("Generando Auxiliar...."));
    const int primera = static_cast<int>(posiciones.indexOf(QStringLiteral("1  de %1").arg(total)));
    ASSERT_GE(primera, 0);
    // The run stops at the first article that sees the cancel: the third or the fourth,
    // depending on whether the click gets through before or after the third one's check.
    const int vistos = static_cast<int>(posiciones.size()) - primera;
    ASSERT_TRUE(vistos == 3 || vistos == 4) << vistos;
    for (int i = 0; i < vistos; ++i) {
        EXPECT_EQ(posiciones[primera + i], QStringLiteral("%1  de %2").arg(i + 1).arg(total));
        EXPECT_EQ(primeras[primera + i], QStringLiteral("Generando Auxiliar"));
    }
    // Stored: every article shown before the one that stopped the run.
    const QStringList antes = articulos.mid(primera, vistos - 1);
    EXPECT_EQ(Codigos(Guardadas()), QSet<QString>(antes.begin(), antes.end()));
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

// A long run refreshes the progress window at human speed: far fewer repaints and event pumps
// than articles, the first article shown at once.
// The pacing of the window, not the engine's: on the embedded engine only.
class TablaMargenesIncorporada : public TablaMargenes {};

TEST_P(TablaMargenesIncorporada, UnaCorridaLargaRepintaPocasVeces) {
    UsarDemo(4000, 1);
    Conectar();
    QStringList primeras;
    guion_->alProcesar = [&] {
        const QString posicion = Display().Ventana()->LblCtrol[2]->text();
        if (primeras.isEmpty() && !posicion.isEmpty()) primeras << posicion;
    };
    EXPECT_FALSE(Correr());
    guion_->alProcesar = nullptr;
    const auto guardadas = FilasDe(lector_, ClaveUsuario()).size();
    ASSERT_GT(guardadas, 1000);
    EXPECT_LT(Display().Repintados() * 10, guardadas);
    EXPECT_LT(guion_->EventosProcesados() * 10, guardadas);
    ASSERT_FALSE(primeras.isEmpty());
    EXPECT_TRUE(primeras.first().startsWith(QStringLiteral("1  de ")))
        << primeras.first().toStdString();
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

// A missing default rate fails the first step: the box of the handler, and each answer does
// what it says.
TEST_P(TablaMargenes, SinTasaPorDefecto) {
    Conectar();
    struct Caso {
        const char* nombre;
        int respuesta;
        bool reponer;  // the key comes back while the box is open
        int cajas;
        bool guarda;
        double refTasa0;
    };
    const Caso casos[] = {
        {"anular", resp::kAnular, false, 1, false, 0},
        {"omitir: sin tasa por defecto", resp::kOmitir, false, 1, true, 110.5},
        {"reintentar", resp::kReintentar, true, 1, true, 100},
        {"reintentar sin arreglo, luego anular", resp::kReintentar, false, 2, false, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Sql(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'PIVA'"));
        Sql(QStringLiteral("DELETE FROM Aux_Articulos WHERE usuario = ") + Q(ClaveUsuario()));
        FilasViejas();
        guion_->Olvidar();
        guion_->ResponderCon(c.respuesta);  // then Abort
        guion_->antesDeResponder = [&](const QString&) {
            if (c.reponer) {
                Sql(
                    QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('PIVA', "
                                   "'10.5')"));
            }
        };
        EXPECT_FALSE(Correr());
        guion_->antesDeResponder = nullptr;

        ASSERT_EQ(guion_->Cajas().size(), c.cajas);
        EXPECT_TRUE(guion_->Cajas()[0].texto.contains(QStringLiteral("VerificaCampos")));
        EXPECT_EQ(guion_->Cajas()[0].estilo & 7, estilo::kAnularReintentarOmitir);
        const QMap<QString, Fila> filas = Guardadas();
        if (c.guarda) {
            EXPECT_EQ(Codigos(filas), kCalculo + kFiltro);
            EXPECT_EQ(Diezmilesimos(filas.value(QStringLiteral("TASA0")).precioref),
                      Diezmilesimos(c.refTasa0));
        } else {
            EXPECT_EQ(Codigos(filas), Conjunto({"VIEJO"}));  // left before the old rows went
        }
        EXPECT_EQ(FilasAjenas(), 1);
        Sql(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'PIVA'"));
    }
}

// A store the database refuses reaches the handler: Ignore leaves that article out, Retry
// stores it once the cause is gone, Abort ends the run without it.
TEST_P(TablaMargenes, AltaRechazada) {
    Conectar();
    struct Caso {
        const char* nombre;
        int respuesta;
        bool quitarCausa;
        bool resultadoCompleto;
    };
    const Caso casos[] = {
        {"omitir", resp::kOmitir, false, false},
        {"reintentar", resp::kReintentar, true, true},
        {"anular", resp::kAnular, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Rechazar(QStringLiteral("IVA121"));
        guion_->Olvidar();
        guion_->ResponderCon(c.respuesta);
        guion_->antesDeResponder = [&](const QString&) {
            if (c.quitarCausa) Aceptar();
        };
        EXPECT_FALSE(Correr());
        guion_->antesDeResponder = nullptr;
        if (!c.quitarCausa) Aceptar();

        ASSERT_EQ(guion_->Cajas().size(), 1);
        EXPECT_TRUE(guion_->Cajas()[0].texto.contains(QStringLiteral("articulo rechazado")));
        EXPECT_TRUE(guion_->Cajas()[0].texto.contains(QStringLiteral("VerificaCampos")));
        EXPECT_EQ(DB().gCnn.Errors().Count(), 0);  // treated: nobody else reads it as theirs
        const QSet<QString> codigos = Codigos(Guardadas());
        EXPECT_EQ(codigos.contains(QStringLiteral("IVA121")), c.resultadoCompleto);
        if (c.respuesta != resp::kAnular) {
            EXPECT_EQ(codigos + Conjunto({"IVA121"}), kCalculo + kFiltro);
        }
    }
}

// Rows are stored in batches. On a run of several batches, a failure in the middle of one
// reaches the handler for that article alone, and no row is lost or stored twice: Ignore leaves
// out only that article, Retry stores it, Abort keeps exactly the articles before it. An error
// in another step finds the rows computed before it already stored (another connection sees
// them while the box is open) and Abort keeps those.
TEST_P(TablaMargenes, AltasPorLotesAnteUnaFalla) {
    UsarDemo(2500, 5);
    Conectar();
    db::Connection& c = lector_;
    // The order of storing: the embedded engine's row numbers; on the server, a number the
    // table of this test's database gives each row it receives.
    QString ordenDeAlta = QStringLiteral("rowid");
    if (!Incorporado()) {
        Sql(
            QStringLiteral("ALTER TABLE Aux_Articulos ADD COLUMN orden_alta bigint GENERATED "
                           "ALWAYS AS IDENTITY"));
        ordenDeAlta = QStringLiteral("orden_alta");
    }
    // The stored articles in the order they were stored, and how many rows there are.
    const auto orden = [&] {
        QStringList codigos;
        auto rs =
            c.Execute(QStringLiteral("SELECT idarticulo FROM Aux_Articulos WHERE usuario = ") +
                      Q(ClaveUsuario()) + QStringLiteral(" ORDER BY ") + ordenDeAlta);
        for (; !rs->Eof(); rs->MoveNext())
            codigos << (*rs)[QStringLiteral("idarticulo")].ComoTexto();
        return codigos;
    };
    EXPECT_FALSE(Correr());
    const QStringList todos = orden();
    ASSERT_GT(todos.size(), 4 * 500);
    const int k = 1234;  // in the middle of the third batch
    const QString rechazado = todos[k];

    struct Caso {
        const char* nombre;
        int respuesta;
        bool quitarCausa;
        QStringList esperados;
        bool fallida;
    };
    QStringList sinRechazado = todos;
    sinRechazado.removeAt(k);
    const Caso casos[] = {
        {"omitir", resp::kOmitir, false, sinRechazado, false},
        {"reintentar", resp::kReintentar, true, todos, false},
        {"anular", resp::kAnular, false, todos.mid(0, k), true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        Rechazar(rechazado);
        guion_->Olvidar();
        guion_->ResponderCon(caso.respuesta);
        guion_->antesDeResponder = [&](const QString&) {
            if (caso.quitarCausa) Aceptar();
        };
        bool fallida = !caso.fallida;
        qint16 clase = 1;
        std::array<QString, 5> listas{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                      QStringLiteral("4"), QString()};
        EXPECT_FALSE(VerificaCampos(*ventana_, clase, listas, &fallida));
        guion_->antesDeResponder = nullptr;
        if (!caso.quitarCausa) Aceptar();
        EXPECT_EQ(fallida, caso.fallida);
        ASSERT_EQ(guion_->Cajas().size(), 1);
        EXPECT_TRUE(guion_->Cajas()[0].texto.contains(QStringLiteral("articulo rechazado")));
        EXPECT_EQ(orden(), caso.esperados);  // in order, each once
    }

    // A rate that cannot be read fails its step: the articles before it are stored when the
    // box shows. The program's query has no order, and a server may give the changed article
    // another place in it: a run answered with Ignore tells where it now comes.
    c.Execute(QStringLiteral("UPDATE MA_ARTICULOS SET TasaIva = NULL WHERE IdArticulo = ") +
              Q(rechazado));
    guion_->Olvidar();
    guion_->ResponderCon(resp::kOmitir);
    EXPECT_FALSE(Correr());
    const QStringList conOmision = orden();
    const qsizetype lugar = conOmision.indexOf(rechazado);
    ASSERT_GT(lugar, 0);
    if (Incorporado()) {
        EXPECT_EQ(lugar, k);  // the embedded engine keeps its row order
    }
    guion_->Olvidar();
    guion_->ResponderCon(resp::kAnular);
    qsizetype guardadasAlPreguntar = -1;
    guion_->antesDeResponder = [&](const QString&) { guardadasAlPreguntar = orden().size(); };
    EXPECT_FALSE(Correr());
    guion_->antesDeResponder = nullptr;
    ASSERT_EQ(guion_->Cajas().size(), 1);
    EXPECT_EQ(guardadasAlPreguntar, lugar);
    EXPECT_EQ(orden(), conOmision.mid(0, lugar));
}

// A Null price is a missing price in every compared slot: 0, no box, and the run goes on with
// its progress window (still cancellable).
TEST_P(TablaMargenes, PreciosNulos) {
    Conectar();
    Sql(
        QStringLiteral("UPDATE MA_PRECIOS SET Precio1 = NULL WHERE IdArticulo IN ('PORFILA', "
                       "'TASA0', 'EXENTO') AND IdLista <> '   1'"));
    // Every slot in turn holds a Null: the list with the Null first, then second, ...
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        std::array<QString, 5> listas{QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("3"),
                                      QStringLiteral("3"), QString()};
        listas[static_cast<size_t>(slot)] = QStringLiteral("2");
        guion_->Olvidar();
        bool fallida = true;
        qint16 clase = 1;
        EXPECT_FALSE(VerificaCampos(*ventana_, clase, listas, &fallida));
        EXPECT_FALSE(fallida);
        EXPECT_TRUE(guion_->Cajas().isEmpty());
        const QMap<QString, Fila> filas = Guardadas();
        EXPECT_EQ(Codigos(filas), kCalculo + kFiltro);
        for (const char* codigo : {"PORFILA", "TASA0", "EXENTO"}) {
            const Fila f = filas.value(Txt(codigo));
            EXPECT_EQ(f.precio[slot], 0) << codigo;
        }
        // The Null of list 3 for PORFILA is 0 in the other slots as well.
        EXPECT_EQ(filas.value(QStringLiteral("PORFILA")).precio[(slot + 1) % 4], 0);
        // The reference price of the article row is untouched by the lists' Nulls.
        EXPECT_EQ(Diezmilesimos(filas.value(QStringLiteral("PORFILA")).precioref),
                  Diezmilesimos(200));
    }
}

// A run that ends on an error answered with Abort is failed, not complete: the caller must not
// print a report from it. Retry and Ignore are not failures.
TEST_P(TablaMargenes, FinPorErrorEsFallida) {
    Conectar();
    struct Caso {
        const char* nombre;
        int respuesta;
        bool fallida;
    };
    const Caso casos[] = {
        {"anular", resp::kAnular, true},
        {"omitir", resp::kOmitir, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Sql(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'x' WHERE CLAVE = 'PIVA'"));
        guion_->Olvidar();
        guion_->ResponderCon(c.respuesta);
        bool fallida = !c.fallida;
        qint16 clase = 1;
        std::array<QString, 5> listas{QStringLiteral("1")};
        EXPECT_FALSE(VerificaCampos(*ventana_, clase, listas, &fallida));
        EXPECT_EQ(fallida, c.fallida);
    }
    Sql(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '10.5' WHERE CLAVE = 'PIVA'"));
    guion_->Olvidar();
    bool fallida = true;
    qint16 clase = 1;
    std::array<QString, 5> listas{QStringLiteral("1")};
    EXPECT_FALSE(VerificaCampos(*ventana_, clase, listas, &fallida));
    EXPECT_FALSE(fallida);
}

// ---- Against an independent computation on a generated database ------------------------------

struct ArticuloDemo {
    QString rubro, familia, proveedor, tipo, desde, hasta;
    bool nuloProveedor = false, nuloDesde = false, nuloHasta = false;
    double costo = 0, tasa = 0;
    bool exento = false, suspendido = false;
};

struct PrecioDemo {
    bool conIva = false;
    bool nulo = false;
    double precio = 0;
    QString tipoLista;
};

struct Pedido {
    QString lista;
    std::array<QString, 4> comparadas;
    int clase;
    double tope;  // 0: all
    QString rubroDesde, rubroHasta, familiaDesde, familiaHasta, marcaHasta;
    bool oferta;
};

QString Codigo4(const QString& c) {
    return Recortar(c).rightJustified(4, u' ');
}

// The margin rows as the rules give them, computed from the views with plain queries.
QMap<QString, Fila> Calcular(db::Connection& c, const Pedido& p, double piva) {
    QMap<QString, ArticuloDemo> articulos;
    auto ra = c.Execute(QStringLiteral(
        "SELECT IDARTICULO, RUBRO, IDFAMILIA, CUENTAPROVEEDOR, TIPO, COSTO, TASAIVA, EXENTO, "
        "SUSPENDIDO, FHOFERTADESDE, FHOFERTAHASTA FROM V_MA_ARTICULOS"));
    for (; !ra->Eof(); ra->MoveNext()) {
        ArticuloDemo a;
        auto v = [&](const char* n) { return (*ra)[Txt(n)]; };
        a.rubro = v("RUBRO").ComoTexto();
        a.familia = v("IDFAMILIA").ComoTexto();
        a.nuloProveedor = v("CUENTAPROVEEDOR").EsNulo();
        if (!a.nuloProveedor) a.proveedor = v("CUENTAPROVEEDOR").ComoTexto();
        a.tipo = v("TIPO").ComoTexto();
        a.costo = v("COSTO").EsNulo() ? 0 : v("COSTO").ComoDoble();
        a.tasa = v("TASAIVA").ComoDoble();
        a.exento = !v("EXENTO").EsNulo() && v("EXENTO").ComoDoble() != 0;
        a.suspendido = v("SUSPENDIDO").ComoDoble() != 0;
        a.nuloDesde = v("FHOFERTADESDE").EsNulo();
        a.nuloHasta = v("FHOFERTAHASTA").EsNulo();
        a.desde = FechaIso(v("FHOFERTADESDE"));
        a.hasta = FechaIso(v("FHOFERTAHASTA"));
        articulos.insert(v("IDARTICULO").ComoTexto(), a);
    }
    QMap<QPair<QString, QString>, PrecioDemo> precios;
    auto rp = c.Execute(QStringLiteral("SELECT idarticulo, idlista, ConIva, precio%1 AS precio, "
                                       "tipolista FROM v_ma_precios")
                            .arg(p.clase));
    for (; !rp->Eof(); rp->MoveNext()) {
        PrecioDemo x;
        const Valor coniva = (*rp)[QStringLiteral("ConIva")];
        x.conIva = !coniva.EsNulo() && coniva.ComoDoble() != 0;
        const Valor precio = (*rp)[QStringLiteral("precio")];
        x.nulo = precio.EsNulo();
        x.precio = x.nulo ? 0 : precio.ComoDoble();
        x.tipoLista = (*rp)[QStringLiteral("tipolista")].ComoTexto();
        precios.insert({(*rp)[QStringLiteral("idarticulo")].ComoTexto(),
                        (*rp)[QStringLiteral("idlista")].ComoTexto()},
                       x);
    }

    const QString hoy = QDate::currentDate().toString(Qt::ISODate);
    const auto cmp = [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive);
    };
    QMap<QString, Fila> filas;
    for (auto it = articulos.cbegin(); it != articulos.cend(); ++it) {
        const ArticuloDemo& a = it.value();
        const auto ref = precios.constFind({it.key(), Codigo4(p.lista)});
        if (ref == precios.cend() || ref->tipoLista != QStringLiteral("V") || a.suspendido) {
            continue;
        }
        if (!p.rubroDesde.isEmpty() && cmp(a.rubro, Codigo4(p.rubroDesde)) < 0) continue;
        if (!p.rubroHasta.isEmpty() && cmp(a.rubro, Codigo4(p.rubroHasta)) > 0) continue;
        if (p.familiaDesde.endsWith(u'*')) {
            if (!a.familia.startsWith(p.familiaDesde.chopped(1), Qt::CaseInsensitive)) continue;
        } else {
            if (!p.familiaDesde.isEmpty() && cmp(a.familia, p.familiaDesde) < 0) continue;
            if (!p.familiaHasta.isEmpty() && cmp(a.familia, p.familiaHasta) > 0) continue;
        }
        if (!p.marcaHasta.isEmpty() && cmp(a.tipo, Codigo4(p.marcaHasta)) > 0) continue;
        if (p.oferta && (a.nuloDesde || a.nuloHasta || a.desde > hoy || a.hasta < hoy)) continue;

        const double tasa = a.exento ? 0 : a.tasa == 0 ? piva : a.tasa;
        const double divisor = 1 + tasa / 100;
        Fila f;
        const double precioRef = ref->nulo ? 0 : ref->precio;
        f.precioref = ref->conIva ? precioRef / divisor : precioRef;
        for (int i = 0; i < 4; ++i) {
            const auto x = precios.constFind({it.key(), Codigo4(p.comparadas[i])});
            if (x == precios.cend()) continue;
            f.precio[i] = x->conIva ? x->precio / divisor : x->precio;
        }
        if (a.costo == 0) {
            f.margen = f.precioref == 0 ? 0 : 100;
        } else {
            f.margen = (f.precioref - a.costo) * 100 / a.costo;
        }
        if (p.tope != 0 && !(std::llround(f.margen * 10000) < std::llround(p.tope * 10000))) {
            continue;
        }
        filas.insert(it.key(), f);
    }
    return filas;
}

TEST_P(TablaMargenes, CoincideConUnCalculoIndependienteSobreLaDemo) {
    UsarDemo(3000, 11);
    Conectar();
    db::Connection& c = lector_;

    const Pedido pedidos[] = {
        {QStringLiteral("1"),
         {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("6")},
         2,
         40,
         QStringLiteral("2"),
         QStringLiteral("10"),
         QString(),
         QString(),
         QStringLiteral("25"),
         false},
        {QStringLiteral("4"),
         {QStringLiteral("1"), QStringLiteral("5"), QString(), QString()},
         4,
         0,
         QString(),
         QString(),
         QStringLiteral("3*"),
         QStringLiteral("1"),
         QString(),
         false},
        {QStringLiteral("6"),
         {QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
         1,
         1000,
         QString(),
         QString(),
         QStringLiteral("2"),
         QStringLiteral("6"),
         QString(),
         true},
    };
    for (const Pedido& p : pedidos) {
        SCOPED_TRACE(p.lista.toStdString());
        Limpiar(*ventana_);
        Poner(*ventana_, QStringLiteral("ListaDesde"), p.lista);
        Poner(*ventana_, QStringLiteral("MargenHasta"), QString::number(p.tope));
        Poner(*ventana_, QStringLiteral("RubroDesde"), p.rubroDesde);
        Poner(*ventana_, QStringLiteral("RubroHasta"), p.rubroHasta);
        Poner(*ventana_, QStringLiteral("FamiliaDesde"), p.familiaDesde);
        Poner(*ventana_, QStringLiteral("FamiliaHasta"), p.familiaHasta);
        Poner(*ventana_, QStringLiteral("MarcaHasta"), p.marcaHasta);
        ventana_->ChkArticulosEnOferta->setChecked(p.oferta);
        std::array<QString, 5> listas{p.comparadas[0], p.comparadas[1], p.comparadas[2],
                                      p.comparadas[3], QString()};
        qint16 clase = static_cast<qint16>(p.clase);
        EXPECT_FALSE(VerificaCampos(*ventana_, clase, listas));
        EXPECT_TRUE(guion_->Cajas().isEmpty());

        const QMap<QString, Fila> esperadas = Calcular(c, p, 21);
        const QMap<QString, Fila> guardadas = FilasDe(c, ClaveUsuario());
        EXPECT_GT(esperadas.size(), 20);
        EXPECT_EQ(Codigos(guardadas), Codigos(esperadas));
        int distintas = 0;
        for (auto it = esperadas.cbegin(); it != esperadas.cend(); ++it) {
            const Fila& e = it.value();
            const Fila g = guardadas.value(it.key());
            bool igual = Diezmilesimos(g.precioref) == Diezmilesimos(e.precioref) &&
                         Diezmilesimos(g.margen) == Diezmilesimos(e.margen);
            for (int i = 0; i < 4; ++i) {
                igual = igual && Diezmilesimos(g.precio[i]) == Diezmilesimos(e.precio[i]);
            }
            if (!igual && ++distintas <= 5) {
                ADD_FAILURE() << it.key().toStdString() << ": stored " << g.precioref << " "
                              << g.margen << " " << g.precio[0] << " " << g.precio[1] << " "
                              << g.precio[2] << " " << g.precio[3] << ", computed " << e.precioref
                              << " " << e.margen << " " << e.precio[0] << " " << e.precio[1] << " "
                              << e.precio[2] << " " << e.precio[3];
            }
        }
        EXPECT_EQ(distintas, 0);
    }
}

// Another program stores its own rows while a run reads its articles: the run stores every
// article with no box (the articles are read apart from the connection that writes), and the
// other program's rows stay.
TEST_P(TablaMargenesIncorporada, OtroProgramaEscribeMientrasCorre) {
    UsarDemo(1500, 1);
    Conectar();
    int escritas = 0;
    guion_->alProcesar = [&] {
        lector_.Execute(QStringLiteral("INSERT INTO Aux_Articulos (idarticulo, usuario) VALUES "
                                       "('X%1', ")
                            .arg(++escritas) +
                        Q(kOtraClave) + u')');
    };
    EXPECT_FALSE(Correr());
    guion_->alProcesar = nullptr;
    EXPECT_TRUE(guion_->Cajas().isEmpty());
    ASSERT_GT(escritas, 0);
    auto rs = lector_.Execute(
        QStringLiteral("SELECT COUNT(*) AS n FROM VT_MA_PRECIOS_Articulos WHERE TIPOLISTA = 'V' "
                       "AND SUSPENDIDO = 0 AND IDLISTA = '   1'"));
    EXPECT_EQ(FilasDe(lector_, ClaveUsuario()).size(), (*rs)[QStringLiteral("n")].ComoEntero());
    auto ajenas = lector_.Execute(
        QStringLiteral("SELECT COUNT(*) AS n FROM Aux_Articulos WHERE idarticulo LIKE 'X%' AND "
                       "usuario = ") +
        Q(kOtraClave));
    EXPECT_EQ((*ajenas)[QStringLiteral("n")].ComoEntero(), escritas);
    lector_.Execute(QStringLiteral("DELETE FROM Aux_Articulos WHERE idarticulo LIKE 'X%'"));
}

// The connection is opened again while the articles are being read (a server restart met by
// a store, say): their statement ends with it, and the run goes on after the last article it
// handled, every article stored once and the count of "N de M" going on where it was.
TEST_P(TablaMargenes, ReconexionAlLeerSigueTrasElUltimoArticulo) {
    UsarDemo(2500, 5);
    // A reconnection logs in with the program's login: on the server, the real one.
    Conectar(Incorporado() ? QStringLiteral("ana") : base_->Usuario());
    if (!Incorporado()) DB().gUserPassWord = base_->Clave();
    const auto cuentas = [&] {
        QMap<QString, qint64> n;
        auto rs = lector_.Execute(
            QStringLiteral("SELECT idarticulo, COUNT(*) AS n FROM Aux_Articulos WHERE usuario = ") +
            Q(ClaveUsuario()) + QStringLiteral(" GROUP BY idarticulo"));
        for (; !rs->Eof(); rs->MoveNext()) {
            n.insert((*rs)[QStringLiteral("idarticulo")].ComoTexto(),
                     (*rs)[QStringLiteral("n")].ComoEntero());
        }
        return n;
    };
    EXPECT_FALSE(Correr());
    const QMap<QString, qint64> esperadas = cuentas();
    ASSERT_GT(esperadas.size(), 2000);

    // The window's count is read at each pump: current at every article, so the cut falls
    // where the test says on a fast machine too.
    Display().SetRepintarSiempre(true);
    for (const int corte : {1, 700}) {
        SCOPED_TRACE(corte);
        guion_->Olvidar();
        int enElCorte = -1;
        int menorDespues = 0;
        guion_->alProcesar = [&] {
            const int n = Display().Ventana()->LblCtrol[2]->text().section(u' ', 0, 0).toInt();
            if (enElCorte < 0 && n >= corte) {
                enElCorte = n;
                DB().RecuperarConexion();
            } else if (enElCorte >= 0 && n > 0 && (menorDespues == 0 || n < menorDespues)) {
                menorDespues = n;
            }
        };
        bool fallida = true;
        qint16 clase = 1;
        std::array<QString, 5> listas{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                      QStringLiteral("4"), QString()};
        EXPECT_FALSE(VerificaCampos(*ventana_, clase, listas, &fallida));
        guion_->alProcesar = nullptr;
        ASSERT_GE(enElCorte, corte);
        EXPECT_FALSE(fallida);
        EXPECT_TRUE(guion_->Cajas().isEmpty()) << guion_->Cajas().first().texto.toStdString();
        EXPECT_TRUE(menorDespues == 0 || menorDespues >= enElCorte) << menorDespues;
        EXPECT_EQ(cuentas(), esperadas);
    }
    Display().SetRepintarSiempre(false);
}

EN_AMBOS_MOTORES(TablaMargenes);
INSTANTIATE_TEST_SUITE_P(, TablaMargenesIncorporada, ::testing::Values(prueba::Motor::Incorporado),
                         prueba::NombreDelParametro);

}  // namespace
}  // namespace margenes

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
