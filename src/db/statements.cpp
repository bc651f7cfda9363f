// Statements that change data: single statements on a connection, scripts run as one
// transaction, and the INSERT/UPDATE texts built from the field/value list.
#include "db/statements.h"

#include <array>
#include <exception>
#include <memory>
#include <string_view>

#include "db/db_dll.h"
#include "db/dialect.h"
#include "db/errors.h"
#include "platform/db/codigos.h"
#include "platform/db/fabrica.h"
#include "platform/db/recordset.h"
#include "platform/ui/ui.h"
#include "runtime/carpeta.h"
#include "runtime/paso.h"
#include "runtime/texto.h"

namespace margenes {

namespace {

const QString kCR = QStringLiteral("\r");
const QString kLF = QStringLiteral("\n");
const QString kCRLF = QStringLiteral("\r\n");

// OLE DB status an Oracle provider reports after a script that otherwise went well.
constexpr long kAvisoOracle = 265929;

// Keeps the program's own error with its number; any other exception becomes kErrorInterno with
// its what() text, so EjecutaConsultaRSQL can always switch on a number.
ErrorEjecucion ComoError(const std::exception& e) {
    if (const auto* propio = dynamic_cast<const ErrorEjecucion*>(&e)) return *propio;
    return ErrorEjecucion(err::kErrorInterno, QString::fromUtf8(e.what()));
}

// "@Admin_" marks tables that must be used as they are; a statement that drops and re-creates
// an object without naming one goes through the synonyms like a query.
QString PreparaNombresDeTabla(DB_Dll& d, const QString& sql) {
    const QString admin = QStringLiteral("@Admin_");
    const bool recrea =
        ContieneTexto(sql, QStringLiteral("DROP")) && ContieneTexto(sql, QStringLiteral("CREATE"));
    // "DELETE FROM @Admin_Log" has no DROP and CREATE together, so it runs as "DELETE FROM Log".
    if (!recrea) return ReemplazarTodo(sql, admin, QString());
    // A drop/create text that also deletes runs as written unless it carries the marker, and it is
    // never sent through SS_TSinonimos.
    if (ContieneTexto(sql, QStringLiteral("DELETE"))) {
        return ContieneTexto(sql, admin) ? ReemplazarTodo(sql, admin, QString()) : sql;
    }
    return ContieneTexto(sql, admin) ? ReemplazarTodo(sql, admin, QString()) : d.SS_TSinonimos(sql);
}

// A truncation warning alone is not a failure; transaction statements keep theirs.
void OlvidaTruncado(const QString& sql, int maximoErrores) {
    db::Errors& errores = DB().gCnn.Errors();
    const int n = errores.Count();
    // The whole list is cleared, but only when its first entry is the truncation code and it holds
    // at least one and at most `maximoErrores` entries. Texts containing TRANS are never cleared
    // here.
    if (n >= 1 && n <= maximoErrores && !ContieneTexto(sql, QStringLiteral("TRANS")) &&
        errores.Item(0).NativeError == db::nativo::kTruncado) {
        errores.Clear();
    }
}

void EjecutaScriptOracle(DB_Dll& d, const QString& sql, long* RecordsAffected) {
    long total = 0;
    // Starts at 0 so that a script with no counted statement still reports 0; after each statement
    // it holds the running total.
    if (RecordsAffected != nullptr) *RecordsAffected = 0;
    for (const PasoOracle& paso : PasosScriptOracle(sql)) {
        switch (paso.clase) {
            case PasoOracle::Clase::Comenzar:
                d.gCnn.BeginTrans();
                break;
            case PasoOracle::Clase::Confirmar:
                d.gCnn.CommitTrans();
                break;
            case PasoOracle::Clase::Deshacer:
                d.gCnn.RollbackTrans();
                break;
            case PasoOracle::Clase::Sentencia: {
                const QString traducida = d.ORACLE_Dicc(paso.texto);
                // A statement skipped here is not counted and does not reach the connection.
                if (DescartadaEnOracle(traducida)) break;
                long afectados = 0;
                d.gCnn.Execute(traducida, &afectados, -1);
                if (afectados > 0) total += afectados;  // DDL reports -1
                if (RecordsAffected != nullptr) *RecordsAffected = total;
                break;
            }
        }
    }
    db::Errors& errores = d.gCnn.Errors();
    // Cleared only when this warning is the single entry; with any other error beside it, the list
    // is kept for the caller.
    if (errores.Count() == 1 && errores.Item(0).Number == kAvisoOracle) errores.Clear();
}

void Ejecuta(DB_Dll& d, const QString& sql, long* RecordsAffected,
             std::shared_ptr<db::Recordset>* Lrcs) {
    // On Oracle the text is run as a script of steps, and `Lrcs` is left untouched because no
    // recordset is produced.
    if (EsConexionOracle(d.gCnn.ConnectionString())) {
        EjecutaScriptOracle(d, sql, RecordsAffected);
        return;
    }
    std::shared_ptr<db::Recordset> rs = d.gCnn.Execute(sql, RecordsAffected, -1);
    // When the caller passes no `Lrcs`, the recordset is released as `rs` goes out of scope.
    if (Lrcs != nullptr) *Lrcs = std::move(rs);
}

// The Oracle keywords that start a statement, in the order they are looked for.
const std::array<QString, 12> kPalabrasOracle{
    QStringLiteral("INSERT "),         QStringLiteral("DELETE "),  QStringLiteral("UPDATE "),
    QStringLiteral("CREATE "),         QStringLiteral("DROP "),    QStringLiteral("ALTER "),
    QStringLiteral("SET TRANSACTION"), QStringLiteral("COMMIT"),   QStringLiteral("ROLLBACK"),
    QStringLiteral("IF NOT EXIST"),    QStringLiteral("IF EXIST"), QStringLiteral("GRANT "),
};

// 1-based position of the first keyword at or after `desde`; 0 when there is none.
int PrimeraPalabraOracle(const QString& texto, int desde) {
    // Takes the smallest position over all keywords. In "X INSERT A COMMIT" the search from 1
    // gives 3, and the search from 4 gives 12.
    int primera = 0;
    for (const QString& palabra : kPalabrasOracle) {
        const int pos = PosTexto(texto, palabra, desde);
        if (pos > 0 && (primera == 0 || pos < primera)) primera = pos;
    }
    return primera;
}

}  // namespace

// ---- DB_Dll ---------------------------------------------------------------------------------

void DB_Dll::EjecutaConsultaSQL(QString& SentenciaSQL, long* RecordsAffected,
                                std::shared_ptr<db::Recordset>* Lrcs) {
    // Failures are reported through gCnn.Errors() only: the caller decides what they mean.
    try {
        // The prepared text is written back into the caller's variable, and GActualizarDatoScript
        // relies on this to record the text that really ran.
        SentenciaSQL = PreparaNombresDeTabla(*this, SentenciaSQL);
        Ejecuta(*this, SentenciaSQL, RecordsAffected, Lrcs);
        OlvidaTruncado(SentenciaSQL, 2);
    } catch (...) {
        // Any exception is swallowed. The limit is the current count, so a leading truncation
        // warning is cleared whatever else follows, and Silencioso keeps a second failure from
        // escaping.
        Silencioso([&] { OlvidaTruncado(SentenciaSQL, DB().gCnn.Errors().Count()); });
    }
}

void DB_Dll::EjecutaConsultaSQL(const QString& SentenciaSQL, long* RecordsAffected,
                                std::shared_ptr<db::Recordset>* Lrcs) {
    // A working copy lets the reference overload rewrite the text; the prepared form is then
    // dropped.
    QString sentencia = SentenciaSQL;
    EjecutaConsultaSQL(sentencia, RecordsAffected, Lrcs);
}

void DB_Dll::EjecutaConsultaRSQL(QString& SentenciaSQL, long* RecordsAffected,
                                 std::shared_ptr<db::Recordset>* Lrcs) {
    // Truncation warnings stay in the error list: this twin leaves the list to its caller.
    try {
        SentenciaSQL = PreparaNombresDeTabla(*this, SentenciaSQL);
        Ejecuta(*this, SentenciaSQL, RecordsAffected, Lrcs);
    } catch (const std::exception& e) {
        const ErrorEjecucion error = ComoError(e);
        // These four provider errors are left silently in the list for the caller to read.
        switch (error.Numero()) {
            case db::error::kFalloGenerico:
            case db::error::kViolacionIntegridad:
            case db::error::kTablaNoEncontrada:
            case db::error::kErrorComando:
                return;
            default:
                break;
        }
        // Statements with TRANS in them, such as COMMIT TRANSACTION, fail without any message box.
        if (ContieneTexto(SentenciaSQL, QStringLiteral("TRANS"))) return;
        Silencioso([&] {
            // OcultarClave is applied to the description before it is shown, and Silencioso keeps
            // a failure of the box itself from escaping.
            ui().MsgBox(db::OcultarClave(error.Descripcion()), estilo::kOk | estilo::kCritico,
                        QStringLiteral("Aviso al operador!!!"));
        });
    } catch (...) {
        // Never raises: anything else is left to the caller's error list as well.
    }
}

// ---- Oracle scripts -------------------------------------------------------------------------

QString NormalizaScriptOracle(const QString& Script) {
    QString t = Script;
    // The GO lines are handled while the CR LF pairs still exist, because their patterns include
    // them; the line breaks only become blanks afterwards.
    t = ReemplazarTodo(t, QStringLiteral("SET NOCOUNT ON"), QString());
    t = ReemplazarTodo(t, QStringLiteral("SET NOCOUNT OFF"), QString());
    t = ReemplazarTodo(t, QStringLiteral(" GO "), QStringLiteral(" "));
    t = ReemplazarTodo(t, kCRLF + QStringLiteral("GO "), QStringLiteral(" "));
    t = ReemplazarTodo(t, kCRLF + QStringLiteral("GO "), QStringLiteral(" "));
    t = ReemplazarTodo(t, kCRLF + QStringLiteral("GO") + kCRLF, QStringLiteral(" "));
    // Every line break becomes a blank, line feeds too: a "BEGIN TRANSACTION" line ending in
    // CR LF must still read as that statement alone.
    t = ReemplazarTodo(t, kCR, QStringLiteral(" "));
    t = ReemplazarTodo(t, kLF, QStringLiteral(" "));
    // The long forms are replaced before the short ones. Otherwise "BEGIN TRANS" would match
    // inside "BEGIN TRANSACTION" and leave "SET TRANSACTIONACTION".
    t = ReemplazarTodo(t, QStringLiteral("BEGIN TRANSACTION"), QStringLiteral("SET TRANSACTION"));
    t = ReemplazarTodo(t, QStringLiteral("BEGIN TRANS"), QStringLiteral("SET TRANSACTION"));
    t = ReemplazarTodo(t, QStringLiteral("COMMIT TRANSACTION"), QStringLiteral("COMMIT"));
    t = ReemplazarTodo(t, QStringLiteral("COMMIT TRANS"), QStringLiteral("COMMIT"));
    t = ReemplazarTodo(t, QStringLiteral("ROLLBACK TRANSACTION"), QStringLiteral("ROLLBACK"));
    t = ReemplazarTodo(t, QStringLiteral("ROLLBACK TRANS"), QStringLiteral("ROLLBACK"));
    return t;
}

QList<PasoOracle> PasosScriptOracle(const QString& Script) {
    QList<PasoOracle> pasos;
    QString resto = NormalizaScriptOracle(Script);
    for (;;) {
        // Any text before the first keyword is dropped. When no keyword is left, the loop ends.
        const int inicio = PrimeraPalabraOracle(resto, 1);
        if (inicio == 0) break;
        const int siguiente = PrimeraPalabraOracle(resto, inicio + 1);
        // Each step runs from its keyword up to the character before the next one. For "SET
        // TRANSACTION INSERT INTO T VALUES (1)", the INSERT is at 17, so fin = 16 and the step is
        // "SET TRANSACTION".
        const int fin = siguiente == 0 ? static_cast<int>(resto.size()) : siguiente - 1;
        PasoOracle paso;
        paso.texto = Recortar(Medio(resto, inicio, fin - inicio + 1));
        // Only these three exact trimmed texts get a transaction class; any longer text starting
        // with one of them is treated as a statement.
        if (IgualTexto(paso.texto, QStringLiteral("SET TRANSACTION"))) {
            paso.clase = PasoOracle::Clase::Comenzar;
        } else if (IgualTexto(paso.texto, QStringLiteral("COMMIT"))) {
            paso.clase = PasoOracle::Clase::Confirmar;
        } else if (IgualTexto(paso.texto, QStringLiteral("ROLLBACK"))) {
            paso.clase = PasoOracle::Clase::Deshacer;
        }
        pasos.append(paso);
        // When there is no later keyword, fin is the size, so the rest is empty and the next
        // search ends the loop.
        resto = Recortar(Medio(resto, fin + 1));
    }
    return pasos;
}

bool DescartadaEnOracle(const QString& Traducida) {
    // A statement is judged after ORACLE_Dicc has translated it, so a translation that comes back
    // blank is also skipped.
    return ContieneTexto(Traducida, QStringLiteral("SET NOCOUNT")) ||
           ContieneTexto(Traducida, QStringLiteral("IF NOT EXIST")) ||
           Recortar(Traducida).isEmpty();
}

// ---- Scripts as one transaction ------------------------------------------------------------

void GActualizarDatoScript(QStringList& Sentencias, bool& HuboError, long& NumeroError,
                           bool SoloMensajeClave, bool SoloMensajeReferencia, QString& Script,
                           QString& Mensaje, bool MostrarMensaje) {
    const Tratamiento trata = TratamientoGeneral();
    constexpr std::string_view kRutina = "GActualizarDatoScript";
    QString script;
    bool hayAlguna = false;
    bool fallo = false;
    long numero = 0;
    QString mensaje;

    // Whenever a Paso reports failure, the routine returns at once and leaves `NumeroError`
    // untouched.
    if (!Paso(trata, kRutina, [&] {
            HuboError = false;
            hayAlguna = false;
            // The script opens the transaction itself and puts each non-blank statement on its own
            // CR line. COMMIT or ROLLBACK is sent later as a separate statement, once the error
            // list has been read.
            script = QStringLiteral("BEGIN TRANSACTION ") + kCR + kCR;
            for (const QString& s : Sentencias) {
                if (Recortar(s).isEmpty()) continue;
                script += kCR + s;
                hayAlguna = true;
            }
            script += kCR;
        })) {
        return;
    }
    // When every statement is blank, nothing runs and `HuboError` stays false.
    if (!hayAlguna) return;

    // Errors left by earlier, unrelated statements must not be taken for this script's.
    Silencioso([&] { DB().gCnn.Errors().Clear(); });
    // `Script` receives the text as EjecutaConsultaSQL rewrote it, and that text is what
    // GrabaAuxErr records on failure.
    Silencioso([&] {
        Script = script;
        DB().EjecutaConsultaSQL(Script);
    });

    if (!Paso(trata, kRutina, [&] {
            db::Errors& errores = DB().gCnn.Errors();
            const int n = errores.Count();
            if (n == 0) return;
            // The first entry's native code decides the flags below and is what reaches
            // `NumeroError`.
            numero = errores.Item(0).NativeError;
            fallo = true;
            HuboError = true;
            mensaje.clear();
            const auto linea = [&](int i) {
                const db::ErrorProveedor& e = errores.Item(i);
                return QString::number(e.NativeError) + QStringLiteral(" : ") + e.Description +
                       kCRLF;
            };
            // With three errors, the message holds lines for the first two only.
            if (n == 1) {
                mensaje = linea(0);
            } else {
                // The last error only says the statement was ended.
                for (int i = 0; i < n - 1; ++i) mensaje += linea(i);
            }
            Mensaje = mensaje;
            // With the matching flag set, a duplicate-key or constraint error is reported by the
            // first entry's bare description alone.
            if ((SoloMensajeClave && numero == db::nativo::kClaveDuplicada) ||
                (SoloMensajeReferencia && numero == db::nativo::kRestriccion)) {
                mensaje = errores.Item(0).Description;
                Mensaje = mensaje;
            }
            // Clearing here keeps these errors from being read again by the ROLLBACK or by later
            // statements.
            errores.Clear();
        })) {
        return;
    }

    if (fallo) {
        // The rollback is sent before the error is recorded, so that the open transaction is
        // always closed first.
        Silencioso([] { DB().EjecutaConsultaSQL(QStringLiteral("ROLLBACK TRANSACTION")); });
        HuboError = true;
        if (!Paso(trata, kRutina, [&] {
                QString proceso = NombreEjecutable();
                GrabaAuxErr(Script, proceso, numero, mensaje);
            })) {
            return;
        }
        if (!Paso(trata, kRutina, [&] {
                // The message box appears only when there is text and the caller asked for it; the
                // error is recorded in either case.
                if (!Recortar(mensaje).isEmpty() && MostrarMensaje) {
                    ui().MsgBox(db::OcultarClave(mensaje), estilo::kOk | estilo::kCritico,
                                QStringLiteral("Aviso al Operador!"));
                }
            })) {
            return;
        }
    } else {
        if (!Paso(trata, kRutina,
                  [] { DB().EjecutaConsultaSQL(QStringLiteral("COMMIT TRANSACTION")); })) {
            return;
        }
    }
    // Reached only when no Paso failed, so a clean run sets 0.
    NumeroError = numero;
}

void ArmaSentencia(CamposValores& Pares, QStringList& Sentencias, const QString& Tabla,
                   bool EsUpdate, QString& Where, bool Conservar) {
    QString sentencia;
    if (EsUpdate) {
        QStringList asignaciones;
        for (const CampoValor& par : Pares) {
            asignaciones.append(par.first + QStringLiteral(" = ") + par.second);
        }
        // `Where` is rewritten in place: "id = 3" becomes " WHERE id = 3". A text that already
        // contains WHERE is kept.
        if (!ContieneTexto(Where, QStringLiteral("WHERE")))
            Where = QStringLiteral(" WHERE ") + Where;
        // With pairs (a, 1) and (b, 'x') this gives "UPDATE T SET a = 1,b = 'x'  WHERE id = 3".
        sentencia = QStringLiteral("UPDATE ") + Tabla + QStringLiteral(" SET ") +
                    asignaciones.join(u',') + u' ' + Where;
    } else {
        QStringList nombres;
        QStringList literales;
        for (const CampoValor& par : Pares) {
            nombres.append(par.first);
            literales.append(par.second);
        }
        // With the same pairs this gives "INSERT INTO T (a,b) VALUES (1,'x')", relying on names
        // and literals being appended in the same order.
        sentencia = QStringLiteral("INSERT INTO ") + Tabla + u' ' + u'(' + nombres.join(u',') +
                    u')' + QStringLiteral(" VALUES (") + literales.join(u',') + u')';
    }
    Sentencias.append(sentencia);
    // The empty entry after each statement is skipped by GActualizarDatoScript, which ignores
    // blank texts.
    Sentencias.append(QString());
    // Resetting to one blank pair is the same start that AgregaCampoValor gives when `Inicializar`
    // is set.
    if (!Conservar) Pares = CamposValores{CampoValor()};
}

}  // namespace margenes
