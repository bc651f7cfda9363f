// Small questions asked of the database: a column of the row with a key, whether a row, a table or
// a column exists, the largest or smallest value of a column; and adding a missing column.
#include "db/db_dll.h"

#include <QRegularExpression>
#include <memory>

#include "db/errors.h"
#include "db/sql_literals.h"
#include "platform/db/codigos.h"
#include "platform/db/fabrica.h"
#include "platform/ui/ui.h"
#include "runtime/texto.h"
#include "startup/suite_library.h"

namespace margenes {

namespace {

// A value written between single quotes: every inner quote doubled, so no value ends the
// literal early.
QString Entrecomillado(const QString& valor) {
    // Example: O'Brien becomes O''Brien. The outer quotes are added by the caller.
    return QString(valor).replace(u'\'', QStringLiteral("''"));
}

// A value of a date or of another type: a number or a text the caller already quoted whole
// (every inner quote doubled) goes as it is; anything else becomes a quoted text. A value
// never adds SQL of its own to the probe.
QString LiteralDeValor(const QString& valor) {
    // Example: "12.5" and "'a''b'" go out trimmed, as they are. "abc", or "1;DROP", fails both
    // patterns and becomes TextoSql of the untrimmed value.
    static const QRegularExpression numero(QStringLiteral("^[-+]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    static const QRegularExpression citado(QStringLiteral("^'([^']|'')*'$"));
    const QString v = Recortar(valor);
    if (numero.match(v).hasMatch() || citado.match(v).hasMatch()) return v;
    return TextoSql(valor);
}

// The value becomes its number's text, so only a number reaches the statement in the numeric
// cases.
QString NumeroComoTexto(const QString& valor) {
    return Recortar(Valor(ValorNumericoTexto(valor)).ComoTexto());
}

// Empty, Null, or a value that is not an integer gives 0, which takes the default branch of the
// comparisons.
int CodigoTipo(const Valor& tipo) {
    if (tipo.EsVacio() || tipo.EsNulo()) return 0;
    try {
        return static_cast<int>(tipo.ComoEntero());
    } catch (const ErrorEjecucion&) {
        return 0;
    }
}

// The probes that ask the operator themselves: a critical Abort/Retry/Ignore box with the
// error's description, nothing logged.
int AvisoAlOperador(const ErrorEjecucion& error, std::string_view) {
    return ui().MsgBox(db::OcultarClave(error.Descripcion()),
                       estilo::kAnularReintentarOmitir + estilo::kCritico,
                       QStringLiteral("Aviso al Operador"));
}

// The key comparison of ExisteEnTabla (`st` false) and ExisteEnTablaST, after the table name.
QString ComparacionExiste(int tipo, const QString& campo, const QString& valor, bool st) {
    const QString con = QStringLiteral(" with(nolock)  WHERE ");
    switch (tipo) {
        case 8:
            return st ? QStringLiteral(" with(nolock)   WHERE ") + campo + QStringLiteral(" ='") +
                            Entrecomillado(valor) + u'\''
                      : con + QStringLiteral("LTRIM(RTRIM(") + campo + QStringLiteral(")) ='") +
                            Entrecomillado(Recortar(valor)) + u'\'';
        case 7:
            return con + campo + QStringLiteral(" = ") + LiteralDeValor(Recortar(valor)) + u' ';
        case 3:
        case 4:
        case 5:
            return con + campo + QStringLiteral(" = ") + NumeroComoTexto(valor);
        default:
            return con + campo + QStringLiteral(" = ") + LiteralDeValor(valor);
    }
}

// A given condition replaces the key comparison entirely. When it already contains " WHERE ", only
// a blank goes before it. Only the non-ST form limits the query to TOP 1.
QString SentenciaExiste(const QString& tabla, const QString& valor, const QString& campo,
                        const Valor& tipodato, const QString& condicion, bool st) {
    const int tipo = CodigoTipo(tipodato);
    if (!condicion.isEmpty()) {
        // The condition replaces the key comparison.
        return (st ? QStringLiteral("SELECT * FROM ") : QStringLiteral("SELECT TOP 1 * FROM ")) +
               tabla + QStringLiteral(" with(nolock) ") +
               (ContieneTexto(condicion, QStringLiteral(" WHERE ")) ? QStringLiteral(" ")
                                                                    : QStringLiteral(" WHERE ")) +
               condicion;
    }
    QString cabeza = QStringLiteral("SELECT * FROM ");
    if (!st) {
        cabeza = tipo == 8 ? QStringLiteral("SELECT TOP 1  * FROM ")
                           : QStringLiteral("SELECT TOP 1 * FROM ");
    }
    return cabeza + tabla + ComparacionExiste(tipo, campo, valor, st);
}

// A MAX or MIN read as a number: its leading number, 0 for a null (an empty table).
double ComoNumero(const Valor& valor) {
    if (valor.EsNumero()) return valor.ComoDoble();
    return ValorNumericoTexto(valor.ComoTexto());
}

}  // namespace

// The work is split into steps so that an error can be answered per step: IgnoraError returns an
// empty text at once. Otherwise the operator sees a critical box with style 2 + 16, the same value
// as the default buttons of errors.cpp. Answer 4 (Retry) runs the failed step again and 5 moves on
// to the next step. Any other answer leaves with whatever resultado holds.
Valor DB_Dll::DatosTabla(const QString& Tabla, const QString& ValorBuscado,
                         const QString& CampoDevuelto, const QString& Campo, const Valor& Tipodato,
                         const QString& Condicion, bool UsaTrim, bool IgnoraError) {
    Valor resultado;
    QString sql;
    db::Recordset rs;
    bool salir = false;
    const std::vector<std::function<void()>> pasos{
        [&] {
            QString comparacion;
            switch (CodigoTipo(Tipodato)) {
                case 8:
                    // Example with UsaTrim: the value "O'Hara " gives " with(nolock)  WHERE
                    // LTRIM(RTRIM(Campo)) ='O''Hara' ".
                    comparacion = UsaTrim ? QStringLiteral(" with(nolock)  WHERE LTRIM(RTRIM(") +
                                                Campo + QStringLiteral(")) ='") +
                                                Entrecomillado(Recortar(ValorBuscado)) +
                                                QStringLiteral("' ")
                                          : QStringLiteral(" with(nolock)  WHERE ") + Campo +
                                                QStringLiteral(" ='") +
                                                Entrecomillado(ValorBuscado) + QStringLiteral("' ");
                    break;
                case 7:
                    // A quoted date text, which every engine compares; the "#" form is
                    // refused by servers and would let the value end the literal.
                    comparacion = QStringLiteral(" with(nolock)  WHERE ") + Campo +
                                  QStringLiteral(" = ") + LiteralDeValor(Recortar(ValorBuscado)) +
                                  u' ';
                    break;
                case 3:
                case 4:
                case 5:
                    comparacion = QStringLiteral(" with(nolock)  WHERE ") + Campo +
                                  QStringLiteral(" = ") + NumeroComoTexto(ValorBuscado);
                    break;
                default:
                    comparacion = QStringLiteral(" with(nolock)  WHERE ") + Campo +
                                  QStringLiteral(" = ") + LiteralDeValor(ValorBuscado);
                    break;
            }
            sql = QStringLiteral("SELECT TOP 1 * FROM ") + Tabla + comparacion;
            // Condicion is added with AND after the key comparison, without a WHERE of its own.
            if (!Recortar(Condicion).isEmpty()) sql += QStringLiteral(" AND ") + Condicion;
        },
        [&] {
            AbrirRecordset(sql, rs, nullptr, db::kCursorForwardOnly, db::kLockReadOnly, -1, true);
        },
        [&] {
            // With gOpenFlag down the result is Empty and the read is skipped; an open connection
            // with no matching row gives an empty text instead.
            if (!gOpenFlag) {
                resultado = Valor();
                salir = true;
            }
        },
        [&] {
            if (salir) return;
            if (rs.State() == db::kStateOpen && !rs.Eof()) {
                resultado =
                    Valor(Util().SinNulo(rs.Fields().Item(CampoDevuelto).Value()).ComoTexto());
            } else {
                resultado = Valor(QString());
            }
        },
        [&] {
            if (rs.State() != db::kStateClosed) rs.Close();
        },
    };
    // i advances only when a step succeeds, which is what lets a retry run the same step again.
    for (size_t i = 0; i < pasos.size();) {
        try {
            pasos[i]();
            ++i;
        } catch (const ErrorEjecucion& e) {
            if (IgnoraError) return Valor(QString());
            const int r = ui().MsgBox(db::OcultarClave(e.Descripcion()), 2 + 16,
                                      QStringLiteral("Aviso al Operador"));
            if (r == 4) continue;
            if (r == 5) {
                ++i;
                continue;
            }
            break;
        }
    }
    return resultado;
}

// The table list is scanned row by row, comparing trimmed names with IgualTexto. Errors go to
// DB()'s treatment under the routine name "VerificaCampos".
bool DB_Dll::ExisteTablaDB(const QString& Tabla) {
    for (;;) {
        try {
            auto rs = gCnn.OpenSchema(db::kSchemaTables);
            for (; !rs->Eof(); rs->MoveNext()) {
                if (IgualTexto(Recortar((*rs)[QStringLiteral("TABLE_NAME")].ComoTexto()),
                               Recortar(Tabla))) {
                    return true;
                }
            }
            return false;
        } catch (const ErrorEjecucion& e) {
            // Retry asks the schema again; any other answer leaves without the table.
            if (DB().TratamientoErrores(e, {}, QStringLiteral("VerificaCampos")) != 4) return false;
        }
    }
}

// Each Paso that fails ends the probe with false. With no Lrcs, the text goes through
// SS_TSinonimos and then ORACLE_Dicc and is read forward only. The result is !Bof, which is true
// when at least one row matched.
bool DB_Dll::ExisteEnTabla(const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                           db::Recordset* Lrcs, const Valor& Tipodato, const QString& Condicion,
                           bool SoloLectura) {
    const Tratamiento aviso = AvisoAlOperador;
    bool resultado = false;
    QString sql;
    if (!Paso(aviso, {}, [&] {
            sql = SentenciaExiste(Tabla, ValorBuscado, Campo, Tipodato, Condicion, false);
        }))
        return resultado;
    if (!Paso(aviso, {}, [&] { sql = SS_TSinonimos(sql); })) return resultado;
    if (Lrcs == nullptr) {
        QString fuente;
        auto rs = std::make_unique<db::Recordset>();
        if (!Paso(aviso, {}, [&] { fuente = ORACLE_Dicc(sql); })) return resultado;
        if (!Paso(aviso, {},
                  [&] { rs->Open(fuente, &gCnn, db::kCursorForwardOnly, db::kLockReadOnly, -1); }))
            return resultado;
        if (!Paso(aviso, {}, [&] { resultado = !rs->Bof(); })) return resultado;
        Paso(aviso, {}, [&] { rs->Close(); });
        return resultado;
    }
    // The caller's recordset is closed first so it can be opened again on the new text.
    if (!Paso(aviso, {}, [&] {
            if (Lrcs->State() != db::kStateClosed) Lrcs->Close();
        }))
        return resultado;
    // The caller's recordset keeps the text untranslated, and its own cursor and lock types
    // unless it is only read.
    if (!Paso(aviso, {}, [&] {
            if (SoloLectura) {
                Lrcs->Open(sql, &gCnn, db::kCursorForwardOnly, db::kLockReadOnly, -1);
            } else {
                Lrcs->Open(sql, &gCnn, Lrcs->CursorType(), Lrcs->LockType(), -1);
            }
        }))
        return resultado;
    Paso(aviso, {}, [&] { resultado = !Lrcs->Bof(); });
    return resultado;
}

// Unlike ExisteEnTabla, it uses neither the synonyms nor the dialect, and it always opens on
// DB().gCnn. If a step fails before the answer is set, the result stays Empty rather than false.
Valor DB_Dll::ExisteEnTablaST(const QString& Tabla, const QString& ValorBuscado,
                              const QString& Campo, db::Recordset* Lrcs, const Valor& Tipodato,
                              const QString& Condicion, bool SoloLectura) {
    const Tratamiento aviso = AvisoAlOperador;
    Valor resultado;
    QString sql;
    db::Connection& cnn = DB().gCnn;
    if (!Paso(aviso, {}, [&] {
            sql = SentenciaExiste(Tabla, ValorBuscado, Campo, Tipodato, Condicion, true);
        }))
        return resultado;
    if (Lrcs == nullptr) {
        auto rs = std::make_unique<db::Recordset>();
        if (!Paso(aviso, {},
                  [&] { rs->Open(sql, &cnn, db::kCursorForwardOnly, db::kLockReadOnly, -1); }))
            return resultado;
        if (!Paso(aviso, {}, [&] { resultado = Valor(!rs->Bof()); })) return resultado;
        Paso(aviso, {}, [&] { rs->Close(); });
        return resultado;
    }
    if (!Paso(aviso, {}, [&] {
            if (Lrcs->State() != db::kStateClosed) Lrcs->Close();
        }))
        return resultado;
    if (!Paso(aviso, {}, [&] {
            if (SoloLectura) {
                Lrcs->Open(sql, &cnn, db::kCursorForwardOnly, db::kLockReadOnly, -1);
            } else {
                Lrcs->Open(sql, &cnn, Lrcs->CursorType(), Lrcs->LockType(), -1);
            }
        }))
        return resultado;
    Paso(aviso, {}, [&] { resultado = Valor(!Lrcs->Bof()); });
    return resultado;
}

// Traced on V_MA_ARTICULOS with idarticulo: a first MAX of "0999" starts with '0', so the
// condition becomes " substring(ltrim(idarticulo),1,1)<>'0'" and the query runs once more. A
// caller's Condicion is extended in place; without one, a local text holds the exclusion.
Valor DB_Dll::BuscaMaximo(const QString& QueTabla, const QString& QueCampo, const Valor& Tipo,
                          QString* Condicion) {
    // Article codes with leading zeros sort above the others as texts; they are left out once.
    // The exclusion is asked at most once: for a column other than idarticulo it would only
    // append the same condition again.
    const QString sinCeros = QStringLiteral("substring(ltrim(idarticulo),1,1)<>'0'");
    QString propia;
    QString* condicion = Condicion;
    Valor mayor;
    db::Recordset rs;
    for (int repeticiones = 0;; ++repeticiones) {
        QString sql = QStringLiteral("SELECT MAX(") + QueCampo +
                      QStringLiteral(") AS MAYOR FROM ") + QueTabla;
        if (condicion != nullptr && !Recortar(*condicion).isEmpty()) {
            sql += QStringLiteral(" WHERE ") + Recortar(*condicion);
        }
        AbrirRecordset(sql, rs, nullptr, db::kCursorForwardOnly, db::kLockReadOnly, -1, true);
        if (rs.Eof()) {
            CierraRecordset(rs);
            return Valor();
        }
        mayor = Util().SinNulo(rs[QStringLiteral("MAYOR")]);
        CierraRecordset(rs);
        const bool conCero = Recortar(mayor.ComoTexto()).startsWith(u'0');
        // The loop stops after the second query, when the maximum does not start with '0', or when
        // the table is not V_MA_ARTICULOS.
        if (repeticiones >= 1 || !conCero ||
            !IgualTexto(QueTabla, QStringLiteral("V_MA_ARTICULOS"))) {
            break;
        }
        if (condicion == nullptr) condicion = &propia;
        if (Recortar(*condicion).isEmpty()) {
            *condicion = u' ' + sinCeros;
        } else {
            *condicion += QStringLiteral(" and ") + sinCeros;
        }
    }
    // Type 7 returns the maximum as read. Any other type returns its leading number, and a null
    // maximum gives 0.
    if (CodigoTipo(Tipo) == 7) return mayor;
    return Valor(ComoNumero(mayor));
}

// Tipo is not used, so the result is always numeric: the leading number of the minimum, 0 for a
// null, and Empty only when no row comes back. Condicion is never changed.
Valor DB_Dll::BuscaMinimo(const QString& QueTabla, const QString& QueCampo, const Valor& /*Tipo*/,
                          const QString* Condicion) {
    QString sql = QStringLiteral("SELECT MIN(") + QueCampo + QStringLiteral(") AS MENOR FROM ") +
                  QueTabla + QStringLiteral("  with(nolock) ");
    if (Condicion != nullptr && !Recortar(*Condicion).isEmpty()) {
        sql += QStringLiteral(" WHERE ") + Recortar(*Condicion);
    }
    db::Recordset rs;
    AbrirRecordset(sql, rs, nullptr, db::kCursorForwardOnly, db::kLockReadOnly, -1, true);
    Valor resultado;
    if (!rs.Eof()) resultado = Valor(ComoNumero(Util().SinNulo(rs[QStringLiteral("MENOR")])));
    CierraRecordset(rs);
    return resultado;
}

// It works like BuscaMaximo without the leading-zero retry and without with(nolock). Condicion is
// appended untrimmed.
Valor DB_Dll::BuscaUltimoCodigo(const QString& QueTabla, const QString& QueCampo,
                                const Valor& /*Tipo*/, const QString& Condicion) {
    QString sql =
        QStringLiteral("SELECT MAX(") + QueCampo + QStringLiteral(") AS MAYOR FROM ") + QueTabla;
    if (!Recortar(Condicion).isEmpty()) sql += QStringLiteral(" WHERE ") + Condicion;
    db::Recordset rs;
    AbrirRecordset(sql, rs, nullptr, db::kCursorForwardOnly, db::kLockReadOnly, -1, true);
    Valor resultado;
    if (!rs.Eof()) resultado = Valor(ComoNumero(Util().SinNulo(rs[QStringLiteral("MAYOR")])));
    CierraRecordset(rs);
    return resultado;
}

bool DB_Dll::ExisteCampoDB(const QString& Tabla, const QString& Campo) {
    // The Oracle schema is not asked: every column is taken as present.
    if (ContieneTexto(DB().gProveedor, QStringLiteral("ORACLE"))) return true;
    for (;;) {
        try {
            // The columns are restricted to the catalog gDBName and the table, and then compared
            // by trimmed name.
            auto rs = gCnn.OpenSchema(db::kSchemaColumns, {gDBName, QString(), Tabla, QString()});
            for (; !rs->Eof(); rs->MoveNext()) {
                if (IgualTexto(Recortar((*rs)[QStringLiteral("COLUMN_NAME")].ComoTexto()),
                               Recortar(Campo))) {
                    return true;
                }
            }
            return false;
        } catch (const ErrorEjecucion& e) {
            // Retry asks the schema again; any other answer leaves without the column.
            if (DB().TratamientoErrores(e, {}, QStringLiteral("VerificaCampos")) != 4) return false;
        }
    }
}

bool DB_Dll::VerCampoDB(const QString& Tabla, const QString& Campo, bool Agregar,
                        const QString& Tipo, bool PermiteNulos, const Valor& ValorDefault) {
    // It returns true whatever happens. The column is added only when the table exists, the column
    // is missing, and Agregar is set.
    if (ExisteTablaDB(Tabla) && !ExisteCampoDB(Tabla, Campo) && Agregar) {
        AddField(Tabla, Campo, Tipo, PermiteNulos, ValorDefault);
    }
    return true;
}

void DB_Dll::AddField(const QString& Tabla, const QString& Campo, const QString& Tipo,
                      bool PermiteNulos, const Valor& ValorDefault) {
    QString sql;
    const std::vector<std::function<void()>> pasos{
        [&] {
            // Example: CLIENTES, ZONA, "varchar(10)", no nulls and default 'N' give "ALTER TABLE
            // dbo.CLIENTES ADD ZONA varchar(10) Not Null  CONSTRAINT DF_CLIENTES_ZONA DEFAULT
            // ('N')". The default text goes in unquoted, so a text default must arrive already
            // quoted.
            sql = QStringLiteral("ALTER TABLE dbo.") + Tabla + QStringLiteral(" ADD ") + Campo +
                  u' ' + Tipo +
                  (PermiteNulos ? QStringLiteral(" Null ") : QStringLiteral(" Not Null "));
        },
        [&] {
            if (ValorDefault.EsVacio()) return;
            sql += QStringLiteral(" CONSTRAINT DF_") + Recortar(Tabla) + u'_' + Recortar(Campo) +
                   QStringLiteral(" DEFAULT (") + Util().SinNulo(ValorDefault).ComoTexto() + u')';
        },
        [&] { EjecutaConsultaSQL(sql); },
    };
    // Step errors go to DB()'s treatment as "errAddField", and a failed step stops the ones after
    // it. EjecutaConsultaSQL itself does not raise, so a refused ALTER stays in gCnn.Errors().
    const Tratamiento trata = TratamientoDe(DB());
    for (const auto& paso : pasos) {
        if (!Paso(trata, "errAddField", paso)) return;
    }
}

}  // namespace margenes
