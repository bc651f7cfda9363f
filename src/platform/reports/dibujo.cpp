/*
 * Lays out a report document on A4 pages of a paged device and paints it. Maquetador works out the
 * whole geometry once from the device's resolution and orientation and from the design: margins,
 * fonts, band heights and column positions (through AnchosMm). Paginar is the only place where
 * page breaks are decided. ContarPaginas runs it with empty callbacks to count pages, and Pintar
 * runs it again to paint. Painting reads the rows one after another with filas.Siguiente(), so the
 * rows must be rewound first, and Paginar must emit them in document order. Each page must be
 * opened with EmpezarPagina and closed with TerminarPagina.
 */
#include "platform/reports/dibujo.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "runtime/error_ejecucion.h"

namespace margenes::reportes {

namespace {

// The fixed palette of the printed report; kNegativo is used only for columns that ask for
// negatives in red.
const QColor kTinta(0x22, 0x22, 0x22);
const QColor kBanda(0x1F, 0x3B, 0x5C);
const QColor kSobreBanda(0xFF, 0xFF, 0xFF);
const QColor kTitulo(0x1F, 0x3B, 0x5C);
const QColor kEtiqueta(0x5A, 0x64, 0x70);
const QColor kEncabezados(0xD6, 0xE0, 0xEC);
const QColor kAlterna(0xF3, 0xF5, 0xF8);
const QColor kGrupo(0xE6, 0xEE, 0xF7);
const QColor kRegla(0x8A, 0x9A, 0xAE);
const QColor kPieReporte(0xD6, 0xE0, 0xEC);
const QColor kNegativo(0xC0, 0x00, 0x00);

// Portrait A4 in millimetres; PaginaPara always asks for A4 with zero device margins, and the
// design's margin is drawn inside these sizes.
constexpr double kAnchoA4 = 210.0;
constexpr double kAltoA4 = 297.0;

// The widths in millimetres of the document's columns on a page `util` millimetres wide:
// expanding columns share what the others leave (never less than their own width), and
// everything shrinks alike when even that does not fit.
QList<double> AnchosMm(const Documento& doc, double util) {
    // Expanding columns split what the fixed ones leave in proportion to their own widths. With
    // 190 mm usable, 40 mm fixed and expanders of 30 and 60, the 150 left becomes 50 and 100.
    QList<double> anchos;
    double fijo = 0, minimo = 0;
    int expansibles = 0;
    for (const ColumnaVisible& c : doc.columnas) {
        anchos << c.diseno->anchoMm;
        if (c.diseno->expandir) {
            ++expansibles;
            minimo += c.diseno->anchoMm;
        } else {
            fijo += c.diseno->anchoMm;
        }
    }
    const double sobra = util - fijo;
    // The share is given only when it is strictly more than the expanders' own widths, so they
    // never shrink in this step.
    if (expansibles > 0 && sobra > minimo) {
        for (int i = 0; i < anchos.size(); ++i) {
            if (doc.columnas[i].diseno->expandir) {
                anchos[i] = sobra * doc.columnas[i].diseno->anchoMm / minimo;
            }
        }
    }
    double total = 0;
    for (double a : anchos) total += a;
    // When even the own widths overflow, e.g. 130 mm on 100, every column is multiplied by
    // 100/130; the total > 0 test avoids dividing by zero for no columns.
    if (total > util && total > 0) {
        for (double& a : anchos) a *= util / total;
    }
    return anchos;
}

// The sum of the designed widths, with no expansion, is what "automatica" orientation compares
// with the portrait width.
double AnchoNecesario(const Documento& doc) {
    double total = 0;
    for (const ColumnaVisible& c : doc.columnas) total += c.diseno->anchoMm;
    return total;
}

// Izquierda and any unlisted value fall through to left alignment.
Qt::Alignment Alinear(Alineacion a) {
    switch (a) {
        case Alineacion::Centro:
            return Qt::AlignHCenter;
        case Alineacion::Derecha:
            return Qt::AlignRight;
        case Alineacion::Izquierda:
            break;
    }
    return Qt::AlignLeft;
}

// Booleans are numbers here but are never painted red.
bool Negativo(const Valor& v) {
    return v.EsNumero() && v.tipo() != Valor::Tipo::Booleano && v.ComoDoble() < 0;
}

// One paintable unit produced by Paginar. For a row, painting does not use `indice` but reads the
// next row of the document; for group elements it indexes doc_.grupos.
struct Elemento {
    enum class Tipo { EncabezadoGrupo, Fila, PieGrupo, PieReporte, SinFilas };
    Tipo tipo = Tipo::Fila;
    int indice = 0;         // row or group
    bool continua = false;  // a group header repeated on the next page
    bool alterna = false;   // a shaded row
};

// Page geometry and type for one device, the page breaks, and the painting of a page.
class Maquetador {
  public:
    // All sizes are in device pixels from the logical DPI. Width and height lose the design margin
    // on both sides, and fonts are the design size plus fixed steps.
    Maquetador(const Documento& doc, QPagedPaintDevice* dispositivo)
        : doc_(doc), d_(*doc.diseno), dispositivo_(dispositivo) {
        pxMm_ = dispositivo->logicalDpiX() / 25.4;
        const bool horizontal = dispositivo->pageLayout().orientation() == QPageLayout::Landscape;
        const double anchoMm = horizontal ? kAltoA4 : kAnchoA4;
        const double altoMm = horizontal ? kAnchoA4 : kAltoA4;
        ancho_ = Mm(anchoMm - 2 * d_.margenMm);
        x0_ = Mm(d_.margenMm);
        y0_ = Mm(d_.margenMm);
        alto_ = Mm(altoMm) - 2 * y0_;

        normal_ = Fuente(d_.puntos, false);
        negrita_ = Fuente(d_.puntos, true);
        pequena_ = Fuente(d_.puntos - 1, false);
        grupoFuente_ = Fuente(d_.puntos + 1, true);
        empresa_ = Fuente(d_.puntos + 4, true);
        tituloFuente_ = Fuente(d_.puntos + 8, true);

        hBanda_ = Linea(empresa_) * 1.8;
        // Without a title its height is 0, so the header shrinks.
        hTitulo_ = doc_.titulo.isEmpty() ? 0 : Linea(tituloFuente_) * 1.6;
        hDato_ = Linea(normal_) * 1.45;
        // Rounds up: 5 labelled values in 2 grid columns take 3 lines.
        filasDatos_ = (doc_.datos.size() + d_.columnasDatos - 1) / d_.columnasDatos;
        hEncabezados_ = Linea(negrita_) * 1.9;
        hFila_ = Linea(normal_) * 1.55;
        hGrupo_ = Linea(grupoFuente_) * 1.6 + Mm(1.5);
        hPieGrupo_ = Linea(negrita_) * 1.6 + Mm(1.5);
        hPieReporte_ = Linea(negrita_) * 2.0 + Mm(2);
        hPiePagina_ = Linea(pequena_) * 2.2;
        // The header height must match what PintarCabecera advances, since the body space per page
        // is derived from it.
        cabecera_ = hBanda_ + Mm(1.5) + hTitulo_ + filasDatos_ * hDato_ + Mm(2.5);
        cuerpo_ = alto_ - cabecera_ - hEncabezados_ - hPiePagina_;

        // Widths come from millimetres and are turned into pixel x positions laid side by side
        // from the left margin.
        const QList<double> anchos = AnchosMm(doc_, anchoMm - 2 * d_.margenMm);
        double x = x0_;
        for (double a : anchos) {
            xs_ << x;
            anchos_ << Mm(a);
            x += Mm(a);
        }
    }

    // The page breaks, walked in order: `poner` gets every element, `nueva` is called where a
    // new page starts. They depend only on how many rows each group has. A group header never
    // ends a page: it comes with at least its first row; a group's last row comes with the group
    // footer; a group that goes on after a break gets its header again.
    template <typename Poner, typename Nueva>
    void Paginar(Poner&& alPoner, Nueva&& alNueva) const {
        // `y` runs from the top of the body, under the column headings, up to cuerpo_.
        double y = 0;
        bool conContenido = false;  // the page holds more than a repeated group header
        // The 0.01 allows for floating-point sums that are equal to the body height.
        const auto cabe = [&](double h) { return y + h <= cuerpo_ + 0.01; };
        const auto nueva = [&] {
            alNueva();
            y = 0;
            conContenido = false;
        };
        const auto poner = [&](Elemento e, double h) {
            alPoner(e);
            y += h;
            // A repeated group header alone does not count as content, and breaks only happen on
            // pages with content, so an element taller than the body is placed anyway instead of
            // breaking forever.
            if (!e.continua) conContenido = true;
        };
        const int filas = static_cast<int>(doc_.filas.size());
        if (filas == 0) {
            // With no rows the page gets a single message area two rows high.
            poner({Elemento::Tipo::SinFilas, 0}, hFila_ * 2);
        } else if (doc_.grupos.isEmpty()) {
            for (int i = 0; i < filas; ++i) {
                const bool ultima = i == filas - 1;
                // The last row asks for room for the report footer as well, so it moves to the
                // next page with the footer instead of leaving the footer alone.
                if (!cabe(hFila_ + (ultima ? hPieReporte_ : 0)) && conContenido) nueva();
                // Shading starts on the second row, counting from the first row of the report or,
                // in groups, of the group.
                poner({Elemento::Tipo::Fila, i, false, i % 2 == 1}, hFila_);
            }
        } else {
            for (int g = 0; g < doc_.grupos.size(); ++g) {
                const GrupoDocumento& grupo = doc_.grupos[g];
                const bool unaFila = grupo.hasta - grupo.desde == 1;
                // A group header asks for room for its first row too, and for its footer when the
                // group has one row, so a header never ends a page.
                if (!cabe(hGrupo_ + hFila_ + (unaFila ? hPieGrupo_ : 0)) && conContenido) nueva();
                poner({Elemento::Tipo::EncabezadoGrupo, g}, hGrupo_);
                for (int i = grupo.desde; i < grupo.hasta; ++i) {
                    const bool ultima = i == grupo.hasta - 1;
                    // A break inside a group repeats its header, marked as continuing, at the top
                    // of the new page.
                    if (!cabe(hFila_ + (ultima ? hPieGrupo_ : 0)) && conContenido) {
                        nueva();
                        poner({Elemento::Tipo::EncabezadoGrupo, g, true}, hGrupo_);
                    }
                    poner({Elemento::Tipo::Fila, i, false, (i - grupo.desde) % 2 == 1}, hFila_);
                }
                // No check is needed here: the last row's check already reserved room for the
                // footer.
                poner({Elemento::Tipo::PieGrupo, g}, hPieGrupo_);
            }
        }
        // This check is not gated by page content, so a report footer that does not fit always
        // starts a page.
        if (!cabe(hPieReporte_)) nueva();
        poner({Elemento::Tipo::PieReporte, 0}, hPieReporte_);
    }

    int ContarPaginas() const {
        int paginas = 1;
        // The count starts at 1 because the first page is never announced; each break adds one.
        Paginar([](const Elemento&) {}, [&] { ++paginas; });
        return paginas;
    }

    // The header, the column headings and the body's first line of page `pagina`.
    void EmpezarPagina(QPainter& p, int pagina, int paginas) {
        // Page number and count are kept for the page texts of the header band and footer.
        pagina_ = pagina;
        paginas_ = paginas;
        y_ = y0_;
        PintarCabecera(p, y_);
        PintarEncabezados(p, y_);
    }

    // One element below the previous ones; a row is the next one of the document.
    void PintarElemento(QPainter& p, const Elemento& e) {
        double& y = y_;
        switch (e.tipo) {
            case Elemento::Tipo::EncabezadoGrupo:
                PintarEncabezadoGrupo(p, y, e);
                break;
            case Elemento::Tipo::Fila:
                // The row painted is the next one read from the document, which only matches the
                // element if the rows were rewound and every element is painted in order.
                PintarFila(p, y, e, doc_.filas.Siguiente());
                break;
            case Elemento::Tipo::PieGrupo:
                PintarTotales(p, y + Mm(0.5), hPieGrupo_ - Mm(1.5), doc_.grupos[e.indice].pie,
                              doc_.grupos[e.indice].totales, false);
                y += hPieGrupo_;
                break;
            case Elemento::Tipo::PieReporte:
                // Every row was read by now: the totals are complete.
                PintarTotales(p, y + Mm(2), hPieReporte_ - Mm(2), doc_.pieReporte, doc_.Totales(),
                              true);
                y += hPieReporte_;
                break;
            case Elemento::Tipo::SinFilas:
                p.setFont(normal_);
                p.setPen(kEtiqueta);
                p.drawText(QRectF(x0_, y, ancho_, hFila_ * 2), Qt::AlignCenter, d_.sinFilas);
                y += hFila_ * 2;
                break;
        }
    }

    void TerminarPagina(QPainter& p) { PintarPie(p); }

  private:
    // Pixels per millimetre come from the device's logical DPI.
    double Mm(double mm) const { return mm * pxMm_; }
    double Linea(const QFont& f) const { return QFontMetricsF(f, dispositivo_).height(); }
    QFont Fuente(double puntos, bool negrita) const {
        QFont f(d_.fuente);
        // No ligatures: text copied out of the PDF must read "fino", not a joined glyph.
        f.setStyleHint(QFont::SansSerif, QFont::PreferNoShaping);
        f.setPointSizeF(puntos);
        f.setBold(negrita);
        return f;
    }

    // Text gets an inner margin of 1.2 mm on each side, stays on one line centred vertically, and
    // is cut with an ellipsis on the right; a negative width is clamped to 0.
    void Texto(QPainter& p, const QRectF& r, const QString& texto, Qt::Alignment a) const {
        const double margen = Mm(1.2);
        const QRectF dentro = r.adjusted(margen, 0, -margen, 0);
        const QString visible =
            QFontMetricsF(p.font(), dispositivo_)
                .elidedText(texto, Qt::ElideRight, std::max(0.0, dentro.width()));
        p.drawText(dentro, a | Qt::AlignVCenter | Qt::TextSingleLine, visible);
    }

    // All texts share one rectangle and differ only by alignment; left-aligned ones take the
    // `izquierda` font, which in the band is the company's larger font.
    void PintarUbicados(QPainter& p, const QRectF& r, const QList<TextoUbicado>& textos,
                        const QFont& izquierda, const QFont& otros) {
        for (const TextoUbicado& t : textos) {
            p.setFont(t.alineacion == Alineacion::Izquierda ? izquierda : otros);
            Texto(p, r, doc_.TextoPagina(t.texto, pagina_, paginas_), Alinear(t.alineacion));
        }
    }

    void PintarCabecera(QPainter& p, double& y) {
        // The band: company and printing date on a dark strip.
        const QRectF banda(x0_, y, ancho_, hBanda_);
        p.fillRect(banda, kBanda);
        p.setPen(kSobreBanda);
        PintarUbicados(p, banda.adjusted(Mm(1.5), 0, -Mm(1.5), 0), d_.banda, empresa_, normal_);
        y += hBanda_ + Mm(1.5);
        if (hTitulo_ > 0) {
            p.setFont(tituloFuente_);
            p.setPen(kTitulo);
            Texto(p, QRectF(x0_, y, ancho_, hTitulo_), doc_.titulo, Qt::AlignHCenter);
            y += hTitulo_;
        }
        // Labelled values in a grid, row by row.
        const double anchoDato = ancho_ / d_.columnasDatos;
        for (int i = 0; i < doc_.datos.size(); ++i) {
            const double x = x0_ + (i % d_.columnasDatos) * anchoDato;
            const double yd = y + (i / d_.columnasDatos) * hDato_;
            const QString etiqueta = doc_.datos[i].first + u':';
            p.setFont(negrita_);
            p.setPen(kEtiqueta);
            // The label box is its text plus 3.5 mm. The value box starts 1.2 mm earlier, and
            // Texto's inner margin puts the value text right at the end of the label box.
            const double anchoEtiqueta =
                QFontMetricsF(negrita_, dispositivo_).horizontalAdvance(etiqueta) + Mm(3.5);
            Texto(p, QRectF(x, yd, anchoEtiqueta, hDato_), etiqueta, Qt::AlignLeft);
            p.setFont(normal_);
            p.setPen(kTinta);
            Texto(p, QRectF(x + anchoEtiqueta - Mm(1.2), yd, anchoDato - anchoEtiqueta, hDato_),
                  doc_.datos[i].second, Qt::AlignLeft);
        }
        // Advances past every grid line plus the gap, matching cabecera_ in the constructor.
        y += filasDatos_ * hDato_ + Mm(2.5);
    }

    void PintarEncabezados(QPainter& p, double& y) {
        const QRectF fondo(x0_, y, ancho_, hEncabezados_);
        p.fillRect(fondo, kEncabezados);
        p.setPen(QPen(kRegla, Mm(0.25)));
        p.drawLine(fondo.bottomLeft(), fondo.bottomRight());
        p.setFont(negrita_);
        p.setPen(kTinta);
        for (int c = 0; c < doc_.columnas.size(); ++c) {
            Texto(p, QRectF(xs_[c], y, anchos_[c], hEncabezados_), doc_.columnas[c].titulo,
                  Alinear(doc_.columnas[c].diseno->alineacion));
        }
        y += hEncabezados_;
    }

    void PintarEncabezadoGrupo(QPainter& p, double& y, const Elemento& e) {
        // The top 1.5 mm of the group height is a gap above the shaded strip, which gets an accent
        // line on its left edge.
        const QRectF r(x0_, y + Mm(1.5), ancho_, hGrupo_ - Mm(1.5));
        p.fillRect(r, kGrupo);
        p.setPen(QPen(kBanda, Mm(0.6)));
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setFont(grupoFuente_);
        p.setPen(kBanda);
        QString texto = doc_.grupos[e.indice].encabezado;
        if (e.continua) texto += QStringLiteral(" (continúa)");
        Texto(p, r.adjusted(Mm(1), 0, 0, 0), texto, Qt::AlignLeft);
        y += hGrupo_;
    }

    // Cells are taken by column position; a cell is red only when its column asks for it and the
    // value is a negative non-boolean number.
    void PintarFila(QPainter& p, double& y, const Elemento& e, const FilaDocumento& fila) {
        if (e.alterna) p.fillRect(QRectF(x0_, y, ancho_, hFila_), kAlterna);
        p.setFont(normal_);
        for (int c = 0; c < doc_.columnas.size(); ++c) {
            const ColumnaDiseno& col = *doc_.columnas[c].diseno;
            const Valor& v = fila.celdas[c];
            p.setPen(col.negativosEnRojo && Negativo(v) ? kNegativo : kTinta);
            Texto(p, QRectF(xs_[c], y, anchos_[c], hFila_), doc_.TextoCelda(v, c),
                  Alinear(col.alineacion));
        }
        y += hFila_;
    }

    // A footer line: the label over the columns before the first total, the totals under
    // their columns.
    void PintarTotales(QPainter& p, double y, double alto, const QString& etiqueta,
                       const QList<Valor>& totales, bool final) {
        // `primera` is the first column with a total. For totals [Empty, Empty, 500, Empty, 20] it
        // is 2, so the label spans the first two columns. With no totals at all it equals the
        // count, and the label spans the whole width.
        int primera = static_cast<int>(totales.size());
        for (int c = 0; c < totales.size(); ++c) {
            if (!totales[c].EsVacio()) {
                primera = c;
                break;
            }
        }
        const QRectF r(x0_, y, ancho_, alto);
        // The report footer gets a shaded band with a double rule on top; a group footer gets only
        // a rule over its totals.
        if (final) {
            p.fillRect(r, kPieReporte);
            p.setPen(QPen(kBanda, Mm(0.3)));
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft() + QPointF(0, Mm(0.6)), r.topRight() + QPointF(0, Mm(0.6)));
        } else if (primera < xs_.size()) {
            p.setPen(QPen(kRegla, Mm(0.25)));
            p.drawLine(QPointF(xs_[primera], y), QPointF(x0_ + ancho_, y));
        }
        p.setFont(negrita_);
        p.setPen(kTinta);
        const double anchoEtiqueta = (primera < xs_.size() ? xs_[primera] : x0_ + ancho_) - x0_;
        Texto(p, QRectF(x0_, y, anchoEtiqueta, alto), etiqueta, Qt::AlignLeft);
        for (int c = primera; c < totales.size(); ++c) {
            if (totales[c].EsVacio()) continue;
            const ColumnaDiseno& col = *doc_.columnas[c].diseno;
            p.setPen(col.negativosEnRojo && Negativo(totales[c]) ? kNegativo : kTinta);
            Texto(p, QRectF(xs_[c], y, anchos_[c], alto), doc_.TextoCelda(totales[c], c),
                  Alinear(col.alineacion));
        }
    }

    void PintarPie(QPainter& p) {
        // The footer sits at the bottom of the usable height whatever has been drawn, so it does
        // not depend on y_.
        const double y = y0_ + alto_ - hPiePagina_;
        p.setPen(QPen(kRegla, Mm(0.25)));
        p.drawLine(QPointF(x0_, y + Mm(0.8)), QPointF(x0_ + ancho_, y + Mm(0.8)));
        p.setPen(kEtiqueta);
        PintarUbicados(p, QRectF(x0_, y + Mm(0.8), ancho_, hPiePagina_ - Mm(0.8)), d_.piePagina,
                       pequena_, pequena_);
    }

    // The document and its design are held by reference, so both must outlive the Maquetador.
    const Documento& doc_;
    const Diseno& d_;
    QPagedPaintDevice* dispositivo_;
    double pxMm_ = 1;
    double x0_ = 0, y0_ = 0, ancho_ = 0, alto_ = 0;
    QFont normal_, negrita_, pequena_, grupoFuente_, empresa_, tituloFuente_;
    double hBanda_ = 0, hTitulo_ = 0, hDato_ = 0, hEncabezados_ = 0, hFila_ = 0, hGrupo_ = 0,
           hPieGrupo_ = 0, hPieReporte_ = 0, hPiePagina_ = 0, cabecera_ = 0, cuerpo_ = 0;
    int filasDatos_ = 0;
    QList<double> xs_, anchos_;
    int pagina_ = 0, paginas_ = 0;
    double y_ = 0;
};

}  // namespace

// "horizontal" forces landscape, and "automatica" turns landscape when the designed widths exceed
// the portrait width between margins: with a 10 mm margin, 190 mm, so 200 mm of columns turns the
// page. Any other value gives portrait.
QPageLayout PaginaPara(const Documento& doc) {
    const Diseno& d = *doc.diseno;
    QPageLayout::Orientation orientacion = QPageLayout::Portrait;
    if (d.orientacion == QLatin1String("horizontal")) {
        orientacion = QPageLayout::Landscape;
    } else if (d.orientacion == QLatin1String("automatica") &&
               AnchoNecesario(doc) > kAnchoA4 - 2 * d.margenMm) {
        orientacion = QPageLayout::Landscape;
    }
    return QPageLayout(QPageSize(QPageSize::A4), orientacion, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

int ContarPaginas(const Documento& doc, QPagedPaintDevice* dispositivo) {
    // Geometry comes from the device's own page layout, so the device should already carry the
    // layout Pintar will use, or the count will differ.
    return Maquetador(doc, dispositivo).ContarPaginas();
}

int Pintar(const Documento& doc, QPagedPaintDevice* dispositivo) {
    Maquetador maquetador(doc, dispositivo);
    // First pass: the page breaks are counted, so every footer can say "of M"; the second
    // paints them, reading the rows as it goes.
    const int paginas = maquetador.ContarPaginas();
    QPainter p;
    // A device that cannot be painted on is an ErrorEjecucion with the same origin as the
    // calculator's.
    if (!p.begin(dispositivo)) {
        throw ErrorEjecucion(
            err::kLlamadaNoValida,
            QStringLiteral("No se puede dibujar el reporte en el destino elegido."),
            QStringLiteral("MotorReportes"));
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Rows are read from the start, whatever was read before.
    doc.filas.Rebobinar();
    int pagina = 1;
    // Paginar only reports breaks, so the first page is opened here and the last one closed after
    // it.
    maquetador.EmpezarPagina(p, pagina, paginas);
    maquetador.Paginar([&](const Elemento& e) { maquetador.PintarElemento(p, e); },
                       [&] {
                           maquetador.TerminarPagina(p);
                           // The current page is finished before the device moves on, and the next
                           // one starts with its header and column headings.
                           dispositivo->newPage();
                           maquetador.EmpezarPagina(p, ++pagina, paginas);
                       });
    maquetador.TerminarPagina(p);
    p.end();
    // The count of the first pass is returned; it equals the pages painted because both passes run
    // the same Paginar.
    return paginas;
}

}  // namespace margenes::reportes
