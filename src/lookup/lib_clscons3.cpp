/*
 * Builds and runs the program's lookups. The option lookups fill a Lib_FrmCons3 by hand through
 * PrepararLista, add one row per text and size the window with MostrarLista. ConsultaSearch
 * composes a SELECT from a ready statement, from a stored definition (BuscarMascara) or from the
 * table's own columns, and hands it to the list or tree window. It then copies back what the user
 * chose into ValorDevuelto, Valores and Cantidades. The engine's Checks, CampoDevuelto and the
 * caller's column list are cleared after every lookup, so each call has to set them again.
 */
#include "lookup/lib_clscons3.h"

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTextStream>
#include <memory>

#include "db/db_dll.h"
#include "lookup/archivos.h"
#include "lookup/definiciones.h"
#include "lookup/lib_frmcons3.h"
#include "lookup/lib_frmcons3tree.h"
#include "lookup/modelo_consulta.h"
#include "platform/db/recordset.h"
#include "platform/ui/ui.h"
#include "runtime/paso.h"
#include "runtime/texto.h"
#include "startup/config_store.h"
#include "startup/suite_library.h"

namespace margenes {

namespace {

constexpr int kTwipsPorPixel = 15;
constexpr int kFilasPredeterminadas = 1000;

// A stock colour: the configured number, 0 when the key holds nothing.
Valor NivelStock(const char* clave) {
    // Example: a key holding "255" gives Valor("255"); an empty key gives Valor(0).
    const QString valor = Cfg(QString::fromLatin1(clave));
    return valor.isEmpty() ? Valor(0) : Valor(valor);
}

int AnchoPantallaTwips() {
    const QScreen* pantalla = QGuiApplication::primaryScreen();
    // Without a primary screen the width is 0, and MostrarLista then shrinks the window to zero
    // width.
    return pantalla != nullptr ? pantalla->geometry().width() * kTwipsPorPixel : 0;
}

// Steps 1 to 3 of the option lookups: the window loaded without data, one column.
void PrepararLista(Lib_FrmCons3& v, const QString& titulo, bool marcas) {
    Silencioso([&] {
        v.SQL.clear();
        // With SQL empty, Cargar returns before reading any statement, so the window is built with
        // no rows and the option rows can be added by hand.
        v.AsegurarCarga();
    });
    Silencioso([&] {
        v.setWindowTitle(titulo);
        v.CmdNueva->hide();
        v.OrdenarPorLwv = true;
        v.SQL.clear();
        v.gConnString.clear();
        v.CampoDevuelto = titulo;
        v.CheckBoxes = marcas;
        v.Modelo().SetMarcable(marcas);
    });
    Silencioso([&] {
        // The single search box spans the whole list, as there is only one column.
        v.CmbSearch.value(0)->setFixedWidth(v.ListView1->width());
        v.Modelo().LimpiarColumnas();
        v.Modelo().AgregarColumna(titulo);
        v.ListView1->setColumnWidth(0, v.ListView1->width());
    });
}

// Steps 5 and 6: the width of the longest text, the modal display.
void MostrarLista(Lib_FrmCons3& v, qsizetype masLarga) {
    Silencioso([&] {
        // Each letter counts as 120 twips and the result is capped at the screen width. Example: a
        // longest text of 30 letters gives 3600 twips, which is 240 pixels.
        const qint64 ancho = qint64(masLarga) * 120;
        const int pantalla = AnchoPantallaTwips();
        v.resize(int((ancho < pantalla ? ancho : pantalla) / kTwipsPorPixel), v.height());
    });
    Silencioso([&] { v.update(); });
    Silencioso([&] { ui().ShowModal(&v); });
}

// The column list of a definition: bars become commas, one leading and one trailing comma go.
QString ColumnasDeDefinicion(const QString& campos) {
    // Example: "|DESCRIPCION|IDARTICULO|" becomes ",DESCRIPCION,IDARTICULO," and then
    // "DESCRIPCION,IDARTICULO"; a definition with no columns selects "*".
    QString columnas =
        Recortar(Util().QuitarCaracteres(campos, QStringLiteral("|"), QStringLiteral(",")));
    if (columnas.startsWith(u',')) columnas.remove(0, 1);
    if (columnas.endsWith(u',')) columnas.chop(1);
    return columnas.isEmpty() ? QStringLiteral("*") : columnas;
}

// These columns are skipped by the default rule unless the table is one of the two listed there.
bool EsCampoDeAuditoria(const QString& campo) {
    return IgualTexto(campo, QStringLiteral("ID")) ||
           IgualTexto(campo, QStringLiteral("FECHAHORA_MODIFICACION")) ||
           IgualTexto(campo, QStringLiteral("FECHAHORA_GRABACION"));
}

// A column with one of these names becomes the search and ordering field of the default rule.
bool EsCampoDescriptivo(const QString& campo) {
    return IgualTexto(campo, QStringLiteral("DESCRIPCION")) ||
           IgualTexto(campo, QStringLiteral("NOMBRE")) ||
           IgualTexto(campo, QStringLiteral("DETALLE"));
}

}  // namespace

Lib_ClsCons3::Lib_ClsCons3() {
    CmpsDevueltos = QStringList();
    Valores = QList<Valor>();
    Silencioso([&] { MuestraStock = Cfg(QStringLiteral("MostrarStockenConsultas")); });
    Silencioso([&] { StkNivel1 = NivelStock("Stk_Nivel1"); });
    Silencioso([&] { StkNivel2 = NivelStock("Stk_Nivel2"); });
    Silencioso([&] { StkNivel3 = NivelStock("Stk_Nivel3"); });
    Silencioso([&] { StkNivel4 = NivelStock("Stk_Nivel4"); });
    Silencioso([&] {
        // Only a value equal to "SI" turns on the anywhere search; any other value, or a missing
        // key, means a search from the start of the column.
        usaConsultaLike_ = IgualTexto(Cfg(QStringLiteral("UsaConsultaLike")), QStringLiteral("SI"));
    });
}

QString Lib_ClsCons3::MenuOpciones(const QString& Titulo, const QStringList& Opc) {
    Lib_FrmCons3 ventana;
    PrepararLista(ventana, Titulo, false);
    // The title's length seeds the width, so a short list is never narrower than its title.
    qsizetype masLarga = Titulo.size();
    for (const QString& opcion : Opc) {
        Silencioso([&] {
            ventana.Modelo().AgregarFila({opcion});
            masLarga = std::max(masLarga, opcion.size());
        });
    }
    MostrarLista(ventana, masLarga);
    QString resultado;
    Silencioso([&] { resultado = ventana.ValorDevuelto.ComoTexto(); });
    return resultado;
}

QString Lib_ClsCons3::CheckOpciones(const QString& Titulo, const ListaCampos&,
                                    const QStringList& Opc) {
    Lib_FrmCons3 ventana;
    PrepararLista(ventana, Titulo, true);
    qsizetype masLarga = Titulo.size();
    for (const QString& opcion : Opc) {
        Silencioso([&] {
            // The first character is the mark and is left out of the shown text. Example: "1Norte"
            // shows "Norte" marked, "0Sur" shows "Sur" unmarked. The width still counts the full
            // option.
            ventana.Modelo().AgregarFila({opcion.mid(1)}, opcion.startsWith(u'1'));
            masLarga = std::max(masLarga, opcion.size());
        });
    }
    MostrarLista(ventana, masLarga);
    // The window's Valores hold the texts of the marked rows, put there by its Aceptar in mark
    // mode.
    Silencioso([&] { Valores = ventana.Valores; });
    return QString();
}

QString Lib_ClsCons3::ConsultaDesdeArchivo(const QString& Titulo, const QString& QueArchivo,
                                           const QString&) {
    // ExisteArchivo strips the double quotes itself, and the same stripping is repeated below
    // before the file is read.
    if (!ExisteArchivo(QueArchivo)) {
        ui().MsgBox(QStringLiteral("No existe el archivo ") + QueArchivo +
                        QStringLiteral(" que desea consultar consulta "),
                    estilo::kOk);
        return QString();
    }
    Lib_FrmCons3 ventana;
    PrepararLista(ventana, Titulo, false);
    qsizetype masLarga = Titulo.size();
    Silencioso([&] {
        QString ruta = QueArchivo;
        QFile archivo(ruta.remove(u'"'));
        // A file that exists but cannot be opened as text still shows the window, with no rows.
        if (!archivo.open(QIODevice::ReadOnly | QIODevice::Text)) return;
        QTextStream lector(&archivo);
        lector.setEncoding(QStringConverter::Latin1);
        while (!lector.atEnd()) {
            const QString linea = lector.readLine();
            ventana.Modelo().AgregarFila({linea});
            masLarga = std::max(masLarga, linea.size());
        }
    });
    MostrarLista(ventana, masLarga);
    QString resultado;
    Silencioso([&] { resultado = ventana.ValorDevuelto.ComoTexto(); });
    return resultado;
}

void Lib_ClsCons3::ConsultaSearch(const QString& SQL, bool TreeView) {
    ListaCampos ninguno;
    QString campoBusqueda;
    QString where;
    ConsultaSearch(SQL, ninguno, QString(), campoBusqueda, where, QString(), TreeView, QString());
}

void Lib_ClsCons3::ConsultaSearch(const QString& SQL, ListaCampos& CmpsDevueltos,
                                  const QString& Clave, QString& CampoBusqueda, QString& Where,
                                  const QString& SentenciaOpcional, bool TreeView,
                                  const QString& ValoresDefault) {
    // 1. Row limit. A limit below one would make every statement fail; it reads as no limit set.
    qint64 n = kFilasPredeterminadas;
    // Example: TopConsArt "250" gives TOP 250; blank, "0" or "-5" give TOP 1000.
    Silencioso([&] {
        const double tope = ValorNumericoTexto(Cfg(QStringLiteral("TopConsArt")));
        n = tope == 0 ? kFilasPredeterminadas : Valor(tope).ComoEntero();
        if (n < 1) n = kFilasPredeterminadas;
    });

    // 2. Where normalisation.
    Silencioso([&] {
        // Example: "a=1" becomes " (a=1) ". A condition of one character, or one already starting
        // with a bracket, is left as is. The caller sees the bracketed text.
        if (Recortar(Where).size() > 1 && !Where.startsWith(u'(')) {
            Where = QStringLiteral(" (") + Where + QStringLiteral(") ");
        }
    });

    // 3 to 6. The statement.
    QString sentencia;
    bool reglaPredeterminada = false;
    std::optional<MascaraConsulta> mascara;
    Silencioso([&] {
        if (ContieneTexto(SQL, QStringLiteral("SELECT"))) {
            // 4. The caller's statement.
            sentencia = SQL;
            // The caller's statement is switched to the VT_ view of articles, the same one the
            // definition path uses.
            if (ContieneTexto(sentencia, QStringLiteral("V_MA_ARTICULOS"))) {
                sentencia = Util().ReemplazarTexto(sentencia, QStringLiteral("V_MA_ARTICULOS"),
                                                   QStringLiteral("VT_MA_ARTICULOS"));
            }
            if (!Recortar(Where).isEmpty()) {
                // The WHERE keyword is added only when the condition does not already contain the
                // word, and the prefixed text is written back to the caller's Where.
                if (!ContieneTexto(Where, QStringLiteral("where"))) {
                    Where = QStringLiteral(" WHERE ") + Where;
                }
                sentencia += Where;
            }
        } else if (!gUsarMascarasConsultas) {
            reglaPredeterminada = true;
        } else {
            // A name with no matching definition falls back to the default rule, as it does when
            // definitions are turned off.
            mascara = BuscarMascara(gRutaMascaraConsultas, SQL);
            reglaPredeterminada = !mascara.has_value();
        }
    });

    if (mascara) {
        // 5. The statement of a definition.
        QString tabla, columnas, condicion;
        Silencioso([&] { tabla = Recortar(mascara->Tabla); });
        Silencioso([&] { columnas = ColumnasDeDefinicion(mascara->Campos); });
        // A caller's CampoBusqueda is kept. Otherwise it becomes the first listed column:
        // "DESCRIPCION,IDARTICULO" gives "DESCRIPCION". A single-column definition shows a message
        // and opens no window.
        if (CampoBusqueda.isEmpty()) {
            if (!columnas.contains(u',')) {
                ui().MsgBox(QStringLiteral("Debe configurar la consulta para esta tabla"),
                            estilo::kOk + estilo::kInformacion,
                            QStringLiteral("Aviso al operador"));
                return;
            }
            CampoBusqueda = columnas.left(columnas.indexOf(u','));
        }
        Silencioso([&] {
            // The definition's Filtro is the administrator's SQL and goes as written.
            condicion = Recortar(mascara->Filtro);
            // The caller's Where is used only when the definition has no Filtro of its own.
            if (condicion.isEmpty() && !Recortar(Where).isEmpty()) condicion = Where;
        });
        Silencioso([&] {
            if (IgualTexto(tabla, QStringLiteral("VT_PROVEEDORES")) ||
                IgualTexto(tabla, QStringLiteral("VT_CLIENTES"))) {
                // These defaults apply only when neither the definition's Filtro nor the caller's
                // Where gave a condition.
                if (condicion.isEmpty()) condicion = QStringLiteral("Dada_De_Baja = 0");
            } else if (IgualTexto(tabla, QStringLiteral("V_MA_ARTICULOS"))) {
                tabla = QStringLiteral("VT_MA_ARTICULOS");
                if (condicion.isEmpty()) condicion = QStringLiteral("SUSPENDIDO = 0");
            }
        });
        Silencioso([&] {
            const QString donde =
                Recortar(condicion).isEmpty() ? QString() : QStringLiteral(" WHERE ");
            if (!CampoBusqueda.isEmpty()) {
                // Example: SELECT TOP 1000 DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS
                // with(nolock) WHERE SUSPENDIDO = 0 ORDER BY DESCRIPCION.
                sentencia = QStringLiteral("SELECT TOP ") + QString::number(n) + u' ' + columnas +
                            QStringLiteral(" FROM ") + tabla + QStringLiteral("  with(nolock) ") +
                            donde + condicion + QStringLiteral(" ORDER BY ") + CampoBusqueda;
            } else {
                sentencia = QStringLiteral("SELECT TOP ") + QString::number(n) + u' ' + columnas +
                            QStringLiteral(" FROM ") + tabla + QStringLiteral(" with(nolock) ") +
                            donde + condicion;
            }
        });
    } else if (reglaPredeterminada) {
        // 6. The default rule over the table's own columns.
        if (!SentenciaOpcional.isEmpty()) {
            // A SentenciaOpcional goes as written: the caller's Where and the row limit are not
            // added to it.
            sentencia = SentenciaOpcional;
        } else {
            QString columnas;
            if (IgualTexto(SQL, QStringLiteral("V_TA_DEPOSITO"))) {
                // The trailing comma of this fixed list is removed with the others further down.
                columnas = QStringLiteral("Descripcion,IdDeposito,UnidadNegocio,");
                CampoBusqueda = QStringLiteral("IDDEPOSITO");
            } else {
                const bool conAuditoria = IgualTexto(SQL, QStringLiteral("v_mv_mutuales")) ||
                                          IgualTexto(SQL, QStringLiteral("V_MV_TROPA_STOCK"));
                db::Recordset rs;
                Silencioso([&] {
                    // One sample row is opened only to read the column names.
                    QString muestra = QStringLiteral("select top 1 * from ") + SQL;
                    DB().AbrirRecordset(muestra, rs);
                });
                Silencioso([&] {
                    const db::Fields campos = rs.Fields();
                    bool primero = true;
                    // Audit columns are dropped unless the table is one of the two listed, and
                    // then they become the search field. The first column kept, and any later
                    // descriptive one, overwrite CampoBusqueda, including a value the caller
                    // passed. A skipped first column leaves `primero` set for the next one. Each
                    // name is put in front of the list, so fields A, B, C give "C,B,A,".
                    for (int i = 0; i < campos.Count(); ++i) {
                        const QString nombre = campos.Item(i).Name();
                        if (EsCampoDeAuditoria(nombre)) {
                            if (!conAuditoria) continue;
                            CampoBusqueda = nombre;
                        } else if (EsCampoDescriptivo(nombre) || primero) {
                            CampoBusqueda = nombre;
                        }
                        primero = false;
                        columnas = nombre + u',' + columnas;
                    }
                });
                Silencioso([&] { DB().CierraRecordset(rs); });
            }
            Silencioso([&] {
                // With no column names read (the sample failed or the table has no fields), every
                // column is selected.
                if (columnas.isEmpty()) {
                    columnas = QStringLiteral(" * ");
                } else {
                    columnas.chop(1);
                }
                // Where was already bracketed in step 2; the leading blank keeps it apart from
                // WHERE.
                const QString condicion = u' ' + Where;
                sentencia =
                    QStringLiteral("SELECT TOP ") + QString::number(n) + u' ' + columnas +
                    QStringLiteral(" FROM ") + SQL +
                    (Recortar(condicion).isEmpty() ? QString() : QStringLiteral(" WHERE ")) +
                    condicion + QStringLiteral(" ORDER BY ") + CampoBusqueda;
            });
        }
    }

    if (TreeView) {
        // 7. The tree window.
        auto arbol = std::make_unique<Lib_FrmCons3Tree>();
        Silencioso([&] {
            arbol->SQL = sentencia;
            arbol->CampoDevuelto = CampoDevuelto;
            arbol->CheckBoxes = Checks;
        });
        // Valores is reset before the display, so a lookup that sets nothing leaves it a null
        // reference.
        Silencioso([&] { Valores.reset(); });
        Silencioso([&] {
            arbol->AsegurarCarga();
            ui().ShowModal(arbol.get());
        });
        Silencioso([&] {
            ValorDevuelto = arbol->ValorDevuelto;
            Valores = arbol->Valores;
            // Checks is turned off after every lookup; a caller wanting marks sets it again each
            // time.
            Checks = false;
        });
    } else {
        // 8. The list window.
        auto lista = std::make_unique<Lib_FrmCons3>();
        Lib_FrmCons3& v = *lista;
        Silencioso([&] {
            v.StkNivel1 = StkNivel1;
            v.StkNivel2 = StkNivel2;
            v.StkNivel3 = StkNivel3;
            v.StkNivel4 = StkNivel4;
            v.MuestraStock = MuestraStock;
            v.CfgUsaConsultaLIKE = usaConsultaLike_;
        });
        Silencioso(
            [&] { v.OrdenarPorLwv = !ContieneTexto(sentencia, QStringLiteral("ORDER BY")); });
        Silencioso([&] {
            v.FiltroInicial = Clave;
            v.CampoBusqueda = CampoBusqueda;
        });
        Silencioso([&] {
            // The connection text is taken from DB() on first use and kept in the engine for later
            // lookups.
            if (gConnString.isEmpty()) gConnString = DB().gConnString;
        });
        Silencioso([&] {
            v.SQL = sentencia;
            v.gConnString = gConnString;
            v.CampoDevuelto = CampoDevuelto;
            v.CheckBoxes = Checks;
            v.UsaCantidades = UsaCantidades;
            v.ValoresDefault = ValoresDefault;
        });
        Silencioso([&] {
            // All result collections are reset so that a cancelled lookup leaves them null; the
            // caller's list is then given to the window, which reads it in Aceptar.
            Valores.reset();
            Cantidades.reset();
            v.CmpsDevueltos.reset();
            v.Valores.reset();
            v.Cantidades.reset();
            v.CmpsDevueltos = CmpsDevueltos;
        });
        Silencioso([&] {
            // Loading ahead lets DesmarcarTodo clear the marks Leer set from ValoresDefault. The
            // following AsegurarCarga then finds the window loaded and does not read the statement
            // again.
            if (Checks) {
                v.AsegurarCarga();
                v.DesmarcarTodo();
            }
        });
        Silencioso([&] {
            v.AsegurarCarga();
            ui().ShowModal(&v);
        });
        Silencioso([&] {
            Checks = false;
            Valores = v.Valores;
            Cantidades = v.Cantidades;
            ValorDevuelto = v.ValorDevuelto;
            v.CampoDevuelto.clear();
        });
    }

    // 9. Clean-up.
    CampoDevuelto.clear();
    // The caller's list is emptied before its reference is dropped.
    if (CmpsDevueltos) CmpsDevueltos->clear();
    CmpsDevueltos.reset();
}

Lib_ClsCons3& Consultas() {
    // Built on the first call, which is when the configuration keys are read.
    static Lib_ClsCons3 instancia;
    return instancia;
}

}  // namespace margenes
