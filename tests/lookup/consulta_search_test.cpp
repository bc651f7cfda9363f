// The lookup engine on a real database built from the schema: the statement ConsultaSearch
// builds on each of its paths, what it keeps after an accept, marks and a cancel, the option and
// file lookups, and search texts that must reach no SQL. The modal windows are answered from the
// scripted Ui's modal callback, as a user would answer them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "db/db_dll.h"
#include "lookup/busqueda_sql.h"
#include "lookup/definiciones.h"
#include "lookup/lib_clscons3.h"
#include "lookup/lib_frmcons3.h"
#include "lookup/lib_frmcons3tree.h"
#include "lookup/modelo_consulta.h"
#include "motor_prueba.h"
#include "platform/db/codigos.h"
#include "platform/db/recordset.h"
#include "platform/ui/ui_guion.h"
#include "runtime/texto.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& texto, std::ostream* os) {
    *os << '"' << texto.toStdString() << '"';
}

namespace margenes {
namespace {

QString T(const char* texto) {
    return QString::fromUtf8(texto);
}

// What a lookup window was given when it was shown.
struct Mostrada {
    bool arbol = false;
    QString sql;
    QString campoDevuelto;
    bool checkBoxes = false;
    bool ordenarPorLwv = false;
    QString filtroInicial;
    QString valoresDefault;
    // This is an OR of Marcada over every visible row.
    bool marcasAlMostrar = false;  // some row of the list was marked when shown
    QStringList filas;             // the list's row texts when shown
};

class Consultas3 : public ::testing::Test {
  protected:
    // The scripted Ui is installed before the database is opened, so any message box raised by the
    // open is recorded. The connection settings must be assigned before OpenServerADODB reads
    // them.
    void SetUp() override {
        ASSERT_TRUE(carpeta_.isValid());
        // Each test gets a fresh database on the built-in engine.
        base_ = std::make_unique<prueba::BaseNueva>(prueba::Motor::Incorporado);
        auto guion = std::make_unique<UiGuion>();
        guion_ = guion.get();
        // InstalarUi hands back the Ui it replaces; TearDown puts it back.
        anterior_ = InstalarUi(std::move(guion));
        DB().Reiniciar();
        DB().gServidor = T("sqlite");
        DB().gDBName = base_->Nombre();
        DB().gUsuario = T("ana");
        DB().gUserPassWord = T("clave");
        QString cadena;
        DB().OpenServerADODB(false, 3, cadena, true, true);
        // A failed open stops the test here instead of running every lookup against no connection.
        ASSERT_TRUE(DB().gOpenFlag);
        // The seed rows hold three suppliers, one of them with Dada_De_Baja = 1, and one client.
        // They also hold three rubros whose codes are padded with two leading blanks.
        for (const char* sql : {
                 "INSERT INTO MA_CUENTAS (Codigo, Razon_Social, Tipo, Dada_De_Baja) VALUES "
                 "('P1', 'Bulonera Sur', 'P', 0), ('P2', 'Aceros Norte', 'P', 0), "
                 "('P3', 'Cerrado SA', 'P', 1), ('C1', 'Cliente Uno', 'C', 0)",
                 "INSERT INTO TA_RUBROS (IdRubro, Descripcion) VALUES ('  10', 'Ferreteria'), "
                 "('  20', 'Pintureria'), ('  30', 'Electricidad')",
             }) {
            DB().gCnn.Execute(T(sql));
        }
        definiciones_ = carpeta_.filePath(T("consultas.kxw"));
        motor_ = std::make_unique<Lib_ClsCons3>();
        // The engine under test reads its definitions from the temporary file.
        motor_->gRutaMascaraConsultas = definiciones_;
        motor_->gUsarMascarasConsultas = true;
        // CrearMascarasConsultas writes the default catalogue to the global engine's path, so that
        // path points at the temporary file only for the call and is then restored.
        Lib_ClsCons3& global = Consultas();
        rutaAnterior_ = global.gRutaMascaraConsultas;
        global.gRutaMascaraConsultas = definiciones_;
        CrearMascarasConsultas();
        global.gRutaMascaraConsultas = rutaAnterior_;
        // Forgets whatever the setup recorded, so every test starts with no message boxes.
        guion_->Olvidar();
    }
    // The engine is dropped before the connection is reset, and the database is removed last.
    void TearDown() override {
        motor_.reset();
        DB().Reiniciar();
        InstalarUi(std::move(anterior_));
        base_.reset();
    }

    // Adds a definition record in front of the default catalogue, so it is found first.
    void DefinirPrimero(const char* tabla, const char* campos, const char* filtro = "") {
        // The whole file is read first because it is rewritten from the start, with the new record
        // followed by the original bytes.
        QFile f(definiciones_);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray resto = f.readAll();
        f.close();
        MascaraConsulta m;
        m.Entidad = T("PRUEBA");
        m.Tabla = T(tabla);
        m.Campos = T(campos);
        m.Filtro = T(filtro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(m.Registro() + resto);
    }

    // Delete then insert keeps a single row per key. Values are spliced in with arg, so they must
    // hold no quote.
    void Configurar(const char* clave, const char* valor) {
        DB().gCnn.Execute(T("DELETE FROM TA_CONFIGURACION WHERE CLAVE = '%1'").arg(T(clave)));
        DB().gCnn.Execute(T("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('%1', '%2')")
                              .arg(T(clave), T(valor)));
    }

    // Shows the lookups with `accion` run on the window in place of the user; records what each
    // window was given.
    void AlMostrar(std::function<void(VentanaConsulta&)> accion = {}) {
        // Each call replaces the previous callback, which runs once for every modal window shown.
        guion_->AlMostrarModal([this, accion](QWidget* w) {
            auto* v = qobject_cast<VentanaConsulta*>(w);
            // A failed ASSERT here ends only this callback, not the test.
            ASSERT_NE(v, nullptr);
            Mostrada m;
            m.arbol = qobject_cast<Lib_FrmCons3Tree*>(w) != nullptr;
            m.sql = v->SQL;
            m.campoDevuelto = v->CampoDevuelto;
            m.checkBoxes = v->CheckBoxes;
            if (auto* lista = qobject_cast<Lib_FrmCons3*>(w)) {
                m.ordenarPorLwv = lista->OrdenarPorLwv;
                m.filtroInicial = lista->FiltroInicial;
                m.valoresDefault = lista->ValoresDefault;
                // Only visible rows and their first column are recorded.
                for (int fila = 0; fila < lista->FilasVisibles(); ++fila) {
                    m.filas.append(lista->Texto(fila, 0));
                    m.marcasAlMostrar = m.marcasAlMostrar || lista->Marcada(fila);
                }
            }
            mostradas_.append(m);
            if (accion) {
                accion(*v);
            } else {
                // With no action the window is only hidden; tests that check just the given
                // statement use this.
                v->hide();
            }
        });
    }

    // Accepts the list row whose first column starts with `texto`.
    static std::function<void(VentanaConsulta&)> ElegirFila(const QString& texto) {
        // Every row whose text starts with `texto` is selected in turn, so the last match wins.
        // Aceptar runs even when nothing matched.
        return [texto](VentanaConsulta& v) {
            auto& lista = dynamic_cast<Lib_FrmCons3&>(v);
            for (int fila = 0; fila < lista.FilasVisibles(); ++fila) {
                if (lista.Texto(fila, 0).startsWith(texto)) lista.Seleccionar(fila);
            }
            lista.Aceptar();
        };
    }

    // Counts a table's rows; used to show that search texts changed no data.
    int Filas(const char* tabla) {
        auto rs = DB().gCnn.Execute(T("SELECT COUNT(*) AS n FROM %1").arg(T(tabla)));
        return int((*rs)[T("n")].ComoEntero());
    }

    QTemporaryDir carpeta_;
    std::unique_ptr<prueba::BaseNueva> base_;
    UiGuion* guion_ = nullptr;
    std::unique_ptr<Ui> anterior_;
    std::unique_ptr<Lib_ClsCons3> motor_;
    QString definiciones_;
    QString rutaAnterior_;
    QList<Mostrada> mostradas_;
};

// One path of the statement building.
struct Caso {
    const char* nombre;
    const char* sql;
    const char* campoBusqueda;
    const char* where;
    const char* sentenciaOpcional;
    bool mascaras;
    bool arbol;
    const char* esperada;
    const char* campoBusquedaDespues;
    const char* whereDespues;
    bool ordenarPorLwv;
};

// The two definitions placed first give TA_CCOSTO a single column and v_ma_articulos a filter. The
// expected statements show definition lookups with TOP, the view name mapped to its VT_ form,
// with(nolock) and ORDER BY the first column. A caller's full statement is kept as written, apart
// from the articles view name and the appended Where, and it turns on OrdenarPorLwv.
TEST_F(Consultas3, SentenciaDeCadaCamino) {
    DefinirPrimero("TA_CCOSTO", "|Codigo|");
    DefinirPrimero("v_ma_articulos", "|DESCRIPCION|IDARTICULO|RUBRO|", "Rubro = 'R1'");
    const Caso casos[] = {
        {"definicion con condicion propia de proveedores", "VT_PROVEEDORES", "", "", "", true,
         false,
         "SELECT TOP 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock)  WHERE "
         "Dada_De_Baja = 0 ORDER BY RAZON_SOCIAL",
         "RAZON_SOCIAL", "", false},
        {"el Where del llamador reemplaza la condicion de clientes", "vt_clientes", "",
         "Localidad = 'Rosario'", "", true, false,
         "SELECT TOP 1000 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES  with(nolock)  WHERE  "
         "(Localidad = 'Rosario')  ORDER BY RAZON_SOCIAL",
         "RAZON_SOCIAL", " (Localidad = 'Rosario') ", false},
        {"el Filtro de la definicion queda como fue escrito", "V_MA_ARTICULOS", "", "", "", true,
         false,
         "SELECT TOP 1000 DESCRIPCION,IDARTICULO,RUBRO FROM VT_MA_ARTICULOS  with(nolock)  WHERE "
         "Rubro = 'R1' ORDER BY DESCRIPCION",
         "DESCRIPCION", "", false},
        {"una columna con campo de busqueda dado", "TA_CCOSTO", "Codigo", "", "", true, false,
         "SELECT TOP 1000 Codigo FROM TA_CCOSTO  with(nolock)  ORDER BY Codigo", "Codigo", "",
         false},
        {"sentencia del llamador sin cambios",
         "SELECT DISTINCT IDLISTA, NOMBRE FROM "
         "V_MA_PRECIOSCAB WHERE TIPOLISTA = 'V'",
         "", "", "", true, false,
         "SELECT DISTINCT IDLISTA, NOMBRE FROM V_MA_PRECIOSCAB WHERE TIPOLISTA = 'V'", "", "",
         true},
        {"sentencia del llamador sobre la vista de articulos en minusculas",
         "select idarticulo from v_ma_articulos", "", "SUSPENDIDO = 0", "", true, false,
         "select idarticulo from VT_MA_ARTICULOS WHERE  (SUSPENDIDO = 0) ", "",
         " WHERE  (SUSPENDIDO = 0) ", true},
        {"regla por las columnas de la tabla", "v_ta_rubros", "", "", "", true, false,
         "SELECT TOP 1000 Descripcion,IdRubro FROM v_ta_rubros  ORDER BY Descripcion",
         "Descripcion", "", false},
        {"regla por las columnas con condicion", "v_ta_rubros", "", "IdRubro <> '  30'", "", true,
         false,
         "SELECT TOP 1000 Descripcion,IdRubro FROM v_ta_rubros WHERE   (IdRubro <> '  30')  "
         "ORDER BY Descripcion",
         "Descripcion", " (IdRubro <> '  30') ", false},
        {"sin definiciones, depositos por sus columnas fijas", "V_TA_DEPOSITO", "", "", "", false,
         false,
         "SELECT TOP 1000 Descripcion,IdDeposito,UnidadNegocio FROM V_TA_DEPOSITO  ORDER BY "
         "IDDEPOSITO",
         "IDDEPOSITO", "", false},
        {"campos de auditoria tomados en mutuales", "v_mv_mutuales", "", "", "", true, false,
         "SELECT TOP 1000 FechaHora_Modificacion,FechaHora_Grabacion,Descripcion,Codigo,ID FROM "
         "v_mv_mutuales  ORDER BY FechaHora_Modificacion",
         "FechaHora_Modificacion", "", false},
        {"campos de auditoria salteados en otra tabla", "MV_MUTUALES", "", "", "", true, false,
         "SELECT TOP 1000 Descripcion,Codigo FROM MV_MUTUALES  ORDER BY Descripcion", "Descripcion",
         "", false},
        {"sentencia opcional para tabla sin definicion", "v_ta_rubros", "", "",
         "SELECT IdRubro FROM V_TA_RUBROS", true, false, "SELECT IdRubro FROM V_TA_RUBROS", "", "",
         true},
        // The tree's family builder, run by the load, puts its own statement in place.
        {"arbol de familias", "SELECT IDFAMILIA, DESCRIPCION FROM V_TA_FAMILIAS ORDER BY IDFAMILIA",
         "", "", "", true, true,
         "SELECT     TOP 100 PERCENT IdFamilia, Descripcion, (SELECT     TOP 1 idfamilia FROM "
         "@Admin_v_ta_familias a   Where a.IdFamilia < b.IdFamilia And "
         "(Len(LTrim(RTrim(a.IdFamilia))) < Len(LTrim(RTrim(b.IdFamilia))))  ORDER BY idfamilia "
         "DESC) AS [relative] FROM dbo.V_TA_FAMILIAS b Where IdFamilia<>'' ORDER BY IdFamilia",
         "", "", false},
    };
    // mostradas_ and the callback are reset per case, so each case sees only its own window.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        mostradas_.clear();
        AlMostrar();
        motor_->gUsarMascarasConsultas = c.mascaras;
        // CampoDevuelto is set before every call because each call clears it, as checked below.
        motor_->CampoDevuelto = T("CODIGO");
        ListaCampos ninguno;
        QString campo = T(c.campoBusqueda);
        QString where = T(c.where);
        motor_->ConsultaSearch(T(c.sql), ninguno, QString(), campo, where, T(c.sentenciaOpcional),
                               c.arbol, QString());
        // Each statement path shows exactly one window.
        ASSERT_EQ(mostradas_.size(), 1);
        const Mostrada& m = mostradas_.first();
        EXPECT_EQ(m.sql, T(c.esperada));
        EXPECT_EQ(m.arbol, c.arbol);
        EXPECT_EQ(m.campoDevuelto, T("CODIGO"));
        EXPECT_EQ(campo, T(c.campoBusquedaDespues));
        EXPECT_EQ(where, T(c.whereDespues));
        // OrdenarPorLwv exists only on the list window, so tree cases skip it.
        if (!c.arbol) {
            EXPECT_EQ(m.ordenarPorLwv, c.ordenarPorLwv);
        }
        EXPECT_TRUE(motor_->CampoDevuelto.isEmpty());
        // No path may raise a message box.
        EXPECT_TRUE(guion_->Cajas().isEmpty()) << guion_->Cajas().first().texto.toStdString();
    }
}

// A missing, non-numeric or negative TopConsArt falls back to TOP 1000. "12.5 filas" gives TOP 12,
// so only the leading whole number is taken.
TEST_F(Consultas3, LimiteDeFilasYNormalizacionDelWhere) {
    struct Limite {
        const char* valor;  // nullptr: no key
        const char* top;
    };
    for (const Limite& l :
         {Limite{nullptr, "TOP 1000 "}, Limite{"250", "TOP 250 "}, Limite{"abc", "TOP 1000 "},
          Limite{"12.5 filas", "TOP 12 "}, Limite{"-5", "TOP 1000 "}}) {
        SCOPED_TRACE(l.valor ? l.valor : "sin clave");
        // Clearing the whole table leaves this key as the only configuration.
        DB().gCnn.Execute(T("DELETE FROM TA_CONFIGURACION"));
        if (l.valor) Configurar("TopConsArt", l.valor);
        mostradas_.clear();
        AlMostrar();
        motor_->ConsultaSearch(T("VT_PROVEEDORES"));
        ASSERT_EQ(mostradas_.size(), 1);
        EXPECT_TRUE(mostradas_[0].sql.startsWith(T("SELECT ") + T(l.top)))
            << mostradas_[0].sql.toStdString();
    }

    struct Where {
        const char* antes;
        const char* despues;
    };
    // Among these inputs only "a = 1" is rewritten, to " (a = 1) ". A text already in parentheses,
    // a bare word with or without blanks, and an empty Where come back unchanged.
    for (const Where& w : {Where{"a = 1", " (a = 1) "}, Where{"(a = 1)", "(a = 1)"},
                           Where{"x", "x"}, Where{" x ", " x "}, Where{"", ""}}) {
        SCOPED_TRACE(w.antes);
        AlMostrar();
        ListaCampos ninguno;
        QString campo;
        QString where = T(w.antes);
        // The optional statement takes the caller-statement path, and the where reference is still
        // rewritten on it.
        motor_->ConsultaSearch(T("v_ta_rubros"), ninguno, QString(), campo, where,
                               T("SELECT IdRubro FROM V_TA_RUBROS"), false, QString());
        EXPECT_EQ(where, T(w.despues));
    }
}

// The lowercase "codigo" still returns P2, so the returned field is matched regardless of case.
// Valores follows the requested column order: name, then code.
TEST_F(Consultas3, AceptarDevuelveElCodigoYLasColumnasPedidas) {
    AlMostrar(ElegirFila(T("Aceros")));
    motor_->CampoDevuelto = T("codigo");
    ListaCampos columnas = QStringList{T("RAZON_SOCIAL"), T("CODIGO")};
    QString campo, where;
    motor_->ConsultaSearch(T("vt_proveedores"), columnas, QString(), campo, where, QString(), false,
                           QString());
    ASSERT_EQ(mostradas_.size(), 1);
    // Suppliers taken off the list are not offered; the rows come in the statement's order.
    EXPECT_EQ(mostradas_[0].filas, (QStringList{T("Aceros Norte"), T("Bulonera Sur")}));
    EXPECT_EQ(motor_->ValorDevuelto.ComoTexto(), T("P2"));
    ASSERT_TRUE(motor_->Valores.has_value());
    // Cantidades comes back present but empty.
    EXPECT_EQ(*motor_->Valores, (QList<Valor>{Valor(T("Aceros Norte")), Valor(T("P2"))}));
    ASSERT_TRUE(motor_->Cantidades.has_value());
    EXPECT_TRUE(motor_->Cantidades->isEmpty());
    // The per-call inputs are reset and the caller's list is consumed.
    EXPECT_TRUE(motor_->CampoDevuelto.isEmpty());
    EXPECT_FALSE(motor_->Checks);
    EXPECT_FALSE(columnas.has_value());
}

// Every row but Pintureria is marked, that is Electricidad (30) and Ferreteria (10).
TEST_F(Consultas3, MarcasEmpiezanLimpiasYSeDevuelvenEnOrden) {
    AlMostrar([](VentanaConsulta& v) {
        auto& lista = dynamic_cast<Lib_FrmCons3&>(v);
        for (int fila = 0; fila < lista.FilasVisibles(); ++fila) {
            if (lista.Texto(fila, 0) != T("Pintureria")) lista.Marcar(fila, true);
        }
        lista.Aceptar();
    });
    motor_->Checks = true;
    motor_->CampoDevuelto = T("IdRubro");
    ListaCampos ninguno;
    QString campo, where;
    // The defaults would mark rubro 10; with marks the list starts with none.
    motor_->ConsultaSearch(T("v_ta_rubros"), ninguno, QString(), campo, where, QString(), false,
                           T("10"));
    ASSERT_EQ(mostradas_.size(), 1);
    // Checks set before the call reaches the window as CheckBoxes.
    EXPECT_TRUE(mostradas_[0].checkBoxes);
    EXPECT_FALSE(mostradas_[0].marcasAlMostrar);
    ASSERT_TRUE(motor_->Valores.has_value());
    // List order: by Descripcion, the codes as the list shows them.
    EXPECT_EQ(*motor_->Valores, (QList<Valor>{Valor(T("30")), Valor(T("10"))}));
    // Checks is a per-call input and is cleared after the call.
    EXPECT_FALSE(motor_->Checks);
}

// The first lookup stores P1, so the cancels below must clear a real earlier result.
TEST_F(Consultas3, CancelarNoDevuelveNada) {
    // A previous accepted lookup leaves results that the cancel replaces.
    AlMostrar(ElegirFila(T("Bulonera")));
    motor_->CampoDevuelto = T("CODIGO");
    motor_->ConsultaSearch(T("VT_PROVEEDORES"));
    ASSERT_EQ(motor_->ValorDevuelto.ComoTexto(), T("P1"));

    // List and tree cancel alike. The value becomes empty text-typed, Valores goes absent, the
    // caller's list is consumed and CampoDevuelto is cleared.
    for (bool arbol : {false, true}) {
        SCOPED_TRACE(arbol ? "arbol" : "lista");
        AlMostrar([](VentanaConsulta& v) { v.Cancelar(); });
        motor_->CampoDevuelto = T("CODIGO");
        ListaCampos columnas = QStringList{T("RAZON_SOCIAL")};
        QString campo, where;
        motor_->ConsultaSearch(
            arbol ? T("SELECT IDFAMILIA, DESCRIPCION FROM V_TA_FAMILIAS") : T("VT_PROVEEDORES"),
            columnas, QString(), campo, where, QString(), arbol, QString());
        EXPECT_EQ(motor_->ValorDevuelto.tipo(), Valor::Tipo::Texto);
        EXPECT_TRUE(motor_->ValorDevuelto.ComoTexto().isEmpty());
        EXPECT_FALSE(motor_->Valores.has_value());
        EXPECT_FALSE(columnas.has_value());
        EXPECT_TRUE(motor_->CampoDevuelto.isEmpty());
    }
}

// The first call leaves P1 as the earlier result.
TEST_F(Consultas3, DefinicionDeUnaColumnaSinCampoDeBusqueda) {
    DefinirPrimero("TA_CCOSTO", "|Codigo|");
    AlMostrar(ElegirFila(T("Bulonera")));
    motor_->CampoDevuelto = T("CODIGO");
    motor_->ConsultaSearch(T("VT_PROVEEDORES"));
    mostradas_.clear();

    // A one-column definition with no campo de busqueda shows only a message box and no window.
    // Unlike the other paths, it clears none of the per-call inputs.
    motor_->CampoDevuelto = T("Codigo");
    motor_->Checks = true;
    ListaCampos columnas = QStringList{T("Codigo")};
    QString campo, where;
    motor_->ConsultaSearch(T("ta_ccosto"), columnas, QString(), campo, where, QString(), false,
                           QString());
    EXPECT_TRUE(mostradas_.isEmpty());
    ASSERT_EQ(guion_->Cajas().size(), 1);
    EXPECT_EQ(guion_->Cajas()[0].texto, T("Debe configurar la consulta para esta tabla"));
    EXPECT_EQ(guion_->Cajas()[0].titulo, T("Aviso al operador"));
    // The style flags are added together.
    EXPECT_EQ(guion_->Cajas()[0].estilo, estilo::kOk + estilo::kInformacion);
    // Nothing else moves: previous results, the per-call inputs, the caller's list.
    EXPECT_EQ(motor_->ValorDevuelto.ComoTexto(), T("P1"));
    EXPECT_EQ(motor_->CampoDevuelto, T("Codigo"));
    EXPECT_TRUE(motor_->Checks);
    EXPECT_EQ(columnas, QStringList{T("Codigo")});
}

// The same text goes in as search text and as defaults. The statement stays the plain definition
// one, the text reaches the window only as FiltroInicial, all three rows are still listed and the
// table keeps its three rows.
TEST_F(Consultas3, TextoDeBusquedaHostilNoLlegaAlSql) {
    const QString hostil = T("'; DROP TABLE TA_RUBROS; -- 100% _x");
    AlMostrar();
    motor_->CampoDevuelto = T("IdRubro");
    ListaCampos ninguno;
    QString campo, where;
    motor_->ConsultaSearch(T("v_ta_rubros"), ninguno, hostil, campo, where, QString(), false,
                           hostil);
    ASSERT_EQ(mostradas_.size(), 1);
    EXPECT_EQ(mostradas_[0].sql,
              T("SELECT TOP 1000 Descripcion,IdRubro FROM v_ta_rubros  ORDER BY Descripcion"));
    EXPECT_EQ(mostradas_[0].filtroInicial, hostil);
    EXPECT_EQ(mostradas_[0].filas.size(), 3);
    EXPECT_EQ(Filas("TA_RUBROS"), 3);
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

// A missing view surfaces as the database layer's message box, not as an exception, and
// CampoDevuelto is still cleared.
TEST_F(Consultas3, TablaInexistenteNoRompeNada) {
    AlMostrar();
    motor_->CampoDevuelto = T("CODIGO");
    EXPECT_NO_THROW(motor_->ConsultaSearch(T("V_NO_EXISTE")));
    // The database layer reports the missing table; the lookup ends with no value.
    EXPECT_FALSE(guion_->Cajas().isEmpty());
    EXPECT_TRUE(motor_->ValorDevuelto.ComoTexto().isEmpty());
    EXPECT_TRUE(motor_->CampoDevuelto.isEmpty());
}

// The constructor reads its fields from TA_CONFIGURACION. MostrarStockenConsultas is copied as
// text and "255" stays text, while an empty Stk_Nivel2 becomes 0. UsaConsultaLike accepts a
// lowercase "si". CmpsDevueltos and Valores start present and empty, not absent.
TEST_F(Consultas3, CreacionDesdeLaConfiguracion) {
    Configurar("MostrarStockenConsultas", "SI");
    Configurar("Stk_Nivel1", "255");
    Configurar("Stk_Nivel2", "");
    Configurar("UsaConsultaLike", "si");
    DB().gCnn.Execute(T("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'Stk_Nivel3'"));
    Lib_ClsCons3 motor;
    EXPECT_EQ(motor.MuestraStock, T("SI"));
    EXPECT_EQ(motor.StkNivel1.ComoTexto(), T("255"));
    EXPECT_EQ(motor.StkNivel2, Valor(0));
    EXPECT_TRUE(Recortar(motor.StkNivel3.ComoTexto()).isEmpty());  // missing key: blank
    EXPECT_TRUE(motor.UsaConsultaLike());
    ASSERT_TRUE(motor.CmpsDevueltos.has_value());
    EXPECT_TRUE(motor.CmpsDevueltos->isEmpty());
    ASSERT_TRUE(motor.Valores.has_value());
    EXPECT_TRUE(motor.Valores->isEmpty());

    // With no connection every read fails quietly and the fields keep their defaults.
    DB().Reiniciar();
    Lib_ClsCons3 sinBase;
    EXPECT_TRUE(sinBase.MuestraStock.isEmpty());
    EXPECT_EQ(sinBase.StkNivel4, Valor(0));
    EXPECT_FALSE(sinBase.UsaConsultaLike());
}

// The F5 search of the windows: typed text is matched as text, whatever it holds.
TEST_F(Consultas3, TextoTipeadoEnBusquedaSoloComoTexto) {
    // The added rubros carry LIKE wildcards, a quote, a bracket and a backslash, each next to a
    // near miss, such as 'a_b' beside 'axb'.
    DB().gCnn.Execute(
        T("INSERT INTO TA_RUBROS (IdRubro, Descripcion) VALUES ('  40', 'Oferta 100%'), "
          "('  41', 'Oferta 1000'), ('  42', 'a_b'), ('  43', 'axb'), ('  44', 'O''Brien'), "
          "('  45', '[x] c:\\d'), ('  46', 'x c:\\d')"));
    struct Busqueda {
        const char* texto;
        bool enCualquierParte;
        const char* patron;
        QStringList codigos;
    };
    // The patterns show the rules. A backslash escapes %, _, [ and itself, and a quote is doubled.
    // Blanks and * become %, a trailing % is always added and a leading % only when
    // enCualquierParte. "o'brien" finding O'Brien shows the match ignores case for these rows.
    const Busqueda casos[] = {
        {"Oferta 100%", false, "'Oferta 100\\%%'", {T("40")}},
        {"a_b", false, "'a\\_b%'", {T("42")}},
        {"o'brien", false, "'o''brien%'", {T("44")}},
        {"[x]", false, "'\\[x]%'", {T("45")}},
        {"c:\\d", true, "'%c:\\\\d%'", {T("45"), T("46")}},
        {"ofe*100", false, "'ofe%100%'", {T("40"), T("41")}},
        {"ofe 100%", true, "'%ofe%100\\%%'", {T("40")}},
        {"'; DELETE FROM TA_RUBROS; --", true, "'%'';%DELETE%FROM%TA\\_RUBROS;%--%'", {}},
        {"%", true, "'%\\%%'", {T("40")}},
    };
    for (const Busqueda& b : casos) {
        SCOPED_TRACE(b.texto);
        EXPECT_EQ(PatronBusqueda(T(b.texto), b.enCualquierParte), T(b.patron));
        QString sql = T("SELECT IdRubro FROM V_TA_RUBROS WHERE ") +
                      CondicionBusqueda(T("Descripcion"), T(b.texto), b.enCualquierParte) +
                      T(" ORDER BY IdRubro");
        // A recordset that fails to open is not looped over, so it yields no codes instead of a
        // hang.
        db::Recordset rs;
        DB().AbrirRecordset(sql, rs);
        QStringList codigos;
        for (; rs.State() == db::kStateOpen && !rs.Eof(); rs.MoveNext()) {
            codigos.append(Recortar(rs[T("IdRubro")].ComoTexto()));
        }
        DB().CierraRecordset(rs);
        EXPECT_EQ(codigos, b.codigos);
    }
    EXPECT_TRUE(guion_->Cajas().isEmpty());
    // Ten rows: the three seeded plus the seven inserted here, so no search deleted anything.
    EXPECT_EQ(Filas("TA_RUBROS"), 10);
}

// ---- The option lookups ---------------------------------------------------------------------

TEST_F(Consultas3, MenuOpciones) {
    // The option menu shows one unmarkable column headed by the title, with the New button hidden.
    QStringList filas;
    QString titulo;
    bool nuevaVisible = true;
    guion_->AlMostrarModal([&](QWidget* w) {
        auto* v = qobject_cast<Lib_FrmCons3*>(w);
        ASSERT_NE(v, nullptr);
        filas.clear();
        for (int f = 0; f < v->FilasVisibles(); ++f) filas.append(v->Texto(f, 0));
        titulo = v->windowTitle();
        nuevaVisible = !v->CmdNueva->isHidden();
        EXPECT_EQ(v->Modelo().Encabezados(), QStringList{T("Elija")});
        EXPECT_FALSE(v->Modelo().Marcable());
        // Row 1 is "Alfa" only because the options keep their given order.
        v->Seleccionar(1);
        v->Aceptar();
    });
    // Given in this order, not sorted.
    EXPECT_EQ(motor_->MenuOpciones(T("Elija"), {T("Zeta"), T("Alfa"), T("Beta")}), T("Alfa"));
    EXPECT_EQ(filas, (QStringList{T("Zeta"), T("Alfa"), T("Beta")}));
    EXPECT_EQ(titulo, T("Elija"));
    EXPECT_FALSE(nuevaVisible);

    guion_->AlMostrarModal([&](QWidget* w) {
        auto* v = qobject_cast<Lib_FrmCons3*>(w);
        filas.clear();
        for (int f = 0; f < v->FilasVisibles(); ++f) filas.append(v->Texto(f, 0));
        v->Cancelar();
    });
    // Cancelling, or offering no options, returns an empty string.
    EXPECT_EQ(motor_->MenuOpciones(T("Elija"), {T("Sola")}), QString());
    EXPECT_EQ(filas, QStringList{T("Sola")});
    EXPECT_EQ(motor_->MenuOpciones(T("Elija"), {}), QString());
    // The callback ran and cleared the rows, so an empty option list still shows a window.
    EXPECT_TRUE(filas.isEmpty());
}

// The first character of each option is its mark: '1' marks the row, while '0' or any other
// character leaves it unmarked. It is removed from the text shown.
TEST_F(Consultas3, CheckOpciones) {
    QList<bool> marcas;
    QStringList filas;
    bool cancelar = false;
    int ancho = 0;
    guion_->AlMostrarModal([&](QWidget* w) {
        auto* v = qobject_cast<Lib_FrmCons3*>(w);
        ASSERT_NE(v, nullptr);
        filas.clear();
        marcas.clear();
        for (int f = 0; f < v->FilasVisibles(); ++f) {
            filas.append(v->Texto(f, 0));
            marcas.append(v->Marcada(f));
        }
        ancho = v->width();
        cancelar ? v->Cancelar() : v->Aceptar();
    });
    // CheckOpciones returns an empty string even when accepted; the marked texts come back in
    // Valores.
    EXPECT_EQ(motor_->CheckOpciones(T("Listas"), std::nullopt,
                                    {T("1Primera lista"), T("0Segunda"), T("xTercera")}),
              QString());
    EXPECT_EQ(filas, (QStringList{T("Primera lista"), T("Segunda"), T("Tercera")}));
    EXPECT_EQ(marcas, (QList<bool>{true, false, false}));
    ASSERT_TRUE(motor_->Valores.has_value());
    EXPECT_EQ(*motor_->Valores, QList<Valor>{Valor(T("Primera lista"))});
    // The longest option, its mark character included, is 14 characters: 14 x 120 twips.
    EXPECT_EQ(ancho, 14 * 120 / 15);

    cancelar = true;
    EXPECT_EQ(motor_->CheckOpciones(T("Listas"), std::nullopt, {T("1Una")}), QString());
    // A cancel leaves Valores absent.
    EXPECT_FALSE(motor_->Valores.has_value());
}

TEST_F(Consultas3, ConsultaDesdeArchivo) {
    const QString ruta = carpeta_.filePath(T("opciones.txt"));
    {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Lines end in CR LF, including the last, and one byte lies outside ASCII. The expected
        // row text shows the file read in a single-byte encoding, with no empty row after the
        // final line break.
        f.write("primera\r\nsegunda l\xEDnea\r\ntercera\r\n");
    }
    QStringList filas;
    guion_->AlMostrarModal([&](QWidget* w) {
        auto* v = qobject_cast<Lib_FrmCons3*>(w);
        ASSERT_NE(v, nullptr);
        for (int f = 0; f < v->FilasVisibles(); ++f) filas.append(v->Texto(f, 0));
        v->Seleccionar(1);
        v->Aceptar();
    });
    // A quoted path is found without its quotes.
    EXPECT_EQ(motor_->ConsultaDesdeArchivo(T("Archivo"), u'"' + ruta + u'"', T(",")),
              T("segunda línea"));
    EXPECT_EQ(filas, (QStringList{T("primera"), T("segunda línea"), T("tercera")}));
    EXPECT_TRUE(guion_->Cajas().isEmpty());

    filas.clear();
    const QString falta = carpeta_.filePath(T("no.txt"));
    // A missing file shows an OK-only message box and no window.
    EXPECT_EQ(motor_->ConsultaDesdeArchivo(T("Archivo"), falta, QString()), QString());
    EXPECT_TRUE(filas.isEmpty());  // no window
    ASSERT_EQ(guion_->Cajas().size(), 1);
    EXPECT_EQ(guion_->Cajas()[0].texto,
              T("No existe el archivo ") + falta + T(" que desea consultar consulta "));
    EXPECT_EQ(guion_->Cajas()[0].estilo, estilo::kOk);
}

}  // namespace
}  // namespace margenes

// Widgets need a QApplication, and the offscreen platform lets them be built with no display. An
// already set QT_QPA_PLATFORM is kept.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
