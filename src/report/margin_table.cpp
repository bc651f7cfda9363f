// VerificaCampos: fills the per-user margin table Aux_Articulos from the report window's filters,
// one row per article under the threshold, through ABM_QUENARO.
#include "report/margin_table.h"

#include <QCheckBox>
#include <QDate>
#include <functional>
#include <string_view>

#include "db/db_dll.h"
#include "db/sql_literals.h"
#include "platform/db/codigos.h"
#include "platform/db/recordset.h"
#include "progress/dll_display.h"
#include "report/frm_rp_quenaro.h"
#include "runtime/carpeta.h"
#include "runtime/moneda.h"
#include "runtime/paso.h"
#include "runtime/texto.h"
#include "runtime/valor.h"
#include "startup/config_store.h"
#include "startup/suite_library.h"

namespace margenes {

namespace {

constexpr std::string_view kRutina = "VerificaCampos";
const QString kVista = QStringLiteral("VT_MA_PRECIOS_Articulos.");

// A flag of the database that may be Null: Null counts as false.
bool Marcado(const Valor& valor) {
    return !valor.EsNulo() && valor.ComoBooleano();
}

// The filter of the article statement, from the window's fields. Every typed text goes between
// quotes with its inner quotes doubled, so it is compared as text and never read as SQL.
QString Filtro(const frmRp_Quenaro& ventana) {
    const auto campo = [&](const char* nombre) { return ventana.Campo(QLatin1String(nombre)); };
    const auto codigo = [&](const char* nombre) { return Util().FormatoCodigo(campo(nombre), 4); };

    QString filtro = QStringLiteral(
        " WHERE VT_MA_PRECIOS_Articulos.TIPOLISTA='V' AND VT_MA_PRECIOS_Articulos.SUSPENDIDO = 0 ");
    if (!campo("RubroDesde").isEmpty()) {
        filtro += QStringLiteral(" AND ") + kVista + QStringLiteral("rubro>=") +
                  TextoSql(codigo("RubroDesde"));
    }
    if (!campo("RubroHasta").isEmpty()) {
        filtro += QStringLiteral(" AND ") + kVista + QStringLiteral("rubro<=") +
                  TextoSql(codigo("RubroHasta"));
    }
    if (!campo("ProveedorDesde").isEmpty()) {
        filtro += QStringLiteral(" AND ") + kVista + QStringLiteral("cuentaproveedor>=") +
                  TextoSql(campo("ProveedorDesde"));
    }
    if (!campo("ProveedorHasta").isEmpty()) {
        filtro += QStringLiteral(" AND ") + kVista + QStringLiteral("cuentaproveedor<=") +
                  TextoSql(campo("ProveedorHasta"));
    }
    const QString familiaDesde = campo("FamiliaDesde");
    if (familiaDesde.contains(u'*')) {
        // A family pattern covers the whole range: the "to" field does not apply.
        filtro += QStringLiteral(" AND (") + kVista + QStringLiteral("IDFAMILIA LIKE") +
                  TextoSql(QString(familiaDesde).replace(u'*', u'%')) + QStringLiteral(")");
    } else {
        if (!familiaDesde.isEmpty()) {
            filtro += QStringLiteral(" AND ") + kVista + QStringLiteral("IDFAMILIA>=") +
                      TextoSql(familiaDesde);
        }
        if (!campo("FamiliaHasta").isEmpty()) {
            filtro += QStringLiteral(" AND ") + kVista + QStringLiteral("IDFAMILIA<=") +
                      TextoSql(campo("FamiliaHasta"));
        }
    }
    if (!campo("MarcaDesde").isEmpty()) {
        filtro += QStringLiteral(" AND ") + kVista + QStringLiteral("TIPO>=") +
                  TextoSql(codigo("MarcaDesde"));
    }
    if (!campo("MarcaHasta").isEmpty()) {
        filtro += QStringLiteral(" AND ") + kVista + QStringLiteral("TIPO<=") +
                  TextoSql(codigo("MarcaHasta"));
    }
    if (ventana.ChkArticulosEnOferta->isChecked()) {
        // Offers running today. The ODBC date escape reads the same on every server, whatever
        // its date settings.
        const QString hoy = QStringLiteral("{d '") + QDate::currentDate().toString(Qt::ISODate) +
                            QStringLiteral("'}");
        filtro += QStringLiteral(" AND ") + kVista + QStringLiteral("FhOfertaDesde <= ") + hoy +
                  QStringLiteral(" AND ") + kVista + QStringLiteral("FhOfertaHasta >= ") + hoy;
    }
    if (!campo("ListaDesde").isEmpty()) {
        filtro += QStringLiteral(" AND ") + kVista + QStringLiteral("IDLISTA=") +
                  TextoSql(codigo("ListaDesde"));
    }
    return filtro;
}

QString Numero(const Valor& valor) {
    return DB().SQLValue(valor, QStringLiteral("@")).ComoTexto();
}

// EjecutaConsultaSQL never raises; a failed store must still reach the user, who may retry it
// or leave the article out, rather than lose the row silently.
void EjecutarAlta(const QString& sentencia) {
    db::Errors& errores = DB().gCnn.Errors();
    errores.Clear();
    DB().EjecutaConsultaSQL(sentencia);
    if (errores.Count() == 0) return;
    const db::ErrorProveedor primero = errores.Item(0);
    // Treated here: later callers that read the list must not take it for theirs.
    errores.Clear();
    throw ErrorEjecucion(primero.Number, primero.Description, primero.Source);
}

}  // namespace

QString ClaveUsuario() {
    return Recortar(Equipo().NombreEquipo() + u'|' + DB().gUsuario + u'|' + NombreEjecutable());
}

bool VerificaCampos(frmRp_Quenaro& ventana, qint16& Clase, std::array<QString, 5>& Listas,
                    bool* Fallida) {
    const Tratamiento trata = [](const ErrorEjecucion& error, std::string_view) {
        Display().CartelCerrar();
        return Util().MostrarError(error, QStringLiteral("VerificaCampos"));
    };
    // Each call is one step: Retry runs it again, Ignore goes on with the next, else leave.
    // Leaving on an error marks the run as failed: what is stored is not the whole answer.
    if (Fallida != nullptr) *Fallida = false;
    const auto paso = [&](const std::function<void()>& f) {
        if (Paso(trata, kRutina, f)) return true;
        if (Fallida != nullptr) *Fallida = true;
        return false;
    };

    int Cancelado = 0;
    Moneda PIVA;
    QString filtro;
    QString sentencia;
    QString clave;
    db::Recordset rs;
    db::Recordset rsPrecio;

    // 1. The default VAT rate; a missing key (" ") or a text that is no number fails here.
    if (!paso([&] { PIVA = Valor(Cfg(QStringLiteral("piva"))).ComoMoneda(); })) return false;
    // 2. The filter.
    if (!paso([&] { filtro = Filtro(ventana); })) return false;
    // 3. The progress window, with its cancel button.
    if (!paso([&] { Display().CartelInicio(QStringLiteral("Generando Auxiliar...."), 1); })) {
        return false;
    }
    // 4. The articles.
    if (!paso([&] {
            sentencia =
                QStringLiteral(
                    "SELECT VT_MA_PRECIOS_Articulos.IDARTICULO, "
                    "isnull(VT_MA_PRECIOS_Articulos.costo,0) as costo,  isnull(mkteorico,0)as "
                    "mkteorico ,isnull(VT_MA_PRECIOS_Articulos.precio") +
                QString::number(Clase) +
                QStringLiteral(
                    ",0) as Precio, TaSaIva,VT_MA_PRECIOS_Articulos.EXENTO, ConIva from "
                    "VT_MA_PRECIOS_Articulos  INNER JOIN V_MA_ARTICULOS ON "
                    "VT_MA_PRECIOS_Articulos.IDARTICULO = V_MA_ARTICULOS.IDARTICULO ") +
                filtro;
            rs.SetCacheSize(100);
            rs.SetPageSize(100);
            DB().AbrirRecordset(sentencia, rs, nullptr, db::kCursorForwardOnly, db::kLockReadOnly);
        })) {
        return false;
    }
    // 5. This user's old rows go, whether or not there are articles.
    if (!paso([&] {
            int local = 0;
            Display().CartelMostrar(local, Valor(QStringLiteral("Verificando Datos ")));
        })) {
        return false;
    }
    if (!paso([&] {
            clave = ClaveUsuario();
            DB().gCnn.Execute(QStringLiteral("DELETE Aux_Articulos where USUARIO = ") +
                              TextoSql(clave) + QStringLiteral(" "));
        })) {
        return false;
    }

    // 6. One pass per article. Every statement of the pass is its own step, so Ignore on a
    // failed one goes on with the rest of the same article (a failed store skips the article).
    for (;;) {
        // An end test that fails and is ignored ends the pass rather than loop on it.
        bool fin = true;
        if (!paso([&] { fin = rs.Eof(); })) return false;
        if (fin) break;

        QString articulo;
        Moneda Tasa;
        Valor P1(0), P2(0), P3(0);
        double P4 = 0;
        double PrecioRef = 0;
        double costo = 0;
        Moneda Margen;
        Moneda Tope;
        bool guardar = false;

        // 6.1 - 6.4 Progress, and the user's cancel. At human speed: window events get
        // through every few milliseconds and the window is repainted a few times a second,
        // always with the article at hand, rather than both for every article.
        if (!paso([&] {
                articulo = rs[QStringLiteral("IDARTICULO")].ComoTexto();
                Display().CartelAvance(Cancelado, [&] {
                    return std::array<Valor, 3>{
                        Valor(QStringLiteral("Generando Auxiliar")), Valor(Recortar(articulo)),
                        Valor(QString::number(rs.AbsolutePosition()) + QStringLiteral("  de ") +
                              QString::number(rs.RecordCount()))};
                });
            })) {
            return false;
        }
        if (Cancelado != 0) {
            // The rows stored so far stay; the next run empties them.
            if (!paso([] { Display().CartelCerrar(); })) return false;
            return true;
        }

        // 6.5 The rate: the article's own, the default when it is 0, none when exempt.
        if (!paso([&] { Tasa = rs[QStringLiteral("TaSaIva")].ComoMoneda(); })) return false;
        if (!paso([&] {
                if (Tasa == Moneda()) Tasa = PIVA;
            })) {
            return false;
        }
        if (!paso([&] {
                if (Marcado(rs[QStringLiteral("EXENTO")])) Tasa = Moneda();
            })) {
            return false;
        }

        // 6.7 The four compared prices, each net of VAT when its own row includes it. Empty
        // slots are asked too and find nothing.
        for (int i = 0; i < 4; ++i) {
            bool hayFila = false;
            if (!paso([&] {
                    sentencia = QStringLiteral("Select ConIva, ") + QStringLiteral("precio") +
                                QString::number(Clase) +
                                QStringLiteral(" as precio from v_ma_precios where idarticulo = ") +
                                TextoSql(articulo) + QStringLiteral(" and  idlista=") +
                                TextoSql(Util().FormatoCodigo(Listas[static_cast<size_t>(i)], 4));
                    DB().AbrirRecordset(sentencia, rsPrecio, nullptr, db::kCursorForwardOnly,
                                        db::kLockReadOnly);
                })) {
                return false;
            }
            if (!paso([&] { hayFila = !rsPrecio.Eof(); })) return false;
            if (!hayFila) continue;
            if (!paso([&] {
                    // A Null price is a missing price, in every slot alike.
                    const Valor leido = rsPrecio[QStringLiteral("precio")];
                    const Valor precio = leido.EsNulo() ? Valor(0) : leido;
                    switch (i) {
                        case 0:
                            P1 = precio;
                            break;
                        case 1:
                            P2 = precio;
                            break;
                        case 2:
                            P3 = precio;
                            break;
                        default:
                            P4 = precio.ComoDoble();
                            break;
                    }
                })) {
                return false;
            }
            if (!paso([&] {
                    if (!Marcado(rsPrecio[QStringLiteral("ConIva")])) return;
                    const double divisor = Tasa.ComoDoble() / 100 + 1;
                    const auto neto = [&](Valor& p) { p = Valor(p.ComoDoble() / divisor); };
                    switch (i) {
                        case 0:
                            neto(P1);
                            break;
                        case 1:
                            neto(P2);
                            break;
                        case 2:
                            neto(P3);
                            break;
                        default:
                            P4 = P4 / divisor;
                            break;
                    }
                })) {
                return false;
            }
        }
        if (!paso([&] { DB().CierraRecordset(rsPrecio); })) return false;

        // 6.8 The reference price, net of VAT when the article's row includes it.
        if (!paso([&] { PrecioRef = rs[QStringLiteral("Precio")].ComoDoble(); })) return false;
        if (!paso([&] {
                if (Marcado(rs[QStringLiteral("ConIva")])) {
                    PrecioRef = PrecioRef / (Tasa.ComoDoble() / 100 + 1);
                }
            })) {
            return false;
        }

        // 6.9 The markup over cost, in percent; with no cost, 100 (0 when nothing is charged).
        if (!paso([&] {
                costo = rs[QStringLiteral("costo")].ComoDoble();
                if (costo == 0) {
                    Margen = Moneda::DesdeEntero(PrecioRef == 0 ? 0 : 100);
                } else {
                    Margen = Moneda::DesdeDoble((PrecioRef - costo) * 100 / costo);
                }
            })) {
            return false;
        }

        // 6.10 The threshold, read for every article; 0 (or no number) keeps them all.
        if (!paso([&] {
                // A decimal comma is a decimal point: "12,5" is 12.5, not 12.
                Tope = Util().ValorNumerico(
                    ventana.Campo(QStringLiteral("MargenHasta")).replace(u',', u'.'));
                guardar = Margen < Tope || Tope == Moneda();
            })) {
            return false;
        }

        // 6.11 Store the row. The date goes as YYYYMMDD, which no server reads day-first.
        if (guardar && !paso([&] {
                sentencia = QStringLiteral("EXEC ABM_QUENARO 'dep',") +
                            TextoSql(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))) +
                            u',' + TextoSql(articulo) + u',' + Numero(Valor(PrecioRef)) +
                            QStringLiteral(",0,") + Numero(Valor(Margen)) + u',' + Numero(P1) +
                            u',' + Numero(P2) + u',' + Numero(P3) + u',' + Numero(Valor(P4)) +
                            u',' + TextoSql(clave);
                EjecutarAlta(sentencia);
            })) {
            return false;
        }

        // 6.12
        if (!paso([&] { rs.MoveNext(); })) return false;
    }

    // 7.
    if (!paso([] { Display().CartelCerrar(); })) return false;
    return Cancelado != 0;
}

}  // namespace margenes
