/*
 * Reads and writes keys of the configuration table. Cfg and CfgKX share LeerClave and differ only
 * in the connection they use. Each step runs through Paso under a handler that lets only Ignore go
 * on; any other answer closes the recordset quietly and returns an empty text. GrabaCfgKX shows no
 * boxes: each step is wrapped in Silencioso, so a failing step is passed over and the next one
 * still runs. GrabaCfgKX uses gTablaConfiguracion as it stands, without the default that the
 * reader puts in.
 */
#include "startup/config_store.h"

#include <functional>

#include "db/db_dll.h"
#include "db/errors.h"
#include "db/sql_literals.h"
#include "platform/db/codigos.h"
#include "platform/db/recordset.h"
#include "runtime/paso.h"
#include "runtime/texto.h"
#include "startup/globales.h"
#include "startup/suite_library.h"

namespace margenes {

namespace {

// The readers accept only Ignore: Retry, like Abort, leaves the routine.
Tratamiento SoloOmitir() {
    // The library's answer is mapped to what Paso acts on: kOmitir continues, and any other answer
    // becomes kAnular.
    return [](const ErrorEjecucion& error, std::string_view rutina) {
        const int respuesta = TratamientoErroresGeneral(
            error, std::nullopt, QString::fromUtf8(rutina.data(), qsizetype(rutina.size())));
        return respuesta == resp::kOmitir ? resp::kOmitir : resp::kAnular;
    };
}

// Steps 2 to 8 of the reader, on the connection of `base`.
QString LeerClave(DB_Dll& base, const QString& Clave, QString* ValorAux, std::string_view rutina) {
    QString sinAux;
    // When the caller passes null, aux binds to a local, so the steps can write it without
    // checking.
    QString& aux = ValorAux != nullptr ? *ValorAux : sinAux;
    const Tratamiento trata = SoloOmitir();
    db::Recordset rs;
    QString resultado;
    QString sentencia;

    // Failures return an empty text, while a missing key returns " ". Closing here ignores any
    // error of its own.
    const auto salir = [&] {
        Silencioso([&] { base.CierraRecordset(rs); });
        return QString();
    };

    if (!Paso(trata, rutina, [&] {
            // The default is stored in the global, so every later reader and GrabaCfgKX see it
            // too.
            if (Recortar(gTablaConfiguracion).isEmpty()) {
                gTablaConfiguracion = QStringLiteral("TA_CONFIGURACION");
            }
        })) {
        return salir();
    }
    // The key is trimmed and quoted by TextoSql. "with(nolock)" is SQL Server table-hint syntax.
    if (!Paso(trata, rutina, [&] {
            sentencia = QStringLiteral("SELECT VALOR, valoraux FROM ") + gTablaConfiguracion +
                        QStringLiteral(" with(nolock)  WHERE CLAVE = ") + TextoSql(Recortar(Clave));
        })) {
        return salir();
    }
    if (!Paso(trata, rutina, [&] {
            const QString clave = Recortar(Clave);
            // These two keys are stored upper-case by the suite's date windows.
            if (IgualTexto(clave, QStringLiteral("[FECHA HASTA]")) ||
                IgualTexto(clave, QStringLiteral("[FECHA DESDE]"))) {
                // The whole statement is upper-cased, table name and key literal included, so
                // "[Fecha Hasta]" looks up "[FECHA HASTA]".
                sentencia = sentencia.toUpper();
            }
        })) {
        return salir();
    }
    if (!Paso(trata, rutina, [&] {
            // A forward-only, read-only cursor is enough: only the first row is read, once.
            base.AbrirRecordset(sentencia, rs, nullptr, db::kCursorForwardOnly, db::kLockReadOnly,
                                -1, true);
        })) {
        return salir();
    }
    bool hayFila = false;
    if (!Paso(trata, rutina, [&] { hayFila = !rs.Eof(); })) return salir();
    if (hayFila) {
        if (!Paso(trata, rutina,
                  [&] { resultado = Util().SinNulo(rs[QStringLiteral("VALOR")]).ComoTexto(); })) {
            return salir();
        }
        if (!Paso(trata, rutina,
                  [&] { aux = Util().SinNulo(rs[QStringLiteral("valoraux")]).ComoTexto(); })) {
            return salir();
        }
    } else {
        if (!Paso(trata, rutina, [&] {
                // A missing key gives " " and clears any auxiliary value from an earlier call.
                resultado = QStringLiteral(" ");
                aux.clear();
            })) {
            return salir();
        }
    }
    if (!Paso(trata, rutina, [&] { base.CierraRecordset(rs); })) return salir();
    if (!Paso(trata, rutina, [&] {
            // A missing THEME key also reads "1": its " " trims to empty.
            if (IgualTexto(Recortar(Clave), QStringLiteral("THEME")) &&
                Recortar(resultado).isEmpty()) {
                resultado = QStringLiteral("1");
            }
        })) {
        return salir();
    }
    return resultado;
}

}  // namespace

QString Cfg(const QString& Clave, QString* ValorAux) {
    // CfgKX makes no such open check and leaves a closed connection to its steps.
    if (!DB().gOpenFlag) return QString();
    return LeerClave(DB(), Clave, ValorAux, "Cfg");
}

QString CfgKX(const QString& Clave, QString* ValorAux) {
    return LeerClave(DBEstadisticas(), Clave, ValorAux, "CfgKX");
}

void GrabaCfgKX(const QString& Clave, const Valor& Valor, const QString& ValorAux,
                bool PoliticaNegocio, const QString& Grupo, bool QuitarEspacios) {
    DB_Dll& base = DBEstadisticas();
    // Nothing is written without the statistics connection (and no box is shown for it).
    if (!base.gOpenFlag || base.gCnn.State() != db::kStateOpen) return;

    db::Recordset rs;
    QString sentencia;
    // Looks up a field by name on the recordset's current row.
    const auto campo = [&rs](const char* nombre) {
        return rs.Fields().Item(QString::fromLatin1(nombre));
    };

    Silencioso([&] {
        // The key is looked up as given; it is stored trimmed and upper-case below.
        sentencia = QStringLiteral("SELECT * FROM ") + gTablaConfiguracion +
                    QStringLiteral(" with(nolock)  WHERE CLAVE = ") + TextoSql(Clave);
    });
    Silencioso([&] {
        base.AbrirRecordset(sentencia, rs, nullptr, db::kCursorDynamic, db::kLockOptimistic, -1,
                            true);
    });
    bool nueva = true;
    // nueva starts true, so if the Eof check fails the key is added as a new row.
    Silencioso([&] { nueva = rs.Eof(); });
    // A missing key adds a row; an existing one updates the first matching row.
    Silencioso([&] {
        if (nueva) {
            rs.AddNew();
        } else {
            rs.MoveFirst();
        }
    });
    Silencioso([&] { campo("Grupo").SetValue(Util().SinNulo(margenes::Valor(Grupo))); });
    Silencioso([&] {
        // " tema " is stored as "TEMA".
        campo("CLAVE").SetValue(Util().SinNulo(margenes::Valor(Recortar(Clave).toUpper())));
    });
    Silencioso([&] {
        if (QuitarEspacios) {
            // Trimming a Null leaves it Null, which reads as an empty text.
            campo("VALOR").SetValue(Valor.EsNulo() ? margenes::Valor(QString())
                                                   : margenes::Valor(Recortar(Valor.ComoTexto())));
        } else {
            campo("VALOR").SetValue(Util().SinNulo(Valor));
        }
    });
    Silencioso([&] { campo("PoliticaNegocio").SetValue(margenes::Valor(PoliticaNegocio)); });
    Silencioso([&] {
        // An empty auxiliary value keeps the stored one.
        if (!ValorAux.isEmpty()) campo("ValorAux").SetValue(margenes::Valor(Recortar(ValorAux)));
    });
    // Update writes whatever fields were set; a field whose SetValue failed simply keeps its
    // previous content.
    Silencioso([&] { rs.Update(); });
    Silencioso([&] { base.CierraRecordset(rs); });
}

}  // namespace margenes
