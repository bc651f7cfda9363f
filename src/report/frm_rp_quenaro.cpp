// The report window: the options of the margin report, the field events and the toolbar.
#include "report/frm_rp_quenaro.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTimer>

#include "db/db_dll.h"
#include "lookup/lib_clscons3.h"
#include "platform/db/bloqueo.h"
#include "platform/db/connection.h"
#include "platform/db/fabrica.h"
#include "platform/reports/motor_reportes.h"
#include "platform/toolbar/tbarrep.h"
#include "platform/ui/ui.h"
#include "report/margin_table.h"
#include "report/report_files.h"
#include "runtime/carpeta.h"
#include "runtime/fin.h"
#include "runtime/paso.h"
#include "runtime/texto.h"
#include "startup/config_store.h"
#include "startup/globales.h"
#include "startup/startup.h"
#include "startup/suite_library.h"

namespace margenes {

namespace {

// Window positions are given in twips; the screen has 15 twips per pixel.
int Px(int twips) {
    return (twips + 7) / 15;
}
QRect Rect(int x, int y, int ancho, int alto) {
    return QRect(Px(x), Px(y), Px(ancho), Px(alto));
}

// A colour of the suite (blue in the high byte, red in the low byte) as a Qt colour.
QColor ColorSuite(qint32 valor) {
    return QColor(valor & 0xFF, (valor >> 8) & 0xFF, (valor >> 16) & 0xFF);
}

struct DefinicionCampo {
    int indice;
    const char* nombre;
    const char* tag;
    int largo;
};

// The entry fields: field name, lookup table, maximum length. The margin field has no lookup.
const DefinicionCampo kCampos[] = {
    {0, "ListaDesde", "V_MA_PRECIOS", 4},        {1, "RubroDesde", "V_ta_rubros", 50},
    {2, "RubroHasta", "v_ta_rubros", 50},        {3, "FamiliaDesde", "v_ta_familias", 50},
    {4, "FamiliaHasta", "v_ta_familias", 50},    {5, "ProveedorDesde", "vt_proveedores", 50},
    {6, "ProveedorHasta", "vt_proveedores", 50}, {7, "MarcaDesde", "v_ta_tipoarticulo", 50},
    {8, "MarcaHasta", "v_ta_tipoarticulo", 50},  {9, "MargenHasta", "", 4},
};

// The lookup of each lookup table: the column returned, the engine's first argument and
// whether the families' tree is shown.
struct ConsultaDeCampo {
    const char* tag;
    const char* devuelto;
    const char* sql;
    bool arbol;
};

const ConsultaDeCampo kConsultas[] = {
    {"V_MA_PRECIOS", "IDLISTA",
     "SELECT DISTINCT IDLISTA, NOMBRE FROM V_MA_PRECIOSCAB WHERE TIPOLISTA = 'V'", false},
    {"v_ta_Familias", "IDFAMILIA",
     "SELECT IDFAMILIA, DESCRIPCION FROM V_TA_FAMILIAS ORDER BY IDFAMILIA", true},
    {"vt_proveedores", "codigo", "vt_proveedores", false},
    {"v_ta_rubros", "idrubro", "v_ta_rubros", false},
    {"v_ta_tipoarticulo", "idtipoarticulo", "v_ta_tipoarticulo", false},
};

const ConsultaDeCampo* ConsultaDelTag(const QString& tag) {
    for (const ConsultaDeCampo& c : kConsultas) {
        if (IgualTexto(tag, QString::fromLatin1(c.tag))) return &c;
    }
    return nullptr;
}

bool TieneConsulta(const QLineEdit* campo) {
    return ConsultaDelTag(Recortar(campo->property("Tag").toString())) != nullptr;
}

}  // namespace

frmRp_Quenaro::frmRp_Quenaro(QWidget* padre) : QWidget(padre) {
    setObjectName(QStringLiteral("frmRp_Quenaro"));
    setWindowTitle(QStringLiteral("Margenes de Articulos"));
    // The design's font is a small sans serif; a condensed face keeps the captions inside their
    // controls where the machine has one.
    QFont fuente(QStringLiteral("DejaVu Sans Condensed"));
    fuente.setPixelSize(11);
    setFont(fuente);
    setFixedSize(Px(7185), Px(5820));

    TBarRep1 = new TBarRep(this);
    TBarRep1->setObjectName(QStringLiteral("TBarRep1"));
    TBarRep1->setGeometry(Rect(0, 0, 7140, 615));
    connect(TBarRep1, &TBarRep::BotonPulsado, this, &frmRp_Quenaro::TBarRep1_BotonPulsado);

    auto marco = [this](const char* nombre, const QString& titulo, QRect r) {
        auto* g = new QGroupBox(titulo, this);
        g->setObjectName(QString::fromLatin1(nombre));
        g->setGeometry(r);
        return g;
    };
    Frame1 = marco("Frame1", QString(), Rect(0, 600, 5145, 495));
    Frame6 = marco("Frame6", QStringLiteral("Filtros"), Rect(0, 1125, 5145, 1440));
    Frame2 =
        marco("Frame2", QStringLiteral("Listas de precios a comparar (Seleccione hasta 4 listas) "),
              Rect(0, 2640, 5145, 1440));
    FrmPrecios = marco("FrmPrecios", QStringLiteral("Clase de Precio a Comparar"),
                       Rect(0, 4125, 5145, 1665));
    Frame5 = marco("Frame5", QStringLiteral("Agrupamiento"), Rect(5250, 600, 1860, 2040));

    auto etiqueta = [this](QWidget* padre, const QString& texto, int x, int y, int ancho) {
        auto* l = new QLabel(texto, padre);
        l->setGeometry(Rect(x, y - 30, ancho, 285));
        etiquetas.append(l);
        return l;
    };
    etiqueta(Frame1, QStringLiteral("Lista de precios:"), 240, 195, 1245)
        ->setObjectName(QStringLiteral("Label1_2"));
    etiqueta(Frame1, QStringLiteral("Margen menor a %:"), 2565, 195, 1395)
        ->setObjectName(QStringLiteral("Label2"));

    for (int i = 0; i < 10; ++i) txtfields.append(nullptr);
    const struct {
        const char* titulo;
        int arriba;
    } filas[] = {{"Rubro", 270}, {"Familia", 525}, {"Proveedor", 780}, {"Marca", 1020}};
    for (const DefinicionCampo& d : kCampos) {
        QWidget* padreCampo = (d.indice == 0 || d.indice == 9) ? Frame1 : Frame6;
        auto* campo = new QLineEdit(padreCampo);
        campo->setObjectName(QStringLiteral("txtfields_%1").arg(d.indice));
        campo->setProperty("NombreCampo", QString::fromLatin1(d.nombre));
        campo->setProperty("Tag", QString::fromLatin1(d.tag));
        campo->setMaxLength(d.largo);
        if (d.indice == 0) {
            campo->setGeometry(Rect(1485, 135, 615, 285));
        } else if (d.indice == 9) {
            campo->setGeometry(Rect(3960, 135, 615, 285));
        } else {
            const int fila = (d.indice - 1) / 2;
            const bool hasta = (d.indice - 1) % 2 == 1;
            campo->setGeometry(Rect(hasta ? 3150 : 900, filas[fila].arriba, 1245, 285));
        }
        campo->installEventFilter(this);
        txtfields[d.indice] = campo;
    }
    for (const auto& f : filas) {
        etiqueta(Frame6, QString::fromLatin1(f.titulo), 75, f.arriba + 45, 825);
        etiqueta(Frame6, QStringLiteral("Hasta"), 2325, f.arriba + 45, 825);
    }

    lstListasPrecios = new QListWidget(Frame2);
    lstListasPrecios->setObjectName(QStringLiteral("lstListasPrecios"));
    lstListasPrecios->setGeometry(Rect(75, 300, 4935, 960));
    lstListasPrecios->setSelectionMode(QAbstractItemView::MultiSelection);

    for (int i = 0; i < 8; ++i) {
        auto* opcion = new QRadioButton(FrmPrecios);
        opcion->setObjectName(QStringLiteral("OptClase_%1").arg(i));
        opcion->setText(QStringLiteral("CLASE %1").arg(i + 1));
        opcion->setGeometry(Rect(i < 4 ? 150 : 2625, 300 + 300 * (i % 4), 2400, 315));
        OptClase[i] = opcion;
    }
    OptClase[3]->setChecked(true);

    const char* grupos[] = {"Agrupado por Rubro", "Agrupado por Familia", "Agrupado por Proveedor",
                            "Sin Agrupamiento"};
    const int arribas[] = {300, 750, 1200, 1650};
    for (int i = 0; i < 4; ++i) {
        auto* opcion = new QRadioButton(QString::fromLatin1(grupos[i]), Frame5);
        opcion->setObjectName(QStringLiteral("OptGROUP_%1").arg(i));
        // As wide as the frame allows, so the longest caption fits.
        opcion->setGeometry(Rect(150, arribas[i], 1680, 315));
        OptGROUP[i] = opcion;
    }

    ChkArticulosEnOferta = new QCheckBox(QStringLiteral("&Articulos en Oferta"), this);
    ChkArticulosEnOferta->setObjectName(QStringLiteral("ChkArticulosEnOferta"));
    ChkArticulosEnOferta->setGeometry(Rect(5250, 2700, 1800, 330));

    // Tab order of the design: the two fields of the first frame, the filters, the grouping,
    // the offer box, the price classes, the list.
    QList<QWidget*> orden{txtfields[0], txtfields[9]};
    for (int i = 1; i <= 8; ++i) orden << txtfields[i];
    for (QRadioButton* o : OptGROUP) orden << o;
    orden << ChkArticulosEnOferta;
    for (QRadioButton* o : OptClase) orden << o;
    orden << lstListasPrecios;
    for (int i = 0; i + 1 < orden.size(); ++i) setTabOrder(orden[i], orden[i + 1]);

    AjustarTitulos();
}

// A caption wider than its control gets a smaller font, down to a legible minimum, so every
// caption shows whole whatever face the machine has.
void frmRp_Quenaro::AjustarTitulos() {
    auto ajustar = [](QWidget* control, const QString& texto, int margen) {
        QFont f = control->font();
        QString visible = texto;
        visible.remove(u'&');
        while (f.pixelSize() > 8 &&
               QFontMetrics(f).horizontalAdvance(visible) + margen > control->width()) {
            f.setPixelSize(f.pixelSize() - 1);
        }
        control->setFont(f);
    };
    for (QLabel* l : etiquetas) ajustar(l, l->text(), 0);
    for (QRadioButton* o : OptClase) ajustar(o, o->text(), 22);
    for (QRadioButton* o : OptGROUP) ajustar(o, o->text(), 22);
    ajustar(ChkArticulosEnOferta, ChkArticulosEnOferta->text(), 22);
}

frmRp_Quenaro::~frmRp_Quenaro() = default;

void frmRp_Quenaro::Cargar(const QString& lineaComando) {
    try {
        QString comando = lineaComando;
        QString conexion;
        IniciarSistema(false, comando, conexion, 3);
        Util().AplicarEstilo(this, false);
        AsignarIconoForm(this);
        TBarRep1->SetHabilitaConsulta(false);
        CargarChecks();
        CargarListasPrecios();
        OptGROUP[3]->setChecked(true);
        update();
    } catch (const ErrorEjecucion& e) {
        // Errors of the load are not the window's to handle: shown, and the program ends.
        ui().MsgBox(
            QStringLiteral("Error %1: %2").arg(e.Numero()).arg(db::OcultarClave(e.Descripcion())),
            16);
        TerminarPrograma(1);
    }
}

void frmRp_Quenaro::CargarChecks() {
    for (int i = 0; i < 8; ++i) {
        const QString titulo = Cfg(QStringLiteral("NOM_PCLASE%1").arg(i + 1));
        OptClase[i]->setText(Recortar(titulo).isEmpty() ? QStringLiteral("CLASE %1").arg(i + 1)
                                                        : titulo);
    }
    AjustarTitulos();
}

void frmRp_Quenaro::CargarListasPrecios() {
    lstListasPrecios->clear();
    db::Recordset rs;
    QString sql = QStringLiteral("SELECT IDLISTA, NOMBRE FROM V_MA_PRECIOSCAB WHERE TIPOLISTA='V'");
    DB().AbrirRecordset(sql, rs, nullptr, db::kCursorForwardOnly, db::kLockReadOnly, -1, true);
    if (rs.State() != db::kStateOpen) return;
    for (; !rs.Eof(); rs.MoveNext()) {
        lstListasPrecios->addItem(
            Util().FormatoCodigo(Util().SinNulo(rs[QStringLiteral("IDLISTA")]).ComoTexto(), 4) +
            QStringLiteral(" - ") +
            Recortar(Util().SinNulo(rs[QStringLiteral("NOMBRE")]).ComoTexto()));
    }
    DB().CierraRecordset(rs);
}

void frmRp_Quenaro::TBarRep1_BotonPulsado(const QString& clave) {
    const QString tecla = clave.toUpper();
    if (tecla == QLatin1String("PANTALLA") || tecla == QLatin1String("IMPRESORA")) {
        // A request already running is left alone; the second one is refused.
        if (Ocupado) return;
        MotorReportes().Destino = tecla == QLatin1String("PANTALLA")
                                      ? CMotorReportes::DestinoPantalla
                                      : CMotorReportes::DestinoImpresora;
        Ocupado = true;
        try {
            EmitirReporte();
        } catch (const ErrorEjecucion& e) {
            // Errors of a request are not the window's to handle: shown, and the program ends.
            Ocupado = false;
            ui().MsgBox(QStringLiteral("Error %1: %2")
                            .arg(e.Numero())
                            .arg(db::OcultarClave(e.Descripcion())),
                        estilo::kOk | estilo::kCritico);
            TerminarPrograma(1);
        }
        Ocupado = false;
    } else if (tecla == QLatin1String("CONSULTAR")) {
        ConsultarCampo();
    } else if (tecla == QLatin1String("CERRAR")) {
        Descargar();
    }
}

void frmRp_Quenaro::ConsultarCampo() {
    if (CampoActual < 0 || CampoActual >= txtfields.size()) return;
    const int indice = CampoActual;
    QLineEdit* campo = txtfields[indice];
    const ConsultaDeCampo* consulta = ConsultaDelTag(Recortar(campo->property("Tag").toString()));
    if (consulta == nullptr) return;
    Lib_ClsCons3& motor = Consultas();
    motor.CampoDevuelto = QString::fromLatin1(consulta->devuelto);
    ListaCampos ninguno;
    QString campoBusqueda;
    QString where;
    motor.ConsultaSearch(QString::fromLatin1(consulta->sql), ninguno, QString(), campoBusqueda,
                         where, QString(), consulta->arbol, QString());
    campo->setText(Recortar(Util().SinNulo(motor.ValorDevuelto).ComoTexto()));
    // Enter, as if the user had pressed it in the field: a "Desde" value goes to its "Hasta".
    int tecla = 13;
    CampoTeclaAbajo(indice, tecla);
    int caracter = 13;
    CampoTeclaPresionada(indice, caracter);
}

void frmRp_Quenaro::EmitirReporte() {
    // 1. The reference list is required.
    const int indice = Controles().IndiceControl(
        QStringLiteral("listadesde"), QList<QWidget*>(txtfields.begin(), txtfields.end()));
    if (indice < 0 || Recortar(txtfields[indice]->text()).isEmpty()) {
        ui().MsgBox(QStringLiteral("Debe ingresar una lista de precios!"), 0, Ui::TituloPrograma());
        return;
    }
    // 2. The price class.
    qint16 clase = 1;
    for (int i = 0; i < 8; ++i) {
        if (OptClase[i]->isChecked()) {
            clase = static_cast<qint16>(i + 1);
            break;
        }
    }
    // 3. The first four selected lists, in list order.
    std::array<QString, 5> listas;
    int ocupadas = 0;
    for (int i = 0; i < lstListasPrecios->count() && ocupadas < 4; ++i) {
        QListWidgetItem* entrada = lstListasPrecios->item(i);
        lstListasPrecios->setCurrentItem(entrada, QItemSelectionModel::NoUpdate);
        if (!entrada->isSelected()) continue;
        const QString texto = entrada->text();
        const int guion = texto.indexOf(u'-');
        listas[ocupadas++] = Recortar(guion < 0 ? texto : texto.left(guion));
    }
    // 4. The margin table. One request at a time per user key, decided by the database: two
    // runs of one key would delete and mix each other's rows. The lock is kept until the report
    // has read the rows, and its lease is renewed while the request runs.
    db::BloqueoNombrado bloqueo;
    try {
        if (!bloqueo.Tomar(DB().gCnn, QStringLiteral("margenes|") + ClaveUsuario())) {
            ui().MsgBox(QStringLiteral(
                            "No se puede emitir el informe: ya hay un informe en curso para este "
                            "usuario. Espere a que termine y vuelva a intentarlo."),
                        estilo::kOk | estilo::kExclamacion, QStringLiteral("Aviso al Operador"));
            return;
        }
    } catch (const ErrorEjecucion& e) {
        ui().MsgBox(QStringLiteral("No se puede emitir el informe: %1")
                        .arg(db::OcultarClave(e.Descripcion())),
                    estilo::kOk | estilo::kCritico, QStringLiteral("Aviso al Operador"));
        return;
    }
    bool perdido = false;
    QTimer renovacion;
    renovacion.setInterval(db::BloqueoNombrado::kSegundosRenovacion * 1000);
    connect(&renovacion, &QTimer::timeout, [&] {
        try {
            if (!bloqueo.Renovar()) perdido = true;
        } catch (const ErrorEjecucion&) {
            // A renewal that fails is tried again; the lease is long enough for that.
        }
    });
    renovacion.start();

    bool fallida = false;
    if (VerificaCampos(*this, clase, listas, &fallida)) return;
    if (fallida || perdido) {
        // What is stored is not the answer to this request: no report is better than a wrong
        // one (it would show part of the articles, or another request's rows, under these
        // headings).
        ui().MsgBox(perdido ? QStringLiteral("No se emitió el informe: otro informe de este "
                                             "usuario ocupó la tabla de márgenes mientras se "
                                             "generaba.")
                            : QStringLiteral("No se emitió el informe: la generación de la tabla "
                                             "de márgenes terminó por un error."),
                    estilo::kOk | estilo::kExclamacion, QStringLiteral("Aviso al Operador"));
        return;
    }
    emit TablaGenerada();

    // 5. The company formula. Values are written as quoted texts of the formula language with
    // inner quotes doubled, so a name with an apostrophe stays a text.
    const QString empresa =
        QStringLiteral("Nombreempresa = ") + LiteralFormula(Cfg(QStringLiteral("NOMBRE")));
    // 6. The runner's settings.
    CMotorReportes& motor = MotorReportes();
    motor.Ajuste1 = true;
    motor.Ajuste2 = true;
    motor.Ajuste3 = true;
    // 7. The formulas: the reference list, the compared lists, their count, the grouping.
    QStringList formulas(16);
    int n = 1;
    formulas[0] = QStringLiteral("Lista1=") + LiteralFormula(Campo(QStringLiteral("ListaDesde")));
    for (int i = 0; i < lstListasPrecios->count() && n < 5; ++i) {
        QListWidgetItem* entrada = lstListasPrecios->item(i);
        lstListasPrecios->setCurrentItem(entrada, QItemSelectionModel::NoUpdate);
        if (!entrada->isSelected()) continue;
        const QString texto = entrada->text();
        const int guion = texto.indexOf(u'-');
        ++n;
        formulas[n - 1] = QStringLiteral("Lista%1=").arg(n) +
                          LiteralFormula(Recortar(guion < 0 ? texto : texto.left(guion)));
    }
    formulas[n] = QStringLiteral("CantListasPrecios=%1").arg(n);
    QString reporte = QStringLiteral("RP_Quenaro");
    const QString separador = QStringLiteral("+\"   \"+ ");
    if (OptGROUP[0]->isChecked()) {
        formulas[n + 1] = QStringLiteral("GRUPO={v_ta_rubros.idrubro}") + separador +
                          QStringLiteral("{v_ta_rubros.descripcion}");
        formulas[n + 2] = QStringLiteral("Agrupamiento='Por Rubro'");
    } else if (OptGROUP[1]->isChecked()) {
        formulas[n + 1] = QStringLiteral("GRUPO={v_ta_familias.idfamilia}") + separador +
                          QStringLiteral("{v_ta_familias.descripcion}");
        formulas[n + 2] = QStringLiteral("Agrupamiento='Por Familia'");
    } else if (OptGROUP[2]->isChecked()) {
        formulas[n + 1] = QStringLiteral("GRUPO={ma_cuentas.codigo}") + separador +
                          QStringLiteral("{ma_cuentas.descripcion}");
        formulas[n + 2] = QStringLiteral("Agrupamiento='Por Proveedor'");
    } else {
        reporte = QStringLiteral("RP_Quenaro_SinGrupo");
        formulas[n + 2] = QStringLiteral("Agrupamiento='Sin Agrupamiento'");
    }
    // 8. to 12. The run, restricted to this user's rows.
    motor.AsignarFormulas(formulas, 5);
    QString seleccion = QStringLiteral("{aux_articulos.usuario}=") + LiteralFormula(ClaveUsuario());
    QString archivo = NombreReporte(reporte, QString(), nullptr, QString());
    QStringList arreglo{QString()};
    QString conexion = gCadenaDSN;
    QString f1 = empresa, vacio2, vacio3, vacio4, vacio5, t1, t2, t3;
    try {
        motor.Ejecutar(archivo, arreglo, seleccion, conexion, f1, vacio2, vacio3, vacio4, vacio5,
                       t1, t2, t3);
    } catch (const ErrorEjecucion& e) {
        // A report that cannot be rendered (layout, printer, output file) is told to the user;
        // the rows stay stored and the window stays open for another try.
        ui().MsgBox(db::OcultarClave(e.Descripcion()), estilo::kOk | estilo::kCritico,
                    QStringLiteral("Aviso al Operador"));
    }
    motor.Finalizar(20);
}

QString frmRp_Quenaro::LiteralFormula(const QString& valor) {
    return u'\'' + QString(valor).replace(u'\'', QStringLiteral("''")) + u'\'';
}

void frmRp_Quenaro::Descargar() {
    if (descargando_) return;
    descargando_ = true;
    Silencioso([&] { Util().CerrarVentana(this, QString()); });
    Silencioso([&] { hide(); });
    TerminarPrograma(0);
}

void frmRp_Quenaro::closeEvent(QCloseEvent* evento) {
    evento->accept();
    Descargar();
}

int frmRp_Quenaro::IndiceCampo(const QString& nombre) const {
    return Controles().IndiceControl(nombre, QList<QWidget*>(txtfields.begin(), txtfields.end()));
}

QString frmRp_Quenaro::Campo(const QString& nombre) const {
    const int i = IndiceCampo(nombre);
    return i < 0 ? QString() : Recortar(txtfields[i]->text());
}

// ---- Field events ---------------------------------------------------------------------------

void frmRp_Quenaro::CampoRecibeFoco(int indice) {
    CampoActual = indice;
    // The lookup button is offered only where a lookup would open.
    TBarRep1->SetHabilitaConsulta(TieneConsulta(txtfields[indice]));
    QPalette p = txtfields[indice]->palette();
    p.setColor(QPalette::Base, ColorSuite(gColorFondo));
    p.setColor(QPalette::Text, ColorSuite(gColorLetra));
    txtfields[indice]->setPalette(p);
}

void frmRp_Quenaro::CampoPierdeFoco(int indice) {
    QPalette p = txtfields[indice]->palette();
    p.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xFF));
    p.setColor(QPalette::Text, QColor(0, 0, 0));
    txtfields[indice]->setPalette(p);
}

void frmRp_Quenaro::CampoTeclaAbajo(int indice, int& tecla) {
    Controles().TeclaCampoAbajo(tecla);
    TBarRep1->TeclaPresionada(tecla);
}

void frmRp_Quenaro::CampoTeclaPresionada(int indice, int& codigo) {
    QLineEdit* campo = txtfields[indice];
    Controles().TeclaCampo(campo, codigo);
    const QString nombre = campo->property("NombreCampo").toString();
    // Enter in a "Desde" field gives its "Hasta" partner the same text, selected; the reference
    // list is left out because the field after it is a "Desde" field.
    if (codigo == 13 && ContieneTexto(nombre, QStringLiteral("desde")) && indice != 0 &&
        indice + 1 < txtfields.size()) {
        QLineEdit* hasta = txtfields[indice + 1];
        hasta->setText(campo->text());
        hasta->setSelection(0, hasta->text().size());
    }
}

bool frmRp_Quenaro::eventFilter(QObject* objeto, QEvent* evento) {
    const int indice = txtfields.indexOf(qobject_cast<QLineEdit*>(objeto));
    if (indice < 0) return QWidget::eventFilter(objeto, evento);
    switch (evento->type()) {
        case QEvent::FocusIn:
            CampoRecibeFoco(indice);
            break;
        case QEvent::FocusOut:
            CampoPierdeFoco(indice);
            break;
        case QEvent::MouseButtonPress: {
            CampoActual = indice;
            if (static_cast<QMouseEvent*>(evento)->button() == Qt::RightButton &&
                TieneConsulta(txtfields[indice])) {
                ConsultarCampo();
                return true;
            }
            break;
        }
        case QEvent::ContextMenu:
            // The right click opens the lookup, not the edit menu.
            if (TieneConsulta(txtfields[indice])) return true;
            break;
        case QEvent::KeyPress: {
            auto* tecla = static_cast<QKeyEvent*>(evento);
            int codigo = tecla->key();
            CampoTeclaAbajo(indice, codigo);
            if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
                int caracter = 13;
                CampoTeclaPresionada(indice, caracter);
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QWidget::eventFilter(objeto, evento);
}

}  // namespace margenes
