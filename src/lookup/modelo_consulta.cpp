/*
 * A flat table model in which the headers set the column count and each row is a string list with
 * a mark and an optional colour. The marks sit in marcas_, parallel to filas_, and show as boxes
 * on column 0 only while marcable_ is set. A valid colour shows as the row's text colour plus a
 * bold font. Bulk changes reset the model, single additions send insert notices, and cell or mark
 * edits emit dataChanged.
 */
#include "lookup/modelo_consulta.h"

#include <QFont>

namespace margenes {

int ModeloConsulta::rowCount(const QModelIndex& padre) const {
    // Flat: any valid parent has no children.
    return padre.isValid() ? 0 : int(filas_.size());
}

int ModeloConsulta::columnCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : int(encabezados_.size());
}

QVariant ModeloConsulta::data(const QModelIndex& indice, int rol) const {
    if (!indice.isValid()) return {};
    if (rol == Qt::DisplayRole) return Celda(indice.row(), indice.column());
    if (rol == Qt::CheckStateRole && marcable_ && indice.column() == 0) {
        return Marcada(indice.row()) ? Qt::Checked : Qt::Unchecked;
    }
    if (rol == Qt::ForegroundRole || rol == Qt::FontRole) {
        const QColor color = Color(indice.row());
        // colores_.value past its end gives an invalid colour, so the row uses the view's
        // defaults.
        if (!color.isValid()) return {};
        if (rol == Qt::ForegroundRole) return color;
        QFont letra;
        letra.setBold(true);
        return letra;
    }
    return {};
}

bool ModeloConsulta::setData(const QModelIndex& indice, const QVariant& valor, int rol) {
    if (!indice.isValid() || rol != Qt::CheckStateRole || !marcable_ || indice.column() != 0) {
        return false;
    }
    // Returns true even when Marcar changes nothing.
    Marcar(indice.row(), valor.toInt() == Qt::Checked);
    return true;
}

QVariant ModeloConsulta::headerData(int seccion, Qt::Orientation orientacion, int rol) const {
    if (orientacion == Qt::Horizontal && rol == Qt::DisplayRole) return encabezados_.value(seccion);
    return QAbstractTableModel::headerData(seccion, orientacion, rol);
}

Qt::ItemFlags ModeloConsulta::flags(const QModelIndex& indice) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(indice);  // never editable in place
    if (marcable_ && indice.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

void ModeloConsulta::LimpiarColumnas() {
    beginResetModel();
    encabezados_.clear();
    endResetModel();
}

void ModeloConsulta::AgregarColumna(const QString& titulo) {
    const int n = int(encabezados_.size());
    beginInsertColumns(QModelIndex(), n, n);
    encabezados_.append(titulo);
    endInsertColumns();
}

void ModeloConsulta::QuitarFilas() {
    beginResetModel();
    filas_.clear();
    marcas_.clear();
    colores_.clear();
    endResetModel();
}

void ModeloConsulta::PonerFilas(QList<QStringList> filas, QList<bool> marcas,
                                QList<QColor> colores) {
    beginResetModel();
    filas_ = std::move(filas);
    marcas_ = std::move(marcas);
    // Marks are padded with false or cut to the row count, so they stay parallel to the rows; the
    // colours are not resized.
    marcas_.resize(filas_.size());
    colores_ = std::move(colores);
    endResetModel();
}

int ModeloConsulta::AgregarFila(const QStringList& celdas, bool marcada) {
    const int n = int(filas_.size());
    beginInsertRows(QModelIndex(), n, n);
    filas_.append(celdas);
    marcas_.append(marcada);
    // Colours grow only when the list already has some, so a model without colours stays without
    // them.
    if (!colores_.isEmpty()) colores_.append(QColor());
    endInsertRows();
    return n;
}

QString ModeloConsulta::Celda(int fila, int columna) const {
    if (fila < 0 || fila >= filas_.size()) return {};
    return filas_[fila].value(columna);
}

void ModeloConsulta::PonerCelda(int fila, int columna, const QString& texto) {
    if (fila < 0 || fila >= filas_.size() || columna < 0) return;
    QStringList& celdas = filas_[fila];
    while (celdas.size() <= columna) celdas.append(QString());
    celdas[columna] = texto;
    emit dataChanged(index(fila, columna), index(fila, columna));
}

void ModeloConsulta::SetMarcable(bool marcable) {
    beginResetModel();
    marcable_ = marcable;
    endResetModel();
}

void ModeloConsulta::Marcar(int fila, bool marcada) {
    // An unchanged mark emits nothing.
    if (fila < 0 || fila >= marcas_.size() || marcas_[fila] == marcada) return;
    marcas_[fila] = marcada;
    emit dataChanged(index(fila, 0), index(fila, 0), {Qt::CheckStateRole});
}

void ModeloConsulta::InvertirMarcas() {
    if (marcas_.isEmpty()) return;
    for (bool& marca : marcas_) marca = !marca;
    // One signal covers every row's mark.
    emit dataChanged(index(0, 0), index(int(marcas_.size()) - 1, 0), {Qt::CheckStateRole});
}

}  // namespace margenes
