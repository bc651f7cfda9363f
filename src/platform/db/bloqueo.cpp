#include "platform/db/bloqueo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSysInfo>
#include <QUuid>

#include "platform/db/codigos.h"
#include "platform/db/connection.h"
#include "runtime/texto.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/types.h>
#include <cerrno>
#include <csignal>
#endif

namespace margenes::db {

namespace {

const QString kCrear = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS sys_bloqueos (nombre VARCHAR(200) NOT NULL PRIMARY KEY, "
    "dueno VARCHAR(40) NOT NULL, equipo VARCHAR(200), proceso BIGINT, vence BIGINT)");

// The stored form of a name: keys compare without regard to case or trailing blanks.
QString Normal(const QString& nombre) {
    QString n = nombre.toUpper();
    while (n.endsWith(u' ')) n.chop(1);
    return n;
}

qint64 Ahora() {
    return QDateTime::currentSecsSinceEpoch();
}

QString Equipo() {
    return QSysInfo::machineHostName().toUpper();
}

Resultado Correr(Connection& c, const QString& sql, const QList<Valor>& valores) {
    return c.ConMotor([&](Motor& m) { return m.EjecutarConParametros(sql, valores); });
}

}  // namespace

bool ProcesoEnMarcha(qint64 proceso) {
    if (proceso <= 0) return false;
#ifdef Q_OS_WIN
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(proceso));
    if (h == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD codigo = 0;
    const bool vivo = GetExitCodeProcess(h, &codigo) && codigo == STILL_ACTIVE;
    CloseHandle(h);
    return vivo;
#else
    // Signal 0 only asks whether the process exists; EPERM means it does, under another user.
    return ::kill(static_cast<pid_t>(proceso), 0) == 0 || errno == EPERM;
#endif
}

BloqueoNombrado::~BloqueoNombrado() {
    Soltar();
}

bool BloqueoNombrado::Tomar(Connection& conexion, const QString& nombre) {
    Soltar();
    const QString clave = Normal(nombre);
    const QString dueno = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const qint64 proceso = QCoreApplication::applicationPid();
    const QString equipo = Equipo();
    conexion.ConMotor([&](Motor& m) {
        try {
            return m.Ejecutar(kCrear);
        } catch (const ErrorMotor&) {
            // Sessions creating the table at the same moment on a server: the later ones do not
            // see the first one's table yet, and fail on the server's catalogue (a duplicate
            // key, type or relation). The table is there now, and asking again finds it; a
            // failure of any other cause fails again.
            return m.Ejecutar(kCrear);
        }
    });

    // Each statement is atomic on its own: a free name is inserted only when no row holds it,
    // a stale row is replaced only if it still belongs to the owner that was judged stale.
    // Two tries: a holder may let go between our insert and our read.
    for (int intento = 0; intento < 2; ++intento) {
        // On servers two inserts may both find the name free; the key then refuses the second,
        // which is the same answer as finding the row.
        const Resultado alta = conexion.ConMotor([&](Motor& m) {
            try {
                return m.EjecutarConParametros(
                    QStringLiteral(
                        "INSERT INTO sys_bloqueos (nombre, dueno, equipo, proceso, vence) "
                        "SELECT ?, ?, ?, ?, ? WHERE NOT EXISTS (SELECT 1 FROM sys_bloqueos "
                        "WHERE nombre = ?)"),
                    {Valor(clave), Valor(dueno), Valor(equipo), Valor(proceso),
                     Valor(Ahora() + kSegundosArriendo), Valor(clave)});
            } catch (const ErrorMotor& e) {
                if (e.Errores().isEmpty() ||
                    e.Errores().first().NativeError != nativo::kClaveDuplicada) {
                    throw;
                }
                return Resultado{};
            }
        });
        if (alta.afectados == 1) {
            conexion_ = &conexion;
            nombre_ = clave;
            dueno_ = dueno;
            return true;
        }
        const Resultado actual =
            Correr(conexion,
                   QStringLiteral(
                       "SELECT dueno, equipo, proceso, vence FROM sys_bloqueos WHERE nombre = ?"),
                   {Valor(clave)});
        if (actual.filas.isEmpty()) continue;
        const QList<Valor>& fila = actual.filas.first();
        const QString otro = fila[0].ComoTexto();
        const bool mismoEquipo = !fila[1].EsNulo() && IgualTexto(fila[1].ComoTexto(), equipo);
        const qint64 suProceso = fila[2].EsNulo() ? 0 : fila[2].ComoEntero();
        const qint64 vence = fila[3].EsNulo() ? 0 : fila[3].ComoEntero();
        const bool abandonado =
            vence < Ahora() || (mismoEquipo && suProceso != proceso && !ProcesoEnMarcha(suProceso));
        if (!abandonado) return false;
        const Resultado toma = Correr(
            conexion,
            QStringLiteral("UPDATE sys_bloqueos SET dueno = ?, equipo = ?, proceso = ?, vence = ? "
                           "WHERE nombre = ? AND dueno = ?"),
            {Valor(dueno), Valor(equipo), Valor(proceso), Valor(Ahora() + kSegundosArriendo),
             Valor(clave), Valor(otro)});
        if (toma.afectados != 1) return false;
        conexion_ = &conexion;
        nombre_ = clave;
        dueno_ = dueno;
        return true;
    }
    return false;
}

bool BloqueoNombrado::Renovar() {
    if (conexion_ == nullptr) return false;
    const Resultado r =
        Correr(*conexion_,
               QStringLiteral("UPDATE sys_bloqueos SET vence = ? WHERE nombre = ? AND dueno = ?"),
               {Valor(Ahora() + kSegundosArriendo), Valor(nombre_), Valor(dueno_)});
    return r.afectados == 1;
}

void BloqueoNombrado::Soltar() {
    if (conexion_ == nullptr) return;
    Connection* conexion = conexion_;
    conexion_ = nullptr;
    try {
        Correr(*conexion, QStringLiteral("DELETE FROM sys_bloqueos WHERE nombre = ? AND dueno = ?"),
               {Valor(nombre_), Valor(dueno_)});
    } catch (...) {
        // A lock that cannot be deleted (connection lost) runs out with its lease.
    }
}

}  // namespace margenes::db
