#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "runtime/valor.h"

namespace margenes {

// A collection that may be a null reference: after a cancelled lookup the results are "no
// collection", which callers tell apart from an empty one.
using Coleccion = std::optional<QList<Valor>>;
using ListaCampos = std::optional<QStringList>;

// What the lookup engine hands to a lookup window and reads back after the window hides itself.
// The list window and the tree window derive from it. The engine shows it through the Ui
// service, so a test answers it from the service's modal callback as a user would.
class VentanaConsulta : public QWidget {
    Q_OBJECT
  public:
    explicit VentanaConsulta(QWidget* padre = nullptr);

    // Set by the engine before the window loads.
    QString SQL;
    QString CampoDevuelto;
    bool CheckBoxes = false;

    // Read by the engine after the window hides.
    Valor ValorDevuelto;
    Coleccion Valores;

    // Loads the rows of SQL when not loaded yet; the engine touches the window with it before
    // clearing the marks of a multi-choice lookup.
    virtual void AsegurarCarga() {}
    // Clears the mark of every row (or node).
    virtual void DesmarcarTodo() {}
    // Cancel: no value, no collection; the window hides, which ends the modal display.
    virtual void Cancelar();
};

}  // namespace margenes
