// VerificaCampos: fills the per-user margin table Aux_Articulos from the report window's filters,
// one row per article under the threshold, through ABM_QUENARO.
#include "report/margin_table.h"

#include <QCheckBox>
#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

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
const QString kDeposito = QStringLiteral("dep");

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

// A number as SQLValue with the numeric marker writes it: the value brought to a currency
// value through its text. Worked out without the text for the numbers a row holds, with the
// same result: a double's text reads back as the same double.
Moneda Numero(const Valor& valor) {
    constexpr qint64 kExacto = qint64(1) << 53;  // integers a double holds exactly
    switch (valor.tipo()) {
        case Valor::Tipo::Nulo:
            return Moneda();
        case Valor::Tipo::Moneda: {
            const Moneda m = valor.ComoMoneda();
            if (m.Crudo() > -kExacto && m.Crudo() < kExacto) return m;
            break;
        }
        case Valor::Tipo::Entero: {
            const qint64 n = valor.ComoEntero();
            if (n > -kExacto && n < kExacto) return Moneda::DesdeEntero(n);
            break;
        }
        case Valor::Tipo::Doble:
            if (std::isfinite(valor.ComoDoble())) return Moneda::DesdeDoble(valor.ComoDoble());
            break;
        default:
            break;
    }
    return Util().ValorNumerico(DB().SQLValue(valor, QStringLiteral("@")).ComoTexto());
}

// The eleven values of one call of ABM_QUENARO.
using Alta = QList<Valor>;

// The call as a statement: texts quoted, numbers as SQLValue writes them, no blanks after the
// commas.
QString Sentencia(const Alta& alta) {
    QString texto = QStringLiteral("EXEC ABM_QUENARO ");
    for (qsizetype i = 0; i < alta.size(); ++i) {
        if (i > 0) texto += u',';
        const Valor& v = alta[i];
        texto += v.tipo() == Valor::Tipo::Texto ? TextoSql(v.ComoTexto()) : v.ComoTexto();
    }
    return texto;
}

// The values an EXEC with those literals hands the embedded engine: texts as they are, a
// number with decimals as a double, a whole one as an integer.
QList<Valor> Argumentos(const Alta& alta) {
    QList<Valor> argumentos;
    argumentos.reserve(alta.size());
    for (const Valor& v : alta) {
        if (v.tipo() != Valor::Tipo::Moneda) {
            argumentos.append(v);
            continue;
        }
        const qint64 crudo = v.ComoMoneda().Crudo();
        if (crudo % Moneda::kEscala == 0) {
            argumentos.append(Valor(static_cast<long long>(crudo / Moneda::kEscala)));
        } else {
            argumentos.append(Valor(static_cast<double>(crudo) / Moneda::kEscala));
        }
    }
    return argumentos;
}

// Stores rows through ABM_QUENARO, each call as the EXEC text would make it: on the embedded
// engine with bound values, on a server with the same literals as Sentencia writes, many calls
// to a round trip. Raises the engine's first error, the connection's list filled.
void LlamarAltas(const QList<Alta>& altas, bool incorporado) {
    QList<QList<Valor>> llamadas;
    llamadas.reserve(altas.size());
    for (const Alta& alta : altas) llamadas.append(incorporado ? Argumentos(alta) : alta);
    DB().gCnn.ConMotor(
        [&](db::Motor& m) { m.LlamarProcedimiento(QStringLiteral("ABM_QUENARO"), llamadas); });
}

// Removes the row a call stores (by the user key and the article), should it be there already.
QString Quitar(const Alta& alta) {
    return QStringLiteral("DELETE Aux_Articulos where USUARIO = ") +
           TextoSql(alta[10].ComoTexto()) + QStringLiteral(" AND IDARTICULO = ") +
           TextoSql(alta[2].ComoTexto());
}

// Removes the rows a batch may have left, by the user key and its articles.
QString QuitarLote(const QList<Alta>& lote) {
    QString articulos;
    for (const Alta& alta : lote) {
        if (!articulos.isEmpty()) articulos += u',';
        articulos += TextoSql(alta[2].ComoTexto());
    }
    return QStringLiteral("DELETE Aux_Articulos where USUARIO = ") +
           TextoSql(lote.first()[10].ComoTexto()) + QStringLiteral(" AND IDARTICULO IN (") +
           articulos + u')';
}

bool EsIncorporado() {
    return DB().gCnn.Dbms() == QLatin1String("SQLite");
}

// One row stored. EjecutaConsultaSQL never raises; a failed store must still reach the user,
// who may retry it or leave the article out, rather than lose the row silently.
void EjecutarAlta(const Alta& alta, bool incorporado) {
    db::Errors& errores = DB().gCnn.Errors();
    errores.Clear();
    if (incorporado) {
        try {
            LlamarAltas({alta}, true);
        } catch (const ErrorEjecucion&) {
            errores.Clear();
            throw;
        }
        return;
    }
    DB().EjecutaConsultaSQL(Sentencia(alta));
    if (errores.Count() == 0) return;
    const db::ErrorProveedor primero = errores.Item(0);
    // Treated here: later callers that read the list must not take it for theirs.
    errores.Clear();
    throw ErrorEjecucion(primero.Number, primero.Description, primero.Source);
}

// The compared prices read with the articles: for each slot (empty ones too, which find
// nothing), the ConIva flag and the price of the article's row in that list, by the same
// condition the per-article query of that slot would use. A list without a row for the
// article gives Null in both, read as price 0 and no VAT, as a missing row is.
QString PreciosComparados(qint16 Clase, const std::array<QString, 5>& Listas) {
    QString columnas;
    for (int i = 0; i < 4; ++i) {
        const QString condicion =
            QStringLiteral(" from v_ma_precios where idarticulo = a.IDARTICULO and  idlista=") +
            TextoSql(Util().FormatoCodigo(Listas[static_cast<size_t>(i)], 4)) + u')';
        const QString n = QString::number(i + 1);
        columnas += QStringLiteral(", (Select ConIva") + condicion +
                    QStringLiteral(" as ConIvaLista") + n + QStringLiteral(", (Select precio") +
                    QString::number(Clase) + condicion + QStringLiteral(" as PrecioLista") + n;
    }
    return columnas;
}

// The current date as the stored rows carry it, YYYYMMDD, asked of the clock only when the day
// may have changed.
class Fecha {
  public:
    const QString& Texto() {
        if (QDateTime::currentMSecsSinceEpoch() >= cambio_) {
            const QDate hoy = QDate::currentDate();
            texto_ = hoy.toString(QStringLiteral("yyyyMMdd"));
            cambio_ = QDateTime(hoy.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
        }
        return texto_;
    }

  private:
    QString texto_;
    qint64 cambio_ = 0;
};

// Each call is one step: Retry runs it again, Ignore goes on with the next, else leave.
// Leaving on an error marks the run as failed: what is stored is not the whole answer.
class Pasos {
  public:
    // `perdidas` counts the lost connections met by the step at hand: set to 0 at each step.
    Pasos(const Tratamiento& trata, bool* fallida, int& perdidas)
        : trata_(trata), fallida_(fallida), perdidas_(perdidas) {}

    template <typename F>
    bool operator()(F&& paso) const {
        // The step is handed over by reference: no copy of it for each step of each article.
        perdidas_ = 0;
        if (Paso(trata_, kRutina, std::function<void()>(std::ref(paso)))) return true;
        if (fallida_ != nullptr) *fallida_ = true;
        return false;
    }

  private:
    const Tratamiento& trata_;
    bool* fallida_;
    int& perdidas_;
};

// The rows to store, in batches, each inside one transaction: on the embedded engine a commit
// per row would cost a write to disk per row, on a server a round trip per row (the calls of a
// batch go to the server a few hundred to a text). A batch that fails is rolled back, the rows
// it may have left are removed (a lost connection may hide a commit that took effect), and it
// is sent again row by row, each row its own step, so the error handler sees the failing article
// alone: Retry stores it again, Ignore leaves out that one, and no row is lost or stored twice.
// Rows wait in memory until the batch is full, the run ends or stops, or an error is about to be
// shown: no transaction stays open while window events are processed or a box waits for the
// user. Enviar is where a batch goes to the database.
class Altas {
  public:
    static constexpr int kLote = 500;

    explicit Altas(const Pasos& paso) : paso_(paso), incorporado_(EsIncorporado()), lote_(kLote) {
        pendientes_.reserve(lote_);
    }

    // False when the user left at a row that could not be stored.
    bool Agregar(Alta alta) {
        pendientes_.append(std::move(alta));
        return pendientes_.size() < lote_ || Enviar();
    }

    bool Enviar() {
        if (pendientes_.isEmpty()) return true;
        // Taken out first: the handler of a row sent again asks for the pending ones too.
        const QList<Alta> lote = std::exchange(pendientes_, QList<Alta>());
        pendientes_.reserve(lote_);
        if (lote.size() > 1 && EnUnaTransaccion(lote)) return true;
        if (lote.size() > 1 && !paso_([&] { DB().gCnn.Execute(QuitarLote(lote)); })) return false;
        for (const Alta& alta : lote) {
            // A store that failed may still have taken effect (a connection lost after the
            // server stored the row, before it answered): a repeated one first removes the row,
            // so that the article ends stored once.
            bool repetida = false;
            if (!paso_([&] {
                    if (repetida) DB().gCnn.Execute(Quitar(alta));
                    repetida = true;
                    EjecutarAlta(alta, incorporado_);
                })) {
                return false;
            }
        }
        return true;
    }

  private:
    // Stores the whole batch or nothing; the transaction is ended on every path.
    bool EnUnaTransaccion(const QList<Alta>& lote) const {
        db::Connection& cnn = DB().gCnn;
        bool abierta = false;
        Silencioso([&] {
            cnn.BeginTrans();
            abierta = true;
        });
        bool guardado = abierta;
        if (guardado) {
            cnn.Errors().Clear();
            try {
                LlamarAltas(lote, incorporado_);
            } catch (const ErrorEjecucion&) {
                guardado = false;
            }
        }
        if (guardado) {
            guardado = false;
            Silencioso([&] {
                cnn.CommitTrans();
                guardado = true;
            });
        }
        // The engine may have ended a failed transaction itself already.
        if (abierta && !guardado) Silencioso([&] { cnn.RollbackTrans(); });
        // What failed here is found again, and reported, row by row.
        cnn.Errors().Clear();
        return guardado;
    }

    const Pasos& paso_;
    bool incorporado_;
    int lote_;
    QList<Alta> pendientes_;
};

}  // namespace

QString ClaveUsuario() {
    return Recortar(Equipo().NombreEquipo() + u'|' + DB().gUsuario + u'|' + NombreEjecutable());
}

bool VerificaCampos(frmRp_Quenaro& ventana, qint16& Clase, std::array<QString, 5>& Listas,
                    bool* Fallida) {
    if (Fallida != nullptr) *Fallida = false;
    Tratamiento trata;
    int perdidas = 0;
    const Pasos paso(trata, Fallida, perdidas);
    Altas altas(paso);
    // Once the articles are being read, a reconnection ends their statement (its rows are read
    // as the run goes): it is opened again after the last article handled.
    bool leyendo = false;
    bool reabrir = false;
    trata = [&](const ErrorEjecucion& error, std::string_view) {
        // A lost connection (a server restarted in the middle of the run) is opened again, as
        // AbrirRecordset does, and the step runs again once by itself; a second loss in the
        // same step is shown. Without this nothing would reopen it: every later statement,
        // a Retry included, would fail the same way.
        if (DB_Dll::EsConexionPerdida(error.Numero())) {
            DB().RecuperarConexion();
            reabrir = leyendo;
            if (++perdidas == 1) return resp::kReintentar;
        }
        // The rows computed before the error are stored before it is shown, as they were
        // before it happened; leaving at one of them leaves the run there.
        if (!altas.Enviar()) return resp::kAnular;
        Display().CartelCerrar();
        return Util().MostrarError(error, QStringLiteral("VerificaCampos"));
    };

    int Cancelado = 0;
    Moneda PIVA;
    QString filtro;
    QString sentencia;
    QString articulos;  // the article statement, word for word
    QString clave;
    db::Recordset rs;
    long total = -1;
    long posicion = 0;  // of the article at hand, for "N de M"
    QString ultimo;     // the code of the last article handled, as read
    bool alguno = false;
    // The articles in the order of their codes, from the first or after the last one handled.
    const auto abrirArticulos = [&] {
        QString condicion;
        if (alguno) condicion = QStringLiteral(" where a.IDARTICULO > ") + TextoSql(ultimo);
        sentencia = QStringLiteral("SELECT a.*") + PreciosComparados(Clase, Listas) +
                    QStringLiteral(" from (") + articulos + QStringLiteral(") a") + condicion +
                    QStringLiteral(" order by a.IDARTICULO");
        rs.SetCacheSize(100);
        rs.SetPageSize(100);
        // Read as the loop goes, however many articles there are.
        rs.SetCursorLocation(db::kUseServer);
        DB().AbrirRecordset(sentencia, rs, nullptr, db::kCursorForwardOnly, db::kLockReadOnly);
    };

    // 1. The default VAT rate; a missing key (" ") or a text that is no number fails here.
    if (!paso([&] { PIVA = Valor(Cfg(QStringLiteral("piva"))).ComoMoneda(); })) return false;
    // 2. The filter.
    if (!paso([&] { filtro = Filtro(ventana); })) return false;
    // 3. The progress window, with its cancel button.
    if (!paso([&] { Display().CartelInicio(QStringLiteral("Generando Auxiliar...."), 1); })) {
        return false;
    }
    // 4. The articles, each with its prices in the four compared lists beside it (step 6.7
    // reads them here rather than with four queries per article).
    if (!paso([&] {
            articulos =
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
            abrirArticulos();
        })) {
        return false;
    }
    leyendo = true;
    // The number of articles for "N de M": the engine's, or else counted by the same
    // statement (a failure ignored leaves it unknown, -1).
    if (!paso([&] {
            if (rs.State() == db::kStateOpen) total = rs.RecordCount();
            if (total >= 0 || rs.State() != db::kStateOpen) return;
            QString cuenta =
                QStringLiteral("SELECT COUNT(*) AS n FROM (") + articulos + QStringLiteral(") a");
            db::Recordset rc;
            DB().AbrirRecordset(cuenta, rc, nullptr, db::kCursorForwardOnly, db::kLockReadOnly);
            if (rc.State() == db::kStateOpen && !rc.Eof()) {
                total = static_cast<long>(rc.Fields().Item(0).Value().ComoEntero());
            }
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

    // The columns, found once by name (an ignored failure leaves the steps that read that column
    // to fail and ask again).
    std::optional<db::Field> cArticulo, cTasa, cExento, cPrecio, cConIva, cCosto;
    std::array<std::optional<db::Field>, 4> cConIvaLista, cPrecioLista;
    if (!paso([&] {
            db::Fields campos = rs.Fields();
            cArticulo = campos.Item(QStringLiteral("IDARTICULO"));
            cTasa = campos.Item(QStringLiteral("TaSaIva"));
            cExento = campos.Item(QStringLiteral("EXENTO"));
            cPrecio = campos.Item(QStringLiteral("Precio"));
            cConIva = campos.Item(QStringLiteral("ConIva"));
            cCosto = campos.Item(QStringLiteral("costo"));
            for (size_t i = 0; i < 4; ++i) {
                const QString n = QString::number(i + 1);
                cConIvaLista[i] = campos.Item(QStringLiteral("ConIvaLista") + n);
                cPrecioLista[i] = campos.Item(QStringLiteral("PrecioLista") + n);
            }
        })) {
        return false;
    }
    const auto valor = [](const std::optional<db::Field>& campo) {
        if (!campo) {
            throw ErrorEjecucion(3265, QStringLiteral("No se encontró el elemento en la colección "
                                                      "que corresponde al nombre o al ordinal "
                                                      "solicitado."));
        }
        return campo->Value();
    };
    // The threshold field, converted again only when its text changed.
    const int campoTope = ventana.IndiceCampo(QStringLiteral("MargenHasta"));
    std::optional<QString> textoTope;
    Moneda Tope;
    Fecha fecha;

    // 6. One pass per article. Every statement of the pass is its own step, so Ignore on a
    // failed one goes on with the rest of the same article (a failed store skips the article).
    for (;;) {
        // An end test that fails and is ignored ends the pass rather than loop on it.
        bool fin = true;
        if (!paso([&] {
                if (reabrir) {
                    abrirArticulos();
                    reabrir = false;
                }
                fin = rs.Eof();
            })) {
            return false;
        }
        if (fin) break;
        ++posicion;

        QString articulo;
        Moneda Tasa;
        Valor P1(0), P2(0), P3(0);
        double P4 = 0;
        double PrecioRef = 0;
        double costo = 0;
        Moneda Margen;
        bool guardar = false;

        // 6.1 - 6.4 Progress, and the user's cancel. At human speed: window events get
        // through every few milliseconds and the window is repainted a few times a second,
        // always with the article at hand, rather than both for every article.
        if (!paso([&] {
                articulo = valor(cArticulo).ComoTexto();
                ultimo = articulo;
                alguno = true;
                const auto lineas = [&] {
                    return std::array<Valor, 3>{
                        Valor(QStringLiteral("Generando Auxiliar")), Valor(Recortar(articulo)),
                        Valor(QString::number(posicion) + QStringLiteral("  de ") +
                              QString::number(total))};
                };
                Display().CartelAvance(Cancelado, std::ref(lineas));
            })) {
            return false;
        }
        if (Cancelado != 0) {
            // The rows stored so far stay (those waiting are stored now); the next run empties
            // them.
            if (!altas.Enviar()) return false;
            if (!paso([] { Display().CartelCerrar(); })) return false;
            return true;
        }

        // 6.5 The rate: the article's own, the default when it is 0, none when exempt.
        if (!paso([&] { Tasa = valor(cTasa).ComoMoneda(); })) return false;
        if (!paso([&] {
                if (Tasa == Moneda()) Tasa = PIVA;
            })) {
            return false;
        }
        if (!paso([&] {
                if (Marcado(valor(cExento))) Tasa = Moneda();
            })) {
            return false;
        }

        // 6.7 The four compared prices, each net of VAT when its own row includes it.
        for (size_t i = 0; i < 4; ++i) {
            if (!paso([&] {
                    // A Null price is a missing price, in every slot alike.
                    const Valor leido = valor(cPrecioLista[i]);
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
                    if (!Marcado(valor(cConIvaLista[i]))) return;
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

        // 6.8 The reference price, net of VAT when the article's row includes it.
        if (!paso([&] { PrecioRef = valor(cPrecio).ComoDoble(); })) return false;
        if (!paso([&] {
                if (Marcado(valor(cConIva))) {
                    PrecioRef = PrecioRef / (Tasa.ComoDoble() / 100 + 1);
                }
            })) {
            return false;
        }

        // 6.9 The markup over cost, in percent; with no cost, 100 (0 when nothing is charged).
        if (!paso([&] {
                costo = valor(cCosto).ComoDoble();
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
                const QString texto =
                    campoTope < 0 ? QString() : ventana.txtfields[campoTope]->text();
                if (textoTope != texto) {
                    // A decimal comma is a decimal point: "12,5" is 12.5, not 12.
                    Tope = Util().ValorNumerico(Recortar(texto).replace(u',', u'.'));
                    textoTope = texto;
                }
                guardar = Margen < Tope || Tope == Moneda();
            })) {
            return false;
        }

        // 6.11 Store the row. The date goes as YYYYMMDD, which no server reads day-first.
        // Rows wait for their batch: a failure is reported when the batch is sent.
        Alta alta;
        if (guardar && !paso([&] {
                alta = Alta{Valor(kDeposito),
                            Valor(fecha.Texto()),
                            Valor(articulo),
                            Valor(Numero(Valor(PrecioRef))),
                            Valor(static_cast<long long>(0)),
                            Valor(Numero(Valor(Margen))),
                            Valor(Numero(P1)),
                            Valor(Numero(P2)),
                            Valor(Numero(P3)),
                            Valor(Numero(Valor(P4))),
                            Valor(clave)};
            })) {
            return false;
        }
        if (!alta.isEmpty() && !altas.Agregar(std::move(alta))) return false;

        // 6.12 (after a reconnection the statement is opened again instead, at the top)
        if (!paso([&] {
                if (!reabrir) rs.MoveNext();
            })) {
            return false;
        }
    }

    // 7.
    if (!altas.Enviar()) return false;
    if (!paso([] { Display().CartelCerrar(); })) return false;
    return Cancelado != 0;
}

}  // namespace margenes
