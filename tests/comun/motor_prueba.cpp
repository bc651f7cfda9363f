#include "motor_prueba.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <atomic>
#include <mutex>

#include "platform/db/recordset.h"
#include "platform/db/sqlite/esquema.h"

namespace margenes::prueba {

namespace {

const char* const kPlantilla = "margenes_plantilla";

// Reads "@clave=valor;" from a command text.
QString Campo(const QString& comando, const char* nombre) {
    const QRegularExpression forma(QStringLiteral("@%1\\s*=([^;]*);").arg(QLatin1String(nombre)),
                                   QRegularExpression::CaseInsensitiveOption);
    return forma.match(comando).captured(1).trimmed();
}

QString ComandoDelEntorno() {
    return qEnvironmentVariable("MARGENES_POSTGRESQL").trimmed();
}

[[noreturn]] void SinServidor() {
    throw ErrorEjecucion(
        -1, QStringLiteral(
                "Falta el servidor PostgreSQL de prueba: MARGENES_POSTGRESQL debe tener la línea "
                "de órdenes que imprime \"scripts/postgres start\" (scripts/test lo arranca y la "
                "define)."));
}

void BorrarCon(db::Connection& c, const QString& nombre) {
    try {
        // Sessions of ours left open by a failed test go with it.
        c.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(nombre));
    } catch (const ErrorEjecucion&) {
        // FORCE may not end the server's own autovacuum worker on a database that just took
        // many rows; a plain drop asks it to stop and waits for it.
        c.Errors().Clear();
        c.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(nombre));
    }
}

// Drops the test databases of test programs that ended without dropping theirs (killed, or
// stopped in a debugger): this program's own number reused, or a process that no longer runs.
void BorrarAbandonadas(db::Connection& c) {
    const auto rs = c.Execute(
        QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE 'prueba\\_%'"));
    QStringList abandonadas;
    const bool hayProcesos = QFileInfo::exists(QStringLiteral("/proc/self"));
    const QRegularExpression forma(QStringLiteral("^prueba_(\\d+)_"));
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString nombre = rs->Fields().Item(0).Value().ComoTexto();
        const QRegularExpressionMatch m = forma.match(nombre);
        if (!m.hasMatch()) continue;
        const QString pid = m.captured(1);
        if (pid.toLongLong() == QCoreApplication::applicationPid() ||
            (hayProcesos && !QFileInfo::exists(QStringLiteral("/proc/") + pid))) {
            abandonadas << nombre;
        }
    }
    for (const QString& nombre : abandonadas) {
        BorrarCon(c, nombre);
    }
}

// One connection per test program to the server's main database, which creates and drops the
// test databases (a database cannot be created or dropped from inside itself).
db::Connection& Administracion() {
    static db::Connection conexion;
    if (conexion.State() != db::kStateOpen) {
        const QString comando = ComandoDelEntorno();
        if (Campo(comando, "server").isEmpty()) SinServidor();
        conexion.Open(TextoConexionDeComando(comando));
        BorrarAbandonadas(conexion);
    }
    return conexion;
}

// Runs `f` on the administration connection; a connection lost since it was opened (a test
// that restarted the server) is opened again once.
template <typename F>
void Administrar(F&& f) {
    try {
        f(Administracion());
    } catch (const ErrorEjecucion&) {
        try {
            Administracion().Close();
        } catch (const ErrorEjecucion&) {
        }
        f(Administracion());
    }
}

QString NombreNuevo() {
    static std::atomic<int> cuenta{0};
    return QStringLiteral("prueba_%1_%2").arg(QCoreApplication::applicationPid()).arg(++cuenta);
}

void CrearEnServidor(const QString& nombre, const QString& plantilla) {
    Administrar([&](db::Connection& c) {
        BorrarCon(c, nombre);
        c.Execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(nombre, plantilla));
        // Settings of a database are not copied with it: the server reads dates as the suite's
        // server does, day first.
        c.Execute(QStringLiteral("ALTER DATABASE %1 SET datestyle TO 'ISO, DMY'").arg(nombre));
    });
}

void BorrarEnServidor(const QString& nombre) {
    Administrar([&](db::Connection& c) { BorrarCon(c, nombre); });
}

// The server databases loaded from embedded files, one per file, kept as templates until the
// program ends.
class Plantillas {
  public:
    static Plantillas& Una() {
        static Plantillas plantillas;
        return plantillas;
    }
    ~Plantillas() {
        for (const QString& nombre : std::as_const(nombres_)) {
            try {
                BorrarEnServidor(nombre);
            } catch (const ErrorEjecucion&) {
                // The next test program drops it (BorrarAbandonadas).
            }
        }
    }
    QString De(const QString& archivo) {
        const std::lock_guard<std::mutex> cerrojo(mutex_);
        const auto it = nombres_.constFind(archivo);
        if (it != nombres_.constEnd()) return it.value();
        const QString nombre = NombreNuevo();
        CrearEnServidor(nombre, QLatin1String(kPlantilla));
        {
            db::Connection origen, destino;
            origen.Open(
                QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database =%1;").arg(archivo));
            destino.Open(TextoConexionDeComando(TextoComandoServidor(nombre)));
            CopiarTablas(origen, destino);
        }  // no session may stay on a template
        nombres_.insert(archivo, nombre);
        return nombre;
    }

  private:
    Plantillas() { Administracion(); }  // goes after us
    std::mutex mutex_;
    QMap<QString, QString> nombres_;
};

}  // namespace

void CopiarTablas(db::Connection& origen, db::Connection& destino) {
    QStringList tablas;
    {
        const auto rs = origen.OpenSchema(db::kSchemaTables);
        for (; !rs->Eof(); rs->MoveNext()) {
            const QString nombre = (*rs)[QStringLiteral("TABLE_NAME")].ComoTexto();
            // The embedded engine's own tables: its procedures live in the server's schema.
            if ((*rs)[QStringLiteral("TABLE_TYPE")].ComoTexto() != QLatin1String("TABLE") ||
                nombre.startsWith(QLatin1String("sys_"), Qt::CaseInsensitive) ||
                nombre.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) {
                continue;
            }
            tablas << nombre;
        }
    }
    destino.BeginTrans();
    for (const QString& tabla : std::as_const(tablas)) {
        destino.Execute(QStringLiteral("DELETE FROM ") + tabla);
        const auto rs = origen.Execute(QStringLiteral("SELECT * FROM ") + tabla);
        const int columnas = rs->Fields().Count();
        QStringList nombres;
        for (int i = 0; i < columnas; ++i) nombres << rs->Fields().Item(i).Name();
        const QString fila = u'(' + QStringList(columnas, QStringLiteral("?")).join(u',') + u')';
        // Many rows per statement, under a thousand bound values: PostgreSQL's ODBC driver
        // cuts the type of a date bound as the thousandth value ("timestam").
        const int porSentencia = std::max(1, 900 / std::max(1, columnas));
        QList<Valor> valores;
        int filas = 0;
        const auto enviar = [&] {
            if (filas == 0) return;
            QStringList marcas(filas, fila);
            const QString sql = QStringLiteral("INSERT INTO ") + tabla + u'(' + nombres.join(u',') +
                                QStringLiteral(") VALUES ") + marcas.join(u',');
            destino.ConMotor([&](db::Motor& m) { return m.EjecutarConParametros(sql, valores); });
            valores.clear();
            filas = 0;
        };
        for (; !rs->Eof(); rs->MoveNext()) {
            for (int i = 0; i < columnas; ++i) {
                Valor v = rs->Fields().Item(i).Value();
                // The server keeps flags as 0/1 numbers.
                if (v.tipo() == Valor::Tipo::Booleano) v = Valor(v.ComoBooleano() ? 1 : 0);
                valores << v;
            }
            if (++filas == porSentencia) enviar();
        }
        enviar();
        // Identity columns go on after the copied numbers.
        const auto identidades = destino.Execute(
            QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_name = "
                           "'%1' AND is_identity = 'YES'")
                .arg(tabla.toLower()));
        for (; !identidades->Eof(); identidades->MoveNext()) {
            const QString columna = identidades->Fields().Item(0).Value().ComoTexto();
            destino.Execute(
                QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), max(%2)) FROM "
                               "%1 HAVING max(%2) IS NOT NULL")
                    .arg(tabla.toLower(), columna));
        }
    }
    destino.CommitTrans();
}

const char* NombreMotor(Motor motor) {
    return motor == Motor::Incorporado ? "Incorporado" : "PostgreSQL";
}

const Peculiaridades& PeculiaridadesDe(Motor motor) {
    static const Peculiaridades incorporado = [] {
        Peculiaridades p;
        p.estadoClaveDuplicada = QStringLiteral("23000");
        return p;
    }();
    static const Peculiaridades servidor = [] {
        Peculiaridades p;
        p.tipoTexto = 202;
        p.tamanoTexto = false;
        p.estadoClaveDuplicada = QStringLiteral("23505");
        p.cuentaArgumentos = false;
        p.afectadosPorProcedimiento = -1;
        return p;
    }();
    return motor == Motor::Incorporado ? incorporado : servidor;
}

QString TextoComandoServidor(const QString& base) {
    const QString comando = ComandoDelEntorno();
    if (Campo(comando, "server").isEmpty()) return QString();
    return QStringLiteral("@server=%1; @dbname=%2; @usuario=%3; @Password=%4;")
        .arg(Campo(comando, "server"), base, Campo(comando, "usuario"), Campo(comando, "Password"));
}

QString TextoConexionDeComando(const QString& comando) {
    // "postgresql/host:port", as the start-up reads it.
    QString servidor = Campo(comando, "server");
    servidor = servidor.mid(servidor.indexOf(u'/') + 1);
    const QString puerto = servidor.section(u':', 1);
    QString texto =
        QStringLiteral("Provider=PostgreSQL;Server=") + servidor.section(u':', 0, 0) + u';';
    if (!puerto.isEmpty()) texto += QStringLiteral("Port=") + puerto + u';';
    return texto + QStringLiteral("Database=") + Campo(comando, "dbname") +
           QStringLiteral(";Uid=") + Campo(comando, "usuario") + QStringLiteral(";Pwd=") +
           Campo(comando, "Password") + u';';
}

BaseNueva::BaseNueva(Motor motor) : motor_(motor) {
    if (motor == Motor::Incorporado) {
        carpeta_ = std::make_unique<QTemporaryDir>();
        if (!carpeta_->isValid()) {
            throw ErrorEjecucion(-1, QStringLiteral("no se pudo crear una carpeta temporal"));
        }
        nombre_ = carpeta_->filePath(QStringLiteral("prueba.db"));
        db::CrearBaseIncorporada(nombre_);
        return;
    }
    nombre_ = NombreNuevo();
    CrearEnServidor(nombre_, QLatin1String(kPlantilla));
}

BaseNueva::BaseNueva(Motor motor, const QString& origen) : motor_(motor) {
    if (motor == Motor::Incorporado) {
        carpeta_ = std::make_unique<QTemporaryDir>();
        nombre_ = carpeta_->filePath(QStringLiteral("prueba.db"));
        if (!carpeta_->isValid() || !QFile::copy(origen, nombre_)) {
            throw ErrorEjecucion(-1, QStringLiteral("no se pudo copiar ") + origen);
        }
        return;
    }
    const QString plantilla = Plantillas::Una().De(origen);
    nombre_ = NombreNuevo();
    CrearEnServidor(nombre_, plantilla);
}

BaseNueva::~BaseNueva() {
    if (motor_ != Motor::PostgreSQL) return;
    try {
        BorrarEnServidor(nombre_);
    } catch (const ErrorEjecucion& e) {
        ADD_FAILURE() << "no se pudo borrar la base " << nombre_.toStdString() << ": "
                      << e.Descripcion().toStdString();
    }
}

QString BaseNueva::TextoConexion() const {
    if (motor_ == Motor::Incorporado) {
        return QStringLiteral(
                   "PROVIDER=SQLOLEDB;Server=sqlite;Database =%1;UId=prueba;Pwd=secreta;")
            .arg(nombre_);
    }
    return TextoConexionDeComando(TextoComando());
}

QString BaseNueva::TextoComando() const {
    if (motor_ == Motor::Incorporado) {
        return QStringLiteral("@server=sqlite; @dbname=%1; @usuario=prueba; @Password=secreta;")
            .arg(nombre_);
    }
    return TextoComandoServidor(nombre_);
}

QString BaseNueva::Usuario() const {
    return Campo(TextoComando(), "usuario");
}

QString BaseNueva::Clave() const {
    return Campo(TextoComando(), "Password");
}

void MotorPrueba::SetUp() {
    try {
        base_ = std::make_unique<BaseNueva>(GetParam());
    } catch (const ErrorEjecucion& e) {
        FAIL() << "no hay base de prueba en " << NombreMotor(GetParam()) << ": "
               << e.Descripcion().toStdString();
    }
}

void MotorPrueba::TearDown() {
    base_.reset();
}

std::string NombreDelParametro(const ::testing::TestParamInfo<Motor>& info) {
    return NombreMotor(info.param);
}

}  // namespace margenes::prueba
