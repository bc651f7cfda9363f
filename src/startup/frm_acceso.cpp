/*
 * Builds the connection dialog in code. The constructor places the entry fields in a label/field
 * grid inside a group box, then adds the list of registered connections and four buttons. The
 * registered-connection controls are disabled. Accept and Cancel only set Aceptar and hide the
 * window, so the outcome is read from Aceptar rather than from QDialog's accept or reject result.
 * The shortcut button calls CrearAccesoDirecto and does not touch the fields.
 */
#include "startup/frm_acceso.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "startup/acceso_directo.h"

namespace margenes {

namespace {
// Each field gets an object name so it can be looked up by name, its help text as a tooltip, and
// the group box as parent, which owns it.
QLineEdit* Campo(const char* nombre, const QString& ayuda, QWidget* padre) {
    auto* campo = new QLineEdit(padre);
    campo->setObjectName(QString::fromLatin1(nombre));
    campo->setToolTip(ayuda);
    return campo;
}
}  // namespace

frmAcceso::frmAcceso(QWidget* padre) : QDialog(padre) {
    setObjectName(QStringLiteral("frmAcceso"));
    setWindowTitle(QStringLiteral("Control de Acceso"));
    setModal(true);

    framAcceso = new QGroupBox(QStringLiteral("Complete los datos de conexion"), this);
    framAcceso->setObjectName(QStringLiteral("framAcceso"));
    TxtServidor = Campo("TxtServidor", QStringLiteral("ingrese el nombre del servidor e instancia"),
                        framAcceso);
    TxtDbName =
        Campo("TxtDbName", QStringLiteral("ingrese el nombre de la base de datos"), framAcceso);
    TxtUserId = Campo("TxtUserId", QStringLiteral("Ingrese el nombre de usuario"), framAcceso);
    TxtUserPassword = Campo("TxtUserPassword", QStringLiteral("Ingrese la contraseña"), framAcceso);
    TxtUserPassword->setEchoMode(QLineEdit::Password);
    TxtPuerto = Campo("TxtPuerto", QStringLiteral("Ingrese el Puerto "), framAcceso);
    // The port starts filled in; the caller may overwrite it before showing the window.
    TxtPuerto->setText(QStringLiteral("1433"));
    CboPlataformaDB = new QComboBox(framAcceso);
    CboPlataformaDB->setObjectName(QStringLiteral("CboPlataformaDB"));
    // The item order fixes the indexes: 0 is SQL Server, 1 is ORACLE.
    CboPlataformaDB->addItems({QStringLiteral("SQL Server"), QStringLiteral("ORACLE")});

    auto* grilla = new QGridLayout(framAcceso);
    const QList<QPair<QString, QWidget*>> filas{{QStringLiteral("Servidor"), TxtServidor},
                                                {QStringLiteral("Puerto"), TxtPuerto},
                                                {QStringLiteral("Base de datos"), TxtDbName},
                                                {QStringLiteral("Usuario"), TxtUserId},
                                                {QStringLiteral("Contraseña"), TxtUserPassword},
                                                {QStringLiteral("Plataforma"), CboPlataformaDB}};
    // Row i holds the label in column 0 and the widget in column 1, so the order of filas is the
    // on-screen order (Puerto is row 1, under Servidor).
    for (int i = 0; i < filas.size(); ++i) {
        grilla->addWidget(new QLabel(filas[i].first, framAcceso), i, 0);
        grilla->addWidget(filas[i].second, i, 1);
    }

    auto* etiquetaBases = new QLabel(QStringLiteral("Conexiones registradas"), this);
    lstBases = new QListWidget(this);
    lstBases->setObjectName(QStringLiteral("lstBases"));

    bcAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    bcAceptar->setObjectName(QStringLiteral("bcAceptar"));
    // As the default button, Aceptar is triggered by Enter in any field.
    bcAceptar->setDefault(true);
    bcCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    bcCancelar->setObjectName(QStringLiteral("bcCancelar"));
    CmdRegistrar = new QPushButton(QStringLiteral("Registrar"), this);
    CmdRegistrar->setObjectName(QStringLiteral("CmdRegistrar"));
    CmdLineaComando = new QPushButton(QStringLiteral("Crear Acceso Directo"), this);
    CmdLineaComando->setObjectName(QStringLiteral("CmdLineaComando"));

    auto* botones = new QHBoxLayout;
    botones->addWidget(CmdRegistrar);
    botones->addWidget(CmdLineaComando);
    // The stretch pushes Aceptar and Cancelar to the right, apart from the other two buttons.
    botones->addStretch();
    botones->addWidget(bcAceptar);
    botones->addWidget(bcCancelar);

    auto* principal = new QVBoxLayout(this);
    principal->addWidget(framAcceso);
    principal->addWidget(etiquetaBases);
    principal->addWidget(lstBases);
    principal->addLayout(botones);

    // Registered connections are not part of this build yet: their controls stay visible (the
    // window keeps its layout) but offer nothing that would not work.
    for (QWidget* pendiente :
         std::initializer_list<QWidget*>{CmdRegistrar, etiquetaBases, lstBases}) {
        pendiente->setEnabled(false);
        pendiente->setToolTip(QStringLiteral("Disponible en una próxima versión"));
    }

    connect(bcAceptar, &QPushButton::clicked, this, &frmAcceso::AlAceptar);
    connect(bcCancelar, &QPushButton::clicked, this, &frmAcceso::AlCancelar);
    // The lambda carries no state: creating the shortcut reads nothing from this window.
    connect(CmdLineaComando, &QPushButton::clicked, this, [] { CrearAccesoDirecto(); });
}

void frmAcceso::AlAceptar() {
    // Aceptar is set before hiding, so it is already true when the caller's modal wait ends.
    Aceptar = true;
    hide();
}

void frmAcceso::AlCancelar() {
    Aceptar = false;
    hide();
}

}  // namespace margenes
