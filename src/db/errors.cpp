/*
 * Shows a runtime error in a box and appends a line about it to a log file, all through the one
 * routine Tratar; a Variante chooses the log path, the title marker, when the log is opened and
 * whether a box is shown. DB_Dll::TratamientoErrores logs to gLogErr or to KXERR.LOG in the data
 * folder, while the general treatments log to KXERR.LOG in the TMP or system folder. Each step
 * runs inside Silencioso, so a failure while building texts, showing the box or writing does not
 * stop the steps after it. Every text that may quote a connection string passes through
 * db::OcultarClave first.
 */
#include "db/errors.h"

#include <QFile>
#include <functional>

#include "db/db_dll.h"
#include "platform/archivo_log.h"
#include "platform/db/codigos.h"
#include "platform/db/fabrica.h"
#include "platform/db/recordset.h"
#include "platform/ui/ui.h"
#include "runtime/carpeta.h"
#include "runtime/texto.h"
#include "startup/suite_library.h"

namespace margenes {

namespace {

const QString kNombreLog = QStringLiteral("KXERR.LOG");
constexpr int kBotonesPredeterminados = 18;  // Abort/Retry/Ignore with the critical icon

bool TerminaEnSeparador(const QString& carpeta) {
    return carpeta.endsWith(u'/') || carpeta.endsWith(u'\\');
}

QString ConSeparador(const QString& carpeta) {
    return TerminaEnSeparador(carpeta) ? carpeta : carpeta + u'/';
}

void AbrirLog(QFile& log, const QString& ruta) {
    if (ruta.isEmpty()) return;
    // A log that cannot be opened (read-only folder, a folder or a link in its place) is
    // skipped.
    AbrirLogPrivado(log, ruta);
}

// How the two treatments differ.
struct Variante {
    // It is called inside Silencioso, so a path routine that fails leaves the path empty and
    // AbrirLog then writes nothing.
    std::function<QString()> rutaLog;
    bool abreLogAlPrincipio = false;  // the module treatment creates the file even for error 0
    QString marca;                    // title marker
    bool muestraCaja = true;          // false: only the log line, with the answer Ignore
};

// An error number 0 returns 0 before any box is shown; the module variant has already created its
// file by then. Without a box the answer is kOmitir, which the log writes as "Ignorar". Before the
// box, respuesta is set to 0, so a box that fails returns 0.
int Tratar(const ErrorEjecucion& CodErr, std::optional<int> Botones,
           const std::optional<QString>& Rutina, const Variante& v) {
    QString ruta;
    QFile log;
    Silencioso([&] { ruta = v.rutaLog(); });
    if (v.abreLogAlPrincipio) Silencioso([&] { AbrirLog(log, ruta); });

    // Descriptions from the database layer may quote a connection text.
    QString mensaje;
    Silencioso([&] {
        mensaje = db::OcultarClave(QStringLiteral("Ha ocurrido el Siguiente Error (") +
                                   Recortar(QString::number(CodErr.Numero())) +
                                   QStringLiteral(") ") + Recortar(CodErr.Descripcion()));
    });
    QString parteRutina;
    Silencioso([&] {
        if (Rutina) parteRutina = db::OcultarClave(QStringLiteral(" - ") + *Rutina);
    });
    QString titulo;
    Silencioso([&] { titulo = db::OcultarClave(CodErr.Origen()) + parteRutina + v.marca; });
    const int botones = Botones.value_or(kBotonesPredeterminados);

    if (CodErr.Numero() == 0) {
        log.close();
        return 0;
    }

    int respuesta = resp::kOmitir;
    if (v.muestraCaja) {
        respuesta = 0;
        Silencioso([&] { respuesta = ui().MsgBox(mensaje, botones, titulo); });
    }

    // The DB_Dll variant opens its log only here, after the operator has answered. The line is
    // written as Latin-1 text and ends with CR LF.
    Silencioso([&] {
        if (!v.abreLogAlPrincipio) AbrirLog(log, ruta);
        if (!log.isOpen()) return;
        const QString linea =
            LineaRegistro(QDateTime::currentDateTime(), parteRutina, mensaje, respuesta);
        log.write(linea.toLatin1() + QByteArrayLiteral("\r\n"));
    });
    Silencioso([&] { log.close(); });
    return respuesta;
}

// A non-empty gLogErr, set through SetArchivoErrores, takes precedence over the data folder.
QString RutaLogDe(const DB_Dll& db) {
    if (!db.gLogErr.isEmpty()) return db.gLogErr;
    return ConSeparador(CarpetaDatos()) + kNombreLog;
}

QString RutaLogGeneral() {
    QString carpeta;
    // TEMP is only tested; the folder itself is read from TMP.
    if (!qEnvironmentVariable("TEMP").isEmpty()) carpeta = qEnvironmentVariable("TMP");
    carpeta = Recortar(carpeta);
    // A blank folder, including the case where TEMP is unset, falls back to the system folder.
    if (carpeta.isEmpty()) carpeta = Equipo().CarpetaSistema();
    return ConSeparador(Util().CarpetaConBarra(carpeta)) + kNombreLog;
}

Variante VarianteGeneral() {
    Variante v;
    v.rutaLog = RutaLogGeneral;
    v.abreLogAlPrincipio = true;
    v.marca = QStringLiteral(" Aviso al operador!!! - 2 ");
    return v;
}

std::optional<QString> RutinaDe(std::string_view rutina) {
    if (rutina.empty()) return std::nullopt;
    return QString::fromUtf8(rutina.data(), static_cast<qsizetype>(rutina.size()));
}

}  // namespace

int DB_Dll::TratamientoErrores(const ErrorEjecucion& CodErr, std::optional<int> Botones,
                               std::optional<QString> Rutina) {
    Variante v;
    v.rutaLog = [this] { return RutaLogDe(*this); };
    v.marca = QStringLiteral(" Aviso al operador!!! - 5 ");
    return Tratar(CodErr, Botones, Rutina, v);
}

Valor DB_Dll::ArchivoErrores() const {
    return Valor(gLogErr);
}

void DB_Dll::SetArchivoErrores(const Valor& valor) {
    gLogErr = valor.ComoTexto();
}

int TratamientoErroresGeneral(const ErrorEjecucion& CodErr, std::optional<int> Botones,
                              std::optional<QString> Rutina) {
    return Tratar(CodErr, Botones, Rutina, VarianteGeneral());
}

void RegistrarErrorGeneral(const ErrorEjecucion& CodErr, const QString& Rutina) {
    Variante v = VarianteGeneral();
    // Without the box, Tratar never asks anything, and the logged answer is kOmitir.
    v.muestraCaja = false;
    Tratar(CodErr, std::nullopt, Rutina, v);
}

void GrabaAuxErr(const QString& SQL, QString& Proceso, long Error, const QString& Descripcion) {
    Silencioso([&] {
        if (Proceso.isEmpty()) Proceso = NombreEjecutable();
    });
    db::Recordset rs;
    // AbrirRecordset is only used here to get an updatable dynamic, optimistic recordset on
    // AUX_ERR for AddNew. The text goes through the synonym and dialect rewriting like any other.
    QString sentencia = QStringLiteral("select  top 1 * from AUX_ERR  with(nolock) ");
    Silencioso([&] {
        DB().AbrirRecordset(sentencia, rs, nullptr, db::kCursorDynamic, db::kLockOptimistic, -1,
                            true);
    });
    Silencioso([&] { rs.AddNew(); });
    // The value is also computed inside Silencioso, so a failing getter or a missing column skips
    // only that field and the row is still sent by Update.
    const auto poner = [&rs](const QString& campo, const std::function<Valor()>& valor) {
        Silencioso([&] { rs.Fields().Item(campo).SetValue(valor()); });
    };
    poner(QStringLiteral("Proceso"), [] { return Valor(NombreEjecutable()); });
    // The pattern of FormatoFechaHora: day/month/two-digit year, 24-hour hours:minutes.
    poner(QStringLiteral("fecha"), [] {
        return Valor(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy HH:mm")));
    });
    poner(QStringLiteral("Error"), [&] { return Valor(Error); });
    poner(QStringLiteral("Descripcion"),
          [&] { return Valor(Util().RecortarTexto(db::OcultarClave(Descripcion), 250)); });
    poner(QStringLiteral("SQL"), [&] { return Valor(db::OcultarClave(SQL)); });
    poner(QStringLiteral("Pc"), [] { return Valor(Equipo().NombreEquipo()); });
    poner(QStringLiteral("Usuario"), [] { return Valor(DB().gUsuario); });
    Silencioso([&] { rs.Update(); });
    // A refused row leaves the edit pending, which would block the close.
    Silencioso([&] {
        if (rs.EditMode() != db::kEditNone) rs.CancelUpdate();
    });
    Silencioso([&] {
        if (rs.State() != db::kStateClosed) rs.Close();
    });
}

QString TextoRespuesta(int respuesta) {
    switch (respuesta) {
        case resp::kCancelar:
            return QStringLiteral("Cancelar");
        case resp::kAnular:
            return QStringLiteral("Abortar");
        case resp::kReintentar:
            return QStringLiteral("Reintentar");
        case resp::kOmitir:
            return QStringLiteral("Ignorar");
        case resp::kSi:
            return QStringLiteral("Sí");
        case resp::kNo:
            return QStringLiteral("No");
        default:
            return QString();
    }
}

// The date is written month first, then the day and a four-digit year. parteRutina is trimmed, so
// " - X" is written as "- X".
QString LineaRegistro(const QDateTime& momento, const QString& parteRutina, const QString& mensaje,
                      int respuesta) {
    return momento.toString(QStringLiteral("MM-dd-yyyy")) + u' ' +
           momento.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" Rutina: ") +
           Recortar(parteRutina) + QStringLiteral(" Mensaje ") + Recortar(mensaje) +
           QStringLiteral(" Respondió : ") + TextoRespuesta(respuesta);
}

Tratamiento TratamientoGeneral() {
    return [](const ErrorEjecucion& error, std::string_view rutina) {
        return TratamientoErroresGeneral(error, std::nullopt, RutinaDe(rutina));
    };
}

// The lambda keeps a reference to db, so that instance must outlive every Paso that uses the
// treatment.
Tratamiento TratamientoDe(DB_Dll& db) {
    return [&db](const ErrorEjecucion& error, std::string_view rutina) {
        return db.TratamientoErrores(error, std::nullopt, RutinaDe(rutina));
    };
}

}  // namespace margenes
