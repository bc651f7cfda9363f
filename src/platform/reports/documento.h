#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QLocale>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/reports/calculo.h"
#include "platform/reports/diseno.h"

namespace margenes::reportes {

// What a report shows, worked out from the rows read, before it is laid out on pages.

struct ColumnaVisible {
    const ColumnaDiseno* diseno = nullptr;
    QString titulo;
};

struct FilaDocumento {
    QString grupo;        // the group's value (untrimmed: codes stored right-aligned sort right)
    QList<Valor> celdas;  // one per visible column; numbers rounded to the column's decimals
};

struct GrupoDocumento {
    int desde = 0;  // rows [desde, hasta) in print order
    int hasta = 0;
    QString encabezado;
    QString pie;
    QList<Valor> totales;  // one per visible column; Empty where the column has no total
};

class Documento;

// The document's rows in print order, kept in a temporary file rather than in memory, read back
// one after the other as often as the document is drawn. Reading them adds them up for the
// report's totals, in print order.
class FilasDocumento {
  public:
    FilasDocumento();
    ~FilasDocumento();
    FilasDocumento(FilasDocumento&&) noexcept;
    FilasDocumento& operator=(FilasDocumento&&) noexcept;

    qsizetype size() const { return static_cast<qsizetype>(orden_.size()); }
    bool isEmpty() const { return orden_.empty(); }

    // Back to the first row; the sums start again.
    void Rebobinar();
    // The next row in print order.
    FilaDocumento Siguiente();
    // The sums of the rows read so far, one per column (the last row read: all of them).
    const QList<Valor>& Sumas() const { return sumas_; }

  private:
    friend Documento ArmarDocumento(const Diseno&, const Calculador&,
                                    const std::function<bool(QList<Valor>&)>&);
    struct Archivo;
    std::unique_ptr<Archivo> archivo_;
    std::vector<qint64> orden_;  // where each row starts, in print order
    size_t siguiente_ = 0;
    int columnas_ = 0;
    QList<Valor> sumas_;
};

class Documento {
  public:
    const Diseno* diseno = nullptr;
    const Calculador* calculador = nullptr;
    QLocale idioma;
    QString titulo;
    QList<QPair<QString, QString>> datos;  // the header's labels and values that are shown
    QList<ColumnaVisible> columnas;
    // The rows, read in order; mutable: reading moves on, which changes nothing the document
    // shows.
    mutable FilasDocumento filas;
    QList<GrupoDocumento> grupos;  // empty when the layout has no group
    QString pieReporte;

    // The report's totals, from the rows read so far: complete once every row was read.
    QList<Valor> Totales() const;
    // A text of the page band or page footer on page `pagina` of `paginas`.
    QString TextoPagina(const Formula& f, int pagina, int paginas) const;
    // A cell as printed: numbers with the locale's separators and the column's decimals.
    QString TextoCelda(const Valor& v, int columna) const;
};

// Builds the document from the rows `siguiente` hands over one by one (false after the last):
// the visible columns, each row's cells and group, the rows ordered by group (in the order read
// within a group), the group totals. The totals add the cells as printed (rounded), so a printed
// column adds up to its total; a margin total is the margin of the summed price over the summed
// cost. Only a few numbers per row stay in memory.
Documento ArmarDocumento(const Diseno& d, const Calculador& calculador,
                         const std::function<bool(QList<Valor>&)>& siguiente);

// The detail rows for a spreadsheet, written to `destino`: a heading line, "," between values,
// "." as decimal point without grouping, texts in double quotes with inner quotes doubled,
// UTF-8, lines ending in "\n". A report with groups has the group as its first column. A text
// that begins like a spreadsheet formula (=, +, -, @, tab, carriage return) gets a leading
// apostrophe, so that it stays text; numbers are never touched.
void EscribirCsv(const Documento& doc, QIODevice* destino);

}  // namespace margenes::reportes
