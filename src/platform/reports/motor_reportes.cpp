#include "platform/reports/motor_reportes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QSet>
#include <memory>
#include <optional>

#include "platform/db/connection.h"
#include "platform/db/fabrica.h"
#include "platform/reports/calculo.h"
#include "platform/reports/dibujo.h"
#include "platform/reports/diseno.h"
#include "platform/reports/documento.h"
#include "platform/reports/formulas.h"
#include "platform/ui/ui.h"
#include "runtime/carpeta.h"
#include "runtime/error_ejecucion.h"
#include "runtime/texto.h"

namespace margenes {

using namespace reportes;

namespace {

const QString kOrigen = QStringLiteral("MotorReportes");
constexpr long kErrorAccesoArchivo = 75;  // path/file access error
constexpr long kErrorImpresora = 482;     // printer error
const QString kNombreSeleccion = QStringLiteral("de selección");

[[noreturn]] void Fallar(const QString& texto, long numero = err::kLlamadaNoValida) {
    throw ErrorEjecucion(numero, texto, kOrigen);
}

QString Nativo(const QString& ruta) {
    return QDir::toNativeSeparators(ruta);
}

// "Name=value" texts replace the layout's text of that formula (names ignore letter case);
// a name the layout does not have is added.
void Asignar(QList<QPair<QString, QString>>& formulas, const QString& texto) {
    if (Recortar(texto).isEmpty()) return;
    QString nombre, valor;
    if (!PartirAsignacion(texto, nombre, valor)) {
        Fallar(QStringLiteral("La fórmula \"%1\" no tiene la forma Nombre=valor.").arg(texto));
    }
    for (auto& [n, t] : formulas) {
        if (IgualTexto(n, nombre)) {
            t = valor;
            return;
        }
    }
    formulas.append({nombre, valor});
}

// The parts of the runner's connection text ("DSN=<database>; UID=...; PWD=...").
QString Parte(const QString& texto, const QString& clave) {
    for (const QString& item : texto.split(u';')) {
        const qsizetype igual = item.indexOf(u'=');
        if (igual >= 0 && IgualTexto(item.left(igual).trimmed(), clave)) {
            return item.mid(igual + 1).trimmed();
        }
    }
    return QString();
}

// A database file of the embedded engine, by its header: a server database may share its name
// with a file of the program folder (the program itself is "margenes").
bool EsArchivoSqlite(const QString& ruta) {
    static const QByteArray kCabecera("SQLite format 3\0", 16);
    QFile archivo(ruta);
    if (!QFileInfo(ruta).isFile() || !archivo.open(QIODevice::ReadOnly)) return false;
    return archivo.read(kCabecera.size()) == kCabecera;
}

// The connection text for the runner's "DSN=<database>; UID=...; PWD=...": the one the program
// registered for that database (server or file alike), else the database file of that name
// (`archivo`, resolved in the program folder) when it really is one, else the ODBC data source
// of that name.
QString TextoDeLaBase(const QString& conexion, const QString& base, const QString& archivo) {
    if (const std::optional<QString> registrada = db::ConexionRegistrada(base)) return *registrada;
    if (EsArchivoSqlite(archivo)) {
        return QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database=%1;").arg(archivo);
    }
    return QStringLiteral("PROVIDER=MSDASQL;Server=%1;DSN=%1;UID=%2;PWD=%3;")
        .arg(base, Parte(conexion, QStringLiteral("UID")), Parte(conexion, QStringLiteral("PWD")));
}

// The rows' data source as one statement in the server's dialect, with the selection as a
// condition with bound values when it can be written as one.
struct Consulta {
    QString sql;
    QList<Valor> valores;
    bool filtrarEnMemoria = false;
};

Consulta ArmarConsulta(const Diseno& d, const QStringList& campos, const Formula& seleccion) {
    // Joins that no field needs are left out; a join needs the tables its key comes from.
    QSet<QString> necesarias;
    necesarias.insert(d.tabla.toLower());
    for (const QString& c : campos) necesarias.insert(c.section(u'.', 0, 0).toLower());
    for (const QString& c : d.orden) necesarias.insert(c.section(u'.', 0, 0).toLower());
    for (auto u = d.uniones.crbegin(); u != d.uniones.crend(); ++u) {
        if (necesarias.contains(u->tabla.toLower())) {
            necesarias.insert(u->igualA.section(u'.', 0, 0).toLower());
        }
    }
    Consulta c;
    c.sql = QStringLiteral("SELECT ") +
            (campos.isEmpty() ? QStringLiteral("1") : campos.join(QStringLiteral(", "))) +
            QStringLiteral(" FROM ") + d.tabla;
    for (const Union& u : d.uniones) {
        if (!necesarias.contains(u.tabla.toLower())) continue;
        c.sql += QStringLiteral(" LEFT JOIN %1 ON %1.%2 = %3").arg(u.tabla, u.campo, u.igualA);
    }
    const auto condicion = ComoCondicionSql(
        seleccion, [](const QString& tabla, const QString& campo) { return tabla + u'.' + campo; });
    if (!condicion) {
        c.filtrarEnMemoria = true;
    } else if (!condicion->texto.isEmpty()) {
        c.sql += QStringLiteral(" WHERE ") + condicion->texto;
        c.valores = condicion->valores;
    }
    if (!d.orden.isEmpty())
        c.sql += QStringLiteral(" ORDER BY ") + d.orden.join(QStringLiteral(", "));
    return c;
}

// Passes every write on to the file and remembers one that did not go through whole: on a
// full disk the system may write part of a block and report no error, and the PDF writer does
// not look at what its writes return.
class Vigilante : public QIODevice {
  public:
    explicit Vigilante(QIODevice* destino) : destino_(destino) {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool Completo() const { return completo_; }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* datos, qint64 largo) override {
        if (completo_ && destino_->write(datos, largo) == largo) return largo;
        completo_ = false;
        return -1;
    }

  private:
    QIODevice* destino_;
    bool completo_ = true;
};

// The destination file, opened before the data is read so that a path that cannot be written
// fails at once. It is written to a temporary file beside it and put in its place only when
// complete: a run that fails leaves a file already there as it was, and no other behind.
class Salida {
  public:
    enum class Clase { Pdf, Csv };

    explicit Salida(const QString& ruta) : archivo_(ruta), vigilante_(&archivo_) {
        const QString extension = QFileInfo(ruta).suffix();
        if (IgualTexto(extension, QStringLiteral("pdf"))) {
            clase_ = Clase::Pdf;
        } else if (IgualTexto(extension, QStringLiteral("csv"))) {
            clase_ = Clase::Csv;
        } else {
            Fallar(QStringLiteral("El archivo de salida \"%1\" debe terminar en .pdf o .csv.")
                       .arg(Nativo(ruta)));
        }
        // Never written in place, even where a temporary file cannot be made beside it.
        archivo_.setDirectWriteFallback(false);
        if (!archivo_.open(QIODevice::WriteOnly)) Fallar(NoSePuede(), kErrorAccesoArchivo);
    }

    Clase clase() const { return clase_; }
    QIODevice* dispositivo() { return &vigilante_; }

    // Puts the file in place, or raises (the temporary file is then removed).
    void Confirmar() {
        if (!vigilante_.Completo()) {
            archivo_.cancelWriting();
            Fallar(NoSePuede(), kErrorAccesoArchivo);
        }
        if (!archivo_.commit()) Fallar(NoSePuede(), kErrorAccesoArchivo);
    }

  private:
    QString NoSePuede() const {
        const QString causa = archivo_.error() == QFileDevice::NoError
                                  ? QStringLiteral("no se pudo escribir completo (¿disco lleno?)")
                                  : archivo_.errorString();
        return QStringLiteral("No se puede escribir el archivo de salida \"%1\": %2.")
            .arg(Nativo(archivo_.fileName()), causa);
    }

    QSaveFile archivo_;
    Vigilante vigilante_;
    Clase clase_ = Clase::Pdf;
};

}  // namespace

CMotorReportes& MotorReportes() {
    static CMotorReportes motor;
    return motor;
}

void CMotorReportes::AsignarFormulas(const QStringList& Formulas, int) {
    ultimoArreglo_ = Formulas;
    for (const QString& f : Formulas) {
        if (!Recortar(f).isEmpty()) formulas_ << f;
    }
}

void CMotorReportes::Finalizar(int) {
    formulas_.clear();
}

void CMotorReportes::AsignarCarpeta(const QString& Carpeta) {
    carpeta_ = Carpeta;
}

QString CMotorReportes::RutaEnCarpeta(const QString& ruta) const {
    if (ruta.isEmpty() || QDir::isAbsolutePath(ruta)) return ruta;
    const QString base = carpeta_.isEmpty() ? CarpetaRecursos() : carpeta_;
    return QDir::cleanPath(QDir(base).filePath(ruta));
}

QString CMotorReportes::RutaDeDatos(const QString& ruta) const {
    // An installed program reads its layouts from a folder it does not write.
    if (ruta.isEmpty() || QDir::isAbsolutePath(ruta) || !EnCarpetasDelUsuario()) {
        return RutaEnCarpeta(ruta);
    }
    return QDir::cleanPath(QDir(CarpetaDatos()).filePath(ruta));
}

void CMotorReportes::Ejecutar(QString& Archivo, QStringList&, QString& Seleccion, QString& Conexion,
                              QString& F1, QString& F2, QString& F3, QString& F4, QString& F5,
                              QString&, QString&, QString&) {
    paginas_ = 0;
    filas_ = 0;
    ultimoArchivo_ = Archivo;
    ultimaSeleccion_ = Seleccion;
    ultimaFormula1_ = F1;

    // The layout and its formulas, with the texts given for this run.
    const Diseno d = LeerDiseno(RutaEnCarpeta(Archivo.trimmed()));
    QList<QPair<QString, QString>> textos = d.formulas;
    for (const QString& f : formulas_) Asignar(textos, f);
    for (const QString* f : {&F1, &F2, &F3, &F4, &F5}) Asignar(textos, *f);
    Calculador calculador;
    calculador.DefinirFormulas(textos);
    for (const Busqueda& b : d.busquedas) calculador.DefinirValor(b.nombre, Valor(QString()));
    Formula seleccion;
    try {
        seleccion = Analizar(kNombreSeleccion, Seleccion);
    } catch (const ErrorFormula& e) {
        Fallar(e.Texto());
    }

    // Every formula and field named must exist before anything is read or written.
    QList<QPair<QString, Formula>> usadas = d.expresiones;
    usadas.append({kNombreSeleccion, seleccion});
    QList<QPair<QString, Formula>> todas = usadas;
    for (const auto& [nombre, texto] : textos) todas.append({nombre, calculador.FormulaDe(nombre)});
    try {
        calculador.Verificar(todas);
    } catch (const ErrorEjecucion& e) {
        QString texto = e.Descripcion();
        if (texto.endsWith(u'.')) texto.chop(1);
        Fallar(QStringLiteral("%1 (archivo de reporte \"%2\").").arg(texto, Nativo(d.archivo)),
               e.Numero());
    }
    QStringList tablas{d.tabla};
    for (const Union& u : d.uniones) tablas << u.tabla;
    for (const auto& [nombre, f] : todas) {
        for (const QString& campo : CamposUsados(f)) {
            if (!tablas.contains(campo.section(u'.', 0, 0), Qt::CaseInsensitive)) {
                Fallar(
                    QStringLiteral("La fórmula %1 usa el campo {%2}, que no pertenece a las "
                                   "tablas del reporte \"%3\" (%4).")
                        .arg(nombre, campo, Nativo(d.archivo), tablas.join(QStringLiteral(", "))));
            }
        }
    }
    for (const Busqueda& b : d.busquedas) {
        if (!calculador.Constante(b.valor)) {
            Fallar(QStringLiteral("La búsqueda %1 del reporte \"%2\" no puede depender de los "
                                  "campos de cada fila.")
                       .arg(b.nombre, Nativo(d.archivo)));
        }
    }
    // The fields the report reads: those of its expressions and the selection, through the
    // formulas they use.
    QStringList campos;
    for (const auto& [nombre, f] : usadas) {
        for (const QString& campo : calculador.CamposDe(f)) {
            if (!campos.contains(campo, Qt::CaseInsensitive)) campos << campo;
        }
    }
    calculador.DefinirCampos(campos);

    // The destination, checked before the data is read.
    QString impresora;
    std::unique_ptr<Salida> salida;
    if (Destino == DestinoImpresora) {
        if (impresora_.isEmpty()) {
            const QPrinterInfo predeterminada = QPrinterInfo::defaultPrinter();
            if (predeterminada.isNull()) {
                Fallar(QStringLiteral("No se encuentra la impresora predeterminada: no hay "
                                      "ninguna impresora instalada."),
                       kErrorImpresora);
            }
            impresora = predeterminada.printerName();
        } else {
            if (!QPrinterInfo::availablePrinterNames().contains(impresora_)) {
                Fallar(QStringLiteral("No se encuentra la impresora \"%1\".").arg(impresora_),
                       kErrorImpresora);
            }
            impresora = impresora_;
        }
    } else if (!archivoSalida_.isEmpty()) {
        salida = std::make_unique<Salida>(RutaDeDatos(archivoSalida_));
    }

    // The data: its own connection, the looked-up values, the rows.
    db::Connection conexion;
    const QString base = Parte(Conexion, QStringLiteral("DSN"));
    const QString texto =
        base.isEmpty() ? Conexion : TextoDeLaBase(Conexion, base, RutaDeDatos(base));
    try {
        conexion.Open(texto);
    } catch (const ErrorEjecucion& e) {
        Fallar(QStringLiteral("No se puede abrir la base de datos del reporte (%1): %2")
                   .arg(db::OcultarClave(Conexion), e.Descripcion()),
               e.Numero());
    }
    const auto leer = [&](const QString& sql, const QList<Valor>& valores) {
        try {
            return conexion.ConMotor(
                [&](db::Motor& m) { return m.EjecutarConParametros(sql, valores); });
        } catch (const ErrorEjecucion& e) {
            throw ErrorEjecucion(
                e.Numero(),
                QStringLiteral("No se pueden leer los datos del reporte \"%1\": %2")
                    .arg(Nativo(d.archivo), e.Descripcion()),
                kOrigen);
        }
    };
    for (const Busqueda& b : d.busquedas) {
        const QString clave = calculador.Texto(b.valor, {});
        QString valor;
        if (!clave.isEmpty()) {
            const db::Resultado r =
                leer(QStringLiteral("SELECT %1 FROM %2 WHERE LTRIM(RTRIM(%3)) = ?")
                         .arg(b.mostrar.join(QStringLiteral(", ")), b.tabla, b.clave),
                     {Valor(clave)});
            valor = clave;
            if (!r.filas.isEmpty()) {
                QStringList partes;
                for (const Valor& v : r.filas.first()) {
                    const QString t =
                        v.EsNulo() || v.EsVacio() ? QString() : Recortar(v.ComoTexto());
                    if (!t.isEmpty()) partes << t;
                }
                valor = partes.join(b.separador);
            }
        }
        calculador.DefinirValor(b.nombre, Valor(valor));
    }
    // The rows, read one at a time as the document takes them: only the document's file
    // holds them all.
    const Consulta consulta = ArmarConsulta(d, campos, seleccion);
    const auto comoErrorDeDatos = [&](const ErrorEjecucion& e) {
        return ErrorEjecucion(e.Numero(),
                              QStringLiteral("No se pueden leer los datos del reporte \"%1\": %2")
                                  .arg(Nativo(d.archivo), e.Descripcion()),
                              kOrigen);
    };
    std::unique_ptr<db::Cursor> cursor;
    try {
        cursor = conexion.ConMotor(
            [&](db::Motor& m) { return m.AbrirCursor(consulta.sql, consulta.valores); });
    } catch (const ErrorEjecucion& e) {
        throw comoErrorDeDatos(e);
    }
    const auto siguiente = [&](QList<Valor>& fila) {
        while (cursor) {
            bool hay = false;
            try {
                hay = conexion.ConMotor([&](db::Motor&) { return cursor->Siguiente(fila); });
            } catch (const ErrorEjecucion& e) {
                throw comoErrorDeDatos(e);
            }
            if (!hay) break;
            if (!consulta.filtrarEnMemoria) return true;
            Calculador::Estado estado;
            estado.fila = &fila;
            const Valor v = calculador.Evaluar(seleccion, estado);
            if (!v.EsNulo() && !v.EsVacio() &&
                (v.tipo() != Valor::Tipo::Texto || !Recortar(v.ComoTexto()).isEmpty()) &&
                v.ComoBooleano()) {
                return true;
            }
        }
        return false;
    };
    const Documento doc = ArmarDocumento(d, calculador, siguiente);
    cursor.reset();
    conexion.Close();

    // The destination.
    if (salida && salida->clase() == Salida::Clase::Csv) {
        EscribirCsv(doc, salida->dispositivo());
        salida->Confirmar();
        paginas_ = 1;
    } else if (salida) {
        int paginas = 0;
        {
            // The writer is done with the file before the file is put in place.
            QPdfWriter pdf(salida->dispositivo());
            pdf.setResolution(600);
            pdf.setPageLayout(PaginaPara(doc));
            pdf.setTitle(doc.titulo);
            pdf.setCreator(QStringLiteral("margenes"));
            paginas = Pintar(doc, &pdf);
        }
        salida->Confirmar();
        paginas_ = paginas;
    } else {
        QPrinter printer(QPrinter::HighResolution);
        if (Destino == DestinoImpresora) printer.setPrinterName(impresora);
        printer.setFullPage(true);
        printer.setPageLayout(PaginaPara(doc));
        printer.setDocName(doc.titulo);
        if (Destino == DestinoImpresora) {
            if (!printer.isValid()) {
                Fallar(QStringLiteral("No se encuentra la impresora \"%1\".").arg(impresora),
                       kErrorImpresora);
            }
            paginas_ = Pintar(doc, &printer);
        } else {
            const int paginas = ContarPaginas(doc, &printer);
            QPrintPreviewDialog vista(&printer);
            vista.setWindowTitle(doc.titulo.isEmpty() ? d.nombre : doc.titulo);
            vista.resize(1000, 800);
            std::optional<ErrorEjecucion> falla;
            QObject::connect(&vista, &QPrintPreviewDialog::paintRequested, &vista,
                             [&](QPrinter* destino) {
                                 try {
                                     Pintar(doc, destino);
                                 } catch (const ErrorEjecucion& e) {
                                     falla = e;
                                 }
                             });
            ui().ShowModal(&vista);
            if (falla) throw *falla;
            paginas_ = paginas;
        }
    }
    filas_ = static_cast<int>(doc.filas.size());
}

}  // namespace margenes
