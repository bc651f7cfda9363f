#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "lookup/ventana_consulta.h"

class QComboBox;
class QFrame;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace margenes {

// The tree lookup window of hierarchical codes (families). The engine sets SQL, CampoDevuelto
// and CheckBoxes, shows it modally and reads ValorDevuelto and Valores.
//
// Every node but the root stands for one row: key "A" & code, text code & " - " & description.
// The root has the key "A" and the text "Consulta...".
class Lib_FrmCons3Tree : public VentanaConsulta {
    Q_OBJECT
  public:
    explicit Lib_FrmCons3Tree(QWidget* padre = nullptr);
    ~Lib_FrmCons3Tree() override;

    // The load: new empty Valores, no nodes, then the builder the statement asks for (the family
    // builder when SQL names v_ta_familias, the automatic one otherwise).
    void Cargar();
    void AsegurarCarga() override;
    bool Cargada() const { return cargada_; }

    // The family tree from the family view, each family under the one its statement names.
    void ArmarTreeVFamilias();
    // A tree from the window's statement (code, description): each row under the longest key
    // its key starts with. The argument is not consulted.
    void ArmarTreeVAutomatico(const QString& ignorado = QString());

    // Selects the first node whose code or description starts with `texto`.
    void Buscar(const QString& texto);
    // F5 in the search box: the box's text as a condition on Descripcion, and a new load.
    void BuscarEnServidor();
    // "&Nueva Busqueda": the tree built again from the current statement.
    void NuevaBusqueda();

    void Aceptar();
    void Cancelar() override;
    void DesmarcarTodo() override;

    // Nodes in node order (the root first); a node's key ("A" & code) and code.
    const QList<QTreeWidgetItem*>& Nodos() const { return nodos_; }
    QTreeWidgetItem* Nodo(const QString& clave) const;
    static QString Clave(const QTreeWidgetItem* nodo);
    static QString Codigo(const QTreeWidgetItem* nodo);
    // Marks a node as the user does: its descendants follow, six generations down.
    void MarcarNodo(QTreeWidgetItem* nodo, bool marcado);

    // Controls, named as the window's design names them.
    QWidget* picFields;
    QTreeWidget* TreeV;
    QList<QComboBox*> CmbSearch;
    QFrame* Frame1;
    QPushButton* CmdNueva;
    QPushButton* CmdCancelar;
    QPushButton* CmdAceptar;

  protected:
    void keyPressEvent(QKeyEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

  private:
    void QuitarNodos();
    void AgregarRaiz();
    QTreeWidgetItem* AgregarNodo(QTreeWidgetItem* padre, const QString& clave,
                                 const QString& texto);
    void Construir();
    void SeguirMarca(QTreeWidgetItem* nodo);

    QList<QTreeWidgetItem*> nodos_;
    QHash<QString, QTreeWidgetItem*> porClave_;  // by key in upper case
    QString sqlBase_;
    QString sqlCola_;
    bool cargada_ = false;
    bool marcando_ = false;
};

}  // namespace margenes
