#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QStringList>

namespace margenes {

// The rows of the list lookup window in memory: a header per column, the texts of each row and
// its mark. The window shows it through a sort proxy, so "list order" is the proxy's order.
class ModeloConsulta : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& padre = QModelIndex()) const override;
    int columnCount(const QModelIndex& padre = QModelIndex()) const override;
    QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& indice, const QVariant& valor, int rol) override;
    QVariant headerData(int seccion, Qt::Orientation orientacion,
                        int rol = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;

    void LimpiarColumnas();
    void AgregarColumna(const QString& titulo);
    const QStringList& Encabezados() const { return encabezados_; }
    // Rows; a row shorter than the columns shows empty cells.
    void QuitarFilas();
    int AgregarFila(const QStringList& celdas, bool marcada = false);
    // All rows at once (one reset instead of one insert per row, which a sort proxy would
    // follow row by row). `colores` may be shorter than `filas`; an invalid colour is none.
    void PonerFilas(QList<QStringList> filas, QList<bool> marcas, QList<QColor> colores);
    QString Celda(int fila, int columna) const;
    void PonerCelda(int fila, int columna, const QString& texto);
    // Mark boxes on the first column.
    void SetMarcable(bool marcable);
    bool Marcable() const { return marcable_; }
    bool Marcada(int fila) const { return marcas_.value(fila); }
    void Marcar(int fila, bool marcada);
    void InvertirMarcas();
    // Rows shown bold in their stock colour.
    QColor Color(int fila) const { return colores_.value(fila); }

  private:
    QStringList encabezados_;
    QList<QStringList> filas_;
    QList<bool> marcas_;
    QList<QColor> colores_;
    bool marcable_ = false;
};

}  // namespace margenes
