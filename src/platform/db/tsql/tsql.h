#pragma once

#include <QList>
#include <QString>

#include "runtime/valor.h"

namespace margenes::db::tsql {

// The engines that do not speak SQL Server's dialect themselves.
enum class Dialecto { SQLite, PostgreSQL };

// One statement of a batch, ready for an engine.
struct Sentencia {
    enum class Clase {
        Consulta,       // `texto` is a statement in the engine's dialect
        Comienzo,       // BEGIN TRANSACTION / BEGIN TRAN
        Confirmar,      // COMMIT [TRANSACTION | TRAN | WORK]
        Deshacer,       // ROLLBACK [TRANSACTION | TRAN | WORK]
        Procedimiento,  // SQLite: EXEC[UTE] name arg1,arg2,...: `procedimiento` and `argumentos`
    };
    Clase clase = Clase::Consulta;
    QString texto;            // Consulta: the translated text; other classes: the original text
    QString procedimiento;    // Procedimiento: the name as written, without "dbo." or brackets
    QList<Valor> argumentos;  // Procedimiento: 'text' -> Texto (with '' undoubled),
                              // numbers -> Entero or Doble, NULL -> Nulo

    bool operator==(const Sentencia&) const = default;
};

// Splits a batch written in SQL Server's dialect into single statements and translates each one
// for `dialecto`. Nothing inside quotes ('...', "...", [...], comments) is taken for SQL. A form
// the translator does not know passes unchanged, so the engine reports its own error.
//
// Splitting: at ";" and at a line break whose next line starts with a statement keyword (SELECT,
// INSERT, UPDATE, DELETE, BEGIN, COMMIT, ROLLBACK, EXEC[UTE], CREATE, ALTER, DROP, SET, IF,
// DECLARE), except inside parentheses, for the SET line of an UPDATE and for the SELECT line of
// an INSERT ... SELECT or of a "... AS" head. Each statement is trimmed; blank ones and
// SET NOCOUNT ON/OFF give no Sentencia.
// Rewriting of a Consulta, for both engines: WITH (NOLOCK) in any case and spacing is dropped;
// SELECT [DISTINCT] TOP n / TOP (n) becomes LIMIT n at the end of that SELECT (after its ORDER BY,
// inside the parentheses of a subquery); TOP 100 PERCENT is dropped; isnull( -> coalesce( and
// len( -> length( (blanks before the parenthesis allowed); the owner "dbo." / "[dbo]." is
// dropped; DELETE without FROM gets one; N'text' loses its N.
// SQLite: a text literal next to =, <, >, ! gets COLLATE NOCASE; {d 'x'}, {ts 'x'}, {t 'x'} become
// 'x'; [name] stays; EXEC with literal arguments is a Procedimiento.
// PostgreSQL: a text literal next to =, <, >, ! drops its trailing blanks ('ana ' -> 'ana'); the
// escapes become DATE 'x', TIMESTAMP 'x', TIME 'x'; [Name] becomes "name" (the lower-case name
// PostgreSQL gives unquoted names); EXEC name args with literal arguments becomes the Consulta
// CALL name(args), the same literals separated by ", ".
// An EXEC whose arguments are not all literals stays a Consulta with its text as written.
QList<Sentencia> Traducir(const QString& sql, Dialecto dialecto);

}  // namespace margenes::db::tsql
