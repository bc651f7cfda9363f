#pragma once

#include <QAbstractTableModel>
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
    QString Celda(int fila, int columna) const;
    void PonerCelda(int fila, int columna, const QString& texto);
    // Mark boxes on the first column.
    void SetMarcable(bool marcable);
    bool Marcable() const { return marcable_; }
    bool Marcada(int fila) const { return marcas_.value(fila); }
    void Marcar(int fila, bool marcada);

  private:
    QStringList encabezados_;
    QList<QStringList> filas_;
    QList<bool> marcas_;
    bool marcable_ = false;
};

}  // namespace margenes
