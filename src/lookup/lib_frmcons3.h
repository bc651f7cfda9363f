#pragma once

#include <QList>
#include <QString>

#include "lookup/ventana_consulta.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace margenes {

class ModeloConsulta;

// The list lookup window "Consulta...": the rows of a lookup statement in columns, and the row
// the user accepts or the rows the user marks. The engine fills its public fields, shows it
// modally and reads the results after it hides itself.
class Lib_FrmCons3 : public VentanaConsulta {
    Q_OBJECT
  public:
    explicit Lib_FrmCons3(QWidget* padre = nullptr);
    ~Lib_FrmCons3() override;

    // Public fields besides those of VentanaConsulta, in declaration order.
    Valor StkNivel1, StkNivel2, StkNivel3, StkNivel4;
    QString MuestraStock;
    ListaCampos CmpsDevueltos;
    QString gConnString;  // carried for the engine
    QString FiltroInicial;
    QString CampoBusqueda;  // carried for the engine
    bool OrdenarPorLwv = false;
    Coleccion Cantidades;
    bool UsaCantidades = false;
    QString ValoresDefault;
    bool CfgUsaConsultaLIKE = false;
    bool GrabarCfg = false;
    bool UsarUDBC = false;

    // The load: new empty results, no rows, then the rows of SQL (nothing when it is blank).
    void Cargar();
    void AsegurarCarga() override;
    bool Cargada() const { return cargada_; }
    void DesmarcarTodo() override;

    // The accept step (Enter, double click, "&Aceptar") and the cancel (Escape, "&Cancelar").
    void Aceptar();
    void Cancelar() override;

    // 1-based position of the column whose trimmed caption equals `Columna` (case-insensitive),
    // 0 when none.
    qint16 IndiceColumna(const QString& Columna) const;

    // Rows and columns, in the list's order (its sort included). Rows count from 0.
    ModeloConsulta& Modelo() { return *modelo_; }
    int FilasVisibles() const;
    QString Texto(int fila, int columna) const;  // columna from 0
    bool Marcada(int fila) const;
    void Marcar(int fila, bool marcada);
    void Seleccionar(int fila);
    int FilaSeleccionada() const;  // -1 when none
    // Sorting by the first column, ascending, as OrdenarPorLwv asks.
    void OrdenarPrimeraColumna();

    // Controls, named as the window's design names them.
    QLabel* Label1;
    QPushButton* CmdNuevo;
    QPushButton* CmdTodos;
    QList<QComboBox*> CmbSearch;
    QTableView* ListView1;
    QFrame* Frame1;
    QPushButton* CmdNueva;
    QPushButton* CmdCancelar;
    QPushButton* CmdAceptar;

  protected:
    void keyPressEvent(QKeyEvent* evento) override;

  private:
    void LeerSentencia();

    ModeloConsulta* modelo_;
    QSortFilterProxyModel* orden_;
    bool cargada_ = false;
};

}  // namespace margenes
