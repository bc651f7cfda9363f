#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QGroupBox;

namespace margenes {

// The connection window: server, database, user, password and platform. The caller fills the
// fields, shows it modally and reads `Aceptar` and the fields after it hides itself.
class frmAcceso : public QDialog {
    Q_OBJECT
  public:
    explicit frmAcceso(QWidget* padre = nullptr);

    bool Aceptar = false;

    QGroupBox* framAcceso;
    QLineEdit* TxtServidor;
    QLineEdit* TxtDbName;
    QLineEdit* TxtUserId;
    QLineEdit* TxtUserPassword;
    QLineEdit* TxtPuerto;
    QComboBox* CboPlataformaDB;
    QListWidget* lstBases;
    QPushButton* bcAceptar;
    QPushButton* bcCancelar;
    QPushButton* CmdRegistrar;
    QPushButton* CmdLineaComando;

  private:
    void AlAceptar();
    void AlCancelar();
};

}  // namespace margenes
