#pragma once

#include <QPageLayout>

#include "platform/reports/documento.h"

class QPagedPaintDevice;

namespace margenes::reportes {

// The page the document is printed on: A4, upright unless its columns need the width of a
// landscape page (or the layout asks for one), no device margins (the layout keeps its own).
QPageLayout PaginaPara(const Documento& doc);

// Lays the document out on the device's pages (the device must have PaginaPara's page) and
// returns how many there are; nothing is painted.
int ContarPaginas(const Documento& doc, QPagedPaintDevice* dispositivo);

// Lays out and paints every page; the page footers know the number of pages. Returns it.
// Raises ErrorEjecucion when the device cannot be painted on.
int Pintar(const Documento& doc, QPagedPaintDevice* dispositivo);

}  // namespace margenes::reportes
