/*
 * A modal lookup window that lists the rows of a statement, with one editable search box placed
 * over each column. Cargar reads the statement; Encolumnar makes columns and boxes; Leer fills the
 * model, marks rows found in ValoresDefault and colours article rows by stock; saved column widths
 * are then applied and the window is sized. Typing in a box selects the first row that starts with
 * the text, while F5 narrows the statement on the server and reloads it. Keys reach the window
 * through eventFilter. Aceptar leaves the choice in ValorDevuelto, Valores and Cantidades before
 * hiding, and Descargar saves the column widths once.
 */
#include "lookup/lib_frmcons3.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include "db/db_dll.h"
#include "db/errors.h"
#include "db/sql_literals.h"
#include "lookup/busqueda_sql.h"
#include "lookup/modelo_consulta.h"
#include "platform/db/codigos.h"
#include "platform/db/recordset.h"
#include "platform/ui/ui.h"
#include "runtime/carpeta.h"
#include "runtime/error_ejecucion.h"
#include "runtime/paso.h"
#include "runtime/texto.h"
#include "startup/config_store.h"
#include "startup/menu_exes.h"
#include "startup/suite_library.h"

namespace margenes {

namespace {

constexpr int kTwipsPorPixel = 15;
constexpr int kAnchoMaximo = 60;                  // letters
constexpr int kAnchoNumerico = 12;                // letters of a currency or numeric column
constexpr int kAnchoExtra = 10;                   // letters added by the "@10" marker
// Integer division: 50 twips give a margin of 3 pixels.
constexpr int kMargenCaja = 50 / kTwipsPorPixel;  // a box is a little narrower than its column

const QString kColumnaCantidad = QStringLiteral("**Cantidad**");
const QString kArchivoAnchos = QStringLiteral("CONSULTASLEN.KXW");

int Pixeles(double twips) {
    // Rounds to the nearest pixel: 360 twips give 24, 280 give 19 (18.67 rounded), 480 give 32.
    return int(twips / kTwipsPorPixel + 0.5);
}

// A colour number of the suite (blue, green, red from the high byte down) as a colour.
QColor ColorDeNumero(const Valor& numero) {
    const qint64 n = qint64(Util().ValorNumerico(numero).ComoDoble());
    // The low byte is red. Example: 255 gives QColor(255, 0, 0), 65280 gives green, and 16711680
    // gives blue.
    return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
}

void PintarCaja(QComboBox* caja, const QColor& fondo) {
    QPalette paleta = caja->palette();
    paleta.setColor(QPalette::Base, fondo);
    caja->setPalette(paleta);
    // An editable box draws its text in its line edit, so that widget takes the colour too.
    if (caja->lineEdit() != nullptr) caja->lineEdit()->setPalette(paleta);
}

// The texts between double quotes of one line of the widths file.
QStringList TextosEntreComillas(const QString& linea) {
    // Example: "VT_CLIENTES","1500|2000|" gives ["VT_CLIENTES", "1500|2000|"]. A quote with no
    // closing partner is dropped with the text after it.
    QStringList textos;
    int desde = 0;
    while (true) {
        const int abre = linea.indexOf(u'"', desde);
        if (abre < 0) break;
        const int cierra = linea.indexOf(u'"', abre + 1);
        if (cierra < 0) break;
        textos.append(linea.mid(abre + 1, cierra - abre - 1));
        desde = cierra + 1;
    }
    return textos;
}

QStringList LineasDe(const QString& ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Split at LF only, so CR LF lines keep their CR; GuardarAnchos strips it, and the quote scan
    // ignores it. A missing file gives no lines.
    return QString::fromLatin1(f.readAll()).split(u'\n');
}

}  // namespace

Lib_FrmCons3::Lib_FrmCons3(QWidget* padre)
    : VentanaConsulta(padre),
      modelo_(new ModeloConsulta(this)),
      orden_(new QSortFilterProxyModel(this)) {
    setObjectName(QStringLiteral("Lib_FrmCons3"));
    setWindowTitle(QStringLiteral("Consulta..."));
    // 7260 by 5025 twips, which is 484 by 335 pixels.
    resize(7260 / kTwipsPorPixel, 5025 / kTwipsPorPixel);

    Label1 = new QLabel(QStringLiteral("CONSULTA"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont titulo = Label1->font();
    titulo.setBold(true);
    Label1->setFont(titulo);
    CmdNuevo = new QPushButton(QStringLiteral("N&uevo"), this);
    CmdNuevo->setObjectName(QStringLiteral("CmdNuevo"));
    CmdTodos = new QPushButton(QStringLiteral("&Marcar"), this);
    CmdTodos->setObjectName(QStringLiteral("CmdTodos"));
    auto* cabecera = new QHBoxLayout;
    cabecera->addWidget(Label1, 1);
    cabecera->addWidget(CmdTodos);
    cabecera->addWidget(CmdNuevo);

    // The panel: a row of search boxes placed over the columns, and the list below it.
    picFields = new QWidget(this);
    picFields->setObjectName(QStringLiteral("picFields"));
    filaCajas_ = new QWidget(picFields);
    // Only the first box is made here; Encolumnar adds one for each further column.
    CmbSearch.append(CrearCaja(0));

    // The view shows the model through the sorting proxy. View rows differ from model rows once
    // sorted, hence the mapToSource calls in the row helpers below.
    orden_->setSourceModel(modelo_);
    orden_->setSortCaseSensitivity(Qt::CaseInsensitive);
    ListView1 = new QTableView(picFields);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setModel(orden_);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    ListView1->setWordWrap(false);
    ListView1->verticalHeader()->hide();
    ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 8);
    ListView1->horizontalHeader()->setSectionsClickable(true);
    ListView1->horizontalHeader()->setHighlightSections(false);
    ListView1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    HScroll1 = ListView1->horizontalScrollBar();
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    // The box row is exactly one box high.
    filaCajas_->setFixedHeight(CmbSearch[0]->sizeHint().height());
    auto* panel = new QVBoxLayout(picFields);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(1);
    panel->addWidget(filaCajas_);
    panel->addWidget(ListView1, 1);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    CmdAceptar = new QPushButton(QStringLiteral("&Aceptar"), Frame1);
    CmdAceptar->setObjectName(QStringLiteral("CmdAceptar"));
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
    general->addLayout(cabecera);
    general->addWidget(picFields, 1);
    general->addWidget(Frame1);

    // The boxes follow the columns when these are resized, moved or scrolled.
    QHeaderView* encabezado = ListView1->horizontalHeader();
    connect(encabezado, &QHeaderView::sectionResized, this, [this] { AlinearCajas(); });
    connect(encabezado, &QHeaderView::sectionMoved, this, [this] { AlinearCajas(); });
    connect(encabezado, &QHeaderView::geometriesChanged, this, [this] { AlinearCajas(); });
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] { AlinearCajas(); });
    connect(encabezado, &QHeaderView::sectionClicked, this,
            [this](int columna) { OrdenarPorColumna(columna); });

    connect(CmdAceptar, &QPushButton::clicked, this, [this] { Aceptar(); });
    connect(CmdCancelar, &QPushButton::clicked, this, [this] { Cancelar(); });
    connect(CmdNueva, &QPushButton::clicked, this, [this] { NuevaBusqueda(); });
    connect(CmdTodos, &QPushButton::clicked, this, [this] { InvertirMarcas(); });
    connect(CmdNuevo, &QPushButton::clicked, this, [this] { Nuevo(); });
    connect(ListView1, &QTableView::doubleClicked, this, [this] { Aceptar(); });

    // These controls, and every search box through CrearCaja, send their key and focus events to
    // eventFilter.
    for (QWidget* control : {static_cast<QWidget*>(ListView1), static_cast<QWidget*>(CmdAceptar),
                             static_cast<QWidget*>(CmdCancelar), static_cast<QWidget*>(CmdNueva),
                             static_cast<QWidget*>(CmdTodos), static_cast<QWidget*>(CmdNuevo)}) {
        Vigilar(control);
    }
}

Lib_FrmCons3::~Lib_FrmCons3() {
    // Widths are saved here, while the view and its header still exist.
    Descargar();
    // The children outlive this part of the object; their last signals and events must not
    // reach it.
    QObject::disconnect(ListView1->horizontalHeader(), nullptr, this, nullptr);
    QObject::disconnect(HScroll1, nullptr, this, nullptr);
    // Every child widget is detached from this window's filter and slots.
    for (QObject* hijo : findChildren<QWidget*>()) {
        hijo->removeEventFilter(this);
        QObject::disconnect(hijo, nullptr, this, nullptr);
    }
}

void Lib_FrmCons3::Vigilar(QWidget* control) {
    control->installEventFilter(this);
}

QComboBox* Lib_FrmCons3::CrearCaja(int indice) {
    auto* caja = new QComboBox(filaCajas_);
    // The "indice" property and the "campo" property that Encolumnar adds tie the box to its
    // column; NuevaBusquedaServidor reads "campo".
    caja->setObjectName(QStringLiteral("CmbSearch%1").arg(indice));
    caja->setEditable(true);
    caja->setInsertPolicy(QComboBox::NoInsert);
    caja->setToolTip(QStringLiteral("F5 realiza nueva busqueda"));
    caja->setProperty("indice", indice);
    PintarCaja(caja, Qt::white);
    Vigilar(caja);
    // Each change of text, typed or set by code, runs the search in the shown rows.
    connect(caja, &QComboBox::editTextChanged, this, [this, indice] { BuscarEnCaja(indice); });
    return caja;
}

// Used for the first load and for every new search, so it resets the rows, the result lists and
// the font each time.
void Lib_FrmCons3::Cargar() {
    cargada_ = true;
    descargada_ = false;
    // 1.
    esArticulos_ = ContieneTexto(SQL, QStringLiteral("articulos"));
    Valores = QList<Valor>();
    Cantidades = QList<Valor>();
    modelo_->QuitarFilas();
    QFont letra = ListView1->font();
    letra.setBold(true);
    letra.setPointSize(10);
    ListView1->setFont(letra);
    ListView1->verticalHeader()->setDefaultSectionSize(QFontMetrics(letra).height() + 8);
    // 2.
    if (Recortar(SQL).isEmpty()) {
        Util().AplicarEstilo(this, false);
        return;
    }
    LeerSentencia();
}

void Lib_FrmCons3::AsegurarCarga() {
    if (!cargada_) Cargar();
}

// Steps 3 to 10 of the load.
void Lib_FrmCons3::LeerSentencia() {
    const Tratamiento trata = TratamientoGeneral();
    db::Recordset rs;
    // 3. The table is the word after the first "from"; a statement without one has none, and
    // no widths are kept for it. The blank that ends the statement is the reader's only, so
    // the statement stays as the engine gave it.
    QString sentencia = SQL + u' ';
    tablaConsulta_.clear();
    // PosTexto is 1-based, and 0 means not found. Example: "SELECT A FROM VT_CLIENTES WHERE X"
    // skips the four letters of "from" and keeps "VT_CLIENTES".
    const int desde = PosTexto(sentencia, QStringLiteral("from"));
    if (desde > 0) {
        const QString resto = RecortarIzq(sentencia.mid(desde - 1 + 4).simplified());
        tablaConsulta_ = Recortar(resto.section(u' ', 0, 0));
    }
    // 4.
    if (sqlInicial_.isEmpty()) sqlInicial_ = SQL;
    sqlBase_ = SQL;
    const auto cerrar = [&] { Silencioso([&] { DB().CierraRecordset(rs); }); };
    // 5.
    if (!Paso(trata, "FORM_LOAD", [&] { DB().AbrirRecordset(sentencia, rs); })) return cerrar();
    // 6.
    if (!Paso(trata, "FORM_LOAD", [&] {
            modelo_->SetMarcable(CheckBoxes);
            Encolumnar(rs);
        })) {
        return cerrar();
    }
    if (!Paso(trata, "FORM_LOAD", [&] { Leer(rs, 1, 0); })) return cerrar();
    // 7.
    if (OrdenarPorLwv) OrdenarPrimeraColumna();
    // 8.
    if (!Recortar(FiltroInicial).isEmpty()) CmbSearch[0]->setEditText(FiltroInicial);
    // 9.
    cerrar();
    // 10.
    Silencioso([&] { AplicarAnchosGuardados(); });
    Silencioso([&] { CalcularAncho(); });
    Util().AplicarEstilo(this, false);
}

void Lib_FrmCons3::Encolumnar(db::Recordset& rs) {
    modelo_->LimpiarColumnas();
    const db::Fields campos = rs.Fields();
    const bool articulos = ContieneTexto(SQL, QStringLiteral("V_MA_ARTICULOS")) ||
                           ContieneTexto(SQL, QStringLiteral("STK_MA_ARTICULOS"));
    QList<int> anchos;
    try {
        for (int i = 0; i < campos.Count(); ++i) {
            const db::Field campo = campos.Item(i);
            const int tipo = campo.Type();
            // The width in letters: 12 for currency and numeric columns, otherwise the field's
            // defined size, capped below at 60.
            long w = (tipo == db::tipo::kCurrency || tipo == db::tipo::kNumeric)
                         ? kAnchoNumerico
                         : campo.DefinedSize();
            // Boxes are added as needed and never removed; boxes beyond the columns are hidden
            // after the loop, except the first.
            if (i > 0 && i >= CmbSearch.size()) CmbSearch.append(CrearCaja(i));
            QComboBox* caja = CmbSearch[i];
            caja->setProperty("campo", campo.Name());
            caja->setVisible(true);
            // Tab moves from box to box in column order.
            if (i > 0) QWidget::setTabOrder(CmbSearch[i - 1], caja);
            if (w > kAnchoMaximo) w = kAnchoMaximo;
            QString titulo = campo.Name();
            if (articulos) {
                for (int clase = 1; clase <= 8; ++clase) {
                    // Price columns PRECIO1 to PRECIO8 are shown under their configured class
                    // names, and IndiceColumna then finds them by those names.
                    if (IgualTexto(titulo, QStringLiteral("PRECIO%1").arg(clase))) {
                        titulo = Cfg(QStringLiteral("NOM_PCLASE%1").arg(clase));
                    }
                }
            } else if (ValoresDefault == QStringLiteral("@10")) {
                // The extra 10 letters come after the cap, so a marked column can reach 70.
                w += kAnchoExtra;
            }
            modelo_->AgregarColumna(titulo);
            // The width is that many letters "X" in the window's font; a negative defined size
            // counts as none.
            anchos.append(fontMetrics().horizontalAdvance(QString(int(qMax(0L, w)), u'X')));
        }
    } catch (const ErrorEjecucion& error) {
        ui().MsgBox(error.Descripcion());
    }
    for (int i = 0; i < CmbSearch.size(); ++i) {
        if (i >= anchos.size()) CmbSearch[i]->setVisible(i == 0);
    }
    for (int i = 0; i < anchos.size(); ++i) ListView1->setColumnWidth(i, anchos[i]);
}

void Lib_FrmCons3::Leer(db::Recordset& rs, long, long) {
    if (rs.State() != db::kStateOpen || rs.Eof()) return;
    const db::Fields campos = rs.Fields();
    const int n = campos.Count();
    // -1 when CampoDevuelto names no column, and then no row starts marked.
    const int devuelto = IndiceColumna(CampoDevuelto) - 1;
    // The stock level of an article row needs both fields; without either no row is coloured.
    int puntoPedido = -1;
    int stock = -1;
    for (int i = 0; i < n; ++i) {
        const QString nombre = campos.Item(i).Name();
        if (IgualTexto(nombre, QStringLiteral("PUNTOPEDIDO"))) puntoPedido = i;
        if (IgualTexto(nombre, QStringLiteral("Stock"))) stock = i;
    }
    const bool colorear = esArticulos_ && IgualTexto(MuestraStock, QStringLiteral("SI")) &&
                          puntoPedido >= 0 && stock >= 0;
    QList<QStringList> filas;
    QList<bool> marcas;
    QList<QColor> colores;
    for (; !rs.Eof(); rs.MoveNext()) {
        QStringList celdas;
        celdas.reserve(n);
        for (int i = 0; i < n; ++i) {
            const QString texto = Util().SinNulo(campos.Item(i).Value()).ComoTexto();
            // The first column is only trimmed; the others go through FormatoCodigo.
            celdas.append(i == 0 ? Recortar(texto) : Util().FormatoCodigo(texto));
        }
        // A row starts marked when its returned column's trimmed text is found anywhere inside
        // ValoresDefault.
        marcas.append(CheckBoxes && devuelto >= 0 &&
                      ContieneTexto(ValoresDefault, Recortar(celdas.value(devuelto))));
        if (colorear) {
            // A value that is no number (a Null among them) counts as zero.
            QColor color;
            Silencioso([&] {
                const Moneda p = Util().ValorNumerico(campos.Item(puntoPedido).Value());
                const Moneda s = Util().ValorNumerico(campos.Item(stock).Value());
                const Moneda cero;
                const Valor* nivel = &StkNivel4;
                // Example: point 0 and stock 5 give level 1; point 10 and stock 15 give level 2;
                // point 10 and stock 4 give level 3. Equal values, or no stock, give level 4.
                if (p == cero && s > cero) {
                    nivel = &StkNivel1;
                } else if (p > cero && s > p) {
                    nivel = &StkNivel2;
                } else if (p > cero && s < p) {
                    nivel = &StkNivel3;
                }
                // An empty level leaves an invalid QColor for that row.
                if (!Recortar(nivel->ComoTexto()).isEmpty()) color = ColorDeNumero(*nivel);
            });
            colores.append(color);
        }
        filas.append(std::move(celdas));
    }
    // All rows, marks and colours reach the model in one call.
    modelo_->PonerFilas(std::move(filas), std::move(marcas), std::move(colores));
}

QList<double> Lib_FrmCons3::AnchosTwips() const {
    QList<double> anchos;
    for (int i = 0; i < modelo_->columnCount(); ++i) {
        // Widths are saved in twips: 100 pixels give 1500.
        anchos.append(double(ListView1->columnWidth(i)) * kTwipsPorPixel);
    }
    return anchos;
}

QString Lib_FrmCons3::ArchivoAnchos() const {
    return Util().CarpetaConBarra(CarpetaConfiguracion()) + kArchivoAnchos;
}

void Lib_FrmCons3::AplicarAnchosGuardados() {
    const QString ruta = ArchivoAnchos();
    if (!QFile::exists(ruta)) return;
    if (IgualTexto(tablaConsulta_, QStringLiteral("Stk_ma_articulos"))) {
        // Widths of Stk_ma_articulos are kept under VT_MA_ARTICULOS; the change also holds for
        // GuardarAnchos and Nuevo.
        tablaConsulta_ = QStringLiteral("VT_MA_ARTICULOS");
    }
    if (tablaConsulta_.isEmpty()) return;
    for (const QString& linea : LineasDe(ruta)) {
        const QStringList textos = TextosEntreComillas(linea);
        // The first line whose first quoted text names the table is used, and the rest are
        // ignored.
        if (textos.size() < 2 || !IgualTexto(textos[0], tablaConsulta_)) continue;
        QString anchos = textos[1];
        for (int i = 0; i < modelo_->columnCount(); ++i) {
            // Example: "1500|2000|" gives 100 and 133 pixels to the first two columns. A text
            // without a closing bar stops there, and columns beyond the saved ones keep their
            // widths.
            const int barra = anchos.indexOf(u'|');
            if (barra < 0) break;
            const double twips = Util().ValorNumerico(anchos.left(barra)).ComoDoble();
            // A saved width of nothing would hide the column for good.
            if (twips > 0) ListView1->setColumnWidth(i, Pixeles(twips));
            anchos = anchos.mid(barra + 1);
        }
        break;
    }
}

void Lib_FrmCons3::GuardarAnchos() {
    if (tablaConsulta_.isEmpty()) return;
    const QString ruta = ArchivoAnchos();
    QString texto;
    for (const QString& linea : LineasDe(ruta)) {
        QString limpia = linea;
        if (limpia.endsWith(u'\r')) limpia.chop(1);
        if (limpia.isEmpty()) continue;
        const QStringList textos = TextosEntreComillas(limpia);
        // Blank lines and the table's old line are dropped; the other tables' lines are kept in
        // order, and the new line goes last.
        if (!textos.isEmpty() && IgualTexto(textos[0], tablaConsulta_)) continue;
        texto += limpia + QStringLiteral("\r\n");
    }
    QString anchos;
    for (const double ancho : AnchosTwips()) {
        // Example line: "VT_CLIENTES","1500|2000|".
        anchos += QString::number(float(ancho)) + u'|';
    }
    texto += u'"' + tablaConsulta_ + QStringLiteral("\",\"") + anchos + QStringLiteral("\"\r\n");
    // Written beside and renamed over the old file, so a failure leaves the old one whole.
    QSaveFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly)) {
        // 75 is the same file-access error number that definiciones.cpp uses.
        throw ErrorEjecucion(75, QStringLiteral("No se puede escribir ") + ruta);
    }
    archivo.write(texto.toLatin1());
    if (!archivo.commit()) {
        throw ErrorEjecucion(75, QStringLiteral("No se puede escribir ") + ruta);
    }
}

void Lib_FrmCons3::CalcularAncho() {
    AlinearCajas();
    int total = 0;
    for (int i = 0; i < modelo_->columnCount(); ++i) total += ListView1->columnWidth(i);
    // Example: columns totalling 600 pixels give a list of 624 and a window of 643. On a screen
    // 640 wide, 648 reaches the limit, so the window takes 608. The window never goes below its
    // minimum size hint.
    const int lista = total + Pixeles(360);
    const QScreen* pantalla = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    const int anchoPantalla = pantalla != nullptr ? pantalla->availableGeometry().width() : 0;
    int ancho = lista + Pixeles(280);
    if (anchoPantalla > 0 && lista + Pixeles(360) >= anchoPantalla) {
        ancho = anchoPantalla - Pixeles(480);
    }
    resize(qMax(ancho, minimumSizeHint().width()), height());
}

void Lib_FrmCons3::AlinearCajas() {
    const QHeaderView* encabezado = ListView1->horizontalHeader();
    // The list viewport's left edge, in the box row's coordinates; sectionViewportPosition already
    // takes off the scroll, so boxes move with the columns.
    const int origen = ListView1->geometry().x() + ListView1->viewport()->geometry().x() -
                       filaCajas_->geometry().x();
    const int columnas = modelo_->columnCount();
    for (int i = 0; i < CmbSearch.size(); ++i) {
        QComboBox* caja = CmbSearch[i];
        if (i >= columnas) {
            if (columnas == 0 && i == 0) caja->setGeometry(origen, 0, ListView1->width(), 0);
            continue;
        }
        const int x = origen + encabezado->sectionViewportPosition(i);
        const int ancho = qMax(0, encabezado->sectionSize(i) - kMargenCaja);
        caja->setGeometry(x, 0, ancho, filaCajas_->height());
        // A hidden column hides its box.
        caja->setVisible(!encabezado->isSectionHidden(i));
    }
    if (columnas == 0 && !CmbSearch.isEmpty()) {
        // With no columns, the first box spans the viewport, replacing the geometry set in the
        // loop.
        CmbSearch[0]->setGeometry(origen, 0, ListView1->viewport()->width(), filaCajas_->height());
    }
}

void Lib_FrmCons3::DesmarcarTodo() {
    // Every model row is cleared, the ones filtered out of view included.
    for (int fila = 0; fila < modelo_->rowCount(); ++fila) modelo_->Marcar(fila, false);
}

void Lib_FrmCons3::InvertirMarcas() {
    Silencioso([&] { modelo_->InvertirMarcas(); });
}

void Lib_FrmCons3::Aceptar() {
    Paso(TratamientoGeneral(), "CmdAceptar_Click", [&] {
        // In mark mode the returned column defaults to the first header. Only the marked rows in
        // view are taken, in view order, and Valores is created when a reset left it null.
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
            // One value per requested name, in the same order as the names.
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
        // With neither requested columns nor CampoDevuelto matching a column, the value is empty.
        ValorDevuelto = Valor(valor);
    });
    // The window hides even when no row was selected.
    hide();
}

void Lib_FrmCons3::Cancelar() {
    // Dropping the list keeps a cancelled lookup from returning column values.
    CmpsDevueltos.reset();
    VentanaConsulta::Cancelar();
}

void Lib_FrmCons3::Descargar() {
    // Runs once, whether from the destructor or an earlier call. A failure saving widths is shown
    // and the rows are kept.
    if (descargada_) return;
    descargada_ = true;
    UsarUDBC = false;
    try {
        if (GrabarCfg) GuardarAnchos();
        modelo_->QuitarFilas();
    } catch (const ErrorEjecucion& error) {
        ui().MsgBox(error.Descripcion(), estilo::kCritico, QStringLiteral("Aviso al Operador"));
    }
}

qint16 Lib_FrmCons3::IndiceColumna(const QString& Columna) const {
    const QStringList& encabezados = modelo_->Encabezados();
    for (int i = 0; i < encabezados.size(); ++i) {
        // Both sides are trimmed. The result is 1-based, with 0 for no match, so callers subtract
        // one and get -1.
        if (IgualTexto(Recortar(encabezados[i]), Recortar(Columna))) return qint16(i + 1);
    }
    return 0;
}

// Returns the 1-based view row of the first cell in column `Clave` whose trimmed text starts with
// the value, case aside; typing "ab" finds "Abc". An empty value matches the first row.
qint32 Lib_FrmCons3::Busqueda(int Clave, const QString& QueValor) const {
    if (Clave < 0 || Clave >= modelo_->columnCount()) return 0;
    const int filas = orden_->rowCount();
    const bool ordenada = orden_->sortColumn() >= 0;
    for (int fila = 0; fila < filas; ++fila) {
        // Rows are read in shown order; without a sort, proxy rows equal model rows.
        const int origen = ordenada ? orden_->mapToSource(orden_->index(fila, 0)).row() : fila;
        if (Recortar(modelo_->Celda(origen, Clave)).startsWith(QueValor, Qt::CaseInsensitive)) {
            return fila + 1;
        }
    }
    return 0;
}

void Lib_FrmCons3::BuscarEnCaja(int caja) {
    Silencioso([&] {
        if (caja < 0 || caja >= CmbSearch.size()) return;
        const int fila = Busqueda(caja, Recortar(CmbSearch[caja]->currentText()));
        if (fila > 0) Seleccionar(fila - 1);
    });
}

// Narrows the current statement by the text in one box and reloads it. Repeated F5 presses pile
// their conditions onto the previous statement, while sqlInicial_ stays untouched.
void Lib_FrmCons3::NuevaBusquedaServidor(int caja) {
    // A window filled by hand (the option lookups) has no statement to narrow.
    if (Recortar(sqlInicial_).isEmpty() || caja < 0 || caja >= CmbSearch.size()) return;
    QComboBox* cmb = CmbSearch[caja];
    const QString campo = cmb->property("campo").toString();
    if (campo.isEmpty()) return;
    // 1. The ordering or grouping tail stays at the end.
    sqlCola_.clear();
    // Example: "SELECT A FROM T ORDER BY A" gives a base of "SELECT A FROM T " and a tail of
    // "ORDER BY A". A GROUP BY cuts earlier, so the tail holds the grouping and the ordering after
    // it.
    const int orden = PosTexto(SQL, QStringLiteral("order by"));
    if (orden > 0) {
        sqlCola_ = SQL.mid(orden - 1);
        sqlBase_ = SQL.left(orden - 1);
    }
    const int grupo = PosTexto(SQL, QStringLiteral("group by"));
    if (grupo > 0) {
        if (!Recortar(SQL.mid(grupo - 1)).isEmpty()) sqlCola_ = SQL.mid(grupo - 1);
        sqlBase_ = SQL.left(grupo - 1);
    }
    // 2.
    QString prefijo;
    if (ContieneTexto(sqlBase_, QStringLiteral("stk_ma_articulos."))) {
        prefijo = QStringLiteral("stk_ma_articulos.");
    }
    if (ContieneTexto(sqlBase_, QStringLiteral("v_ma_articulos."))) {
        prefijo = QStringLiteral("v_ma_articulos.");
    }
    // 3.
    const QString union_ = ContieneTexto(SQL, QStringLiteral("where")) ? QStringLiteral(" and ")
                                                                       : QStringLiteral(" where ");
    // 4. The typed text reaches the statement only as a quoted LIKE pattern.
    SQL = sqlBase_ + union_ +
          CondicionBusqueda(prefijo + campo, cmb->currentText(), CfgUsaConsultaLIKE) + sqlCola_;
    // 5.
    {
        // The blocker keeps the emptying from running BuscarEnCaja.
        const QSignalBlocker bloqueo(cmb);
        cmb->setEditText(QString());
    }
    sqlBase_ = SQL;
    Cargar();
}

void Lib_FrmCons3::NuevaBusqueda() {
    Silencioso([&] {
        if (Recortar(sqlInicial_).isEmpty()) return;
        SQL = sqlInicial_;
        Cargar();
        CmbSearch[0]->setFocus();
    });
}

void Lib_FrmCons3::OrdenarPorColumna(int columna) {
    Silencioso([&] {
        // One flag serves every column, so each click reverses the previous direction even on
        // another column.
        const Qt::SortOrder orden = descendente_ ? Qt::DescendingOrder : Qt::AscendingOrder;
        orden_->sort(columna, orden);
        ListView1->horizontalHeader()->setSortIndicatorShown(true);
        ListView1->horizontalHeader()->setSortIndicator(columna, orden);
        descendente_ = !descendente_;
    });
}

void Lib_FrmCons3::InformarFaltante() {
    if (!esArticulos_) return;
    const int fila = FilaSeleccionada();
    // No row, no article to report.
    if (fila < 0) return;
    // A missing column gives -1, and Texto then returns an empty text.
    const int cCodigo = IndiceColumna(QStringLiteral("idarticulo")) - 1;
    const int cDescripcion = IndiceColumna(QStringLiteral("Descripcion")) - 1;
    const QString codigo = Recortar(Texto(fila, cCodigo));
    const QString descripcion = Recortar(Texto(fila, cDescripcion));
    const int respuesta =
        ui().MsgBox(QStringLiteral("Desea informar el articulo ") + codigo + u' ' + descripcion +
                        QStringLiteral("\r\ncomo un faltante de stock?"),
                    estilo::kSiNo | estilo::kPregunta, QString::fromUtf8("Atención!"));
    // Any answer other than 6 ends without writing.
    if (respuesta != 6) return;
    const QString ahora =
        QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // Each value goes through TextoSql; the time is written as day/month/year text and the code in
    // FormatoCodigo's 25-character form.
    DB().EjecutaConsultaSQL(
        QStringLiteral("INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) "
                       "values(") +
        TextoSql(ahora) + u',' + TextoSql(Util().FormatoCodigo(codigo, 25)) + u',' +
        TextoSql(descripcion) + u',' + TextoSql(DB().gUsuario) + u')');
}

QPair<QString, QString> Lib_FrmCons3::ProgramaDeMantenimiento(const QString& tabla) {
    const QString t = Recortar(tabla);
    const auto es = [&](const char* nombre) { return IgualTexto(t, QString::fromLatin1(nombre)); };
    // Each table maps to a program name and its argument. Any table not named here, the empty name
    // included, goes to the general tables program with its own name.
    if (es("V_TA_RUBROS") || es("V_TA_UNIDAD")) return {QStringLiteral("SHELL:V_TA_TABLAS"), t};
    if (es("VT_CLIENTES")) return {QStringLiteral("SHELL:V_MA_CLIENTES"), QStringLiteral("1")};
    if (es("VT_PROVEEDORES")) return {QStringLiteral("SHELL:V_MA_CLIENTES"), QStringLiteral("0")};
    if (es("V_TA_Tecnicos")) return {QStringLiteral("SHELL:V_TA_Tecnicos"), QString()};
    if (es("V_TA_VENDEDORES")) return {QStringLiteral("SHELL:V_TA_VENDEDORES"), QString()};
    if (es("V_MA_ARTICULOS") || es("VT_MA_ARTICULOS")) {
        return {QStringLiteral("SHELL:V_MA_ARTICULOS"), QString()};
    }
    return {QStringLiteral("SHELL:V_TA_TABLAS"), t};
}

void Lib_FrmCons3::Nuevo() {
    Silencioso([&] {
        const auto programa = ProgramaDeMantenimiento(tablaConsulta_);
        qint32 resultado = 0;
        MenuExes(programa.first, programa.second, resultado);
    });
}

int Lib_FrmCons3::FilasVisibles() const {
    return orden_->rowCount();
}

// Coordinates are view coordinates, as the user sees the rows.
QString Lib_FrmCons3::Texto(int fila, int columna) const {
    if (columna < 0) return {};
    return orden_->index(fila, columna).data().toString();
}

bool Lib_FrmCons3::Marcada(int fila) const {
    // The view row is mapped to the model row, which holds the mark.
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
    // Selection is single-row, so at most one row comes back.
    return filas.isEmpty() ? -1 : filas.first().row();
}

void Lib_FrmCons3::OrdenarPrimeraColumna() {
    orden_->sort(0, Qt::AscendingOrder);
    ListView1->horizontalHeader()->setSortIndicatorShown(true);
    ListView1->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
}

void Lib_FrmCons3::CambiarCantidad(int cambio) {
    const int fila = FilaSeleccionada();
    const int columna = IndiceColumna(kColumnaCantidad) - 1;
    if (fila < 0 || columna < 0) return;
    const int origen = orden_->mapToSource(orden_->index(fila, 0)).row();
    // Example: 2 plus 1 gives "3.0" and marks the row. 1 minus 1 gives "0.00" and unmarks it. 3
    // minus 1 gives "2.0" and leaves the mark as it was.
    const double valor = ValorNumericoTexto(Texto(fila, columna)) + cambio;
    if (cambio < 0 && valor <= 0) {
        modelo_->Marcar(origen, false);
        modelo_->PonerCelda(origen, columna, QStringLiteral("0.00"));
        return;
    }
    modelo_->PonerCelda(origen, columna, QString::number(valor, 'f', 1));
    if (cambio > 0) modelo_->Marcar(origen, true);
}

void Lib_FrmCons3::PedirCantidad() {
    const int fila = FilaSeleccionada();
    const int columna = IndiceColumna(kColumnaCantidad) - 1;
    if (fila < 0 || columna < 0) return;
    const int origen = orden_->mapToSource(orden_->index(fila, 0)).row();
    const QString respuesta =
        Recortar(ui().InputBox(QStringLiteral("Ingrese la Cantidad del Articulo..."),
                               QStringLiteral("Carga de Datos"), Texto(fila, columna)));
    // An empty answer is a cancel.
    if (respuesta.isEmpty()) return;
    bool esNumero = false;
    // A decimal comma is accepted: "2,5" is stored as "2.50" and marks the row.
    const double valor = QString(respuesta).replace(u',', u'.').toDouble(&esNumero);
    if (!esNumero || valor < 0) {
        ui().MsgBox(QString::fromUtf8("La cantidad debe ser un número mayor o igual a cero."),
                    estilo::kExclamacion, QStringLiteral("Carga de Datos"));
        return;
    }
    modelo_->PonerCelda(origen, columna, QString::number(valor, 'f', 2));
    // A quantity of nothing leaves the row unmarked, as Delete does.
    modelo_->Marcar(origen, valor > 0);
}

bool Lib_FrmCons3::TeclaEnCaja(int caja, QKeyEvent* evento) {
    // Returning true consumes the key; any other key is typed into the box, and its edit starts
    // the search.
    switch (evento->key()) {
        case Qt::Key_F5:
            NuevaBusquedaServidor(caja);
            return true;
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
            ListView1->setFocus();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Aceptar();
            return true;
        case Qt::Key_Escape:
            Cancelar();
            return true;
        default:
            return false;
    }
}

bool Lib_FrmCons3::TeclaEnLista(QKeyEvent* evento) {
    const int tecla = evento->key();
    const bool mayusculas = evento->modifiers().testFlag(Qt::ShiftModifier);
    bool tomada = false;
    Paso(TratamientoGeneral(), "ListView1_KeyDown", [&] {
        tomada = false;
        // Space toggles a mark only in mark mode, and is taken even with no row selected.
        if (tecla == Qt::Key_Space && CheckBoxes) {
            const int fila = FilaSeleccionada();
            if (fila >= 0) Marcar(fila, !Marcada(fila));
            tomada = true;
        } else if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            Aceptar();
            tomada = true;
        } else if (tecla == Qt::Key_Escape) {
            Cancelar();
            tomada = true;
        } else if (tecla == Qt::Key_Insert && mayusculas && UsaCantidades) {
            PedirCantidad();
            tomada = true;
        } else if (tecla == Qt::Key_Insert && !mayusculas && UsaCantidades) {
            CambiarCantidad(1);
            tomada = true;
        } else if (tecla == Qt::Key_Delete && !mayusculas && UsaCantidades) {
            CambiarCantidad(-1);
            tomada = true;
        } else if (tecla == Qt::Key_Backspace) {
            // The box loses its last letter, as Backspace would have done there.
            QComboBox* caja = CmbSearch.value(cajaActual_, CmbSearch[0]);
            QString texto = caja->currentText();
            texto.chop(1);
            caja->setEditText(texto);
            caja->setFocus();
            tomada = true;
        } else if (!evento->text().isEmpty() && evento->text()[0].isPrint() &&
                   !(evento->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // A letter typed in the list goes on the search in the current box.
            QComboBox* caja = CmbSearch.value(cajaActual_, CmbSearch[0]);
            caja->setEditText(caja->currentText() + evento->text());
            caja->setFocus();
            tomada = true;
        }
    });
    return tomada;
}

bool Lib_FrmCons3::eventFilter(QObject* objeto, QEvent* evento) {
    auto* caja = qobject_cast<QComboBox*>(objeto);
    const int indice = caja != nullptr ? CmbSearch.indexOf(caja) : -1;
    switch (evento->type()) {
        case QEvent::KeyPress: {
            auto* tecla = static_cast<QKeyEvent*>(evento);
            // F12 on any watched control reports a missing article; outside article lookups the
            // key passes on.
            if (tecla->key() == Qt::Key_F12) {
                if (!esArticulos_) return false;
                InformarFaltante();
                return true;
            }
            if (indice >= 0) return TeclaEnCaja(indice, tecla);
            if (objeto == ListView1) return TeclaEnLista(tecla);
            return false;
        }
        case QEvent::FocusIn:
            if (indice >= 0) {
                // The focused box turns cyan and becomes the target of letters typed in the list.
                PintarCaja(caja, QColor(0x00, 0xFF, 0xFF));
                cajaActual_ = indice;
            }
            return false;
        case QEvent::FocusOut:
            if (indice >= 0) PintarCaja(caja, Qt::white);
            return false;
        default:
            return false;
    }
}

void Lib_FrmCons3::showEvent(QShowEvent* evento) {
    VentanaConsulta::showEvent(evento);
    // The window opens on the first columns, with the boxes over them.
    HScroll1->setValue(0);
    AlinearCajas();
    // Repeated once control returns to the event loop, when the layout has placed the list, so the
    // boxes end over the columns' final positions.
    QTimer::singleShot(0, this, [this] {
        HScroll1->setValue(0);
        AlinearCajas();
    });
}

void Lib_FrmCons3::keyPressEvent(QKeyEvent* evento) {
    // Keys that reach the window itself, outside the watched controls.
    switch (evento->key()) {
        case Qt::Key_Escape:
            Cancelar();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Aceptar();
            return;
        case Qt::Key_F12:
            if (esArticulos_) {
                InformarFaltante();
                return;
            }
            break;
        default:
            break;
    }
    VentanaConsulta::keyPressEvent(evento);
}

}  // namespace margenes
