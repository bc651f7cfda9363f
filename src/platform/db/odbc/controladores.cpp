#include "platform/db/odbc/controladores.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <array>

#include "platform/db/codigos.h"
#include "platform/db/errors.h"
#include "runtime/texto.h"

namespace margenes::db {

namespace {

constexpr int kClases = 3;

int Indice(ClaseServidor clase) {
    return static_cast<int>(clase);
}

QString PorOmision(ClaseServidor clase) {
    switch (clase) {
        case ClaseServidor::SqlServer:
            return QStringLiteral("FreeTDS");
        case ClaseServidor::PostgreSQL:
            return QStringLiteral("PostgreSQL Unicode");
        case ClaseServidor::Oracle:
            return QStringLiteral("Oracle");
    }
    return QString();
}

QMutex& Cerrojo() {
    static QMutex cerrojo;
    return cerrojo;
}

std::array<QString, kClases>& Elegidos() {
    static std::array<QString, kClases> elegidos;
    return elegidos;
}

// A value of a driver connection text. Braces keep separators and blanks inside the value; a
// closing brace inside it is doubled, as ODBC texts write it.
QString ValorOdbc(const QString& valor) {
    const bool simple = !valor.contains(u';') && !valor.contains(u'{') && !valor.contains(u'}') &&
                        !valor.contains(u'=') && valor == valor.trimmed();
    if (simple) return valor;
    return u'{' + QString(valor).replace(u'}', QStringLiteral("}}")) + u'}';
}

QString Par(const char* clave, const QString& valor) {
    return QLatin1String(clave) + u'=' + ValorOdbc(valor) + u';';
}

[[noreturn]] void Rechazar(const QString& motivo) {
    throw ErrorMotor(ErrorProveedor{QStringLiteral("08001"), error::kFalloGenerico, motivo,
                                    nativo::kServidorNoExiste, QStringLiteral("Motor ODBC")});
}

std::optional<int> LeerPuerto(const QString& texto) {
    bool ok = false;
    const int puerto = texto.trimmed().toInt(&ok);
    if (!ok || puerto < 1 || puerto > 65535) return std::nullopt;
    return puerto;
}

}  // namespace

std::optional<ClaseServidor> ClaseDeProveedor(const QString& proveedor) {
    const QString p = proveedor.trimmed().toUpper();
    if (p.isEmpty() || p.startsWith(QLatin1String("SQLOLEDB")) ||
        p.startsWith(QLatin1String("SQLNCLI")) || p.startsWith(QLatin1String("MSOLEDBSQL"))) {
        return ClaseServidor::SqlServer;
    }
    if (p.contains(QLatin1String("POSTGRES"))) return ClaseServidor::PostgreSQL;
    if (p.contains(QLatin1String("ORACLE")) || p.startsWith(QLatin1String("MSDAORA"))) {
        return ClaseServidor::Oracle;
    }
    return std::nullopt;
}

bool EsOrigenDeDatos(const ParametrosConexion& p) {
    return p.proveedor.trimmed().startsWith(QLatin1String("MSDASQL"), Qt::CaseInsensitive) &&
           !p.origenDatos.trimmed().isEmpty();
}

void FijarControladorOdbc(ClaseServidor clase, const QString& controlador) {
    QMutexLocker bloqueo(&Cerrojo());
    Elegidos()[Indice(clase)] = controlador.trimmed();
}

QString ControladorOdbc(ClaseServidor clase) {
    QMutexLocker bloqueo(&Cerrojo());
    const QString& elegido = Elegidos()[Indice(clase)];
    return elegido.isEmpty() ? PorOmision(clase) : elegido;
}

QString NombreAjusteControlador(ClaseServidor clase) {
    switch (clase) {
        case ClaseServidor::SqlServer:
            return QStringLiteral("ControladorSqlServer");
        case ClaseServidor::PostgreSQL:
            return QStringLiteral("ControladorPostgreSQL");
        case ClaseServidor::Oracle:
            return QStringLiteral("ControladorOracle");
    }
    return QString();
}

std::optional<DireccionServidor> LeerDireccionServidor(const QString& servidor) {
    QString resto = servidor.trimmed();
    // A protocol before a slash ("tcp/", "postgresql/"), or SQL Server's network library
    // prefix "tcp:"; host names hold no slash.
    static const QRegularExpression protocolo(QStringLiteral("^(?:[A-Za-z][A-Za-z0-9]*/|tcp:)"),
                                              QRegularExpression::CaseInsensitiveOption);
    resto.remove(protocolo);
    resto = resto.trimmed();
    DireccionServidor d;
    // "host,port" is SQL Server's form; "host:port" the usual one. A name with several colons
    // is an IPv6 address without a port unless it is written in brackets.
    int separador = resto.lastIndexOf(u',');
    if (separador < 0 && resto.count(u':') == 1) separador = resto.indexOf(u':');
    if (separador < 0 && resto.startsWith(u'[')) {
        const int cierre = resto.indexOf(u']');
        if (cierre > 0 && cierre + 1 < resto.size() && resto[cierre + 1] == u':') {
            separador = cierre + 1;
        }
    }
    if (separador >= 0) {
        const auto puerto = LeerPuerto(resto.mid(separador + 1));
        if (!puerto) return std::nullopt;
        d.puerto = puerto;
        resto = resto.left(separador).trimmed();
    }
    if (resto.startsWith(u'[') && resto.endsWith(u']')) resto = resto.mid(1, resto.size() - 2);
    if (resto.isEmpty() || resto.contains(u';') || resto.contains(u' ')) return std::nullopt;
    d.host = resto;
    return d;
}

QString TextoConexionOdbc(const ParametrosConexion& p, ClaseServidor clase,
                          const QString& controlador, int segundos) {
    if (EsOrigenDeDatos(p)) {
        return Par("DSN", p.origenDatos.trimmed()) + Par("UID", p.usuario) + Par("PWD", p.clave);
    }
    QString texto = QStringLiteral("DRIVER={") + controlador + QStringLiteral("};");
    if (clase == ClaseServidor::Oracle) {
        // The data source is a TNS alias or an EZConnect text, read by the driver itself.
        texto += Par("DBQ", p.baseDatos.trimmed());
        texto += Par("UID", p.usuario);
        texto += Par("PWD", p.clave);
        return texto;
    }
    if (p.servidor.trimmed().isEmpty()) {
        Rechazar(QStringLiteral("No se indicó el servidor de la base de datos."));
    }
    const auto direccion = LeerDireccionServidor(p.servidor);
    if (!direccion) {
        Rechazar(QStringLiteral("El nombre del servidor \"%1\" no es válido: se espera "
                                "\"servidor\", \"servidor:puerto\" o \"servidor,puerto\".")
                     .arg(p.servidor.trimmed()));
    }
    std::optional<int> puerto = direccion->puerto;
    if (!p.puerto.trimmed().isEmpty()) {
        puerto = LeerPuerto(p.puerto);
        if (!puerto) {
            Rechazar(QStringLiteral("El puerto \"%1\" no es válido: se espera un número entre 1 "
                                    "y 65535.")
                         .arg(p.puerto.trimmed()));
        }
    }
    const bool instancia = direccion->host.contains(u'\\');
    if (!puerto && !instancia) {
        puerto = clase == ClaseServidor::SqlServer ? 1433 : 5432;
    }
    if (clase == ClaseServidor::SqlServer) {
        if (ContieneTexto(controlador, QStringLiteral("FreeTDS"))) {
            // FreeTDS asks the server's browser for a named instance's port when none is given.
            // A fixed protocol version (older servers answer with theirs): with "auto", this
            // FreeTDS waits for a silent server without end, past the login time-out.
            texto += Par("SERVER", direccion->host);
            if (puerto) texto += Par("PORT", QString::number(*puerto));
            texto += Par("TDS_Version", QStringLiteral("7.4"));
            texto += Par("ClientCharset", QStringLiteral("UTF-8"));
        } else {
            // Microsoft's driver takes the port after a comma.
            texto += Par("SERVER", QStringLiteral("tcp:") + direccion->host +
                                       (puerto ? u',' + QString::number(*puerto) : QString()));
        }
        texto += Par("DATABASE", p.baseDatos.trimmed());
        texto += Par("UID", p.usuario);
        texto += Par("PWD", p.clave);
        return texto;
    }
    texto += Par("SERVER", direccion->host);
    texto += Par("PORT", QString::number(*puerto));
    texto += Par("DATABASE", p.baseDatos.trimmed());
    texto += Par("UID", p.usuario);
    texto += Par("PWD", p.clave);
    // Booleans as booleans, no driver log files, and a failed statement inside a transaction
    // undoes only itself, as on SQL Server.
    texto += QStringLiteral("BoolsAsChar=0;CommLog=0;Debug=0;Protocol=7.4-2;TextAsLongVarchar=0;");
    if (segundos > 0) {
        texto += QStringLiteral("pqopt={connect_timeout=%1};").arg(segundos);
    }
    return texto;
}

}  // namespace margenes::db
