#include "lookup/lib_frmcons3.h"

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include "db/db_dll.h"
#include "db/errors.h"
#include "lookup/modelo_consulta.h"
#include "platform/db/codigos.h"
#include "platform/db/recordset.h"
#include "runtime/paso.h"
#include "runtime/texto.h"
#include "startup/suite_library.h"

namespace margenes {

namespace {

constexpr int kTwipsPorPixel = 15;

}  // namespace

Lib_FrmCons3::Lib_FrmCons3(QWidget* padre)
    : VentanaConsulta(padre),
      modelo_(new ModeloConsulta(this)),
      orden_(new QSortFilterProxyModel(this)) {
    setObjectName(QStringLiteral("Lib_FrmCons3"));
    setWindowTitle(QStringLiteral("Consulta..."));
    resize(7260 / kTwipsPorPixel, 5025 / kTwipsPorPixel);

    Label1 = new QLabel(QStringLiteral("CONSULTA"), this);
    CmdNuevo = new QPushButton(QStringLiteral("N&uevo"), this);
    CmdTodos = new QPushButton(QStringLiteral("&Marcar"), this);
    auto* cabecera = new QHBoxLayout;
    cabecera->addWidget(Label1, 1);
    cabecera->addWidget(CmdTodos);
    cabecera->addWidget(CmdNuevo);

    auto* caja = new QComboBox(this);
    caja->setEditable(true);
    caja->setToolTip(QStringLiteral("F5 realiza nueva busqueda"));
    CmbSearch.append(caja);

    orden_->setSourceModel(modelo_);
    orden_->setSortCaseSensitivity(Qt::CaseInsensitive);
    ListView1 = new QTableView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setModel(orden_);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->verticalHeader()->hide();

    Frame1 = new QFrame(this);
    CmdAceptar = new QPushButton(QStringLiteral("&Aceptar"), Frame1);
    CmdCancelar = new QPushButton(QStringLiteral("&Cancelar"), Frame1);
    CmdNueva = new QPushButton(QStringLiteral("&Nueva Busqueda"), Frame1);
    auto* botones = new QHBoxLayout(Frame1);
    botones->addWidget(CmdAceptar);
    botones->addStretch();
    botones->addWidget(CmdCancelar);
    botones->addStretch();
    botones->addWidget(CmdNueva);

    auto* general = new QVBoxLayout(this);
    general->addLayout(cabecera);
    general->addWidget(caja);
    general->addWidget(ListView1, 1);
    general->addWidget(Frame1);

    connect(CmdAceptar, &QPushButton::clicked, this, [this] { Aceptar(); });
    connect(CmdCancelar, &QPushButton::clicked, this, [this] { Cancelar(); });
    connect(ListView1, &QTableView::doubleClicked, this, [this] { Aceptar(); });
}

Lib_FrmCons3::~Lib_FrmCons3() = default;

void Lib_FrmCons3::Cargar() {
    cargada_ = true;
    Valores = QList<Valor>();
    Cantidades = QList<Valor>();
    modelo_->QuitarFilas();
    QFont letra = ListView1->font();
    letra.setBold(true);
    letra.setPointSize(10);
    ListView1->setFont(letra);
    if (Recortar(SQL).isEmpty()) return;
    LeerSentencia();
}

void Lib_FrmCons3::AsegurarCarga() {
    if (!cargada_) Cargar();
}

// Columns named by the statement's fields; the first field as the row text, the others as
// codes; rows whose returned value is among ValoresDefault start marked.
void Lib_FrmCons3::LeerSentencia() {
    const Tratamiento trata = TratamientoGeneral();
    db::Recordset rs;
    QString sentencia = SQL + u' ';
    const auto cerrar = [&] { Silencioso([&] { DB().CierraRecordset(rs); }); };
    if (!Paso(trata, "FORM_LOAD", [&] { DB().AbrirRecordset(sentencia, rs); })) return cerrar();
    if (!Paso(trata, "FORM_LOAD", [&] {
            modelo_->SetMarcable(CheckBoxes);
            modelo_->LimpiarColumnas();
            const db::Fields campos = rs.Fields();
            for (int i = 0; i < campos.Count(); ++i) modelo_->AgregarColumna(campos.Item(i).Name());
        })) {
        return cerrar();
    }
    if (!Paso(trata, "FORM_LOAD", [&] {
            if (rs.State() != db::kStateOpen || rs.Eof()) return;
            const db::Fields campos = rs.Fields();
            const int devuelto = IndiceColumna(CampoDevuelto) - 1;
            for (; !rs.Eof(); rs.MoveNext()) {
                QStringList celdas;
                for (int i = 0; i < campos.Count(); ++i) {
                    const QString texto = Util().SinNulo(campos.Item(i).Value()).ComoTexto();
                    celdas.append(i == 0 ? Recortar(texto) : Util().FormatoCodigo(texto));
                }
                const bool marcada =
                    CheckBoxes && devuelto >= 0 &&
                    ContieneTexto(ValoresDefault, Recortar(celdas.value(devuelto)));
                modelo_->AgregarFila(celdas, marcada);
            }
        })) {
        return cerrar();
    }
    if (OrdenarPorLwv) OrdenarPrimeraColumna();
    cerrar();
}

void Lib_FrmCons3::DesmarcarTodo() {
    for (int fila = 0; fila < modelo_->rowCount(); ++fila) modelo_->Marcar(fila, false);
}

void Lib_FrmCons3::Aceptar() {
    Paso(TratamientoGeneral(), "CmdAceptar_Click", [&] {
        if (CheckBoxes) {
            if (Recortar(CampoDevuelto).isEmpty()) CampoDevuelto = modelo_->Encabezados().value(0);
            const int columna = IndiceColumna(CampoDevuelto) - 1;
            if (!Valores) Valores = QList<Valor>();
            for (int fila = 0; fila < FilasVisibles(); ++fila) {
                if (Marcada(fila)) Valores->append(Valor(Texto(fila, columna)));
            }
            return;
        }
        const int fila = FilaSeleccionada();
        if (fila < 0) return;
        // A name that matches no column leaves the value taken for the previous one.
        QString valor;
        if (CmpsDevueltos) {
            if (!Valores) Valores = QList<Valor>();
            for (const QString& nombre : *CmpsDevueltos) {
                const int columna = IndiceColumna(nombre) - 1;
                if (columna >= 0) valor = Texto(fila, columna);
                Valores->append(Valor(valor));
            }
        }
        if (!Recortar(CampoDevuelto).isEmpty()) {
            const int columna = IndiceColumna(CampoDevuelto) - 1;
            if (columna >= 0) valor = Texto(fila, columna);
        }
        ValorDevuelto = Valor(valor);
    });
    hide();
}

void Lib_FrmCons3::Cancelar() {
    CmpsDevueltos.reset();
    VentanaConsulta::Cancelar();
}

qint16 Lib_FrmCons3::IndiceColumna(const QString& Columna) const {
    const QStringList& encabezados = modelo_->Encabezados();
    for (int i = 0; i < encabezados.size(); ++i) {
        if (IgualTexto(Recortar(encabezados[i]), Recortar(Columna))) return qint16(i + 1);
    }
    return 0;
}

int Lib_FrmCons3::FilasVisibles() const {
    return orden_->rowCount();
}

QString Lib_FrmCons3::Texto(int fila, int columna) const {
    if (columna < 0) return {};
    return orden_->index(fila, columna).data().toString();
}

bool Lib_FrmCons3::Marcada(int fila) const {
    return modelo_->Marcada(orden_->mapToSource(orden_->index(fila, 0)).row());
}

void Lib_FrmCons3::Marcar(int fila, bool marcada) {
    modelo_->Marcar(orden_->mapToSource(orden_->index(fila, 0)).row(), marcada);
}

void Lib_FrmCons3::Seleccionar(int fila) {
    const QModelIndex indice = orden_->index(fila, 0);
    if (!indice.isValid()) return;
    ListView1->selectRow(fila);
    ListView1->setCurrentIndex(indice);
    ListView1->scrollTo(indice);
}

int Lib_FrmCons3::FilaSeleccionada() const {
    const QModelIndexList filas = ListView1->selectionModel()->selectedRows();
    return filas.isEmpty() ? -1 : filas.first().row();
}

void Lib_FrmCons3::OrdenarPrimeraColumna() {
    ListView1->setSortingEnabled(true);
    ListView1->sortByColumn(0, Qt::AscendingOrder);
}

void Lib_FrmCons3::keyPressEvent(QKeyEvent* evento) {
    switch (evento->key()) {
        case Qt::Key_Escape:
            Cancelar();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Aceptar();
            return;
        default:
            VentanaConsulta::keyPressEvent(evento);
    }
}

}  // namespace margenes
