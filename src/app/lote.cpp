// The batch mode: the report window's controls set from the command line, the report run
// without showing any window, messages on standard error.
#include "app/lote.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTextStream>

#include "platform/reports/motor_reportes.h"
#include "platform/toolbar/tbarrep.h"
#include "platform/ui/ui_lote.h"
#include "report/frm_rp_quenaro.h"
#include "runtime/fin.h"
#include "runtime/texto.h"
#include "startup/startup.h"
#include "startup/suite_library.h"

namespace margenes {

namespace {

struct FinDeLote {
    int estado;
};

bool Rango(const QString& valor, QString destino[2]) {
    const int dos = valor.indexOf(u':');
    if (dos < 0) return false;
    destino[0] = valor.left(dos).trimmed();
    destino[1] = valor.mid(dos + 1).trimmed();
    return true;
}

}  // namespace

bool EsLote(const QStringList& argumentos) {
    for (const QString& a : argumentos) {
        if (a.startsWith(QLatin1String("--"))) return true;
    }
    return false;
}

QString UsoLote() {
    return QStringLiteral(
        "Uso: margenes --lista L [--comparar A,B,C,D] [--clase 1..8] [--margen PCT]\n"
        "                [--rubro DESDE:HASTA] [--familia DESDE:HASTA] [--proveedor DESDE:HASTA]\n"
        "                [--marca DESDE:HASTA] [--oferta] [--agrupar "
        "ninguno|rubro|familia|proveedor]\n"
        "                [--salida ARCHIVO.pdf|ARCHIVO.csv] [--impresora]\n"
        "                \"@server=...; @dbname=...; @usuario=...; @Password=...;\"\n");
}

std::optional<OpcionesLote> LeerOpcionesLote(const QStringList& argumentos, QString& error) {
    OpcionesLote o;
    QStringList resto;
    bool conLista = false;
    for (int i = 0; i < argumentos.size(); ++i) {
        const QString a = argumentos[i];
        if (!a.startsWith(QLatin1String("--"))) {
            resto << a;
            continue;
        }
        const QString nombre = a.mid(2).toLower();
        if (nombre == QLatin1String("oferta")) {
            o.oferta = true;
            continue;
        }
        if (nombre == QLatin1String("impresora")) {
            o.impresora = true;
            continue;
        }
        if (nombre == QLatin1String("ayuda")) {
            error = QString();
            return std::nullopt;
        }
        if (i + 1 >= argumentos.size()) {
            error = QStringLiteral("Falta el valor de la opción %1.").arg(a);
            return std::nullopt;
        }
        const QString valor = argumentos[++i];
        if (nombre == QLatin1String("lista")) {
            o.lista = valor.trimmed();
            conLista = !o.lista.isEmpty();
        } else if (nombre == QLatin1String("comparar")) {
            for (const QString& c : valor.split(u',', Qt::SkipEmptyParts))
                o.comparar << c.trimmed();
            if (o.comparar.size() > 4) {
                error =
                    QStringLiteral("Se pueden comparar hasta 4 listas (--comparar %1).").arg(valor);
                return std::nullopt;
            }
        } else if (nombre == QLatin1String("clase")) {
            bool ok = false;
            o.clase = valor.toInt(&ok);
            if (!ok || o.clase < 1 || o.clase > 8) {
                error =
                    QStringLiteral("La clase de precio debe ser un número de 1 a 8 (--clase %1).")
                        .arg(valor);
                return std::nullopt;
            }
        } else if (nombre == QLatin1String("margen")) {
            o.margen = valor.trimmed();
        } else if (nombre == QLatin1String("rubro") || nombre == QLatin1String("familia") ||
                   nombre == QLatin1String("proveedor") || nombre == QLatin1String("marca")) {
            QString* destino = nombre == QLatin1String("rubro")       ? o.rubro
                               : nombre == QLatin1String("familia")   ? o.familia
                               : nombre == QLatin1String("proveedor") ? o.proveedor
                                                                      : o.marca;
            if (!Rango(valor, destino)) {
                error =
                    QStringLiteral("El rango se escribe DESDE:HASTA (--%1 %2).").arg(nombre, valor);
                return std::nullopt;
            }
        } else if (nombre == QLatin1String("agrupar")) {
            const QStringList grupos{QStringLiteral("rubro"), QStringLiteral("familia"),
                                     QStringLiteral("proveedor"), QStringLiteral("ninguno")};
            o.agrupar = static_cast<int>(grupos.indexOf(valor.trimmed().toLower()));
            if (o.agrupar < 0) {
                error =
                    QStringLiteral(
                        "El agrupamiento es ninguno, rubro, familia o proveedor (--agrupar %1).")
                        .arg(valor);
                return std::nullopt;
            }
        } else if (nombre == QLatin1String("salida")) {
            o.salida = valor;
        } else {
            error = QStringLiteral("Opción desconocida: %1.").arg(a);
            return std::nullopt;
        }
    }
    if (!conLista) {
        error = QStringLiteral("Falta la lista de precios de referencia (--lista).");
        return std::nullopt;
    }
    if (o.salida.isEmpty() && !o.impresora) {
        error = QStringLiteral(
            "Falta dónde dejar el informe: --salida ARCHIVO.pdf, --salida "
            "ARCHIVO.csv o --impresora.");
        return std::nullopt;
    }
    if (!o.salida.isEmpty()) {
        const QString extension = QFileInfo(o.salida).suffix().toLower();
        if (extension != QLatin1String("pdf") && extension != QLatin1String("csv")) {
            error = QStringLiteral("El informe se escribe en un archivo .pdf o .csv (--salida %1).")
                        .arg(o.salida);
            return std::nullopt;
        }
    }
    o.comando = resto.join(u' ');
    return o;
}

int EjecutarLote(const OpcionesLote& o) {
    auto propia = std::make_unique<UiLote>();
    UiLote* lote = propia.get();
    auto anterior = InstalarUi(std::move(propia));
    InstalarTerminacion([](int estado) { throw FinDeLote{estado}; });
    QTextStream error(stderr);
    int estado = 0;
    try {
        EstablecerLineaComandoProceso(o.comando);
        frmRp_Quenaro ventana;
        ventana.Cargar();

        auto poner = [&](const char* nombre, const QString& valor) {
            const int i = ventana.IndiceCampo(QString::fromLatin1(nombre));
            if (i >= 0) ventana.txtfields[i]->setText(valor);
        };
        poner("ListaDesde", o.lista);
        poner("MargenHasta", o.margen);
        poner("RubroDesde", o.rubro[0]);
        poner("RubroHasta", o.rubro[1]);
        poner("FamiliaDesde", o.familia[0]);
        poner("FamiliaHasta", o.familia[1]);
        poner("ProveedorDesde", o.proveedor[0]);
        poner("ProveedorHasta", o.proveedor[1]);
        poner("MarcaDesde", o.marca[0]);
        poner("MarcaHasta", o.marca[1]);
        ventana.OptClase[o.clase - 1]->setChecked(true);
        ventana.OptGROUP[o.agrupar]->setChecked(true);
        ventana.ChkArticulosEnOferta->setChecked(o.oferta);
        for (const QString& codigo : o.comparar) {
            const QString buscado = Recortar(Util().FormatoCodigo(codigo, 4));
            bool hallada = false;
            for (int i = 0; i < ventana.lstListasPrecios->count(); ++i) {
                QListWidgetItem* entrada = ventana.lstListasPrecios->item(i);
                const QString texto = entrada->text();
                const int guion = texto.indexOf(u'-');
                if (IgualTexto(Recortar(guion < 0 ? texto : texto.left(guion)), buscado)) {
                    entrada->setSelected(true);
                    hallada = true;
                }
            }
            if (!hallada) {
                error << QStringLiteral("La lista de precios %1 no existe o no es de venta.\n")
                             .arg(codigo);
                throw FinDeLote{2};
            }
        }
        // The screen destination writes the file instead of showing a preview.
        const QString salida =
            o.salida.isEmpty() ? QString() : QFileInfo(o.salida).absoluteFilePath();
        MotorReportes().SetArchivoSalida(salida);
        ventana.TBarRep1_BotonPulsado(o.impresora ? QStringLiteral("IMPRESORA")
                                                  : QStringLiteral("PANTALLA"));
        MotorReportes().SetArchivoSalida(QString());
        estado = lote->CajasMostradas() > 0 ? 1 : 0;
        if (!salida.isEmpty() && !o.impresora && QFileInfo::exists(salida) &&
            MotorReportes().UltimasPaginas() > 0) {
            QTextStream(stdout) << QStringLiteral(
                                       "Informe escrito en %1 (%2 páginas, %3 artículos)\n")
                                       .arg(salida)
                                       .arg(MotorReportes().UltimasPaginas())
                                       .arg(MotorReportes().UltimasFilas());
        }
    } catch (const FinDeLote& fin) {
        estado = fin.estado;
    }
    InstalarTerminacion({});
    InstalarUi(std::move(anterior));
    return estado;
}

}  // namespace margenes
