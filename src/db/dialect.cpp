// Rewriting of statement texts just before they reach the server: the restricted "SS_" views
// for users who are not administrators, and the Oracle dialect.
#include <array>

#include "db/db_dll.h"
#include "runtime/carpeta.h"
#include "runtime/texto.h"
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

bool EsUnoDe(const QString& nombre, const std::array<const char*, 2>& lista) {
    for (const char* p : lista) {
        if (IgualTexto(nombre, QString::fromLatin1(p))) return true;
    }
    return false;
}

// The five forms in which a table name is replaced: after a blank, a parenthesis or a comma,
// followed by a blank or a dot.
void Grupo(QString& sql, const QString& tabla, const QString& vista) {
    sql = ReemplazarTodo(sql, u' ' + tabla + u' ', u' ' + vista + u' ');
    sql = ReemplazarTodo(sql, u'(' + tabla + u' ', u'(' + vista + u' ');
    sql = ReemplazarTodo(sql, u' ' + tabla + u'.', u' ' + vista + u'.');
    sql = ReemplazarTodo(sql, u'(' + tabla + u'.', u'(' + vista + u'.');
    sql = ReemplazarTodo(sql, u',' + tabla + u'.', u',' + vista + u'.');
}

}  // namespace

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

QString DB_Dll::ORACLE_Dicc(const QString& Valor) {
    // Only Oracle connections are translated; this build reaches no Oracle server.
    return Valor;
}

}  // namespace margenes
