// The batch mode: the report window's controls set from the command line, the report run
// without showing any window, messages on standard error.
#include "app/lote.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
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

using FinDeLote = FinDePrograma;

// Splits at the first ':' into trimmed from and to values: "10 : 20" gives "10" and "20", "a:b:c"
// gives "a" and "b:c", and ":" gives two empty values and is accepted. Returns false only when
// there is no colon.
bool Rango(const QString& valor, QString destino[2]) {
    const int dos = valor.indexOf(u':');
    if (dos < 0) return false;
    destino[0] = valor.left(dos).trimmed();
    destino[1] = valor.mid(dos + 1).trimmed();
    return true;
}

// The threshold as the margin computation reads a field: digits with "." as decimal separator.
// Returns false with an error text when the value is not a number the computation holds whole
// (a currency value keeps four decimals).
bool LeerMargen(const QString& valor, QString& margen, QString& error) {
    // A blank value leaves margen empty and succeeds. Otherwise the value needs an optional sign,
    // digits, and an optional '.' or ',' with more digits, with at least one digit in all, so "-"
    // or "," alone is refused.
    const QString texto = valor.trimmed();
    margen.clear();
    if (texto.isEmpty()) return true;
    static const QRegularExpression numero(QStringLiteral("^([+-]?)([0-9]*)(?:[.,]([0-9]*))?$"));
    const QRegularExpressionMatch m = numero.match(texto);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) {
        error = QStringLiteral(
                    "El margen debe ser un número, con \".\" o \",\" como separador decimal "
                    "(--margen %1).")
                    .arg(valor);
        return false;
    }
    // Leading zeros are dropped, so "007,50" keeps "7" and "50"; ",5" comes out as "0.5" and "12."
    // as "12".
    QString entero = m.captured(2);
    while (entero.startsWith(u'0')) entero.remove(0, 1);
    const QString decimales = m.captured(3);
    // The value is zero when no integer digits are left and every decimal is '0', as in "-0" or
    // "-0,00"; only then is a minus sign allowed.
    const bool cero = entero.isEmpty() && decimales.count(u'0') == decimales.size();
    if (m.captured(1) == QLatin1String("-") && !cero) {
        error = QStringLiteral("El margen no puede ser negativo (--margen %1).").arg(valor);
        return false;
    }
    if (decimales.size() > 4) {
        error = QStringLiteral("El margen admite hasta 4 decimales (--margen %1).").arg(valor);
        return false;
    }
    // Nine integer digits at most keep the value below 1000000000, the bound the message names.
    if (entero.size() > 9) {
        error = QStringLiteral("El margen debe ser menor que 1000000000 (--margen %1).").arg(valor);
        return false;
    }
    // The result always uses '.' as its separator, whichever one came in; the longest is 14
    // characters, as in "123456789.1234".
    margen = (entero.isEmpty() ? QStringLiteral("0") : entero) +
             (decimales.isEmpty() ? QString() : u'.' + decimales);
    return true;
}

// Qt's own notices (no display, fonts, window calls the offscreen platform ignores) are noise
// on a batch run's standard error, which holds the program's messages only.
void MensajeDeQt(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto) {
    // A category counts as the program's own when its name starts with the 8 characters
    // "margenes". Fatal and critical messages always pass, and Qt's debug, info and warning
    // notices are dropped.
    const bool propio =
        contexto.category != nullptr && qstrncmp(contexto.category, "margenes", 8) == 0;
    if (tipo == QtFatalMsg || tipo == QtCriticalMsg || propio) {
        QTextStream(stderr) << texto << '\n';
    }
}

}  // namespace

QList<QByteArray> ArgumentosDelSistema(int argc, char* argv[]) {
    QList<QByteArray> argumentos;
    // Starts at 1 to skip the program name.
    for (int i = 1; i < argc; ++i) argumentos << QByteArray(argv[i]);
    return argumentos;
}

// Any argument starting with "--", or exactly "-h", picks batch mode; a command line holding only
// the "@server=...;" text returns false.
bool EsLote(const QList<QByteArray>& argumentos) {
    for (const QByteArray& a : argumentos) {
        if (a.startsWith("--") || a == "-h") return true;
    }
    return false;
}

void PrepararLote() {
    // A batch run comes from cron or ssh: it needs no display, unless the user chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    }
    qInstallMessageHandler(MensajeDeQt);
}

QString UsoLote() {
    return QStringLiteral(
        "Uso: margenes --lista L [--comparar A,B,C,D] [--clase 1..8] [--margen PCT]\n"
        "                [--rubro DESDE:HASTA] [--familia DESDE:HASTA] [--proveedor DESDE:HASTA]\n"
        "                [--marca DESDE:HASTA] [--oferta] [--agrupar "
        "ninguno|rubro|familia|proveedor]\n"
        "                [--salida ARCHIVO.pdf|ARCHIVO.csv] [--impresora]\n"
        "                \"@server=...; @dbname=...; @usuario=...; @Password=...;\"\n"
        "       margenes --ayuda | --help | -h\n"
        "L y A,B,C,D son listas de precios de venta; PCT es un número sin signo, con \".\" o "
        "\",\" como\nseparador decimal y hasta 4 decimales (vacío o 0 guarda todos los "
        "artículos).\n");
}

// Walks the arguments once, in order. A help request returns nullopt with an empty error and a
// fault returns nullopt with its text, so a caller tells them apart by error.isEmpty(). Words that
// are not options are kept and joined into the command text.
std::optional<OpcionesLote> LeerOpcionesLote(const QList<QByteArray>& argumentos, QString& error) {
    OpcionesLote o;
    QStringList resto;
    QSet<QString> dadas;
    bool conLista = false;
    for (int i = 0; i < argumentos.size(); ++i) {
        const QString a = QFile::decodeName(argumentos[i]);
        // "-h" is honoured only when reached before any fault; a bad option earlier on returns its
        // own error first.
        if (a == QLatin1String("-h")) {
            error = QString();
            return std::nullopt;
        }
        if (!a.startsWith(QLatin1String("--"))) {
            resto << a;
            continue;
        }
        // Names are lower-cased, so "--LISTA" and "--lista" are the same option, and giving both
        // is refused as a repeat.
        const QString nombre = a.mid(2).toLower();
        if (nombre == QLatin1String("ayuda") || nombre == QLatin1String("help")) {
            error = QString();
            return std::nullopt;
        }
        if (dadas.contains(nombre)) {
            error = QStringLiteral("La opción %1 se dio más de una vez.").arg(a);
            return std::nullopt;
        }
        dadas.insert(nombre);
        if (nombre == QLatin1String("oferta")) {
            o.oferta = true;
            continue;
        }
        if (nombre == QLatin1String("impresora")) {
            o.impresora = true;
            continue;
        }
        // A value that looks like the next option means this one has none.
        if (i + 1 >= argumentos.size() || argumentos[i + 1].startsWith("--")) {
            error = QStringLiteral("Falta el valor de la opción %1.").arg(a);
            return std::nullopt;
        }
        const QByteArray crudo = argumentos[++i];
        const QString valor = QFile::decodeName(crudo);
        if (nombre == QLatin1String("lista")) {
            // A blank list is still recorded as given, so a repeat is refused, but the run then
            // fails with the missing-list error.
            o.lista = valor.trimmed();
            conLista = !o.lista.isEmpty();
        } else if (nombre == QLatin1String("comparar")) {
            // Empty and blank pieces are dropped, so "1,,2, " gives two lists; duplicates are
            // kept, and more than four are refused.
            for (const QString& c : valor.split(u',', Qt::SkipEmptyParts)) {
                if (!c.trimmed().isEmpty()) o.comparar << c.trimmed();
            }
            if (o.comparar.size() > 4) {
                error =
                    QStringLiteral("Se pueden comparar hasta 4 listas (--comparar %1).").arg(valor);
                return std::nullopt;
            }
        } else if (nombre == QLatin1String("clase")) {
            bool ok = false;
            o.clase = valor.trimmed().toInt(&ok);
            // The class is used later as OptClase[o.clase - 1], so the 1 to 8 check keeps that
            // index between 0 and 7.
            if (!ok || o.clase < 1 || o.clase > 8) {
                error =
                    QStringLiteral("La clase de precio debe ser un número de 1 a 8 (--clase %1).")
                        .arg(valor);
                return std::nullopt;
            }
        } else if (nombre == QLatin1String("margen")) {
            if (!LeerMargen(valor, o.margen, error)) return std::nullopt;
        } else if (nombre == QLatin1String("rubro") || nombre == QLatin1String("familia") ||
                   nombre == QLatin1String("proveedor") || nombre == QLatin1String("marca")) {
            // Points at the two-element array of the chosen option, which Rango fills with the
            // from and to values.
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
            // The position in this list, with rubro 0, familia 1, proveedor 2 and ninguno 3, is
            // used directly as the OptGROUP index in EjecutarLote; an unknown word gives -1.
            o.agrupar = static_cast<int>(grupos.indexOf(valor.trimmed().toLower()));
            if (o.agrupar < 0) {
                error =
                    QStringLiteral(
                        "El agrupamiento es ninguno, rubro, familia o proveedor (--agrupar %1).")
                        .arg(valor);
                return std::nullopt;
            }
        } else if (nombre == QLatin1String("salida")) {
            // A name the file system's encoding cannot give back would be written under another.
            if (QFile::encodeName(valor) != crudo) {
                error = QStringLiteral(
                            "El nombre del archivo no es válido en la codificación del sistema de "
                            "archivos (--salida %1).")
                            .arg(valor);
                return std::nullopt;
            }
            o.salida = valor;
        } else {
            error = QStringLiteral("Opción desconocida: %1.").arg(a);
            return std::nullopt;
        }
    }
    // These checks run after the loop, so they do not depend on the order of the options.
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
        // The suffix is compared without case, so "informe.PDF" is accepted, while a name with no
        // suffix is refused.
        const QString extension = QFileInfo(o.salida).suffix().toLower();
        if (extension != QLatin1String("pdf") && extension != QLatin1String("csv")) {
            error = QStringLiteral("El informe se escribe en un archivo .pdf o .csv (--salida %1).")
                        .arg(o.salida);
            return std::nullopt;
        }
    }
    // Separate words are joined with one space, e.g. "@server=a;" and "@dbname=b;" become
    // "@server=a; @dbname=b;".
    o.comando = resto.join(u' ');
    return o;
}

// Runs one batch report and returns the exit status: 0 on success, 1 when any message box was
// shown, 2 when a value is refused here, or the status passed to the termination hook. The hook
// throws FinDeLote, so program-ending calls made inside the report unwind to the catch below.
int EjecutarLote(const OpcionesLote& o) {
    auto propia = std::make_unique<UiLote>();
    // The raw pointer is kept because ownership passes to InstalarUi; it stays valid until the
    // previous UI is put back at the end.
    UiLote* lote = propia.get();
    auto anterior = InstalarUi(std::move(propia));
    InstalarTerminacion([](int estado) { throw FinDeLote{estado}; });
    QTextStream error(stderr);
    int estado = 0;
    try {
        // The command text is set before the window is built and loaded.
        EstablecerLineaComandoProceso(o.comando);
        frmRp_Quenaro ventana;
        ventana.Cargar();

        // Every value goes into its field whole or the run is refused: a field's length must
        // never cut it. The threshold's field is widened instead, since the number was checked.
        struct Escrito {
            const char* campo;
            const char* opcion;
            const QString& texto;
        };
        // Each entry holds a reference into `o`, which outlives the loop.
        const Escrito valores[] = {
            {"ListaDesde", "lista", o.lista},
            {"MargenHasta", "margen", o.margen},
            {"RubroDesde", "rubro", o.rubro[0]},
            {"RubroHasta", "rubro", o.rubro[1]},
            {"FamiliaDesde", "familia", o.familia[0]},
            {"FamiliaHasta", "familia", o.familia[1]},
            {"ProveedorDesde", "proveedor", o.proveedor[0]},
            {"ProveedorHasta", "proveedor", o.proveedor[1]},
            {"MarcaDesde", "marca", o.marca[0]},
            {"MarcaHasta", "marca", o.marca[1]},
        };
        for (const Escrito& v : valores) {
            const int i = ventana.IndiceCampo(QString::fromLatin1(v.campo));
            // Fields the window does not have are skipped without an error.
            if (i < 0) continue;
            QLineEdit* campo = ventana.txtfields[i];
            // Only the threshold field is widened, to the length of the checked number.
            if (qstrcmp(v.campo, "MargenHasta") == 0 && v.texto.size() > campo->maxLength()) {
                campo->setMaxLength(static_cast<int>(v.texto.size()));
            }
            campo->setText(v.texto);
            // setText may cut the value to maxLength or change it otherwise, so the text read back
            // is compared. A value longer than the field gets the length message; any other
            // difference gets the refusal message.
            if (campo->text() != v.texto) {
                if (v.texto.size() > campo->maxLength()) {
                    error << QStringLiteral(
                                 "El valor \"%1\" de --%2 no cabe en su campo (hasta %3 "
                                 "caracteres).\n")
                                 .arg(v.texto, QString::fromLatin1(v.opcion))
                                 .arg(campo->maxLength());
                } else {
                    error << QStringLiteral("El campo de --%2 no admite el valor \"%1\".\n")
                                 .arg(v.texto, QString::fromLatin1(v.opcion));
                }
                // Status 2 marks a value the window would not take whole.
                throw FinDeLote{2};
            }
        }
        ventana.OptClase[o.clase - 1]->setChecked(true);
        ventana.OptGROUP[o.agrupar]->setChecked(true);
        ventana.ChkArticulosEnOferta->setChecked(o.oferta);
        // The reference list and the compared ones are sale lists: the window's list holds
        // exactly those.
        auto buscar = [&](const QString& codigo) -> QListWidgetItem* {
            const QString buscado = Recortar(Util().FormatoCodigo(codigo, 4));
            for (int i = 0; i < ventana.lstListasPrecios->count(); ++i) {
                QListWidgetItem* entrada = ventana.lstListasPrecios->item(i);
                const QString texto = entrada->text();
                const int guion = texto.indexOf(u'-');
                if (IgualTexto(Recortar(guion < 0 ? texto : texto.left(guion)), buscado))
                    return entrada;
            }
            error << QStringLiteral("La lista de precios %1 no existe o no es de venta.\n")
                         .arg(codigo);
            throw FinDeLote{2};
        };
        buscar(o.lista);
        for (const QString& codigo : o.comparar) buscar(codigo)->setSelected(true);
        // The screen destination writes the file instead of showing a preview.
        const QString salida =
            o.salida.isEmpty() ? QString() : QFileInfo(o.salida).absoluteFilePath();
        MotorReportes().SetArchivoSalida(salida);
        ventana.TBarRep1_BotonPulsado(o.impresora ? QStringLiteral("IMPRESORA")
                                                  : QStringLiteral("PANTALLA"));
        // The output file is cleared after the run so the shared report runner does not carry it
        // into a later run.
        MotorReportes().SetArchivoSalida(QString());
        // Any message box shown during the run gives status 1, even when the file was written.
        estado = lote->CajasMostradas() > 0 ? 1 : 0;
        // The summary prints only for a file request without the printer, when the file exists and
        // at least one page was produced.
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
    // After the try block, the termination hook is emptied and the previous UI is put back.
    InstalarTerminacion({});
    InstalarUi(std::move(anterior));
    return estado;
}

}  // namespace margenes
