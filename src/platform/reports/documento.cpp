/*
 * Builds the printable Documento from a layout and a source of rows, and writes it out as CSV.
 * ArmarDocumento evaluates the header texts and decides which columns are visible once. It then
 * pulls each row, evaluates its group and cells, appends the row to a temporary file and files its
 * position under its group in a map ordered without regard to case. Afterwards it lays the
 * positions out group by group as FilasDocumento's reading order and works out each group's
 * header, footer and totals. Rebobinar and Siguiente then hand the rows back in that order and add
 * their cells to running sums, which Documento::Totales reads.
 */
#include "platform/reports/documento.h"

#include <QDataStream>
#include <QDir>
#include <QTemporaryFile>
#include <algorithm>
#include <map>

#include "runtime/error_ejecucion.h"
#include "runtime/texto.h"

namespace margenes::reportes {

namespace {

// Valor counts booleans as numbers, but here they are excluded, so a true cell is neither summed
// nor written as a CSV number.
bool EsNumeroDeCelda(const Valor& v) {
    return v.EsNumero() && v.tipo() != Valor::Tipo::Booleano;
}

// Currency sums stay exact; a double among them makes the sum a double.
Valor Sumar(const Valor& a, const Valor& b) {
    // A non-number on either side is ignored and the other side is returned. If the currency
    // addition throws ErrorEjecucion, the pair is added as doubles instead. Since the sums start
    // at currency 0, an Entero cell makes the sum a double: 0 + 5 gives 5.0.
    if (!EsNumeroDeCelda(b)) return a;
    if (!EsNumeroDeCelda(a)) return b;
    if (a.tipo() == Valor::Tipo::Moneda && b.tipo() == Valor::Tipo::Moneda) {
        try {
            return Valor(a.ComoMoneda() + b.ComoMoneda());
        } catch (const ErrorEjecucion&) {
        }
    }
    return Valor(a.ComoDoble() + b.ComoDoble());
}

// The totals under each visible column, from the sums of the rows' cells (as Sumar adds them,
// from a currency 0, in print order).
QList<Valor> TotalesDe(const Documento& doc, const QList<Valor>& sumas) {
    // The result has one slot per visible column, and slots without a total stay as an empty
    // Valor. A total on a hidden column is skipped, and so is a margin whose price or cost column
    // is hidden. Rounding uses the total column's decimals.
    const Diseno& d = *doc.diseno;
    const auto posicion = [&](const QString& id) {
        for (int i = 0; i < doc.columnas.size(); ++i) {
            if (IgualTexto(doc.columnas[i].diseno->id, id)) return i;
        }
        return -1;
    };
    QList<Valor> totales(doc.columnas.size());
    for (const TotalDiseno& t : d.totales) {
        const int c = posicion(t.columna);
        if (c < 0) continue;
        const int decimales = doc.columnas[c].diseno->decimales;
        if (t.tipo == TotalDiseno::Tipo::Suma) {
            totales[c] = Redondear(sumas[c], decimales);
        } else {
            const int p = posicion(t.precio);
            const int k = posicion(t.costo);
            if (p < 0 || k < 0) continue;
            totales[c] = MargenDe(sumas[p], sumas[k], decimales);
        }
    }
    return totales;
}

QList<Valor> SumasEnCero(int columnas) {
    return QList<Valor>(columnas, Valor(Moneda::DesdeEntero(0)));
}

// Stops at the shorter of the two lists.
void SumarFila(QList<Valor>& sumas, const QList<Valor>& celdas) {
    for (qsizetype c = 0; c < sumas.size() && c < celdas.size(); ++c) {
        sumas[c] = Sumar(sumas[c], celdas[c]);
    }
}

// A value as the temporary file keeps it.
void EscribirValor(QDataStream& s, const Valor& v) {
    // One type byte, then the payload for that type. LeerValor must read the same fields in the
    // same order. Integers are widened to qint64 and currency keeps its raw form.
    s << static_cast<quint8>(v.tipo());
    switch (v.tipo()) {
        case Valor::Tipo::Vacio:
        case Valor::Tipo::Nulo:
            break;
        case Valor::Tipo::Booleano:
            s << v.ComoBooleano();
            break;
        case Valor::Tipo::Entero:
            s << static_cast<qint64>(v.ComoEntero());
            break;
        case Valor::Tipo::Doble:
            s << v.ComoDoble();
            break;
        case Valor::Tipo::Moneda:
            s << v.ComoMoneda().Crudo();
            break;
        case Valor::Tipo::Texto:
            s << v.ComoTexto();
            break;
        case Valor::Tipo::Fecha:
            s << v.ComoFecha();
            break;
    }
}

// A type byte it does not know gives an empty value and reads no payload.
Valor LeerValor(QDataStream& s) {
    quint8 tipo = 0;
    s >> tipo;
    switch (static_cast<Valor::Tipo>(tipo)) {
        case Valor::Tipo::Vacio:
            return Valor();
        case Valor::Tipo::Nulo:
            return Valor::Nulo();
        case Valor::Tipo::Booleano: {
            bool b = false;
            s >> b;
            return Valor(b);
        }
        case Valor::Tipo::Entero: {
            qint64 n = 0;
            s >> n;
            return Valor(static_cast<long long>(n));
        }
        case Valor::Tipo::Doble: {
            double d = 0;
            s >> d;
            return Valor(d);
        }
        case Valor::Tipo::Moneda: {
            qint64 crudo = 0;
            s >> crudo;
            return Valor(Moneda::DesdeCrudo(crudo));
        }
        case Valor::Tipo::Texto: {
            QString t;
            s >> t;
            return Valor(t);
        }
        case Valor::Tipo::Fecha: {
            QDateTime f;
            s >> f;
            return Valor(f);
        }
    }
    return Valor();
}

// The rows wait in a temporary file; a write that does not go through whole is most often a
// full disk.
[[noreturn]] void FallaTemporal(const QFileDevice& archivo) {
    // A short write can leave no error recorded, so NoError is reported with the same likely cause
    // as a write or resource error.
    const QString causa = archivo.error() == QFileDevice::NoError ||
                                  archivo.error() == QFileDevice::WriteError ||
                                  archivo.error() == QFileDevice::ResourceError
                              ? QStringLiteral("no se pudo escribir completo (¿disco lleno?)")
                              : archivo.errorString();
    throw ErrorEjecucion(75,
                         QStringLiteral("No se puede escribir el archivo temporal del reporte "
                                        "\"%1\": %2.")
                             .arg(QDir::toNativeSeparators(archivo.fileName()), causa),
                         QStringLiteral("MotorReportes"));
}

// Orders group texts as the report does: without regard to letter case.
struct MenorGrupo {
    bool operator()(const QString& a, const QString& b) const {
        // Group texts that differ only in letter case are equal keys in the map.
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    }
};

// A text cell for a spreadsheet: in double quotes with inner quotes doubled, and with an
// apostrophe in front when the text begins the way a formula does (=, +, -, @, a tab or a
// carriage return), so that a description such as "=HYPERLINK(...)" opens as text and is never
// run. Number cells are written apart and keep their sign.
QString Citar(const QString& texto) {
    static const QString kInicioDeFormula = QStringLiteral("=+-@\t\r");
    QString celda = texto;
    // The apostrophe goes in before the quotes are doubled: "=1+1" becomes "'=1+1" in quotes, and
    // a"b becomes "a""b".
    if (!celda.isEmpty() && kInicioDeFormula.contains(celda.front())) celda.prepend(u'\'');
    return u'"' + celda.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

}  // namespace

// One temporary file holds every row of a document. Each record is a qint32 length written in host
// byte order, followed by the QDataStream bytes. registro is a scratch buffer reused for every
// row.
struct FilasDocumento::Archivo {
    QTemporaryFile archivo;
    QByteArray registro;

    Archivo() {
        // The file is opened on construction, and failure throws.
        if (!archivo.open()) FallaTemporal(archivo);
    }
    // Serialises into registro first so the length prefix is known. Returns the offset of the
    // prefix, which Leer takes back.
    qint64 Escribir(const FilaDocumento& fila) {
        registro.clear();
        {
            QDataStream s(&registro, QIODevice::WriteOnly);
            s << fila.grupo << static_cast<qint32>(fila.celdas.size());
            for (const Valor& v : fila.celdas) EscribirValor(s, v);
        }
        // Every write happens in ArmarDocumento before any read, so this is always the end of the
        // file and the records sit back to back.
        const qint64 donde = archivo.pos();
        const auto largo = static_cast<qint32>(registro.size());
        if (archivo.write(reinterpret_cast<const char*>(&largo), sizeof largo) != sizeof largo ||
            archivo.write(registro) != registro.size()) {
            FallaTemporal(archivo);
        }
        return donde;
    }
    FilaDocumento Leer(qint64 donde) {
        // Seeks only when the file is not already at the record, so rows read in the order they
        // were written need no seeks. A negative length or a short read throws.
        if (archivo.pos() != donde && !archivo.seek(donde)) FallaTemporal(archivo);
        qint32 largo = 0;
        if (archivo.read(reinterpret_cast<char*>(&largo), sizeof largo) != sizeof largo ||
            largo < 0) {
            FallaTemporal(archivo);
        }
        registro = archivo.read(largo);
        if (registro.size() != largo) FallaTemporal(archivo);
        QDataStream s(registro);
        FilaDocumento fila;
        qint32 n = 0;
        s >> fila.grupo >> n;
        fila.celdas.reserve(n);
        for (qint32 i = 0; i < n; ++i) fila.celdas.append(LeerValor(s));
        return fila;
    }
};

FilasDocumento::FilasDocumento() = default;
FilasDocumento::~FilasDocumento() = default;
FilasDocumento::FilasDocumento(FilasDocumento&&) noexcept = default;
FilasDocumento& FilasDocumento::operator=(FilasDocumento&&) noexcept = default;

// Restarts reading at the first row and resets the running sums to currency 0; columnas_ must
// already be set.
void FilasDocumento::Rebobinar() {
    siguiente_ = 0;
    sumas_ = SumasEnCero(columnas_);
}

FilaDocumento FilasDocumento::Siguiente() {
    // Throws once every row has been read, and also when there is no file, as in a default-built
    // FilasDocumento.
    if (siguiente_ >= orden_.size() || !archivo_) {
        throw ErrorEjecucion(err::kLlamadaNoValida,
                             QStringLiteral("El reporte pidió una fila más de las que tiene."),
                             QStringLiteral("MotorReportes"));
    }
    FilaDocumento fila = archivo_->Leer(orden_[siguiente_++]);
    // Each row read is added to the running sums, so reading rows twice without Rebobinar counts
    // them twice.
    SumarFila(sumas_, fila.celdas);
    return fila;
}

QList<Valor> Documento::Totales() const {
    // Built from the sums of the rows read since the last Rebobinar, so they are the report totals
    // only after a full pass.
    return TotalesDe(*this, filas.Sumas());
}

QString Documento::TextoPagina(const Formula& f, int pagina, int paginas) const {
    // Carries the page numbers and the row count but no current row.
    Calculador::Estado estado;
    estado.pagina = pagina;
    estado.paginas = paginas;
    estado.cantidad = filas.size();
    return calculador->Texto(f, estado);
}

QString Documento::TextoCelda(const Valor& v, int columna) const {
    const ColumnaDiseno& c = *columnas[columna].diseno;
    // In a non-number column, text values are trimmed with Recortar and any other value is
    // formatted like a number. Number columns always use the column's decimals, thousands setting
    // and the document's locale.
    if (!c.numero) {
        return v.tipo() == Valor::Tipo::Texto ? Recortar(v.ComoTexto())
                                              : TextoNumero(v, c.decimales, c.miles, idioma);
    }
    return TextoNumero(v, c.decimales, c.miles, idioma);
}

// siguiente fills the row and returns false at the end. The Documento keeps pointers to d and
// calculador, so both must outlive it.
Documento ArmarDocumento(const Diseno& d, const Calculador& calculador,
                         const std::function<bool(QList<Valor>&)>& siguiente) {
    Documento doc;
    doc.diseno = &d;
    doc.calculador = &calculador;
    doc.idioma = QLocale(d.idioma);
    // An empty state with no row: the title, the header data and column visibility are worked out
    // once, before any rows are read.
    const Calculador::Estado fijo;
    doc.titulo = calculador.Texto(d.titulo, fijo);
    for (const DatoEncabezado& dato : d.datos) {
        if (calculador.Verdadero(dato.visible, fijo)) {
            doc.datos.append({dato.etiqueta, calculador.Texto(dato.valor, fijo)});
        }
    }
    for (const ColumnaDiseno& c : d.columnas) {
        if (calculador.Verdadero(c.visible, fijo)) {
            doc.columnas.append({&c, calculador.Texto(c.titulo, fijo)});
        }
    }
    const int nColumnas = static_cast<int>(doc.columnas.size());

    // Each row once: its group and its cells go to the file; a group keeps where its rows are,
    // the first and last row read (for its header and footer) and the sums of its cells.
    struct Acumulado {
        std::vector<qint64> posiciones;
        QList<Valor> primera, ultima;
        QList<Valor> sumas;
    };
    // Without a group, every row has an empty group text and all of them share one entry, in the
    // order they were read.
    std::map<QString, Acumulado, MenorGrupo> grupos;  // in print order
    auto archivo = std::make_unique<FilasDocumento::Archivo>();
    QList<Valor> fila;
    qint64 cantidad = 0;
    while (siguiente(fila)) {
        Calculador::Estado estado;
        estado.fila = &fila;
        FilaDocumento nueva;
        if (d.grupo) {
            const Valor g = calculador.Evaluar(d.grupo->valor, estado);
            // A null or empty group value gives an empty text, which sorts before every other
            // group.
            nueva.grupo = g.EsNulo() || g.EsVacio() ? QString() : g.ComoTexto();
        }
        nueva.celdas.reserve(nColumnas);
        for (const ColumnaVisible& c : doc.columnas) {
            Valor v = calculador.Evaluar(c.diseno->expresion, estado);
            // Numeric cells are rounded before they are stored and summed, so totals add the
            // rounded values.
            if (c.diseno->numero) v = Redondear(v, c.diseno->decimales);
            nueva.celdas.append(std::move(v));
        }
        const qint64 donde = archivo->Escribir(nueva);
        // Rows of groups that differ only in letter case go together, under the first one.
        auto [it, primera] = grupos.try_emplace(nueva.grupo);
        Acumulado& a = it->second;
        if (primera) {
            // The source row itself is kept, not its cells, so that the group header can use any
            // field.
            a.primera = fila;
            a.sumas = SumasEnCero(nColumnas);
        }
        a.ultima = fila;
        a.posiciones.push_back(donde);
        SumarFila(a.sumas, nueva.celdas);
        ++cantidad;
    }

    FilasDocumento& filas = doc.filas;
    filas.columnas_ = nColumnas;
    filas.orden_.reserve(static_cast<size_t>(cantidad));
    // Ends at the last row of the last group in print order, for the report footer, and stays null
    // when there are no rows. It points into a map node, which stays in place while grupos lives.
    const QList<Valor>* ultima = nullptr;
    for (auto& [texto, a] : grupos) {
        const int desde = static_cast<int>(filas.orden_.size());
        filas.orden_.insert(filas.orden_.end(), a.posiciones.begin(), a.posiciones.end());
        // Frees the group's positions once they have been copied.
        std::vector<qint64>().swap(a.posiciones);
        ultima = &a.ultima;
        if (!d.grupo) continue;
        GrupoDocumento g;
        // Half-open index ranges into the order: groups of 3 and 2 rows give [0,3) and [3,5).
        g.desde = desde;
        g.hasta = static_cast<int>(filas.orden_.size());
        Calculador::Estado estado;
        estado.fila = &a.primera;
        // The group's row count, which feeds {@Cantidad} in both the header and the footer.
        estado.cantidad = g.hasta - g.desde;
        g.encabezado = calculador.Texto(d.grupo->encabezado, estado);
        estado.fila = &a.ultima;
        g.pie = calculador.Texto(d.grupo->pie, estado);
        g.totales = TotalesDe(doc, a.sumas);
        doc.grupos.append(std::move(g));
    }
    // The file is handed over only after every write, and Rebobinar then sets the sums to zero.
    filas.archivo_ = std::move(archivo);
    filas.Rebobinar();

    Calculador::Estado final;
    final.fila = ultima;
    final.cantidad = cantidad;
    doc.pieReporte = calculador.Texto(d.pieReporte, final);
    return doc;
}

void EscribirCsv(const Documento& doc, QIODevice* destino) {
    // Written a block at a time: the text of every row is never held at once.
    constexpr qsizetype kBloque = 1 << 16;
    QByteArray bloque;
    const auto escribir = [&](bool todo) {
        if (bloque.size() < kBloque && !todo) return;
        destino->write(bloque);
        bloque.clear();
    };
    QStringList linea;
    const bool conGrupo = doc.diseno->grupo.has_value();
    // When the report is grouped, the header line starts with the group column's heading, followed
    // by the titles of the visible columns.
    if (conGrupo) linea << Citar(doc.diseno->grupo->columnaCsv);
    for (const ColumnaVisible& c : doc.columnas) linea << Citar(c.titulo);
    bloque += (linea.join(u',') + u'\n').toUtf8();
    // Rewinds the shared rows, so a pass that was in progress loses its place and the running sums
    // end as the full totals.
    doc.filas.Rebobinar();
    for (qsizetype f = 0; f < doc.filas.size(); ++f) {
        const FilaDocumento fila = doc.filas.Siguiente();
        linea.clear();
        if (conGrupo) linea << Citar(Recortar(fila.grupo));
        for (int i = 0; i < fila.celdas.size(); ++i) {
            const Valor& v = fila.celdas[i];
            // Null and empty cells become empty, unquoted fields. Numbers are written unquoted
            // with the column's decimals. Other values are quoted through Citar, and texts are
            // trimmed first.
            if (v.EsNulo() || v.EsVacio()) {
                linea << QString();
            } else if (EsNumeroDeCelda(v)) {
                linea << TextoNumeroPlano(v, doc.columnas[i].diseno->decimales);
            } else {
                linea << Citar(v.tipo() == Valor::Tipo::Texto ? Recortar(v.ComoTexto())
                                                              : v.ComoTexto());
            }
        }
        bloque += (linea.join(u',') + u'\n').toUtf8();
        escribir(false);
    }
    escribir(true);
}

}  // namespace margenes::reportes
