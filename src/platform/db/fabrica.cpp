#include "platform/db/fabrica.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include "platform/db/codigos.h"
#include "platform/db/odbc/motor_odbc.h"
#include "platform/db/sqlite/motor_sqlite.h"
#include "runtime/carpeta.h"
#include "runtime/texto.h"

namespace margenes::db {

namespace {

EnvoltorioMotor& Envoltorio() {
    static EnvoltorioMotor envoltorio;
    return envoltorio;
}

struct Registro {
    QMutex cerrojo;
    QHash<QString, QString> textos;
};

Registro& Registradas() {
    static Registro registro;
    return registro;
}

// The keys of a connection text, trimmed and upper-cased; the first occurrence wins.
QList<QPair<QString, QString>> Pares(const QString& texto) {
    QList<QPair<QString, QString>> pares;
    for (const QString& item : texto.split(u';')) {
        const int igual = item.indexOf(u'=');
        if (igual < 0) continue;
        pares.append({item.left(igual).trimmed().toUpper(), item.mid(igual + 1).trimmed()});
    }
    return pares;
}

QString Valor(const QList<QPair<QString, QString>>& pares,
              std::initializer_list<const char*> claves) {
    for (const char* clave : claves) {
        for (const auto& par : pares) {
            if (par.first == QLatin1String(clave)) return par.second;
        }
    }
    return QString();
}

}  // namespace

ParametrosConexion LeerTextoConexion(const QString& texto) {
    const auto pares = Pares(texto);
    ParametrosConexion p;
    p.textoOriginal = texto;
    p.proveedor = Valor(pares, {"PROVIDER"});
    p.servidor = Valor(pares, {"SERVER", "DATA SOURCE", "ADDRESS", "ADDR"});
    p.puerto = Valor(pares, {"PORT"});
    p.origenDatos = Valor(pares, {"DSN"});
    p.baseDatos = Valor(pares, {"DATABASE", "INITIAL CATALOG"});
    p.usuario = Valor(pares, {"UID", "USER ID", "USER"});
    p.clave = Valor(pares, {"PWD", "PASSWORD"});
    // Oracle and Jet texts name the database (TNS alias or file) in Data Source.
    if (ContieneTexto(p.proveedor, QStringLiteral("ORACLE")) ||
        ContieneTexto(p.proveedor, QStringLiteral("JET"))) {
        p.baseDatos = Valor(pares, {"DATA SOURCE"});
        // An Oracle text names its server by the data source, unless it names one itself.
        const QString servidor = Valor(pares, {"SERVER"});
        p.servidor = ContieneTexto(p.proveedor, QStringLiteral("JET")) ? QStringLiteral("sqlite")
                     : servidor.isEmpty()                              ? p.baseDatos
                                                                       : servidor;
    }
    return p;
}

bool EsMotorIncorporado(const ParametrosConexion& p) {
    return IgualTexto(p.servidor.trimmed(), QStringLiteral("sqlite")) ||
           ContieneTexto(p.proveedor, QStringLiteral("JET"));
}

QString ArchivoIncorporado(const ParametrosConexion& p) {
    const QString archivo = p.baseDatos.trimmed();
    if (archivo.isEmpty()) return archivo;
    if (QDir::isAbsolutePath(archivo)) return QDir::cleanPath(archivo);
    return QDir::cleanPath(CarpetaDatos() + archivo);
}

std::optional<int> TiempoConexion(const ParametrosConexion& p) {
    // The client's default when the text says nothing.
    constexpr int kPorOmision = 15;
    const auto pares = Pares(p.textoOriginal);
    for (const auto& par : pares) {
        if (par.first != QLatin1String("CONNECT TIMEOUT") &&
            par.first != QLatin1String("CONNECTION TIMEOUT") &&
            par.first != QLatin1String("TIMEOUT")) {
            continue;
        }
        bool ok = false;
        const int segundos = par.second.toInt(&ok);
        if (!ok || segundos < 0) return std::nullopt;
        return segundos;
    }
    return kPorOmision;
}

std::unique_ptr<Motor> CrearMotor(const ParametrosConexion& parametros) {
    std::unique_ptr<Motor> motor;
    if (EsMotorIncorporado(parametros)) {
        motor = std::make_unique<MotorSqlite>();
    } else {
        // A provider of no known kind is refused when the engine opens, naming it; an ODBC
        // data source (MSDASQL) tells its kind once connected.
        motor = std::make_unique<MotorOdbc>(
            ClaseDeProveedor(parametros.proveedor).value_or(ClaseServidor::SqlServer));
    }
    if (Envoltorio()) motor = Envoltorio()(std::move(motor));
    return motor;
}

void InstalarEnvoltorioMotor(EnvoltorioMotor envoltorio) {
    Envoltorio() = std::move(envoltorio);
}

void RegistrarConexion(const QString& nombreBase, const QString& textoConexion) {
    Registro& r = Registradas();
    const QMutexLocker cierre(&r.cerrojo);
    if (textoConexion.isEmpty()) {
        r.textos.remove(nombreBase.trimmed());
    } else {
        r.textos.insert(nombreBase.trimmed(), textoConexion);
    }
}

std::optional<QString> ConexionRegistrada(const QString& nombreBase) {
    Registro& r = Registradas();
    const QMutexLocker cierre(&r.cerrojo);
    const auto it = r.textos.constFind(nombreBase.trimmed());
    if (it == r.textos.constEnd()) return std::nullopt;
    return *it;
}

QString OcultarClave(const QString& texto) {
    // The key may stand anywhere (a connection text quoted inside a longer message, a text
    // whose ";" is missing), so it is not anchored to the start of an item. "Password" also
    // covers "Database Password" and "@Password". The value runs to the next ";", line break or
    // end; an ODBC value in braces runs to its closing brace ("}}" stands for one brace). A value
    // already masked, quoted inside a longer message, ends with its "****".
    static const QRegularExpression clave(
        QStringLiteral("((?:pwd|password)[ \\t]*=)[ \\t]*(?:\\*\\*\\*\\*(?=[);\\r\\n]|$)|"
                       "\\{(?:[^}]|\\}\\})*\\}?|[^;\\r\\n]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString resultado = texto;
    resultado.replace(clave, QStringLiteral("\\1****"));
    return resultado;
}

}  // namespace margenes::db
