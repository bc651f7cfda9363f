// Rewriting of statement texts just before they reach the server: the restricted "SS_" views
// for users who are not administrators, and the Oracle dialect.
#include "db/dialect.h"

#include <QDate>
#include <QRegularExpression>
#include <array>
#include <optional>

#include "db/db_dll.h"
#include "platform/db/fabrica.h"
#include "runtime/carpeta.h"
#include "runtime/error_ejecucion.h"
#include "runtime/texto.h"
#include "startup/suite_library.h"
#include "startup/variables_globales.h"

namespace margenes {

namespace {

struct Sinonimo {
    const char* origen;
    const char* destino;
};

// Suite programs that must see the real objects of groups 2 and 4.
const std::array<const char*, 2> kProgramasStockDeposito{"KXSTOCKDEPOSITO", "KXSTOCKVALORIZADO"};
const std::array<const char*, 2> kProgramasFamilias{"KXFAMILIAS", "KXARBOLFAMILIAS"};

// Compares nombre with each listed name through IgualTexto; SS_TSinonimos passes the executable's
// name, so the programs of a list keep the real object of that list's group.
bool EsUnoDe(const QString& nombre, const std::array<const char*, 2>& lista) {
    for (const char* p : lista) {
        if (IgualTexto(nombre, QString::fromLatin1(p))) return true;
    }
    return false;
}

// The five forms in which a table name is replaced: after a blank, a parenthesis or a comma,
// followed by a blank or a dot.
void Grupo(QString& sql, const QString& tabla, const QString& vista) {
    // The replacements run in turn over the whole text. A view name never matches again, because
    // its SS_ prefix puts an underscore, not a blank, parenthesis or comma, before the table name.
    // For the same reason the AC_CUENTASDIARIO group leaves "AC_CUENTASDIARIO_CCOSTO" alone: an
    // underscore follows the shorter name, not a blank or a dot.
    sql = ReemplazarTodo(sql, u' ' + tabla + u' ', u' ' + vista + u' ');
    sql = ReemplazarTodo(sql, u'(' + tabla + u' ', u'(' + vista + u' ');
    sql = ReemplazarTodo(sql, u' ' + tabla + u'.', u' ' + vista + u'.');
    sql = ReemplazarTodo(sql, u'(' + tabla + u'.', u'(' + vista + u'.');
    sql = ReemplazarTodo(sql, u',' + tabla + u'.', u',' + vista + u'.');
}

}  // namespace

// Administrators get the text with every "@Admin_" marker removed and nothing else changed. While
// gSSConfidencialidad is off, a statement that names MV_ASIENTOS is handled the same way, so none
// of its tables is rewritten.
QString DB_Dll::SS_TSinonimos(const QString& SQL) {
    const QString admin = QStringLiteral("@Admin_");
    if (gEsAdmin) return ReemplazarTodo(SQL, admin, QString());
    if (ContieneTexto(SQL, QStringLiteral("MV_ASIENTOS")) && !gSSConfidencialidad) {
        return ReemplazarTodo(SQL, admin, QString());
    }
    QString sql = SQL;
    const QString programa = NombreEjecutable();
    Grupo(sql, QStringLiteral("MA_CUENTAS"), QStringLiteral("SS_MA_CUENTAS"));
    sql = ReemplazarTodo(sql, QStringLiteral("{MA_CUENTAS."), QStringLiteral("{SS_MA_CUENTAS."));
    // This runs after the MA_CUENTAS group, which skipped "@Admin_MA_CUENTAS" because an
    // underscore precedes the name. Here the marked name becomes the real table, so a statement
    // can still reach MA_CUENTAS for users who are not administrators. Markers on other tables are
    // only dropped at the end, so "@Admin_V_TA_CAJAS" ends as V_TA_CAJAS.
    sql = ReemplazarTodo(sql, QStringLiteral("@Admin_MA_CUENTAS"), QStringLiteral("MA_CUENTAS"));
    if (!EsUnoDe(programa, kProgramasStockDeposito)) {
        Grupo(sql, QStringLiteral("V_TA_DEPOSITO"), QStringLiteral("SS_V_TA_DEPOSITO"));
    }
    Grupo(sql, QStringLiteral("MV_ASIENTOS"), QStringLiteral("SS_MV_ASIENTOS"));
    if (!EsUnoDe(programa, kProgramasFamilias)) {
        Grupo(sql, QStringLiteral("V_TA_FAMILIAS"), QStringLiteral("SS_V_TA_FAMILIAS"));
    }
    Grupo(sql, QStringLiteral("V_TA_CAJAS"), QStringLiteral("SS_V_TA_CAJAS"));
    Grupo(sql, QStringLiteral("AC_CUENTASDIARIO"), QStringLiteral("SS_AC_CUENTASDIARIO"));
    Grupo(sql, QStringLiteral("AC_CUENTASDIARIO_CCOSTO"),
          QStringLiteral("SS_AC_CUENTAS_DIARIO_CCOSTO"));
    return ReemplazarTodo(sql, admin, QString());
}

namespace {

const QString kMascara = QStringLiteral("'DD/MM/YYYY'");

[[noreturn]] void ArgumentoNoValido(const char* regla) {
    throw ErrorEjecucion::De(err::kLlamadaNoValida, QString::fromLatin1(regla));
}

// The day/month/year forms the program writes ("31/12/2024", "1/2/2024") and the ISO form
// ("2024-12-31"); anything else stays a quoted text.
std::optional<QDate> FechaDeTexto(const QString& texto) {
    static const QRegularExpression dma(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QString t = Recortar(texto);
    QDate fecha;
    if (const auto m = dma.match(t); m.hasMatch()) {
        fecha = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    } else if (const auto m = iso.match(t); m.hasMatch()) {
        fecha = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    }
    // QDate refuses impossible days, so a 31st of February or a month 13 in either form stays a
    // quoted text.
    if (!fecha.isValid()) return std::nullopt;
    return fecha;
}

// TOP n becomes a ROWNUM limit; Oracle applies it before ORDER BY and GROUP BY, so those
// clauses are moved after it.
QString TopARownum(const QString& valor) {
    // PosTexto, Izquierda and Medio count from 1. Traced for "SELECT top 10 * FROM T WHERE A=1
    // ORDER BY A": cabeza is "SELECT ", cantidad is "10" and orden is "ORDER BY A". Because the
    // text has a WHERE, the limit is " AND ROWNUM <= 10". The result is "SELECT * FROM T WHERE A=1
    // AND ROWNUM <= 10 ORDER BY A", with extra blanks.
    if (!ContieneTexto(valor, QStringLiteral("top "))) return valor;
    const int top = PosTexto(valor, QStringLiteral("top"));
    const QString cabeza = Izquierda(valor, top - 1);
    const QString resto = Recortar(Medio(valor, top + 3));
    const qsizetype blanco = resto.indexOf(u' ');
    if (blanco < 0) ArgumentoNoValido("ORACLE_Dicc");
    const QString cantidad = resto.left(blanco);
    QString cuerpo = resto.mid(blanco + 1);
    QString grupo;
    QString orden;
    // When there is a GROUP BY, grupo holds everything from it to the end, including any ORDER BY
    // after it, and the ORDER BY branch is not taken.
    if (const int g = PosTexto(valor, QStringLiteral(" GROUP BY ")); g > 0) {
        grupo = Medio(valor, g);
    } else if (const int o = PosTexto(valor, QStringLiteral("ORDER BY ")); o > 0) {
        orden = Medio(valor, o);
    }
    const QString limite =
        (ContieneTexto(valor, QStringLiteral(" WHERE ")) ? QStringLiteral(" AND ROWNUM <= ")
                                                         : QStringLiteral(" WHERE ROWNUM <= ")) +
        cantidad;
    // Cutting the moved clause out of cuerpo keeps it from appearing both before and after the
    // ROWNUM limit.
    cuerpo = ReemplazarTodo(cuerpo, Recortar(grupo), QStringLiteral(" "));
    cuerpo = ReemplazarTodo(cuerpo, Recortar(orden), QStringLiteral(" "));
    return cabeza + u' ' + cuerpo + u' ' + limite + u' ' + grupo + u' ' + orden;
}

// Quote pairs are found in the unchanged texto, taken left to right, so their positions stay valid
// while copia grows. Each literal that reads as a date is replaced at every occurrence in copia by
// TO_DATE with a padded dd/mm/yyyy text and the mask. An opening quote without a closing one
// raises.
QString FechasATo_Date(const QString& texto) {
    QString copia = texto;
    for (int desde = 1;;) {
        const int abre = PosTexto(texto, QStringLiteral("'"), desde);
        if (abre == 0) break;
        const int cierra = PosTexto(texto, QStringLiteral("'"), abre + 1);
        if (cierra == 0) ArgumentoNoValido("ORACLE_Dicc");
        const QString candidato = Medio(texto, abre + 1, cierra - abre - 1);
        if (const auto fecha = FechaDeTexto(candidato)) {
            const QString dma = QStringLiteral("%1/%2/%3")
                                    .arg(fecha->day(), 2, 10, QChar(u'0'))
                                    .arg(fecha->month(), 2, 10, QChar(u'0'))
                                    .arg(fecha->year(), 4, 10, QChar(u'0'));
            copia = ReemplazarTodo(
                copia, u'\'' + candidato + u'\'',
                QStringLiteral("TO_DATE('") + dma + QStringLiteral("',") + kMascara + u')');
        }
        desde = cierra + 1;
    }
    // A literal that was already wrapped, or that occurs twice, was wrapped once more.
    while (ContieneTexto(copia, QStringLiteral("TO_DATE(TO_DATE("))) {
        // Traced: an input already written as TO_DATE('d','DD/MM/YYYY') has its 'd' wrapped again,
        // giving TO_DATE(TO_DATE('d','DD/MM/YYYY'),'DD/MM/YYYY'). The first replacement drops the
        // doubled call and the second merges the two masks, which gives back
        // TO_DATE('d','DD/MM/YYYY').
        copia =
            ReemplazarTodo(copia, QStringLiteral("TO_DATE(TO_DATE("), QStringLiteral("TO_DATE("));
        copia = ReemplazarTodo(copia, kMascara + QStringLiteral("),") + kMascara + u')',
                               kMascara + u')');
    }
    return copia;
}

// Oracle treats an empty text as null, so a comparison with '' is never true. After the first
// "WHERE ", both spellings become IS NULL: "WHERE A = ''" turns into "WHERE A  IS NULL ". The text
// before the WHERE is kept as it is.
QString VaciosANulos(const QString& texto) {
    const int donde = PosTexto(texto, QStringLiteral("WHERE "));
    if (donde == 0) return texto;
    QString cola = Medio(texto, donde);
    cola = ReemplazarTodo(cola, QStringLiteral("= ''"), QStringLiteral(" IS NULL "));
    cola = ReemplazarTodo(cola, QStringLiteral("=''"), QStringLiteral(" IS NULL "));
    return Izquierda(texto, donde - 1) + cola;
}

// Style 103 is only a date style inside TO_CHAR( ... ); elsewhere it is a number.
QString Estilo103(const QString& texto) {
    // Each "103" is checked against the nearest opening parenthesis before it. Only when that
    // parenthesis closes "TO_CHAR(" are the three digits replaced by the mask, so
    // "TO_CHAR(FECHA,103)" becomes "TO_CHAR(FECHA,'DD/MM/YYYY')" while "CANTIDAD = 103" stays.
    QString r = texto;
    for (int pos = PosTexto(r, QStringLiteral("103")); pos > 0;
         pos = PosTexto(r, QStringLiteral("103"), pos + 3)) {
        const qsizetype parentesis = r.lastIndexOf(u'(', pos - 1);
        if (parentesis >= 7 && IgualTexto(r.mid(parentesis - 7, 8), QStringLiteral("TO_CHAR("))) {
            r = r.left(pos - 1) + kMascara + r.mid(pos + 2);
        }
    }
    return r;
}

}  // namespace

bool EsConexionOracle(const QString& textoConexion) {
    const QString proveedor = db::LeerTextoConexion(textoConexion).proveedor;
    return ContieneTexto(proveedor, QStringLiteral("ORACLE")) ||
           IgualTexto(Recortar(proveedor), QStringLiteral("MSDAORA"));
}

// Nothing changes unless gConnString reaches Oracle. A single word is taken as a function name,
// and only LEN, in any case, is translated. TOP is handled first because it searches for "top".
// CONVERT(NVARCHAR, becomes TO_CHAR( before Estilo103 runs, so "CONVERT(NVARCHAR,FECHA,103)" ends
// as "TO_CHAR(FECHA,'DD/MM/YYYY')".
QString DB_Dll::ORACLE_Dicc(const QString& Valor) {
    if (!EsConexionOracle(gConnString)) return Valor;
    if (Util().CantidadPalabras(Valor) <= 1) {
        return Valor.toUpper() == QLatin1String("LEN") ? QStringLiteral("LENGTH") : Valor;
    }
    QString r = TopARownum(Valor);
    for (const char* len : {" LEN(", " LEN (", " LEN  (", " LEN   (", " LEN    ("}) {
        r = ReemplazarTodo(r, QString::fromLatin1(len), QStringLiteral(" LENGTH("));
    }
    r.replace(u'[', u'"').replace(u']', u'"');
    r = FechasATo_Date(r);
    r = ReemplazarTodo(r, QStringLiteral("Charindex"), QStringLiteral("InStr"));
    r = ReemplazarTodo(r, QStringLiteral("CONVERT(NVARCHAR,"), QStringLiteral("TO_CHAR("));
    r = ReemplazarTodo(r, QStringLiteral("CONVERT(INT,"), QStringLiteral("TO_NUMBER("));
    r = VaciosANulos(r);
    r = Estilo103(r);
    r = ReemplazarTodo(r, QStringLiteral("SUBSTRING("), QStringLiteral("SUBSTR("));
    return ReemplazarTodo(r, QStringLiteral("ISNULL("), QStringLiteral("NVL("));
}

// The count is the text between "top" and the first asterisk, kept with its blanks. Traced:
// "SELECT top 5 * FROM T" gives "SELECT  *  FROM T WHERE ROWNUM <= 5 ". A TOP with no asterisk
// after it raises.
QString ConvierteTop(const QString& SQL) {
    if (!EsConexionOracle(DB().gConnString)) return SQL;
    if (Util().CantidadPalabras(SQL) <= 1) {
        return IgualTexto(SQL, QStringLiteral("LEN")) ? QStringLiteral("LENGTH") : SQL;
    }
    if (!ContieneTexto(SQL, QStringLiteral("top "))) return SQL;
    const int top = PosTexto(SQL, QStringLiteral("top"));
    const QString resto = Medio(SQL, top + 3);
    const qsizetype asterisco = resto.indexOf(u'*');
    if (asterisco < 0) ArgumentoNoValido("ConvierteTop");
    return Izquierda(SQL, top - 1) + QStringLiteral(" * ") + resto.mid(asterisco + 1) +
           QStringLiteral(" WHERE ROWNUM <= ") + resto.left(asterisco);
}

}  // namespace margenes
