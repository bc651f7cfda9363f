#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include "lookup/ventana_consulta.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollBar;
class QSortFilterProxyModel;
class QTableView;
class QWidget;

namespace margenes {

namespace db {
class Recordset;
}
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

    // Columns and search boxes from the open recordset's fields; rows of the recordset.
    // The arguments of Leer are not consulted.
    void Encolumnar(db::Recordset& rs);
    void Leer(db::Recordset& rs, long Cdesde, long Cuantas);
    // Sizes the boxes over their columns and the window to the columns' total width.
    void CalcularAncho();
    // 1-based position in list order of the first row whose trimmed text in column `Clave`
    // (from 0) starts with `QueValor`, case-insensitively; 0 when none.
    qint32 Busqueda(int Clave, const QString& QueValor) const;

    // What the window's keys and buttons do, callable as a user's action.
    void BuscarEnCaja(int caja);           // search as you type in box `caja`
    void NuevaBusquedaServidor(int caja);  // F5 in box `caja`
    void NuevaBusqueda();                  // "&Nueva Busqueda"
    void InvertirMarcas();                 // "&Marcar"
    void OrdenarPorColumna(int columna);   // a click on a column's header
    void InformarFaltante();               // F12
    void Nuevo();                          // "N&uevo"
    // The unload: saves the widths when GrabarCfg asks, removes the rows. Run once, at the
    // latest when the window is destroyed.
    void Descargar();

    // The statement state of the F5 searches, and the table the widths are kept under.
    const QString& SQLInicial() const { return sqlInicial_; }
    const QString& TablaConsulta() const { return tablaConsulta_; }
    bool EsArticulos() const { return esArticulos_; }
    int CajaActual() const { return cajaActual_; }
    // Column widths in twips, as saved.
    QList<double> AnchosTwips() const;

    // The maintenance program "N&uevo" opens for a table: option and parameter texts.
    static QPair<QString, QString> ProgramaDeMantenimiento(const QString& tabla);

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
    QWidget* picFields;
    QScrollBar* HScroll1;  // the list's own sideways scroll bar; the boxes follow it

  protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    void LeerSentencia();
    QComboBox* CrearCaja(int indice);
    void AlinearCajas();
    bool TeclaEnCaja(int caja, QKeyEvent* evento);
    bool TeclaEnLista(QKeyEvent* evento);
    void CambiarCantidad(int cambio);
    void PedirCantidad();
    void AplicarAnchosGuardados();
    void GuardarAnchos();
    QString ArchivoAnchos() const;
    void Vigilar(QWidget* control);

    ModeloConsulta* modelo_;
    QSortFilterProxyModel* orden_;
    QWidget* filaCajas_;
    bool cargada_ = false;
    bool descargada_ = false;
    bool esArticulos_ = false;
    bool descendente_ = false;
    int cajaActual_ = 0;
    QString sqlInicial_;
    QString sqlBase_;
    QString sqlCola_;
    QString tablaConsulta_;
};

}  // namespace margenes
