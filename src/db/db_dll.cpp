// DB_Dll: the connection, its reopening after a loss, and the recordset life cycle.
#include "db/db_dll.h"

#include <QComboBox>
#include <QLineEdit>
#include <functional>

#include "db/dialect.h"
#include "db/errors.h"
#include "platform/db/codigos.h"
#include "platform/db/fabrica.h"
#include "platform/ui/ui.h"
#include "runtime/carpeta.h"
#include "runtime/fin.h"
#include "runtime/paso.h"
#include "runtime/texto.h"
#include "startup/frm_acceso.h"

namespace margenes {

namespace {

const QString kCR = QStringLiteral("\r");
const QString kCRLF = QStringLiteral("\r\n");

// Every exception reaches the reactions as an ErrorEjecucion. Own errors keep their number, and
// anything else becomes kErrorInterno with what() as its description.
ErrorEjecucion ComoError(const std::exception& e) {
    if (const auto* propio = dynamic_cast<const ErrorEjecucion*>(&e)) return *propio;
    return ErrorEjecucion(err::kErrorInterno, QString::fromUtf8(e.what()));
}

// Runs steps[i..] in order. On an error, `reaccion` decides: repeat the failed step, go on with
// the next one, or leave.
enum class Accion { Repetir, Seguir, Salir };
// Correr advances the index only when a step succeeds or the reaction answers Seguir. Repetir
// leaves the index unchanged, so the same step runs again, and a reaction that always answers
// Repetir never ends. The steps share state only through their captures, so each step sees what
// earlier ones set. An empty list returns at once.
void Correr(const std::vector<std::function<void()>>& pasos,
            const std::function<Accion(const ErrorEjecucion&)>& reaccion) {
    for (size_t i = 0; i < pasos.size();) {
        try {
            pasos[i]();
            ++i;
        } catch (const std::exception& e) {
            switch (reaccion(ComoError(e))) {
                case Accion::Repetir:
                    break;
                case Accion::Seguir:
                    ++i;
                    break;
                case Accion::Salir:
                    return;
            }
        }
    }
}

}  // namespace

DB_Dll::DB_Dll() = default;
DB_Dll::~DB_Dll() = default;

// DB and DBEstadisticas are two separate function-local statics. Each is built on its first call
// and returned on every later call.
DB_Dll& DB() {
    static DB_Dll instancia;
    return instancia;
}

DB_Dll& DBEstadisticas() {
    static DB_Dll instancia;
    return instancia;
}

// Returns gConnString as db::OcultarClave turns it; the stored string itself is not changed.
QString DB_Dll::TextoConexionOculto() const {
    return db::OcultarClave(gConnString);
}

// Closes only a connection that is not closed, ignoring any error from it, then clears the
// provider errors and every connection field. gIgnoraPassWord is left as it was.
void DB_Dll::Reiniciar() {
    Silencioso([&] {
        if (gCnn.State() != db::kStateClosed) gCnn.Close();
    });
    gCnn.Errors().Clear();
    gOpenFlag = false;
    gEsAdmin = false;
    gProveedor.clear();
    gServidor.clear();
    gDBName.clear();
    gUsuario.clear();
    gUserPassWord.clear();
    gConnString.clear();
    gExtended.clear();
    gLogErr.clear();
}

// A '#' anywhere in gServidor picks the Oracle form, which uses gDBName as Data Source and leaves
// out gServidor and gExtended. For example, server "SRV#" and database "X" give
// "Provider=OraOLEDB.Oracle.1;Data Source=X;User Id=…". Otherwise the provider comes from
// DB().pSQLOLEDB() even on the DBEstadisticas instance, and gExtended is appended last.
void DB_Dll::ArmarCadenaServidor() {
    if (gServidor.contains(u'#')) {
        gConnString = QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=") + gDBName +
                      QStringLiteral(";User Id=") + gUsuario + QStringLiteral(";Password=") +
                      gUserPassWord + QStringLiteral(";");
        return;
    }
    gConnString = QStringLiteral("PROVIDER=") + DB().pSQLOLEDB() + QStringLiteral(";") +
                  QStringLiteral("Server=") + gServidor + QStringLiteral(";") +
                  QStringLiteral("Database =") + gDBName + QStringLiteral(";") +
                  QStringLiteral("UId=") + gUsuario + QStringLiteral(";") + QStringLiteral("Pwd=") +
                  gUserPassWord + QStringLiteral(";") + gExtended;
}

// The dialog starts with the stored values, and the platform list is always reset to its first
// entry. On accept, any later entry selects Oracle and appends '#' to the server, so
// ArmarCadenaServidor builds the Oracle form: "SRV" becomes "SRV#". On cancel only gOpenFlag
// changes.
void DB_Dll::PedirParametros() {
    frmAcceso ventana;
    ventana.TxtDbName->setText(gDBName);
    ventana.TxtServidor->setText(gServidor);
    ventana.TxtUserId->setText(gUsuario);
    ventana.TxtUserPassword->setText(gUserPassWord);
    ventana.CboPlataformaDB->setCurrentIndex(0);
    ui().ShowModal(&ventana);
    if (ventana.Aceptar) {
        gOpenFlag = true;
        gDBName = ventana.TxtDbName->text();
        gServidor = ventana.TxtServidor->text();
        gUsuario = ventana.TxtUserId->text();
        gUserPassWord = ventana.TxtUserPassword->text();
        if (ventana.CboPlataformaDB->currentIndex() > 0) {
            gProveedor = QStringLiteral("OraOLEDB.Oracle.1");
            if (!gServidor.contains(u'#')) gServidor += u'#';
        } else {
            gProveedor = pSQLOLEDB();
        }
    } else {
        gOpenFlag = false;
    }
}

// Six steps share `terminado`. Once the dialog is cancelled, or admin validation is not asked for,
// the later steps do nothing. A ConnString that is blank after trimming is replaced by the built
// string. Asking for parameters rebuilds the string and overrides a given one. ConnString itself
// is never written.
void DB_Dll::OpenServerADODB(bool PideParametrosSQL, long lCursor, QString& ConnString,
                             bool ValidaAdmin, bool MuestraError) {
    bool reintento = false;
    bool terminado = false;
    const std::vector<std::function<void()>> pasos{
        [&] {
            gOpenFlag = true;
            if (gProveedor.isEmpty()) gProveedor = pSQLOLEDB();
        },
        [&] {
            if (Recortar(ConnString).isEmpty()) {
                ArmarCadenaServidor();
            } else {
                gConnString = ConnString;
            }
        },
        [&] {
            if (!PideParametrosSQL) return;
            PedirParametros();
            if (!gOpenFlag) {
                terminado = true;
                return;
            }
            ArmarCadenaServidor();
        },
        [&] {
            if (terminado) return;
            gCnn.SetCursorLocation(static_cast<int>(lCursor));
            gCnn.Open(gConnString, QString(), QString(), -1);
        },
        [&] {
            if (terminado) return;
            if (!ValidaAdmin) {
                gEsAdmin = true;
                terminado = true;
            }
        },
        [&] {
            // Runs only with a database name and an existing TA_USUARIOS table; otherwise gEsAdmin
            // keeps its current value. Without MuestraError every user counts as admin. With it,
            // the user's Administrador value must read as the number 1.
            if (terminado || Recortar(gDBName).isEmpty()) return;
            gCnn.SetDefaultDatabase(gDBName);
            if (DB().ExisteTablaDB(QStringLiteral("TA_USUARIOS"))) {
                if (!MuestraError) {
                    gEsAdmin = true;
                } else {
                    const Valor admin = DatosTabla(
                        QStringLiteral("ta_usuarios"), gUsuario, QStringLiteral("Administrador"),
                        QStringLiteral("nombre"), Valor(8), QString(), true, false);
                    gEsAdmin =
                        ValorNumericoTexto(admin.EsVacio() ? QString() : admin.ComoTexto()) == 1;
                }
            }
        },
    };
    // `reintento` lets a kObjetoAbierto error be retried once, after closing the connection; an
    // error from that close is ignored.
    auto cerrarParaReintentar = [&] {
        reintento = true;
        try {
            gCnn.Close();
        } catch (const std::exception&) {
        }
    };
    // Without MuestraError the reaction never shows anything: it makes the one retry or leaves
    // with gOpenFlag false. With MuestraError and provider errors present, it asks whether to try
    // again.
    Correr(pasos, [&](const ErrorEjecucion& e) {
        if (!MuestraError) {
            if (e.Numero() == db::error::kObjetoAbierto && !reintento) {
                cerrarParaReintentar();
                return Accion::Repetir;
            }
            gOpenFlag = false;
            return Accion::Salir;
        }
        if (gCnn.Errors().Count() > 0) {
            const db::ErrorProveedor& p = gCnn.Errors().Item(0);
            const QString texto =
                QStringLiteral(" Estado de Sql: ") + p.SQLState + kCR +
                QStringLiteral("Numero de Error: ") + QString::number(p.Number) + kCR +
                QStringLiteral("Descripcion: ") + p.Description + kCR +
                QStringLiteral("Codigo Nativo: ") + QString::number(p.NativeError) + kCR + kCRLF +
                QStringLiteral("Nombre de Proceso: ") + NombreEjecutable() + kCR + kCRLF + kCRLF +
                QStringLiteral("1. Verifique el Usuario, contraseña y base de datos") + kCRLF +
                QStringLiteral(
                    "2. Verifique el nombre del servidor, quizas necesite agregarle el "
                    "nombre de la instancia, por ejemplo : ") +
                DB().gServidor + QStringLiteral("\\VEXTRA") + kCRLF +
                QStringLiteral("3. Verifique si el inicio de sesion para el usuario ") +
                DB().gUsuario + QStringLiteral(" existe") + kCRLF + kCRLF + kCRLF +
                QStringLiteral(" - Desea Intentarlo Nuevamente??? ");
            const int respuesta = ui().MsgBox(db::OcultarClave(texto), 4 + 16,
                                              QStringLiteral(" Error de Conexion a Base de Datos"));
            // An answer of 6 clears the provider errors, asks the parameters again and repeats the
            // failed step with the rebuilt string. Cancelling that dialog leaves with gOpenFlag
            // false.
            if (respuesta == 6) {
                gCnn.Errors().Clear();
                PedirParametros();
                if (!gOpenFlag) return Accion::Salir;
                ArmarCadenaServidor();
                return Accion::Repetir;
            }
            gOpenFlag = false;
            return Accion::Salir;
        }
        // With no provider error, the same single kObjetoAbierto retry applies. Any other error
        // shows its description and leaves.
        if (e.Numero() == db::error::kObjetoAbierto && !reintento) {
            cerrarParaReintentar();
            return Accion::Repetir;
        }
        ui().MsgBox(db::OcultarClave(e.Descripcion()), 0);
        return Accion::Salir;
    });
}

// Reopens with the connection's own string and the stored user and password, after setting a
// command timeout of 5. gOpenFlag becomes true only when the last step runs. kObjetoCerrado is
// skipped, so a failed Close does not stop the reopen. kFalloGenerico leaves with the flag false.
void DB_Dll::ReintentaConectar() {
    const std::vector<std::function<void()>> pasos{
        [&] { gOpenFlag = false; },
        [&] { gCnn.SetCommandTimeout(5); },
        [&] { gCnn.Close(); },
        [&] { gCnn.Open(gCnn.ConnectionString(), DB().gUsuario, DB().gUserPassWord, -1); },
        [&] { gOpenFlag = true; },
    };
    Correr(pasos, [&](const ErrorEjecucion& e) {
        if (e.Numero() == db::error::kObjetoCerrado) return Accion::Seguir;
        gOpenFlag = false;
        if (e.Numero() == db::error::kFalloGenerico) return Accion::Salir;
        // TratamientoErrores answers 4 to repeat the step and 5 to go on to the next one; any
        // other answer leaves. The same mapping is used in AbrirRecordset and CierraRecordset.
        switch (TratamientoErrores(e, {}, QStringLiteral("AbrirRecordset"))) {
            case 4:
                return Accion::Repetir;
            case 5:
                return Accion::Seguir;
            default:
                return Accion::Salir;
        }
    });
}

// Two error numbers are treated as a lost connection: kFalloGenerico and kConexionCerrada.
bool DB_Dll::EsConexionPerdida(long numero) {
    return numero == db::error::kFalloGenerico || numero == db::error::kConexionCerrada;
}

// Two attempts are made before the first question, then one attempt after each question. Any
// answer other than 6 calls TerminarPrograma(1).
void DB_Dll::RecuperarConexion() {
    ReintentaConectar();
    while (!gOpenFlag) {
        ReintentaConectar();
        if (gOpenFlag) break;
        const QString texto =
            kCRLF + kCRLF + kCRLF + QStringLiteral("Se perdio la conexion con la base de datos ") +
            DB().gDBName + kCRLF + QStringLiteral(" Servidor ") + DB().gServidor + kCRLF + kCRLF +
            QStringLiteral("Elija SI para reintentar conectarse") + kCRLF +
            QStringLiteral("Elija NO para cerrar la aplicacion") + kCRLF + kCRLF + kCRLF;
        if (ui().MsgBox(db::OcultarClave(texto), 4 + 16, QStringLiteral("AVISO AL OPERADOR")) !=
            6) {
            TerminarPrograma(1);
        }
    }
}

// Closes Lrcs first. SentenciaSQL is rewritten in place by SS_TSinonimos, so the caller sees the
// rewritten text. The Oracle translation goes only into `fuente`. It applies when ConvOracle is
// set and gCnn is an Oracle connection, even when Conexionactiva is another connection.
void DB_Dll::AbrirRecordset(QString& SentenciaSQL, db::Recordset& Lrcs,
                            db::Connection* Conexionactiva, int CursorType, int LockType,
                            long Options, bool ConvOracle) {
    int intentos = 1;
    QString fuente;
    const std::vector<std::function<void()>> pasos{
        [&] { CierraRecordset(Lrcs); },
        [&] { SentenciaSQL = SS_TSinonimos(SentenciaSQL); },
        [&] {
            fuente = (ConvOracle && EsConexionOracle(gCnn.ConnectionString()))
                         ? ORACLE_Dicc(SentenciaSQL)
                         : SentenciaSQL;
        },
        [&] {
            Lrcs.Open(fuente, Conexionactiva != nullptr ? Conexionactiva : &gCnn, CursorType,
                      LockType, Options);
        },
    };
    // A loss counts only when gCnn also holds provider errors. `intentos` starts at 1. The first
    // loss recovers and gives 2, which is below 3, so the Open is repeated. A second loss gives 3
    // and falls through to TratamientoErrores.
    Correr(pasos, [&](const ErrorEjecucion& e) {
        const bool perdida = EsConexionPerdida(e.Numero()) && gCnn.Errors().Count() > 0;
        if (perdida) {
            RecuperarConexion();
            ++intentos;
            if (intentos < 3) return Accion::Repetir;
        }
        switch (TratamientoErrores(e, {}, QStringLiteral("AbrirRecordset"))) {
            case 4:
                return Accion::Repetir;
            case 5:
                return Accion::Seguir;
            default:
                return Accion::Salir;
        }
    });
}

// The list has one step, so Seguir ends the same way as Salir.
void DB_Dll::CierraRecordset(db::Recordset& LrcsTemp) {
    const std::vector<std::function<void()>> pasos{
        [&] {
            if (LrcsTemp.State() != db::kStateClosed) LrcsTemp.Close();
        },
    };
    Correr(pasos, [&](const ErrorEjecucion& e) {
        // kOperacionNoPermitida cancels any pending update and then closes again, with both calls
        // ignoring errors, and leaves without calling TratamientoErrores.
        if (e.Numero() == db::error::kOperacionNoPermitida) {
            Silencioso([&] { LrcsTemp.CancelUpdate(); });
            Silencioso([&] {
                if (LrcsTemp.State() != db::kStateClosed) LrcsTemp.Close();
            });
            return Accion::Salir;
        }
        switch (TratamientoErrores(e, {}, QStringLiteral("CierraRecordset"))) {
            case 4:
                return Accion::Repetir;
            case 5:
                return Accion::Seguir;
            default:
                return Accion::Salir;
        }
    });
}

// An empty selection means cancelled; gDBName then keeps its old value.
void DB_Dll::ElegirArchivoLocal(bool& cancelado) {
    // The embedded engine keeps its databases in SQLite files; older Access files are offered too.
    const QString archivo =
        ui().ElegirArchivo(QStringLiteral("Buscar Base de Datos"),
                           QStringLiteral("Base de Datos |*.db *.sqlite *.mdb"));
    cancelado = archivo.isEmpty();
    if (!cancelado) gDBName = archivo;
}

// CadenaID and CadenaPWD are used as key names: CadenaID "User ID" adds "User ID=<gUsuario>;".
// clausulaClave is appended only to a built string, never to a given ConnString. gConnString is
// set only after Open succeeds.
void DB_Dll::OpenLocalADODB(QString& ConnString, const QString& CadenaID,
                            const QString& CadenaPWD) {
    // A Jet connection is a local database file: the embedded engine opens it.
    if (gProveedor.isEmpty()) gProveedor = pJETOLEDB40();
    QString clausulaClave;
    bool cancelado = false;
    QString cadena;
    const std::vector<std::function<void()>> pasos{
        [&] {
            if (Recortar(gDBName).isEmpty()) ElegirArchivoLocal(cancelado);
        },
        [&] {
            if (cancelado) return;
            if (ConnString.isEmpty()) {
                cadena = QStringLiteral("PROVIDER=") + gProveedor + QStringLiteral(";") +
                         QStringLiteral("Data Source =") + gDBName + QStringLiteral(";") +
                         CadenaID + QStringLiteral("=") + gUsuario + QStringLiteral(";") +
                         CadenaPWD + QStringLiteral("=") + gUserPassWord + QStringLiteral(";") +
                         gExtended + clausulaClave;
            } else {
                cadena = ConnString;
            }
        },
        [&] {
            if (cancelado) return;
            gCnn.Open(cadena, QString(), QString(), -1);
            gConnString = cadena;
        },
    };
    // Restarting from the first step is repeating the list.
    for (bool otraVez = true; otraVez;) {
        otraVez = false;
        Correr(pasos, [&](const ErrorEjecucion& e) {
            if (gCnn.Errors().Count() > 0) {
                const db::ErrorProveedor p = gCnn.Errors().Item(0);
                // A database file that is missing or cannot be opened: let the user pick another.
                const bool archivo = p.SQLState == QLatin1String("3024") ||
                                     p.SQLState == QLatin1String("3051") ||
                                     p.SQLState == QLatin1String("3044") ||
                                     p.NativeError == db::nativo::kBaseNoDisponible;
                if (archivo) {
                    ElegirArchivoLocal(cancelado);
                    otraVez = !cancelado;
                    return Accion::Salir;
                }
                // State 3031 sets a password clause. It uses the stored password when
                // gIgnoraPassWord is true (null counts as false) and asks for one otherwise. Each
                // pass replaces the clause rather than adding to it.
                if (p.SQLState == QLatin1String("3031")) {
                    if (gIgnoraPassWord.EsNulo() ? false : gIgnoraPassWord.ComoBooleano()) {
                        clausulaClave = QStringLiteral("Jet OLEDB:Database Password=") +
                                        gUserPassWord + QStringLiteral(";");
                    } else {
                        clausulaClave = QStringLiteral(" Jet OLEDB:Database Password=") +
                                        ui().InputBox(QStringLiteral("ingrese el password:"),
                                                      QStringLiteral("Password Access")) +
                                        QStringLiteral(";");
                    }
                    otraVez = true;
                    return Accion::Salir;
                }
            }
            // Any other error, or one without provider errors, shows the number and description
            // and leaves with gConnString unchanged.
            ui().MsgBox(db::OcultarClave(QString::number(e.Numero()) + QStringLiteral("  ") +
                                         e.Descripcion()),
                        16);
            return Accion::Salir;
        });
    }
}

}  // namespace margenes
