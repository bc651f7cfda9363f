#include "platform/reports/documento.h"

#include <algorithm>

#include "runtime/error_ejecucion.h"
#include "runtime/texto.h"

namespace margenes::reportes {

namespace {

bool EsNumeroDeCelda(const Valor& v) {
    return v.EsNumero() && v.tipo() != Valor::Tipo::Booleano;
}

// Currency sums stay exact; a double among them makes the sum a double.
Valor Sumar(const Valor& a, const Valor& b) {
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

// The totals of rows [desde, hasta) under each visible column.
QList<Valor> Totales(const Documento& doc, int desde, int hasta) {
    const Diseno& d = *doc.diseno;
    const auto posicion = [&](const QString& id) {
        for (int i = 0; i < doc.columnas.size(); ++i) {
            if (IgualTexto(doc.columnas[i].diseno->id, id)) return i;
        }
        return -1;
    };
    const auto suma = [&](int columna) {
        Valor total(Moneda::DesdeEntero(0));
        for (int f = desde; f < hasta; ++f) total = Sumar(total, doc.filas[f].celdas[columna]);
        return total;
    };
    QList<Valor> totales(doc.columnas.size());
    for (const TotalDiseno& t : d.totales) {
        const int c = posicion(t.columna);
        if (c < 0) continue;
        const int decimales = doc.columnas[c].diseno->decimales;
        if (t.tipo == TotalDiseno::Tipo::Suma) {
            totales[c] = Redondear(suma(c), decimales);
        } else {
            const int p = posicion(t.precio);
            const int k = posicion(t.costo);
            if (p < 0 || k < 0) continue;
            totales[c] = MargenDe(suma(p), suma(k), decimales);
        }
    }
    return totales;
}

// A text cell for a spreadsheet: in double quotes with inner quotes doubled, and with an
// apostrophe in front when the text begins the way a formula does (=, +, -, @, a tab or a
// carriage return), so that a description such as "=HYPERLINK(...)" opens as text and is never
// run. Number cells are written apart and keep their sign.
QString Citar(const QString& texto) {
    static const QString kInicioDeFormula = QStringLiteral("=+-@\t\r");
    QString celda = texto;
    if (!celda.isEmpty() && kInicioDeFormula.contains(celda.front())) celda.prepend(u'\'');
    return u'"' + celda.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

}  // namespace

QString Documento::TextoPagina(const Formula& f, int pagina, int paginas) const {
    Calculador::Estado estado;
    estado.pagina = pagina;
    estado.paginas = paginas;
    estado.cantidad = filas.size();
    return calculador->Texto(f, estado);
}

QString Documento::TextoCelda(const Valor& v, int columna) const {
    const ColumnaDiseno& c = *columnas[columna].diseno;
    if (!c.numero) {
        return v.tipo() == Valor::Tipo::Texto ? Recortar(v.ComoTexto())
                                              : TextoNumero(v, c.decimales, c.miles, idioma);
    }
    return TextoNumero(v, c.decimales, c.miles, idioma);
}

Documento ArmarDocumento(const Diseno& d, const Calculador& calculador,
                         const QList<QList<Valor>>& filas) {
    Documento doc;
    doc.diseno = &d;
    doc.calculador = &calculador;
    doc.idioma = QLocale(d.idioma);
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

    // Each row once: its group and its cells. `origen` keeps the row read for the group lines.
    QList<int> origen;
    doc.filas.reserve(filas.size());
    origen.reserve(filas.size());
    for (int i = 0; i < filas.size(); ++i) {
        Calculador::Estado estado;
        estado.fila = &filas[i];
        FilaDocumento fila;
        if (d.grupo) {
            const Valor g = calculador.Evaluar(d.grupo->valor, estado);
            fila.grupo = g.EsNulo() || g.EsVacio() ? QString() : g.ComoTexto();
        }
        fila.celdas.reserve(doc.columnas.size());
        for (const ColumnaVisible& c : doc.columnas) {
            Valor v = calculador.Evaluar(c.diseno->expresion, estado);
            if (c.diseno->numero) v = Redondear(v, c.diseno->decimales);
            fila.celdas.append(std::move(v));
        }
        doc.filas.append(std::move(fila));
        origen.append(i);
    }

    if (d.grupo) {
        // Order by group, keeping the order read inside each group.
        QList<int> orden(doc.filas.size());
        for (int i = 0; i < orden.size(); ++i) orden[i] = i;
        std::stable_sort(orden.begin(), orden.end(), [&](int a, int b) {
            return QString::compare(doc.filas[a].grupo, doc.filas[b].grupo, Qt::CaseInsensitive) <
                   0;
        });
        QList<FilaDocumento> ordenadas;
        QList<int> origenOrdenado;
        ordenadas.reserve(orden.size());
        for (int i : orden) {
            ordenadas.append(std::move(doc.filas[i]));
            origenOrdenado.append(origen[i]);
        }
        doc.filas = std::move(ordenadas);
        origen = std::move(origenOrdenado);

        for (int desde = 0; desde < doc.filas.size();) {
            int hasta = desde + 1;
            while (hasta < doc.filas.size() &&
                   QString::compare(doc.filas[hasta].grupo, doc.filas[desde].grupo,
                                    Qt::CaseInsensitive) == 0) {
                ++hasta;
            }
            GrupoDocumento g;
            g.desde = desde;
            g.hasta = hasta;
            Calculador::Estado primera;
            primera.fila = &filas[origen[desde]];
            primera.cantidad = hasta - desde;
            g.encabezado = calculador.Texto(d.grupo->encabezado, primera);
            Calculador::Estado ultima = primera;
            ultima.fila = &filas[origen[hasta - 1]];
            g.pie = calculador.Texto(d.grupo->pie, ultima);
            g.totales = Totales(doc, desde, hasta);
            doc.grupos.append(std::move(g));
            desde = hasta;
        }
    }

    Calculador::Estado final;
    final.fila = filas.isEmpty() ? nullptr : &filas[origen.last()];
    final.cantidad = doc.filas.size();
    doc.pieReporte = calculador.Texto(d.pieReporte, final);
    doc.totales = Totales(doc, 0, doc.filas.size());
    return doc;
}

QByteArray ComoCsv(const Documento& doc) {
    QString texto;
    QStringList linea;
    const bool conGrupo = doc.diseno->grupo.has_value();
    if (conGrupo) linea << Citar(doc.diseno->grupo->columnaCsv);
    for (const ColumnaVisible& c : doc.columnas) linea << Citar(c.titulo);
    texto += linea.join(u',') + u'\n';
    for (const FilaDocumento& fila : doc.filas) {
        linea.clear();
        if (conGrupo) linea << Citar(Recortar(fila.grupo));
        for (int i = 0; i < fila.celdas.size(); ++i) {
            const Valor& v = fila.celdas[i];
            if (v.EsNulo() || v.EsVacio()) {
                linea << QString();
            } else if (EsNumeroDeCelda(v)) {
                linea << TextoNumeroPlano(v, doc.columnas[i].diseno->decimales);
            } else {
                linea << Citar(v.tipo() == Valor::Tipo::Texto ? Recortar(v.ComoTexto())
                                                              : v.ComoTexto());
            }
        }
        texto += linea.join(u',') + u'\n';
    }
    return texto.toUtf8();
}

}  // namespace margenes::reportes
