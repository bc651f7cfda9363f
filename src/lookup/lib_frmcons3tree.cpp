/*
 * Builds and runs a tree lookup window: a search box and a tree of codes over three buttons.
 * Cargar clears Valores and the nodes, then Construir picks a builder by whether SQL names the
 * family view. Each builder adds the root and one node per recordset row through AgregarNodo,
 * which keeps nodos_ (node order) and porClave_ (upper-case key lookup) in step. The marcando_
 * flag is raised around every check-state change made by code, so the itemChanged handler spreads
 * only marks the user set. Aceptar reads the marked nodes or the current node into Valores or
 * ValorDevuelto and hides the window; Cancelar and closing by the frame leave no value.
 */
#include "lookup/lib_frmcons3tree.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "db/db_dll.h"
#include "db/errors.h"
#include "lookup/busqueda_sql.h"
#include "platform/db/codigos.h"
#include "platform/db/recordset.h"
#include "platform/ui/ui.h"
#include "runtime/paso.h"
#include "runtime/texto.h"
#include "startup/suite_library.h"

namespace margenes {

namespace {

// Sizes in the window's design are in twips; dividing by this gives pixels, so 5910 by 4530 twips
// becomes 394 by 302 pixels.
constexpr int kTwipsPorPixel = 15;
// Item data role that holds a node's key; Clave reads it back.
constexpr int kRolClave = Qt::UserRole;
// A mark reaches this many generations below the node the user marked.
constexpr int kGeneracionesDeMarca = 6;

// The root's key and the prefix of every other key, so the code "01" gets the key "A01".
const QString kRaiz = QStringLiteral("A");

// Each family with the greatest shorter code that sorts before it as its parent ([relative]),
// Null for a top-level family.
QString SentenciaFamilias() {
    // Rows come out ordered by IdFamilia, and a parent is shorter and sorts lower, so a parent row
    // reaches the family builder before any of its children.
    return QStringLiteral("SELECT     TOP 100 PERCENT IdFamilia, Descripcion, ") +
           QStringLiteral("(SELECT     TOP 1 idfamilia FROM @Admin_v_ta_familias a  ") +
           QStringLiteral(
               " Where a.IdFamilia < b.IdFamilia And (Len(LTrim(RTrim(a.IdFamilia))) "
               "< Len(LTrim(RTrim(b.IdFamilia)))) ") +
           QStringLiteral(
               " ORDER BY idfamilia DESC) AS [relative] FROM dbo.V_TA_FAMILIAS b Where "
               "IdFamilia<>'' ORDER BY IdFamilia");
}

// A node's text split at its first "-": code part and description part, both trimmed.
void PartesDelTexto(const QString& texto, QString& codigo, QString& descripcion) {
    // Only the first hyphen splits, so "01 - Tela - fina" gives the code "01" and the description
    // "Tela - fina". With no hyphen, as in the root's text, both parts come back cleared.
    const qsizetype guion = texto.indexOf(u'-');
    if (guion < 0) {
        codigo.clear();
        descripcion.clear();
        return;
    }
    codigo = Recortar(texto.left(guion));
    descripcion = Recortar(texto.mid(guion + 1));
}

// The case-insensitive prefix test used both by the search and by the automatic builder's choice
// of parent.
bool EmpiezaCon(const QString& texto, const QString& inicio) {
    return texto.startsWith(inicio, Qt::CaseInsensitive);
}

// Thrown by AgregarNodo when the upper-cased key is already in porClave_.
[[noreturn]] void ClaveRepetida() {
    throw ErrorEjecucion(35602, QStringLiteral("La clave no es única en la colección"));
}

// Thrown by the family builder when a row's parent key has no node yet.
[[noreturn]] void SinPadre() {
    throw ErrorEjecucion(35601, QStringLiteral("No se encontró el elemento"));
}

}  // namespace

// Builds the widgets only; no node exists until Cargar runs.
Lib_FrmCons3Tree::Lib_FrmCons3Tree(QWidget* padre) : VentanaConsulta(padre) {
    setObjectName(QStringLiteral("Lib_FrmCons3Tree"));
    setWindowTitle(QStringLiteral("Consulta..."));
    resize(5910 / kTwipsPorPixel, 4530 / kTwipsPorPixel);

    picFields = new QWidget(this);
    picFields->setObjectName(QStringLiteral("picFields"));
    auto* caja = new QComboBox(picFields);
    caja->setObjectName(QStringLiteral("CmbSearch_0"));
    caja->setEditable(true);
    caja->setInsertPolicy(QComboBox::NoInsert);
    caja->setToolTip(QStringLiteral("F5 realiza nueva busqueda"));
    // The box and its line edit both send their events to this window's eventFilter, so F5, the
    // arrows, Return and Escape are handled before the box sees them.
    caja->installEventFilter(this);
    caja->lineEdit()->installEventFilter(this);
    // CmbSearch holds just this box; eventFilter and BuscarEnServidor read entry 0.
    CmbSearch.append(caja);

    TreeV = new QTreeWidget(picFields);
    TreeV->setObjectName(QStringLiteral("TreeV"));
    TreeV->setHeaderHidden(true);
    TreeV->setColumnCount(1);
    TreeV->setRootIsDecorated(true);  // lines and signs at the root too
    TreeV->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeV->setUniformRowHeights(true);

    auto* campos = new QVBoxLayout(picFields);
    campos->setContentsMargins(0, 0, 0, 0);
    campos->addWidget(caja);
    campos->addWidget(TreeV, 1);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    CmdAceptar = new QPushButton(QStringLiteral("&Aceptar"), Frame1);
    CmdAceptar->setObjectName(QStringLiteral("CmdAceptar"));
    CmdAceptar->setDefault(true);
    CmdCancelar = new QPushButton(QStringLiteral("&Cancelar"), Frame1);
    CmdCancelar->setObjectName(QStringLiteral("CmdCancelar"));
    CmdNueva = new QPushButton(QStringLiteral("&Nueva Busqueda"), Frame1);
    CmdNueva->setObjectName(QStringLiteral("CmdNueva"));
    auto* botones = new QHBoxLayout(Frame1);
    botones->setContentsMargins(0, 0, 0, 0);
    botones->addWidget(CmdAceptar);
    botones->addStretch();
    botones->addWidget(CmdCancelar);
    botones->addStretch();
    botones->addWidget(CmdNueva);

    auto* general = new QVBoxLayout(this);
    general->addWidget(picFields, 1);
    general->addWidget(Frame1);

    connect(CmdAceptar, &QPushButton::clicked, this, [this] { Aceptar(); });
    connect(CmdCancelar, &QPushButton::clicked, this, [this] { Cancelar(); });
    connect(CmdNueva, &QPushButton::clicked, this, [this] { NuevaBusqueda(); });
    // A double-click accepts the node that the click made current.
    connect(TreeV, &QTreeWidget::itemDoubleClicked, this, [this] { Aceptar(); });
    connect(TreeV, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* nodo, int) {
        // Marks set by the builders or by the mark itself are not the user's.
        if (marcando_ || !CheckBoxes) return;
        Silencioso([&] { SeguirMarca(nodo); });
    });
    // Each edit of the box text only moves the current node to the first local match; the database
    // is queried only on F5.
    connect(caja, &QComboBox::editTextChanged, this,
            [this](const QString& texto) { Silencioso([&] { Buscar(texto); }); });
}

Lib_FrmCons3Tree::~Lib_FrmCons3Tree() {
    // Unload: all nodes go.
    QuitarNodos();
}

// ---- Load and builders ----------------------------------------------------------------------

void Lib_FrmCons3Tree::Cargar() {
    // Set before the steps run, so AsegurarCarga does not load again even when a step fails.
    cargada_ = true;
    const Tratamiento trata = TratamientoGeneral();
    // If clearing fails, no builder runs.
    if (!Paso(trata, "FORM_LOAD", [&] {
            // An empty collection, not a null one, so the engine can tell a load from a cancel.
            Valores = QList<Valor>();
            QuitarNodos();
        })) {
        return;
    }
    Paso(trata, "FORM_LOAD", [&] { Construir(); });
}

void Lib_FrmCons3Tree::AsegurarCarga() {
    if (!cargada_) Cargar();
}

void Lib_FrmCons3Tree::Construir() {
    // The family builder replaces SQL with its own statement, which also names the family view, so
    // later rebuilds keep taking this branch.
    if (ContieneTexto(SQL, QStringLiteral("v_ta_familias"))) {
        ArmarTreeVFamilias();
    } else {
        ArmarTreeVAutomatico();
    }
}

// The flag blocks SeguirMarca while items go, and its earlier value is restored rather than reset,
// so a caller that is already marking keeps its flag. Both lookups are emptied before the tree
// deletes its items.
void Lib_FrmCons3Tree::QuitarNodos() {
    const bool antes = marcando_;
    marcando_ = true;
    nodos_.clear();
    porClave_.clear();
    TreeV->clear();
    marcando_ = antes;
}

// Every builder starts here, so the root is always nodos_.first(), which the automatic builder
// relies on.
void Lib_FrmCons3Tree::AgregarRaiz() {
    QuitarNodos();
    QTreeWidgetItem* raiz = AgregarNodo(nullptr, kRaiz, QStringLiteral("Consulta..."));
    raiz->setExpanded(true);
    TreeV->setCurrentItem(raiz);
}

QTreeWidgetItem* Lib_FrmCons3Tree::AgregarNodo(QTreeWidgetItem* padre, const QString& clave,
                                               const QString& texto) {
    // Keys are compared in upper case, so "a01" and "A01" collide; the key stored on the item
    // keeps its own case.
    const QString indice = clave.toUpper();
    // Checked before the item exists, so a duplicate leaves the tree unchanged.
    if (porClave_.contains(indice)) ClaveRepetida();
    // setCheckState emits itemChanged; the flag keeps the new node's unchecked box away from
    // SeguirMarca.
    const bool antes = marcando_;
    marcando_ = true;
    auto* nodo = padre != nullptr ? new QTreeWidgetItem(padre) : new QTreeWidgetItem(TreeV);
    nodo->setText(0, texto);
    nodo->setData(0, kRolClave, clave);
    // Boxes are given only when CheckBoxes is set at the node's creation.
    if (CheckBoxes) nodo->setCheckState(0, Qt::Unchecked);
    marcando_ = antes;
    nodos_.append(nodo);
    porClave_.insert(indice, nodo);
    return nodo;
}

void Lib_FrmCons3Tree::ArmarTreeVFamilias() {
    const Tratamiento trata = TratamientoGeneral();
    const std::string_view rutina = "ArmarTreeVFamilias";
    db::Recordset rs;
    // Closes the recordset on every exit after the open is tried.
    const auto cerrar = [&] { Silencioso([&] { DB().CierraRecordset(rs); }); };
    if (!Paso(trata, rutina, [&] { AgregarRaiz(); })) return;
    if (!Paso(trata, rutina, [&] {
            // The caller's statement is overwritten, so a later BuscarEnServidor works on the
            // family statement.
            SQL = SentenciaFamilias();
            QString sentencia = SQL;
            DB().AbrirRecordset(sentencia, rs);
        })) {
        return cerrar();
    }
    // A closed or empty recordset leaves the root alone.
    if (rs.State() != db::kStateOpen || rs.Eof()) return cerrar();
    Silencioso([&] { rs.MoveFirst(); });
    for (; !rs.Eof(); rs.MoveNext()) {
        const bool seguir = Paso(trata, rutina, [&] {
            const QString codigo = Util().SinNulo(rs.Fields().Item(0).Value()).ComoTexto();
            const QString descripcion = Util().SinNulo(rs.Fields().Item(1).Value()).ComoTexto();
            const Valor relativo = rs.Fields().Item(2).Value();
            // A null relative is a top-level family under the root; otherwise the parent key is
            // "A" plus that code, so the relative "01" gives "A01".
            const QString clavePadre =
                relativo.EsNulo() ? kRaiz : kRaiz + Util().SinNulo(relativo).ComoTexto();
            QTreeWidgetItem* padre = Nodo(clavePadre);
            // The parent has to be a node already; the statement's ordering puts parents first.
            if (padre == nullptr) SinPadre();
            AgregarNodo(padre, kRaiz + codigo, codigo + QStringLiteral(" - ") + descripcion);
        });
        // A failed row ends the whole build; the nodes added so far stay.
        if (!seguir) break;
    }
    cerrar();
}

void Lib_FrmCons3Tree::ArmarTreeVAutomatico(const QString&) {
    const Tratamiento trata = TratamientoGeneral();
    const std::string_view rutina = "ArmarTreeVAutomatico";
    db::Recordset rs;
    const auto cerrar = [&] { Silencioso([&] { DB().CierraRecordset(rs); }); };
    if (!Paso(trata, rutina, [&] { AgregarRaiz(); })) return;
    // With an empty statement, no recordset is opened and the tree holds only the root.
    if (Recortar(SQL).isEmpty()) return;
    if (!Paso(trata, rutina, [&] {
            QString sentencia = SQL;
            DB().AbrirRecordset(sentencia, rs);
        })) {
        return cerrar();
    }
    if (rs.State() != db::kStateOpen || rs.Eof()) return cerrar();
    Silencioso([&] { rs.MoveFirst(); });
    for (; !rs.Eof(); rs.MoveNext()) {
        const bool seguir = Paso(trata, rutina, [&] {
            const QString codigo = Util().SinNulo(rs.Fields().Item(0).Value()).ComoTexto();
            const QString descripcion = Util().SinNulo(rs.Fields().Item(1).Value()).ComoTexto();
            const QString clave = kRaiz + codigo;
            // The longest existing key the new key starts with; the first of equal length
            // found in node order stays. The root always qualifies.
            QTreeWidgetItem* padre = nodos_.first();
            qsizetype largo = 0;
            // Every row scans every node, so the build time grows with the square of the row
            // count.
            for (QTreeWidgetItem* nodo : std::as_const(nodos_)) {
                const QString otra = Clave(nodo);
                if (otra.size() > largo && EmpiezaCon(clave, otra)) {
                    padre = nodo;
                    largo = otra.size();
                }
            }
            AgregarNodo(padre, clave, codigo + QStringLiteral(" - ") + descripcion);
        });
        if (!seguir) break;
    }
    cerrar();
}

QTreeWidgetItem* Lib_FrmCons3Tree::Nodo(const QString& clave) const {
    // An unknown key gives null.
    return porClave_.value(clave.toUpper(), nullptr);
}

QString Lib_FrmCons3Tree::Clave(const QTreeWidgetItem* nodo) {
    return nodo == nullptr ? QString() : nodo->data(0, kRolClave).toString();
}

QString Lib_FrmCons3Tree::Codigo(const QTreeWidgetItem* nodo) {
    // Drops the leading "A"; the root gives an empty code.
    return Clave(nodo).mid(1);
}

// ---- Marks ----------------------------------------------------------------------------------

void Lib_FrmCons3Tree::MarcarNodo(QTreeWidgetItem* nodo, bool marcado) {
    if (nodo == nullptr) return;
    // Through the item's own change, as a click on its box does.
    nodo->setCheckState(0, marcado ? Qt::Checked : Qt::Unchecked);
}

// The marked node's descendants take their parent's mark, generation by generation.
void Lib_FrmCons3Tree::SeguirMarca(QTreeWidgetItem* nodo) {
    // Raised so that the children's own changes do not start this propagation again; it is set
    // back to false, not restored.
    marcando_ = true;
    QList<QTreeWidgetItem*> generacion{nodo};
    // Breadth first: marking a node at depth 1 reaches depth 7, and deeper descendants keep their
    // old mark.
    for (int g = 0; g < kGeneracionesDeMarca && !generacion.isEmpty(); ++g) {
        QList<QTreeWidgetItem*> siguiente;
        for (QTreeWidgetItem* padre : std::as_const(generacion)) {
            for (int i = 0; i < padre->childCount(); ++i) {
                QTreeWidgetItem* hijo = padre->child(i);
                // Each child copies its parent's state, which was set in the pass before, so every
                // level reached ends with the marked node's state.
                hijo->setCheckState(0, padre->checkState(0));
                siguiente.append(hijo);
            }
        }
        generacion = siguiente;
    }
    marcando_ = false;
}

// The flag keeps the unchecking from spreading; without CheckBoxes no node changes.
void Lib_FrmCons3Tree::DesmarcarTodo() {
    marcando_ = true;
    for (QTreeWidgetItem* nodo : std::as_const(nodos_)) {
        if (CheckBoxes) nodo->setCheckState(0, Qt::Unchecked);
    }
    marcando_ = false;
}

// ---- Search ---------------------------------------------------------------------------------

void Lib_FrmCons3Tree::Buscar(const QString& texto) {
    // Nodes are tried in node order, so the earliest added match wins.
    for (QTreeWidgetItem* nodo : std::as_const(nodos_)) {
        QString codigo, descripcion;
        PartesDelTexto(nodo->text(0), codigo, descripcion);
        if (EmpiezaCon(codigo, texto) || EmpiezaCon(descripcion, texto)) {
            TreeV->setCurrentItem(nodo);
            TreeV->scrollToItem(nodo);
            return;
        }
    }
}

void Lib_FrmCons3Tree::BuscarEnServidor() {
    QComboBox* caja = CmbSearch.value(0);
    const QString texto = caja->currentText();
    sqlCola_.clear();
    caja->setProperty("Tag", QStringLiteral("Descripcion"));
    // With an ordering tail, the tail is kept in sqlCola_ and the part before it becomes sqlBase_,
    // so the condition lands before the ORDER BY and the tail is added after it.
    const int orden = PosTexto(SQL, QStringLiteral("order by"));
    if (orden > 0) {
        sqlCola_ = Medio(SQL, orden);
        sqlBase_ = Izquierda(SQL, orden - 1);
    } else if (Recortar(sqlBase_).isEmpty()) {
        // No ordering tail and nothing kept yet: the condition goes after the whole statement.
        sqlBase_ = SQL;
    }
    // The typed text reaches the statement only as a quoted LIKE pattern.
    SQL = sqlBase_ +
          (ContieneTexto(SQL, QStringLiteral("where")) ? QStringLiteral(" and ")
                                                       : QStringLiteral(" where ")) +
          CondicionBusqueda(QStringLiteral("Descripcion"), texto, true) + u' ' + sqlCola_;
    {
        // Without the blocker, clearing the text would fire editTextChanged and run Buscar.
        const QSignalBlocker sinBusqueda(caja);
        caja->setEditText(QString());
    }
    // The whole new statement is kept. A later F5 on a statement with no ordering tail therefore
    // adds one more " and " condition to it, so conditions build up.
    sqlBase_ = SQL;
    // A full load: Valores is emptied and the tree is rebuilt from the new statement.
    Cargar();
}

void Lib_FrmCons3Tree::NuevaBusqueda() {
    // Rebuilds the tree but, unlike Cargar, leaves Valores as it is.
    Paso(TratamientoGeneral(), "CmdNueva_Click", [&] { Construir(); });
}

// ---- Accept and cancel ----------------------------------------------------------------------

void Lib_FrmCons3Tree::Aceptar() {
    const Tratamiento trata = TratamientoGeneral();
    const std::string_view rutina = "CmdAceptar_Click";
    // Trimmed and upper-cased, so "IdFamilia" matches "IDFAMILIA".
    const QString campo = Recortar(CampoDevuelto).toUpper();
    // Looks the code up in the table's column; on a hit it copies the found row's CampoDevuelto
    // column into valor. The recordset is closed either way, and the result says whether the code
    // was found.
    const auto probar = [&](const QString& tabla, const QString& codigo, const QString& columna,
                            Valor& valor) {
        db::Recordset rs;
        bool hallado = false;
        Paso(trata, rutina, [&] {
            hallado = DB().ExisteEnTabla(tabla, codigo, columna, &rs, Valor(8), QString(), true);
        });
        if (hallado) {
            Paso(trata, rutina,
                 [&] { valor = Util().SinNulo(rs.Fields().Item(CampoDevuelto).Value()); });
        }
        Silencioso([&] { DB().CierraRecordset(rs); });
        return hallado;
    };
    if (CheckBoxes) {
        // A collection already there is added to; a null one, left by Cancelar, is made anew.
        if (!Valores) Valores = QList<Valor>();
        for (QTreeWidgetItem* nodo : std::as_const(nodos_)) {
            if (nodo->checkState(0) != Qt::Checked) continue;
            const QString codigo = Codigo(nodo);
            // Families and codes take the node's own code with no query; positions must be found
            // in MA_POSICIONES; other fields add nothing.
            if (campo == QLatin1String("IDFAMILIA") || campo == QLatin1String("CODIGO")) {
                Valores->append(Valor(Recortar(codigo)));
            } else if (campo == QLatin1String("IDPOSICION")) {
                Valor valor;
                if (probar(QStringLiteral("MA_POSICIONES"), codigo, QStringLiteral("IDPOSICION"),
                           valor)) {
                    Valores->append(valor);
                }
            }
        }
    } else {
        // The root as current item, or no current item, gives an empty code.
        const QString codigo = Codigo(TreeV->currentItem());
        Valor valor{QString()};
        bool hallado = false;
        if (campo == QLatin1String("IDFAMILIA")) {
            hallado = probar(QStringLiteral("@admin_V_TA_FAMILIAS"), codigo,
                             QStringLiteral("IDFAMILIA"), valor);
        } else if (campo == QLatin1String("IDPOSICION")) {
            hallado = probar(QStringLiteral("MA_POSICIONES"), codigo, QStringLiteral("IDPOSICION"),
                             valor);
        } else if (campo == QLatin1String("CODIGO")) {
            // Cost centres are tried first; accounts only when the code is not found there.
            hallado =
                probar(QStringLiteral("TA_CCOSTO"), codigo, QStringLiteral("CODIGO"), valor) ||
                probar(QStringLiteral("MA_CUENTAS"), codigo, QStringLiteral("CODIGO"), valor);
        }
        // A code not found, or an unknown field, returns empty text.
        ValorDevuelto = hallado ? valor : Valor(QString());
    }
    hide();
}

void Lib_FrmCons3Tree::Cancelar() {
    // The base clears ValorDevuelto, sets Valores to null and hides the window.
    VentanaConsulta::Cancelar();
}

// ---- Keys -----------------------------------------------------------------------------------

void Lib_FrmCons3Tree::keyPressEvent(QKeyEvent* evento) {
    // Keys not consumed by the search box's filter arrive here.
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

bool Lib_FrmCons3Tree::eventFilter(QObject* objeto, QEvent* evento) {
    QComboBox* caja = CmbSearch.value(0);
    // Both objects are tested because typed keys reach the box's line edit.
    if (evento->type() == QEvent::KeyPress &&
        (objeto == caja || (caja != nullptr && objeto == caja->lineEdit()))) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        switch (tecla->key()) {
            case Qt::Key_F5:
                Silencioso([&] { BuscarEnServidor(); });
                return true;
            case Qt::Key_Down:
            case Qt::Key_Up:
            case Qt::Key_PageDown:
            case Qt::Key_PageUp:
                // The key only moves the focus to the tree; it is consumed, so the selection does
                // not move on this press.
                TreeV->setFocus();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                Aceptar();
                return true;
            case Qt::Key_Escape:
                Cancelar();
                return true;
            default:
                break;
        }
    }
    // A click into the box's text runs the local search again; the click itself still goes on.
    if (evento->type() == QEvent::MouseButtonPress && caja != nullptr &&
        objeto == caja->lineEdit()) {
        Silencioso([&] { Buscar(caja->currentText()); });
    }
    return VentanaConsulta::eventFilter(objeto, evento);
}

void Lib_FrmCons3Tree::closeEvent(QCloseEvent* evento) {
    // Closing the window by its frame is a cancel: the caller gets no code.
    if (isVisible()) Cancelar();
    evento->accept();
}

}  // namespace margenes
