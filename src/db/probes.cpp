// Small questions asked of the database: a column of the row with a key, whether a table exists.
#include "db/db_dll.h"
#include "db/errors.h"
#include "platform/db/codigos.h"
#include "platform/ui/ui.h"
#include "runtime/texto.h"
#include "startup/suite_library.h"

namespace margenes {

namespace {

// A value written between single quotes: every inner quote doubled, so no value ends the
// literal early.
QString Entrecomillado(const QString& valor) {
    return QString(valor).replace(u'\'', QStringLiteral("''"));
}

QString NumeroComoTexto(const QString& valor) {
    return Recortar(Valor(ValorNumericoTexto(valor)).ComoTexto());
}

int CodigoTipo(const Valor& tipo) {
    if (tipo.EsVacio() || tipo.EsNulo()) return 0;
    try {
        return static_cast<int>(tipo.ComoEntero());
    } catch (const ErrorEjecucion&) {
        return 0;
    }
}

}  // namespace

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
                    comparacion = UsaTrim ? QStringLiteral(" with(nolock)  WHERE LTRIM(RTRIM(") +
                                                Campo + QStringLiteral(")) ='") +
                                                Entrecomillado(Recortar(ValorBuscado)) +
                                                QStringLiteral("' ")
                                          : QStringLiteral(" with(nolock)  WHERE ") + Campo +
                                                QStringLiteral(" ='") +
                                                Entrecomillado(ValorBuscado) + QStringLiteral("' ");
                    break;
                case 7:
                    comparacion = QStringLiteral(" with(nolock)  WHERE ") + Campo +
                                  QStringLiteral(" = #") + Recortar(ValorBuscado) +
                                  QStringLiteral("# ");
                    break;
                case 3:
                case 4:
                case 5:
                    comparacion = QStringLiteral(" with(nolock)  WHERE ") + Campo +
                                  QStringLiteral(" = ") + NumeroComoTexto(ValorBuscado);
                    break;
                default:
                    comparacion = QStringLiteral(" with(nolock)  WHERE ") + Campo +
                                  QStringLiteral(" = ") + ValorBuscado;
                    break;
            }
            sql = QStringLiteral("SELECT TOP 1 * FROM ") + Tabla + comparacion;
            if (!Recortar(Condicion).isEmpty()) sql += QStringLiteral(" AND ") + Condicion;
        },
        [&] {
            AbrirRecordset(sql, rs, nullptr, db::kCursorForwardOnly, db::kLockReadOnly, -1, true);
        },
        [&] {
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
    for (size_t i = 0; i < pasos.size();) {
        try {
            pasos[i]();
            ++i;
        } catch (const ErrorEjecucion& e) {
            if (IgnoraError) return Valor(QString());
            const int r = ui().MsgBox(e.Descripcion(), 2 + 16, QStringLiteral("Aviso al Operador"));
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

}  // namespace margenes
