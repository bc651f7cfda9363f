#pragma once

#include <QList>
#include <QString>

#include "platform/db/errors.h"
#include "platform/db/odbc/controladores.h"

namespace margenes::db {

// One diagnostic record of a handle, as the driver gave it.
struct Diagnostico {
    QString estado;  // SQLSTATE
    long nativo = 0;
    QString mensaje;
};

// What was being done when the diagnostics came: a failure to connect is not a lost connection.
enum class Momento { Conexion, Sentencia, Procedimiento };

// A driver's message with the password masked: a long one wherever it stands, a short one where
// it stands alone, and the value of every "Pwd=" or "Password=" of a connection text.
QString SinClave(const QString& mensaje, const QString& clave);

// The program's errors for the diagnostics of one failed call, mapped by the table of the
// server kind: client number, native number as SQL Server numbers it, the driver's own message
// (with a Spanish lead where the embedded engine has one). `clave` (the password) is masked in
// every message. An empty list of diagnostics gives one generic failure.
QList<ErrorProveedor> MapearErrores(ClaseServidor clase, Momento momento,
                                    const QList<Diagnostico>& diagnosticos, const QString& clave);

}  // namespace margenes::db
