/*
 * Loads the program-wide settings declared in the header from the configuration store, read
 * through Leer, and from the logged user's row of ta_usuarios. Each text is converted by one of
 * the local reading rules: Si, SiRecortado, SalvoNo, SalvoVacioONo, Entero16, Dinero or Color.
 * Every assignment sits in its own Silencioso call. Some steps depend on earlier ones and must
 * stay in order: the sales decimals override, the business-unit default, the background colour
 * default and the CONDIVA fallback chain. ReiniciarVariablesGlobales puts the same variables back
 * to the start values the header gives them.
 */
#include "startup/variables_globales.h"

#include <QTime>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "db/db_dll.h"
#include "db/sql_literals.h"
#include "platform/db/codigos.h"
#include "platform/db/recordset.h"
#include "runtime/carpeta.h"
#include "runtime/error_ejecucion.h"
#include "runtime/paso.h"
#include "runtime/texto.h"
#include "runtime/valor.h"
#include "startup/config_store.h"
#include "startup/globales.h"
#include "startup/suite_library.h"

namespace margenes {

namespace {

// The setting named `clave`, fetched through Cfg; keys are written here as Latin-1 literals.
QString Leer(const char* clave) {
    return Cfg(QString::fromLatin1(clave));
}

// The reading rules of the settings.
bool Si(const QString& v) {
    // The text is not trimmed here, so " SI" is not a yes; SiRecortado is the rule that accepts
    // surrounding blanks.
    return IgualTexto(v, QStringLiteral("SI"));
}
bool SiRecortado(const QString& v) {
    return IgualTexto(Recortar(v), QStringLiteral("SI"));
}
// A missing or empty setting counts as yes; only a trimmed "NO" turns the flag off.
bool SalvoNo(const QString& v) {
    return !IgualTexto(Recortar(v), QStringLiteral("NO"));
}
// Empty or blank gives false; otherwise the text is compared with "NO" untrimmed, so only an exact
// "NO" also gives false.
bool SalvoVacioONo(const QString& v) {
    return !(Recortar(v).isEmpty() || IgualTexto(v, QStringLiteral("NO")));
}
// Numeric value of the text, rounded half to even to a 16-bit integer; overflow beyond it.
qint16 Entero16(const QString& v) {
    // nearbyint under the default rounding mode rounds half to even: "2.5" gives 2 and "3.5" gives
    // 4. "32767.6" becomes 32768 and raises overflow; the negated range test also rejects NaN.
    const double redondeado = std::nearbyint(ValorNumericoTexto(v));
    if (!(redondeado >= -32768.0 && redondeado <= 32767.0)) {
        throw ErrorEjecucion::De(err::kDesbordamiento);
    }
    return static_cast<qint16>(redondeado);
}
Moneda Dinero(const QString& v) {
    // Trimmed first, then read as a four-decimal currency value.
    return Util().ValorNumerico(Recortar(v));
}
// Windows colour numbers are 32-bit.
qint32 Color(const QString& v) {
    // Read as currency, then turned into a whole number through Valor; anything outside the 32-bit
    // range raises overflow rather than wrapping.
    const qint64 entero = Valor(Util().ValorNumerico(v)).ComoEntero();
    if (entero < INT32_MIN || entero > INT32_MAX) throw ErrorEjecucion::De(err::kDesbordamiento);
    return static_cast<qint32>(entero);
}

// Background used when CFondo reads as 0 (see the step after the colours are read).
constexpr qint32 kCian = 0xFFFF00;  // blue and green (Windows colours keep blue high)
// Business unit "1" right-aligned in four characters, the same form FormatoCodigo("1", 4)
// produces.
const QString kUNegocioPrincipal = QStringLiteral("   1");

}  // namespace

// Compared with the executable name in CargarVariablesGlobales, one name at a time.
QStringList ProgramasDeVentas() {
    return {QStringLiteral("Ventas"),         QStringLiteral("Facturacion"),
            QStringLiteral("PuntoDeVenta"),   QStringLiteral("Mostrador"),
            QStringLiteral("Pedidos"),        QStringLiteral("NotasDePedido"),
            QStringLiteral("Presupuestos"),   QStringLiteral("Remitos"),
            QStringLiteral("OrdenesDeCompra")};
}

void CargarVariablesGlobales(const QString& CarpetaPrograma) {
    // Seeds rand with the milliseconds since midnight, so runs at different times of day get
    // different sequences.
    Silencioso(
        [] { std::srand(static_cast<unsigned>(QTime::currentTime().msecsSinceStartOfDay())); });
    Silencioso([] { gTablaConfiguracion = QStringLiteral("ta_configuracion"); });

    Silencioso([] { gMostrarStockEnConsultas = Si(Leer("MostrarStockenConsultas")); });
    Silencioso([] { gTituloClientes = Recortar(Leer("TituloClientes")); });
    Silencioso([] { gTituloProveedores = Recortar(Leer("TituloProveedores")); });
    // Plain concatenation: CarpetaPrograma must already end in a separator, or the file name is
    // glued onto the folder name.
    Silencioso([&] { gArchivoTareasDoc = CarpetaPrograma + QStringLiteral("KXDOCTareas.kxw"); });
    Silencioso([] { gExigeClaveConsultaLike = Si(Leer("EXIGECLAVECONSULTALIKEARTICULOS")); });
    Silencioso([] { gUsaConsultaLike = Si(Leer("UsaConsultaLike")); });
    Silencioso([] { gCantidadDecimales = Leer("CantidadDecimales"); });
    Silencioso([] { gSSConfidencialidad = Si(Leer("SS_CONFIDENCIALIDAD")); });

    // Sales programs show their own number of decimals.
    Silencioso([] {
        // Must run after gCantidadDecimales is read above, since it can only replace that value.
        const QString programa = NombreEjecutable();
        bool esVentas = false;
        for (const QString& p : ProgramasDeVentas()) esVentas = esVentas || IgualTexto(programa, p);
        if (!esVentas) return;
        const QString decimales = Leer("CantidadDecimalesVentas");
        // A zero, empty or non-numeric sales setting keeps the general CantidadDecimales value.
        if (ValorNumericoTexto(decimales) > 0) gCantidadDecimales = decimales;
    });

    Silencioso([] { gUsaMultilesMonedas = Si(Leer("UsaMultilesMonedas")); });
    Silencioso([] { gUsaFacturaProforma = Si(Leer("UsaFacturaProforma")); });
    Silencioso([] { gUsaCCosto = Si(Leer("USACCOSTO")); });
    Silencioso([] { gUsaStkStockUdkg = Si(Leer("USA_STK_STOCK_UDKG")); });

    // The logged user's row: business unit and the proforma permission.
    Silencioso([] { gUNegocio.clear(); });
    // Declared outside the steps so the same recordset is opened, read and closed across separate
    // Silencioso calls.
    db::Recordset rs;
    QString sentencia;
    Silencioso([&] {
        // The user name goes through TextoSql before being joined into the statement.
        sentencia = QStringLiteral("Select * from ta_usuarios  with(nolock)  where Nombre = ") +
                    TextoSql(gUsuarioLogeado);
    });
    Silencioso([&] {
        // Forward-only, read-only cursor; only the first matching row is ever looked at.
        DB().AbrirRecordset(sentencia, rs, nullptr, db::kCursorForwardOnly, db::kLockReadOnly, -1,
                            true);
    });
    bool hayFila = false;
    Silencioso([&] { hayFila = !rs.Eof(); });
    // With no row, gUNegocio stays cleared and gUsaFacturaProforma keeps the configuration value.
    if (hayFila) {
        Silencioso([&] { gUNegocio = Util().SinNulo(rs[QStringLiteral("UNegocio")]).ComoTexto(); });
        Silencioso([&] {
            // The user column can only narrow the permission: a configuration "no" stays false
            // whatever verproforma holds.
            if (gUsaFacturaProforma) {
                gUsaFacturaProforma = rs[QStringLiteral("verproforma")].ComoBooleano();
            }
        });
    }
    Silencioso([&] { DB().CierraRecordset(rs); });
    Silencioso([] {
        // Runs after the recordset is closed; an empty or missing unit becomes "   1".
        if (gUNegocio.isEmpty()) gUNegocio = kUNegocioPrincipal;
    });

    Silencioso([] { gUnidadMedidaM3 = Recortar(Leer("UNIDADDEMEDIDA_M3")); });
    Silencioso([] { gUnidadMedidaBL = Recortar(Leer("UNIDADDEMEDIDA_BL")); });
    Silencioso([] { gUnidadMedidaKG = Recortar(Leer("UNIDADDEMEDIDA_KG")); });
    Silencioso([] { gPeriodo = Entero16(Leer("PERIODO")); });
    Silencioso([] { gRazonSocialPorUneg = SiRecortado(Leer("RazonSocialPorUneg")); });
    Silencioso([] { gValidaCodigoBarra = SiRecortado(Leer("VALIDACODIGOBARRA")); });
    Silencioso([] { gColorFondo = Color(Leer("CFondo")); });
    Silencioso([] { gColorLetra = Color(Leer("CLetra")); });
    // Must follow the CFondo read; a stored 0 (black) or an unreadable value gives cyan.
    Silencioso([] {
        if (gColorFondo == 0) gColorFondo = kCian;
    });
    Silencioso([] { gModuloOrdenDeTrabajo = SalvoNo(Leer("ModuloOrdenDeTrabajo")); });
    Silencioso([] { gVModificaCPrecio = SalvoVacioONo(Leer("V_ModificaCPrecio")); });
    Silencioso([] { gCModificaCPrecio = SalvoVacioONo(Leer("C_ModificaCPrecio")); });
    Silencioso([] { gMaderera = SalvoVacioONo(Leer("MADERERA")); });
    Silencioso([] { gMadTiras = Recortar(Leer("MAD_TIRAS")); });
    Silencioso([] { gMadP2 = Recortar(Leer("MAD_P2")); });
    Silencioso([] { gMadML = Recortar(Leer("MAD_ML")); });
    Silencioso([] { gMadM2 = Recortar(Leer("MAD_M2")); });
    Silencioso([] { gMadHojas = Recortar(Leer("MAD_HOJAS")); });
    Silencioso([] { gMadMLP2 = Recortar(Leer("MAD_ML_P2")); });
    Silencioso([] { gMadM2P2 = Recortar(Leer("MAD_M2_P2")); });
    Silencioso([] { gMadMLM2 = Recortar(Leer("MAD_ML_M2")); });
    Silencioso([] { gCuentaCtroDist = Recortar(Leer("CuentaCtroDist")); });
    Silencioso([] { gMaxDto = Dinero(Leer("MaxDto")); });
    Silencioso([] { gMaxDtoProforma = Dinero(Leer("MaxDtoProforma")); });
    Silencioso([] { gPideClaveStockNeg = SalvoVacioONo(Leer("PideClave_StockNeg")); });
    Silencioso([] { gPideClaveMarkUpBase = SalvoVacioONo(Leer("PideClave_MarkUpBase")); });
    Silencioso([] { gPideClaveLimiteCredito = SalvoVacioONo(Leer("PideClave_LimiteCredito")); });
    Silencioso([] { gSSBloqueoActivo = Si(Leer("SS_BloqueoActivo")); });
    Silencioso([] { gUtilizarFechaDia = Si(Leer("UTILIZARFECHADIA")); });
    Silencioso([] { gAsignacionAutomaticaDeLoteING = Si(Leer("AsignacionAutomaticaDeLoteING")); });
    Silencioso(
        [] { gAsignacionAutomaticaDeLoteINGOP = Si(Leer("AsignacionAutomaticaDeLoteINGOP")); });

    Silencioso([] { gCondIvaEmpresa = Entero16(Leer("CONDIVAEMPRESA")); });
    // Fallback chain: CONDIVAEMPRESA, else CONDIVA, else 1; each later step only acts while the
    // value is still 0.
    Silencioso([] {
        if (gCondIvaEmpresa == 0) gCondIvaEmpresa = Entero16(Leer("CONDIVA"));
    });
    Silencioso([] {
        if (gCondIvaEmpresa == 0) gCondIvaEmpresa = 1;
    });

    Silencioso([] { gTopDefault = Leer("Top_Default"); });
    Silencioso([] {
        // A blank Top_Default becomes "1000"; any other value is kept as read, untrimmed.
        if (Recortar(gTopDefault).isEmpty()) gTopDefault = QStringLiteral("1000");
    });
}

// Each variable returns to the initial value the header declares, so a later load starts from the
// same state as a fresh program.
void ReiniciarVariablesGlobales() {
    gMostrarStockEnConsultas = false;
    gTituloClientes.clear();
    gTituloProveedores.clear();
    gExigeClaveConsultaLike = false;
    gUsaConsultaLike = false;
    gCantidadDecimales.clear();
    gSSConfidencialidad = false;
    gUsaMultilesMonedas = false;
    gUsaFacturaProforma = false;
    gUsaCCosto = false;
    gUsaStkStockUdkg = false;
    gUnidadMedidaM3.clear();
    gUnidadMedidaBL.clear();
    gUnidadMedidaKG.clear();
    gPeriodo = 0;
    gRazonSocialPorUneg = false;
    gValidaCodigoBarra = false;
    gModuloOrdenDeTrabajo = false;
    gVModificaCPrecio = false;
    gCModificaCPrecio = false;
    gMaderera = false;
    for (QString* t :
         {&gMadTiras, &gMadP2, &gMadML, &gMadM2, &gMadHojas, &gMadMLP2, &gMadM2P2, &gMadMLM2}) {
        t->clear();
    }
    gCuentaCtroDist.clear();
    gMaxDto = Moneda();
    gMaxDtoProforma = Moneda();
    gPideClaveStockNeg = false;
    gPideClaveMarkUpBase = false;
    gPideClaveLimiteCredito = false;
    gSSBloqueoActivo = false;
    gUtilizarFechaDia = false;
    gAsignacionAutomaticaDeLoteING = false;
    gAsignacionAutomaticaDeLoteINGOP = false;
    gCondIvaEmpresa = 0;
    gTopDefault.clear();
    gArchivoTareasDoc.clear();
    gUNegocio.clear();
}

}  // namespace margenes
