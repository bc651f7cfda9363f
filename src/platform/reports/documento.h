#pragma once

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QPair>
#include <QString>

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
    int desde = 0;  // rows [desde, hasta)
    int hasta = 0;
    QString encabezado;
    QString pie;
    QList<Valor> totales;  // one per visible column; Empty where the column has no total
};

struct Documento {
    const Diseno* diseno = nullptr;
    const Calculador* calculador = nullptr;
    QLocale idioma;
    QString titulo;
    QList<QPair<QString, QString>> datos;  // the header's labels and values that are shown
    QList<ColumnaVisible> columnas;
    QList<FilaDocumento> filas;
    QList<GrupoDocumento> grupos;  // empty when the layout has no group
    QString pieReporte;
    QList<Valor> totales;

    // A text of the page band or page footer on page `pagina` of `paginas`.
    QString TextoPagina(const Formula& f, int pagina, int paginas) const;
    // A cell as printed: numbers with the locale's separators and the column's decimals.
    QString TextoCelda(const Valor& v, int columna) const;
};

// Builds the document: the visible columns, each row's cells and group, the rows ordered by
// group (in the order read within a group), the group and report totals. The totals add the
// cells as printed (rounded), so a printed column adds up to its total; a margin total is the
// margin of the summed price over the summed cost.
Documento ArmarDocumento(const Diseno& d, const Calculador& calculador,
                         const QList<QList<Valor>>& filas);

// The detail rows for a spreadsheet: a heading line, "," between values, "." as decimal point
// without grouping, texts in double quotes with inner quotes doubled, UTF-8, lines ending in
// "\n". A report with groups has the group as its first column. A text that begins like a
// spreadsheet formula (=, +, -, @, tab, carriage return) gets a leading apostrophe, so that it
// stays text; numbers are never touched.
QByteArray ComoCsv(const Documento& doc);

}  // namespace margenes::reportes
