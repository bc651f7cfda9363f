// The start-up sequence: connection parameters, the two connections and the program-wide
// variables every window relies on.
#include "startup/startup.h"

#include <QFileInfo>
#include <QIcon>
#include <QRegularExpression>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

#include "db/db_dll.h"
#include "db/errors.h"
#include "lookup/archivos.h"
#include "lookup/definiciones.h"
#include "lookup/lib_clscons3.h"
#include "platform/db/fabrica.h"
#include "platform/db/odbc/controladores.h"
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
#include "startup/menu_exes.h"
#include "startup/suite_library.h"
#include "startup/variables_globales.h"

namespace margenes {

namespace {

// Exit status of a start without any connection.
constexpr int kSinConexion = 3;
// Exit status of a command text that cannot be read.
constexpr int kTextoIlegible = 2;

const QString kArchivoIni = QStringLiteral("Hexamo.INI");
const QString kRutina = QStringLiteral("IniciarSistema");

QString& LineaProceso() {
    static QString linea;
    return linea;
}

// Runs one step of the start-up: a failure is written to the error log, without a box, and the
// next step still runs. Ending the program (TerminarPrograma) is not a failure and goes through.
void PasoArranque(const QString& paso, const std::function<void()>& accion) {
    try {
        accion();
    } catch (const ErrorEjecucion& e) {
        RegistrarErrorGeneral(e, kRutina + QStringLiteral(": ") + paso);
    } catch (const std::exception& e) {
        RegistrarErrorGeneral(ErrorEjecucion(err::kErrorInterno, QString::fromUtf8(e.what())),
                              kRutina + QStringLiteral(": ") + paso);
    }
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
    // Only what was read is decoded; a missing key gives the plain default. Encoding the
    // defaults just to decode them again would create the key file, which reading must not do.
    const auto secreto = [&](const QString& clave, const QString& predeterminado) {
        const std::optional<QString> leido = Ini().BuscarIni(kArchivoIni, seccion, clave);
        return leido ? Util().Decodificar(*leido) : predeterminado;
    };
    QString login = secreto(QStringLiteral("Usuario"), ajuste::UsuarioIni());
    QString clave = secreto(QStringLiteral("UserPassWord"), ajuste::ClaveIni());

    servidor = Util().LimpiarCampo(servidor, u'|');
    base = Util().LimpiarCampo(base, u'|');
    login = Util().LimpiarCampo(login, u'|');
    clave = Util().LimpiarCampo(clave, u'|');

    return QStringLiteral("@server=") + servidor + QStringLiteral("; @dbname= ") + base +
           QStringLiteral("; @usuario= ") + login + QStringLiteral("; @Password= ") + clave +
           QStringLiteral("; @ParametroAdicional=; @Caja=1;kelo@");
}

// The keys of the command text and where each value goes.
struct ClaveComando {
    QLatin1StringView nombre;
    QString TextoComando::*destino;
};
constexpr ClaveComando kClaves[] = {
    {QLatin1StringView("@ParametroAdicional"), &TextoComando::parametroAdicional},
    {QLatin1StringView("@Menu"), &TextoComando::menu},
    {QLatin1StringView("@Server"), &TextoComando::servidor},
    {QLatin1StringView("@DbName"), &TextoComando::baseDatos},
    {QLatin1StringView("@Usuario"), &TextoComando::usuario},
    {QLatin1StringView("@Password"), &TextoComando::clave},
    {QLatin1StringView("@UsuarioLogeado"), &TextoComando::usuarioLogeado},
    {QLatin1StringView("@Caja"), &TextoComando::caja},
};
constexpr qsizetype kCantidadClaves = sizeof(kClaves) / sizeof(kClaves[0]);

bool EmpiezaCon(QStringView texto, qsizetype desde, QLatin1StringView clave) {
    return texto.size() - desde >= clave.size() &&
           texto.mid(desde, clave.size()).compare(clave, Qt::CaseInsensitive) == 0;
}

// The key written at `desde` as a whole word (not the start of a longer name, as "@Usuario" is
// of "@UsuarioLogeado"): its index in kClaves, or -1.
qsizetype ClaveEn(QStringView texto, qsizetype desde) {
    for (qsizetype k = 0; k < kCantidadClaves; ++k) {
        const QLatin1StringView clave = kClaves[k].nombre;
        if (!EmpiezaCon(texto, desde, clave)) continue;
        const qsizetype despues = desde + clave.size();
        if (despues == texto.size() || texto[despues] == u' ' || texto[despues] == u'=' ||
            texto[despues] == u';') {
            return k;
        }
    }
    return -1;
}

// Whether the key at `desde` is followed, after blanks, by "=".
bool SigueIgual(QStringView texto, qsizetype desde, qsizetype clave) {
    qsizetype i = desde + kClaves[clave].nombre.size();
    while (i < texto.size() && texto[i] == u' ') ++i;
    return i < texto.size() && texto[i] == u'=';
}

// A value: every "=" removed, then the blanks around.
QString Limpio(QStringView valor) {
    QString sinIgual = valor.toString();
    sinIgual.remove(u'=');
    return Recortar(sinIgual);
}

// Parses the command text, opens both connections and sets the connection's own variables.
// Ends the program when the text cannot be read or the main connection cannot be opened.
void Conectar(const QString& comando, QString& ConnString, long lCursor) {
    const LecturaComando lectura = LeerTextoComando(comando);
    if (!lectura.Leida()) {
        ui().MsgBox(db::OcultarClave(lectura.error), estilo::kOk | estilo::kCritico);
        TerminarPrograma(kTextoIlegible);
    }
    const TextoComando& v = lectura.valores;
    gParametroAdicional = v.parametroAdicional;
    gMenu = v.menu;
    QString servidor = v.servidor;
    const QString base = v.baseDatos;
    const QString login = v.usuario;
    const QString clave = v.clave;
    gUsuarioLogeado = v.usuarioLogeado;
    gCaja = v.caja;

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

    // "postgresql/host:port" marks a PostgreSQL server, the way "tcp/" names SQL Server's
    // protocol; the connection text names the server kind by its provider.
    if (EsServidorPostgreSQL(servidor)) {
        if (ConnString.isEmpty())
            ConnString = TextoConexionPostgreSQL(servidor, base, login, clave);
        DB().gProveedor = QStringLiteral("PostgreSQL");
    } else if (ConnString.isEmpty() && !servidor.contains(u'#') &&
               ServidorSinPuerto(servidor) != Recortar(servidor)) {
        // A server named with its port ("SRV:1500", "tcp/SRV:1500"): gServidor keeps the bare
        // name the messages show, and the connection text keeps the port, which a text built
        // from gServidor alone would lose (the server would be looked for on port 1433).
        ConnString = QStringLiteral("PROVIDER=") + DB_Dll::pSQLOLEDB() +
                     QStringLiteral(";Server=") + Recortar(servidor) +
                     QStringLiteral(";Database =") + base + QStringLiteral(";UId=") + login +
                     QStringLiteral(";Pwd=") + clave + u';' + DB().gExtended;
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
    PasoArranque(QStringLiteral("CommandTimeout"), [] { DB().gCnn.SetCommandTimeout(gTimeOut); });
    // Read uncommitted.
    PasoArranque(QStringLiteral("IsolationLevel"), [] { DB().gCnn.SetIsolationLevel(256); });
}

}  // namespace

void EstablecerLineaComandoProceso(const QString& texto) {
    LineaProceso() = texto;
}

QString LineaComandoProceso() {
    return LineaProceso();
}

LecturaComando LeerTextoComando(const QString& texto) {
    LecturaComando lectura;
    const QStringView t(texto);

    // A known key with its "=" where no item starts: the value before it has swallowed it.
    bool inicioDeElemento = true;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u';') {
            inicioDeElemento = true;
            continue;
        }
        if (c == u'@' && !inicioDeElemento) {
            const qsizetype k = ClaveEn(t, i);
            if (k >= 0 && SigueIgual(t, i, k)) {
                lectura.error = QStringLiteral(
                                    "No se puede leer el texto de comando: falta un \";\" antes "
                                    "de la clave %1 (carácter %2).")
                                    .arg(kClaves[k].nombre)
                                    .arg(i + 1);
                return lectura;
            }
        }
        if (c != u' ') inicioDeElemento = false;
    }

    bool hallada[kCantidadClaves] = {};
    qsizetype inicio = 0;
    for (;;) {
        const qsizetype fin = t.indexOf(u';', inicio);
        const bool cerrado = fin >= 0;
        const QStringView elemento = t.mid(inicio, (cerrado ? fin : t.size()) - inicio);
        qsizetype i = 0;
        while (i < elemento.size() && elemento[i] == u' ') ++i;
        const qsizetype k = ClaveEn(elemento, i);
        if (k >= 0 && !hallada[k]) {
            hallada[k] = true;
            const QLatin1StringView nombre = kClaves[k].nombre;
            const QStringView resto = elemento.mid(i + nombre.size());
            QString& destino = lectura.valores.*kClaves[k].destino;
            if (cerrado) {
                destino = Limpio(resto);
            } else if (k == 0) {
                // "@ParametroAdicional" without its ";" takes as many characters as the key is
                // long, "=" included, as the suite does.
                destino = Limpio(resto.left(nombre.size()));
            }
            // Any other key without its ";" keeps the empty value it has at start-up.
        }
        if (!cerrado) break;
        inicio = fin + 1;
    }
    if (!hallada[kCantidadClaves - 1]) lectura.valores.caja = QStringLiteral("1");
    return lectura;
}

void IniciarSistema(bool UsarIni, QString& LineaComando, QString& ConnString, long lCursor) {
    QString carpeta;
    QString comando;
    PasoArranque(QStringLiteral("CarpetaPrograma"), [&] {
        carpeta = Util().CarpetaConBarra(CarpetaPrograma());
        gArchivoAyuda = CarpetaRecursos() + QStringLiteral("htmlhelp/kelorama.chm");
    });
    gColorLetra = 0;
    gColorFondo = 0xFFFFFF;
    comando = LineaComando.isEmpty() ? LineaComandoProceso() : LineaComando;
    // A program started by MenuExes gets its command text in the environment, where other
    // users cannot read the password; it is taken once and not handed on to our own children.
    PasoArranque(QStringLiteral("ComandoDelEntorno"), [&] {
        const QString entorno = qEnvironmentVariable(kVariableComando);
        qunsetenv(kVariableComando);
        if (Recortar(comando).isEmpty() && !Recortar(entorno).isEmpty()) comando = entorno;
    });
    // An INI that cannot be read leaves the text empty: the connection window asks.
    PasoArranque(QStringLiteral("ComandoDesdeIni"), [&] {
        if (Recortar(comando).isEmpty() && UsarIni) comando = ComandoDesdeIni();
    });
    PasoArranque(QStringLiteral("gPuesto"), [] {
        gPuesto = Equipo().NombreEquipo().toUpper() + u'|' + Equipo().UsuarioWindows().toUpper();
        if (Recortar(gPuesto).size() > 50) gPuesto = Izquierda(gPuesto, 50);
    });
    PasoArranque(QStringLiteral("FlatToolbars"), [] {
        gFlatToolbars = Valor(ValorNumericoTexto(Ini().LeerIni(
            kArchivoIni, gPuesto, QStringLiteral("FlatToolbars"), QStringLiteral("1"))));
    });

    // The ODBC driver of each server kind, from this installation's settings.
    PasoArranque(QStringLiteral("ControladoresOdbc"), [] {
        for (const db::ClaseServidor clase :
             {db::ClaseServidor::SqlServer, db::ClaseServidor::PostgreSQL,
              db::ClaseServidor::Oracle}) {
            db::FijarControladorOdbc(clase, Ajuste(db::NombreAjusteControlador(clase), QString()));
        }
    });

    // Already connected (a second call): only the settings below are refreshed.
    if (!DB().gOpenFlag) {
        PasoArranque(QStringLiteral("Conectar"), [&] { Conectar(comando, ConnString, lCursor); });
        // The program never goes on without its connection.
        if (!DB().gOpenFlag) TerminarPrograma(kSinConexion);
    }

    // Each step runs even when the one before it failed (an unwritable lookup catalogue must
    // not cost the global settings or the usage record).
    if (!DB().gDBName.isEmpty()) {
        PasoArranque(QStringLiteral("gCadenaDSN"), [] {
            gCadenaDSN = QStringLiteral("DSN=") + DB().gDBName + QStringLiteral("; UID=") +
                         DB().gUsuario + QStringLiteral("; PWD=") + DB().gUserPassWord;
            // The report runner names the database alone: it opens it the way the program did
            // (a server's database name may also be the name of a file beside the program).
            db::RegistrarConexion(DB().gDBName, DB().gConnString);
        });
        PasoArranque(QStringLiteral("AsignarCarpeta"),
                     [] { MotorReportes().AsignarCarpeta(CarpetaRecursos()); });
        PasoArranque(QStringLiteral("DefaultDatabase"),
                     [] { DB().gCnn.SetDefaultDatabase(DB().gDBName); });
        PasoArranque(QStringLiteral("Consultas"), [&] {
            Consultas().gConnString = DB().gConnString;
            Consultas().gUsarMascarasConsultas = true;
            Consultas().gRutaMascaraConsultas =
                CarpetaConfiguracion() + QStringLiteral("consultas.kxw");
        });
        PasoArranque(QStringLiteral("CrearMascarasConsultas"), [] {
            if (!ExisteArchivo(Consultas().gRutaMascaraConsultas)) CrearMascarasConsultas();
        });
        PasoArranque(QStringLiteral("DefaultDatabase"),
                     [] { DB().gCnn.SetDefaultDatabase(DB().gDBName); });
        PasoArranque(QStringLiteral("CargarVariablesGlobales"),
                     [&] { CargarVariablesGlobales(carpeta); });
    }

    PasoArranque(QStringLiteral("RegistrarAcceso"), [] { RegistrarAcceso(QString()); });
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
    // On a PostgreSQL server the statistics database is a database of the same server and
    // port, reached with a PostgreSQL connection text (a SQL Server text would go to the SQL
    // Server driver and port).
    QString cadena;
    Silencioso([&] {
        const db::ParametrosConexion principal = db::LeerTextoConexion(DB().gConnString);
        if (db::ClaseDeProveedor(principal.proveedor) != db::ClaseServidor::PostgreSQL) return;
        QString servidor = QStringLiteral("postgresql/") + principal.servidor;
        if (!principal.puerto.isEmpty()) servidor += u':' + principal.puerto;
        estadisticas.gProveedor = QStringLiteral("PostgreSQL");
        cadena = TextoConexionPostgreSQL(servidor, estadisticas.gDBName, estadisticas.gUsuario,
                                         estadisticas.gUserPassWord);
    });
    Silencioso([&] { estadisticas.OpenServerADODB(false, 3, cadena, true, false); });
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

bool EsServidorPostgreSQL(const QString& servidor) {
    return Recortar(servidor).startsWith(QLatin1String("postgresql/"), Qt::CaseInsensitive);
}

QString TextoConexionPostgreSQL(const QString& servidor, const QString& base,
                                const QString& usuario, const QString& clave) {
    QString resto = Recortar(servidor).mid(static_cast<int>(qstrlen("postgresql/")));
    QString puerto;
    const int separador =
        static_cast<int>(resto.indexOf(QRegularExpression(QStringLiteral("[:,]"))));
    if (separador >= 0) {
        puerto = Recortar(resto.mid(separador + 1));
        resto = resto.left(separador);
    }
    QString texto = QStringLiteral("Provider=PostgreSQL;Server=") + Recortar(resto) + u';';
    if (!puerto.isEmpty()) texto += QStringLiteral("Port=") + puerto + u';';
    return texto + QStringLiteral("Database=") + Recortar(base) + QStringLiteral(";Uid=") +
           Recortar(usuario) + QStringLiteral(";Pwd=") + clave + u';';
}

QString ServidorSinPuerto(const QString& Servidor) {
    const qsizetype barra = Servidor.indexOf(u'/');
    const QString resto = barra < 0 ? Servidor : Servidor.mid(barra + 1);
    const qsizetype dosPuntos = resto.indexOf(u':');
    return dosPuntos < 0 ? resto : resto.left(dosPuntos);
}

QString ArchivoEstadisticasIncorporado() {
    return CarpetaDatos() + ajuste::BaseEstadisticas() + QStringLiteral(".db");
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
