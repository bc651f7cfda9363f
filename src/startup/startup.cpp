// The start-up sequence: connection parameters, the two connections and the program-wide
// variables every window relies on.
#include "startup/startup.h"

#include <QFileInfo>
#include <QIcon>
#include <QWidget>
#include <exception>

#include "db/db_dll.h"
#include "lookup/archivos.h"
#include "lookup/definiciones.h"
#include "lookup/lib_clscons3.h"
#include "platform/reports/motor_reportes.h"
#include "platform/ui/ui.h"
#include "runtime/carpeta.h"
#include "runtime/fin.h"
#include "runtime/paso.h"
#include "runtime/texto.h"
#include "startup/acceso.h"
#include "startup/ajustes.h"
#include "startup/config_store.h"
#include "startup/globales.h"
#include "startup/suite_library.h"
#include "startup/variables_globales.h"

namespace margenes {

namespace {

// Exit status of a start without any connection.
constexpr int kSinConexion = 3;

const QString kArchivoIni = QStringLiteral("Hexamo.INI");
const QString kParametroAdicional = QStringLiteral("@ParametroAdicional");

QString& LineaProceso() {
    static QString linea;
    return linea;
}

// The command text the suite would have passed, built from the workstation's connection
// section of the INI file. The trailing "kelo@" is part of what the suite writes.
QString ComandoDesdeIni() {
    const QString equipo = Equipo().NombreEquipo().toUpper();
    const QString usuario = Equipo().UsuarioWindows().toUpper();
    // Not cut to 50 characters, unlike gPuesto.
    const QString seccion = equipo + u'|' + usuario + QStringLiteral("BaseDeDatos");

    QString servidor = Ini().LeerIni(kArchivoIni, seccion, QStringLiteral("Servidor"), QString());
    QString base = Ini().LeerIni(kArchivoIni, seccion, QStringLiteral("DbName"), QString());
    QString login = Util().Decodificar(Ini().LeerIni(
        kArchivoIni, seccion, QStringLiteral("Usuario"), Util().Codificar(ajuste::UsuarioIni())));
    QString clave =
        Util().Decodificar(Ini().LeerIni(kArchivoIni, seccion, QStringLiteral("UserPassWord"),
                                         Util().Codificar(ajuste::ClaveIni())));

    servidor = Util().LimpiarCampo(servidor, u'|');
    base = Util().LimpiarCampo(base, u'|');
    login = Util().LimpiarCampo(login, u'|');
    clave = Util().LimpiarCampo(clave, u'|');

    return QStringLiteral("@server=") + servidor + QStringLiteral("; @dbname= ") + base +
           QStringLiteral("; @usuario= ") + login + QStringLiteral("; @Password= ") + clave +
           QStringLiteral("; @ParametroAdicional=; @Caja=1;kelo@");
}

// Parses the command text, opens both connections and sets the connection's own variables.
// Ends the program when the main connection cannot be opened.
void Conectar(const QString& comando, QString& ConnString, long lCursor) {
    // The connection values start empty: a key without its closing ";" leaves them so.
    QString servidor;
    QString base;
    QString login;
    QString clave;
    gParametroAdicional =
        ValorDeClave(comando, kParametroAdicional, QString(), gParametroAdicional);
    gMenu = ValorDeClave(comando, QStringLiteral("@Menu"), QString(), gMenu);
    servidor = ValorDeClave(comando, QStringLiteral("@Server"), QString(), servidor);
    base = ValorDeClave(comando, QStringLiteral("@DbName"), QString(), base);
    login = ValorDeClave(comando, QStringLiteral("@Usuario"), QString(), login);
    clave = ValorDeClave(comando, QStringLiteral("@Password"), QString(), clave);
    gUsuarioLogeado =
        ValorDeClave(comando, QStringLiteral("@UsuarioLogeado"), QString(), gUsuarioLogeado);
    gCaja = ValorDeClave(comando, QStringLiteral("@Caja"), QStringLiteral("1"), gCaja);

    // A leading "#" marks an Oracle server: gServidor gets the bare name and, unless the caller
    // gave one, the connection text is the Oracle one.
    if (servidor.startsWith(u'#')) {
        servidor = servidor.mid(1);
        if (ConnString.isEmpty()) {
            ConnString = QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=") + base +
                         QStringLiteral(";User Id=") + login + QStringLiteral(";Password=") +
                         clave + QStringLiteral(";");
        }
    }

    DB().gUsuario = login;
    DB().gDBName = base;
    DB().gUserPassWord = clave;
    DB().gServidor = ServidorSinPuerto(servidor);

    const bool pideParametros = Recortar(servidor).isEmpty() || Recortar(login).isEmpty();
    DB().OpenServerADODB(pideParametros, lCursor, ConnString, true, true);
    // The connection operation has already told the user why; nothing more to say.
    if (!DB().gOpenFlag) TerminarPrograma(kSinConexion);

    ConectarEstadisticas();

    gUsuarioLogeado = DB().gUsuario;
    DB().gCnn.SetCommandTimeout(gTimeOut);
    DB().gCnn.SetIsolationLevel(256);  // read uncommitted
}

}  // namespace

void EstablecerLineaComandoProceso(const QString& texto) {
    LineaProceso() = texto;
}

QString LineaComandoProceso() {
    return LineaProceso();
}

QString ValorDeClave(const QString& texto, const QString& clave, const QString& predeterminado,
                     const QString& anterior) {
    const int p = PosTexto(texto, clave);
    if (p == 0) return predeterminado;
    const int largo = static_cast<int>(clave.size());
    const int q = PosTexto(texto, QStringLiteral(";"), p);
    QString valor;
    if (q > 0) {
        valor = Medio(texto, p + largo, q - p - largo);
    } else if (IgualTexto(clave, kParametroAdicional)) {
        // The suite takes as many characters as the key is long, "=" included.
        valor = Medio(texto, p + largo, largo);
    } else {
        valor = anterior;
    }
    return Recortar(Util().LimpiarCampo(valor, u'='));
}

void IniciarSistema(bool UsarIni, QString& LineaComando, QString& ConnString, long lCursor) {
    try {
        const QString carpeta = Util().CarpetaConBarra(CarpetaPrograma());
        gArchivoAyuda = carpeta + QStringLiteral("htmlhelp/kelorama.chm");

        gColorLetra = 0;
        gColorFondo = 0xFFFFFF;

        QString comando = LineaComando.isEmpty() ? LineaComandoProceso() : LineaComando;
        if (Recortar(comando).isEmpty() && UsarIni) comando = ComandoDesdeIni();

        gPuesto = Equipo().NombreEquipo().toUpper() + u'|' + Equipo().UsuarioWindows().toUpper();
        if (Recortar(gPuesto).size() > 50) gPuesto = Izquierda(gPuesto, 50);

        gFlatToolbars = Valor(ValorNumericoTexto(Ini().LeerIni(
            kArchivoIni, gPuesto, QStringLiteral("FlatToolbars"), QStringLiteral("1"))));

        // Already connected (a second call): only the settings below are refreshed.
        if (!DB().gOpenFlag) Conectar(comando, ConnString, lCursor);

        if (!DB().gDBName.isEmpty()) {
            gCadenaDSN = QStringLiteral("DSN=") + DB().gDBName + QStringLiteral("; UID=") +
                         DB().gUsuario + QStringLiteral("; PWD=") + DB().gUserPassWord;
            MotorReportes().AsignarCarpeta(carpeta);
            DB().gCnn.SetDefaultDatabase(DB().gDBName);
            Consultas().gConnString = DB().gConnString;
            Consultas().gUsarMascarasConsultas = true;
            Consultas().gRutaMascaraConsultas = carpeta + QStringLiteral("consultas.kxw");
            if (!ExisteArchivo(Consultas().gRutaMascaraConsultas)) CrearMascarasConsultas();
            DB().gCnn.SetDefaultDatabase(DB().gDBName);
            CargarVariablesGlobales(carpeta);
        }

        RegistrarAcceso(QString());
    } catch (const std::exception&) {
        // Start-up failures end the sequence silently; the caller goes on with what was set.
    }
}

void ConectarEstadisticas() {
    DB_Dll& estadisticas = DBEstadisticas();
    Silencioso([] { gTimeOut = 360; });
    Silencioso([&] {
        if (estadisticas.gOpenFlag) estadisticas.gCnn.Close();
    });
    Silencioso([&] { estadisticas.gProveedor = DB_Dll::pSQLOLEDB(); });
    Silencioso([&] { estadisticas.gServidor = DB().gServidor; });
    Silencioso([&] { estadisticas.gDBName = ajuste::BaseEstadisticas(); });
    Silencioso([&] { estadisticas.gUsuario = ajuste::UsuarioEstadisticas(); });
    Silencioso([&] { estadisticas.gUserPassWord = ajuste::ClaveEstadisticas(); });
    // The embedded engine keeps the statistics database in a file of its own.
    Silencioso([&] {
        if (IgualTexto(Recortar(DB().gServidor), QStringLiteral("sqlite"))) {
            estadisticas.gServidor = QStringLiteral("sqlite");
            estadisticas.gDBName = ArchivoEstadisticasIncorporado();
        }
    });
    Silencioso([&] {
        QString sinCadena;
        estadisticas.OpenServerADODB(false, 3, sinCadena, true, false);
    });
    // Each statement of the opened branch runs even when the one before it failed.
    if (estadisticas.gOpenFlag) {
        Silencioso([&] { estadisticas.gCnn.SetDefaultDatabase(ajuste::BaseEstadisticas()); });
        Silencioso([&] {
            const qint64 leido =
                Valor(ValorNumericoTexto(CfgKX(QStringLiteral("TimeOut")))).ComoEntero();
            if (leido < -32768 || leido > 32767) throw ErrorEjecucion::De(err::kDesbordamiento);
            gTimeOut = static_cast<qint16>(leido);
        });
        Silencioso([&] {
            if (gTimeOut == 0) {
                GrabaCfgKX(QStringLiteral("TimeOut"), Valor(static_cast<int>(gTimeOut)), QString(),
                           false, QStringLiteral("BaseDeDatos"), true);
            }
        });
    }
    Silencioso([] {
        if (gTimeOut == 0) gTimeOut = 360;
    });
}

QString ServidorSinPuerto(const QString& Servidor) {
    const qsizetype barra = Servidor.indexOf(u'/');
    const QString resto = barra < 0 ? Servidor : Servidor.mid(barra + 1);
    const qsizetype dosPuntos = resto.indexOf(u':');
    return dosPuntos < 0 ? resto : resto.left(dosPuntos);
}

QString ArchivoEstadisticasIncorporado() {
    return CarpetaPrograma() + ajuste::BaseEstadisticas() + QStringLiteral(".db");
}

void AsignarIconoForm(QWidget* Formulario) {
    if (Formulario == nullptr) return;
    Silencioso([&] {
        // The program carries no such resource besides its application icon.
        const QString recurso = QStringLiteral(":/ICONPIVORA");
        if (!QFileInfo::exists(recurso)) {
            throw ErrorEjecucion(err::kArchivoNoEncontrado, QString(), recurso);
        }
        Formulario->setWindowIcon(QIcon(recurso));
    });
    Silencioso([&] {
        if (Formulario->testAttribute(Qt::WA_SetWindowIcon)) return;
        const QString archivo = QStringLiteral("pivora.ico");
        if (!QFileInfo::exists(archivo)) return;
        const QIcon icono(archivo);
        if (!icono.isNull()) Formulario->setWindowIcon(icono);
    });

    bool esMdi = false;
    Silencioso([&] {
        esMdi = IgualTexto(Formulario->objectName(), QStringLiteral("FRMMDI")) ||
                IgualTexto(QString::fromLatin1(Formulario->metaObject()->className()),
                           QStringLiteral("FRMMDI"));
    });
    if (esMdi) return;

    Silencioso([&] {
        if (QObject* barra = Formulario->findChild<QObject*>(QStringLiteral("TBarRep1"))) {
            barra->setProperty("StyleBar", gFlatToolbars.ComoDoble());
        }
    });
    Silencioso([] { ui().DoEvents(); });
}

}  // namespace margenes
