/*
 * Writes the usage record when a program opens. RegistrarAcceso first resolves the program name
 * through the alias, exemption and backup lists. It then looks up in TA_TAREAS and TA_MENU the
 * menu task under which the logged user holds the program. Finally it builds one Control_Acceso
 * statement through AgregaCampoValor, ArmaSentencia and GActualizarDatoScript on the shared
 * globals gCamposValores and gSentencias. Every step runs inside Silencioso, and the results pass
 * between steps through locals captured by reference. The file also holds the suite's date format
 * patterns and FormatearFecha, which writes a moment with them.
 */
#include "startup/acceso.h"

#include <optional>

#include "db/db_dll.h"
#include "db/sql_literals.h"
#include "db/statements.h"
#include "platform/db/codigos.h"
#include "platform/db/recordset.h"
#include "runtime/carpeta.h"
#include "runtime/paso.h"
#include "runtime/texto.h"
#include "startup/globales.h"
#include "startup/suite_library.h"

namespace margenes {

namespace {

// The suite's built-in administrator login: without a granted task it is recorded under the
// program's own name, like the database owner.
const QString kAdministradorSuite = QStringLiteral("WCNHWAVXSC EBHVKP UN");
// The suite's main menu program.
const QString kMenuPrincipal = QStringLiteral("HEXAMO");

// Blanks are trimmed and the text upper-cased: the form in which the audit row stores the machine,
// user, form and task.
QString Mayuscula(const QString& texto) {
    return Recortar(texto).toUpper();
}

}  // namespace

// Names recorded and looked up under a shared program name, for example VentasTactil as Ventas.
QList<AliasPrograma> AliasDeProgramas() {
    return {
        {QStringLiteral("Ventas2"), QStringLiteral("Ventas")},
        {QStringLiteral("VentasTactil"), QStringLiteral("Ventas")},
        {QStringLiteral("ComandasCocina"), QStringLiteral("Comandas")},
        {QStringLiteral("ComandasMozo"), QStringLiteral("Comandas")},
        {QStringLiteral("PlanillaCalculo2"), QStringLiteral("PlanillaCalculo")},
        {QStringLiteral("ListaPrecios2"), QStringLiteral("ListaPrecios")},
        {QStringLiteral("ArticulosRapido"), QStringLiteral("Articulos")},
        {QStringLiteral("UtilFiscal2"), QStringLiteral("UtilFiscal")},
        {QStringLiteral("CopiaBase2"), QStringLiteral("CopiaBase")},
    };
}

// Programs recorded without the permission lookup, so their task stays empty.
QStringList ProgramasSinConsultaDePermisos() {
    return {QStringLiteral("TimerTareas"),     QStringLiteral("ActualizaVersion"),
            QStringLiteral("Configurador"),    QStringLiteral("ODBC"),
            QStringLiteral("Mensajeria"),      QStringLiteral("Calculadora"),
            QStringLiteral("AgendaTelefonos"), QStringLiteral("ControlImpresora"),
            QStringLiteral("VerificaBase"),    QStringLiteral("RelojFichador")};
}

// A program whose opening is not recorded at all: RegistrarAcceso returns before writing any row.
QString ProgramaDeCopias() {
    return QStringLiteral("BackupBase");
}

void RegistrarAcceso(const QString& Formulario) {
    QString nombre;
    QString tarea;
    bool consultar = true;

    Silencioso([&] { nombre = Formulario.isEmpty() ? NombreEjecutable() : Formulario; });
    // Copies the database session's user into the global gUsuarioLogeado, which the lookup and the
    // audit row both read afterwards.
    Silencioso([] { gUsuarioLogeado = DB().gUsuario; });

    bool esAlias = false;
    // Only the first matching alias applies. A name that matched an alias skips both the exemption
    // check and the backup check, so it is looked up.
    Silencioso([&] {
        for (const AliasPrograma& a : AliasDeProgramas()) {
            if (IgualTexto(nombre, a.nombre)) {
                nombre = a.comun;
                esAlias = true;
                return;
            }
        }
    });
    if (!esAlias) {
        bool sinConsulta = false;
        Silencioso([&] {
            for (const QString& p : ProgramasSinConsultaDePermisos()) {
                sinConsulta = sinConsulta || IgualTexto(nombre, p);
            }
        });
        if (sinConsulta) {
            consultar = false;
        } else {
            bool esCopia = false;
            Silencioso([&] { esCopia = IgualTexto(nombre, ProgramaDeCopias()); });
            if (esCopia) return;
        }
    }

    if (consultar) {
        db::Recordset rs;
        QString sentencia;
        // The process name is matched by LIKE with % on both sides, so a menu process containing
        // the name anywhere also matches. For example, "Ventas" matches inside "VentasResumen".
        // Only the first row returned is read.
        Silencioso([&] {
            // The blank after the user name belongs to the statement (the server ignores it).
            sentencia = QStringLiteral(
                            "SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave "
                            ", TA_MENU.Nombre ") +
                        QStringLiteral(
                            " FROM TA_TAREAS  with(nolock) INNER JOIN TA_MENU ON "
                            "TA_TAREAS.TAREA = TA_MENU.Clave ") +
                        QStringLiteral(" WHERE (TA_TAREAS.USUARIO = ") +
                        TextoSql(gUsuarioLogeado + QStringLiteral(" ")) +
                        QStringLiteral(") AND (TA_MENU.Proceso LIKE ") +
                        TextoSql(QStringLiteral("%") + nombre + QStringLiteral("%")) +
                        QStringLiteral(")");
        });
        Silencioso([&] {
            DB().AbrirRecordset(sentencia, rs, nullptr, db::kCursorForwardOnly, db::kLockReadOnly,
                                -1, true);
        });
        // A lookup that failed (the recordset could not be read) leaves the task empty: the
        // no-row rules below are only for an answer without rows.
        std::optional<bool> hayFila;
        // hayFila stays unset when reading Eof does not complete, which the chain below tells
        // apart from an answer without rows.
        Silencioso([&] { hayFila = !rs.Eof(); });
        // With a row, the task is its Nombre, passed through SinNulo before ComoTexto. With no
        // row, the main menu program records "Menu Principal", the database owner or
        // kAdministradorSuite records the executable's name, and any other user records an empty
        // task.
        Silencioso([&] {
            if (!hayFila) {
                tarea.clear();
            } else if (*hayFila) {
                tarea = Util().SinNulo(rs[QStringLiteral("Nombre")]).ComoTexto();
            } else if (IgualTexto(NombreEjecutable(), kMenuPrincipal)) {
                tarea = QStringLiteral("Menu Principal");
            } else if (IgualTexto(DB().gUsuario, DB().gDBName) ||
                       IgualTexto(DB().gUsuario, kAdministradorSuite)) {
                tarea = NombreEjecutable();
            } else {
                tarea.clear();
            }
        });
        Silencioso([&] { DB().CierraRecordset(rs); });
    }

    // The audit row.
    Silencioso([] { gSentencias.clear(); });
    const QString comilla = QStringLiteral("'");
    Silencioso([&] {
        QString v = Mayuscula(Equipo().NombreEquipo());
        AgregaCampoValor(QStringLiteral("Maquina"), v, comilla, true);
    });
    Silencioso([&] {
        QString v = Mayuscula(gUsuarioLogeado);
        AgregaCampoValor(QStringLiteral("Usuario"), v, comilla, false);
    });
    Silencioso([&] {
        QString v = Mayuscula(nombre);
        AgregaCampoValor(QStringLiteral("Formulario"), v, comilla, false);
    });
    Silencioso([&] {
        QString v = Mayuscula(tarea);
        AgregaCampoValor(QStringLiteral("Tarea"), v, comilla, false);
    });
    // Ingreso is written with the suite's patterns ("dd/mm/yy hh:mm"), so the row holds a
    // two-digit year and no seconds.
    Silencioso([&] {
        QString v = FormatearFecha(QDateTime::currentDateTime(),
                                   FormatoFecha() + QStringLiteral(" ") + FormatoHora());
        AgregaCampoValor(QStringLiteral("Ingreso"), v, comilla, false);
    });
    Silencioso([&] {
        // NombreUsuario keeps the user name as held, neither trimmed nor upper-cased as in
        // Usuario.
        QString v = gUsuarioLogeado;
        AgregaCampoValor(QStringLiteral("NombreUsuario"), v, comilla, false);
    });
    Silencioso([] {
        QString sinWhere;
        ArmaSentencia(gCamposValores, gSentencias, QStringLiteral("Control_Acceso"), false,
                      sinWhere, false);
    });
    // The error flag, number, script and message outputs are locals that are not read afterwards.
    Silencioso([] {
        bool huboError = false;
        long numeroError = 0;
        QString script;
        QString mensaje;
        GActualizarDatoScript(gSentencias, huboError, numeroError, false, false, script, mensaje,
                              true);
    });
}

QString FormatoFechaHora() {
    return QStringLiteral("dd/mm/yy hh:mm");
}
QString FormatoFecha() {
    return QStringLiteral("dd/mm/yy");
}
QString FormatoHora() {
    return QStringLiteral("hh:mm");
}

// Scans the pattern from left to right, matching tokens case-insensitively, with yyyy tried before
// yy. Any other character is copied as it is. "mm" is the month unless it follows an hour token;
// "nn" is always the minutes.
QString FormatearFecha(const QDateTime& momento, const QString& patron) {
    const QDate fecha = momento.date();
    const QTime hora = momento.time();
    const auto dos = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    QString texto;
    bool trasHora = false;  // "mm" right after an hour token means minutes
    qsizetype i = 0;
    while (i < patron.size()) {
        const QStringView resto = QStringView(patron).mid(i);
        const auto empieza = [&](QLatin1StringView token) {
            return resto.startsWith(token, Qt::CaseInsensitive);
        };
        if (empieza(QLatin1StringView("yyyy"))) {
            texto += QStringLiteral("%1").arg(fecha.year(), 4, 10, QLatin1Char('0'));
            i += 4;
            trasHora = false;
        } else if (empieza(QLatin1StringView("yy"))) {
            // Writes the year modulo 100, padded to two digits: 2005 gives "05".
            texto += dos(fecha.year() % 100);
            i += 2;
            trasHora = false;
        } else if (empieza(QLatin1StringView("dd"))) {
            texto += dos(fecha.day());
            i += 2;
            trasHora = false;
        } else if (empieza(QLatin1StringView("hh"))) {
            texto += dos(hora.hour());
            i += 2;
            trasHora = true;
        } else if (empieza(QLatin1StringView("mm"))) {
            texto += dos(trasHora ? hora.minute() : fecha.month());
            i += 2;
            trasHora = false;
        } else if (empieza(QLatin1StringView("nn"))) {
            texto += dos(hora.minute());
            i += 2;
            trasHora = false;
        } else if (empieza(QLatin1StringView("ss"))) {
            texto += dos(hora.second());
            i += 2;
            trasHora = false;
        } else {
            // Literal characters leave trasHora unchanged, so the colon in "hh:mm" keeps the mm
            // after it as minutes. In "hh dd mm", however, dd resets it and mm gives the month.
            texto += patron.at(i);
            ++i;
        }
    }
    return texto;
}

}  // namespace margenes
