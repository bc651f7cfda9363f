/*
 * Implements the connection on top of an engine (Motor) chosen by CrearMotor from the parsed
 * connection text. Open creates and opens the engine and applies the stored command timeout.
 * Statements, transactions and schema listings all go through ConMotor, which requires an open
 * engine and turns each ErrorMotor into a filled error list plus a raised ErrorEjecucion by way of
 * Fallar. Execute and OpenSchema wrap engine results as a Resultado and hand it to a new Recordset
 * that keeps a pointer back to this connection.
 */
#include "platform/db/connection.h"

#include "platform/db/fabrica.h"
#include "platform/db/recordset.h"
#include "runtime/error_ejecucion.h"
#include "runtime/texto.h"

namespace margenes::db {

namespace {
const QString kOrigen = QStringLiteral("ADODB.Connection");

[[noreturn]] void Lanzar(long numero, const QString& descripcion) {
    throw ErrorEjecucion(numero, descripcion, kOrigen);
}
}  // namespace

Connection::Connection() = default;

// Closing here swallows every exception, because a destructor must not throw; a close failure is
// simply lost.
Connection::~Connection() {
    if (motor_ && motor_->Abierto()) {
        try {
            motor_->Cerrar();
        } catch (...) {
        }
    }
}

// The whole list is stored before raising, so Errors() shows every error while the raised one
// carries only the first. An empty list raises the generic failure instead, and an empty Source
// falls back to this class's name.
void Connection::Fallar(const ErrorMotor& e) {
    errors_.Reemplazar(e.Errores());
    if (e.Errores().isEmpty())
        Lanzar(error::kFalloGenerico, QStringLiteral("Error no especificado"));
    const ErrorProveedor& primero = e.Errores().first();
    throw ErrorEjecucion(primero.Number, primero.Description,
                         primero.Source.isEmpty() ? kOrigen : primero.Source);
}

void Connection::ExigirAbierta() const {
    if (!motor_ || !motor_->Abierto()) {
        Lanzar(error::kConexionCerrada,
               QStringLiteral("No se permite realizar esta operación si el objeto está cerrado "
                              "o no es válido en este contexto."));
    }
}

void Connection::Open(const QString& connectionString, const QString& userId,
                      const QString& password, long) {
    if (motor_ && motor_->Abierto()) {
        Lanzar(error::kObjetoAbierto,
               QStringLiteral("No se permite realizar esta operación si el objeto está abierto."));
    }
    ParametrosConexion p = LeerTextoConexion(connectionString);
    if (!userId.isEmpty()) p.usuario = userId;
    if (!password.isEmpty()) p.clave = password;
    // The engine is replaced before Abrir runs. The text and default database are stored only
    // after Abrir and TiempoEspera succeed, so a failed Open leaves their earlier values in place.
    motor_ = CrearMotor(p);
    try {
        motor_->Abrir(p);
        // A timeout set through SetCommandTimeout while closed takes effect here.
        motor_->TiempoEspera(commandTimeout_);
    } catch (const ErrorMotor& e) {
        Fallar(e);
    }
    connectionString_ = connectionString;
    defaultDatabase_ = p.baseDatos;
}

void Connection::Close() {
    if (!motor_ || !motor_->Abierto()) {
        Lanzar(error::kObjetoCerrado,
               QStringLiteral("No se permite realizar esta operación si el objeto está cerrado."));
    }
    try {
        motor_->Cerrar();
    } catch (const ErrorMotor& e) {
        Fallar(e);
    }
}

int Connection::State() const {
    return motor_ && motor_->Abierto() ? kStateOpen : kStateClosed;
}

void Connection::SetDefaultDatabase(const QString& valor) {
    // One engine file holds one database: naming it again is accepted, as a server accepts
    // switching to the database it is on.
    ExigirAbierta();
    defaultDatabase_ = valor;
}

void Connection::SetCommandTimeout(int segundos) {
    // The value is always kept for the next Open; the engine receives it only when it is already
    // open.
    commandTimeout_ = segundos;
    if (motor_ && motor_->Abierto()) {
        try {
            motor_->TiempoEspera(segundos);
        } catch (const ErrorMotor& e) {
            Fallar(e);
        }
    }
}

// Only results with a count of zero or more are summed. For example, counts 2, -1 and 3 give 5,
// while a batch where every count is negative reports -1. The first result with rows becomes the
// recordset, and later row sets are dropped.
std::shared_ptr<Recordset> Connection::Execute(const QString& sql, long* recordsAffected, long) {
    const QList<Resultado> resultados = ConMotor([&](Motor& m) { return m.Ejecutar(sql); });
    long afectados = 0;
    bool hubo = false;
    const Resultado* conFilas = nullptr;
    for (const Resultado& r : resultados) {
        if (r.afectados >= 0) {
            afectados += r.afectados;
            hubo = true;
        }
        if (r.conFilas && conFilas == nullptr) conFilas = &r;
    }
    if (recordsAffected != nullptr) *recordsAffected = hubo ? afectados : -1;
    auto rs = std::make_shared<Recordset>();
    if (conFilas != nullptr) rs->AbrirCon(*conFilas, this, sql);
    return rs;
}

void Connection::BeginTrans() {
    ConMotor([](Motor& m) { m.Comenzar(); });
}
void Connection::CommitTrans() {
    ConMotor([](Motor& m) { m.Confirmar(); });
}
void Connection::RollbackTrans() {
    ConMotor([](Motor& m) { m.Deshacer(); });
}

std::shared_ptr<Recordset> Connection::OpenSchema(int schema, const QStringList& restricciones) {
    // Missing or blank entries give an empty text, which matches everything. Index 2 is the table;
    // index 3 is the type for tables and the column for columns.
    auto restriccion = [&](int i) {
        return i < restricciones.size() ? restricciones[i].trimmed() : QString();
    };
    Resultado r;
    r.conFilas = true;
    if (schema == kSchemaTables) {
        r.columnas = {{QStringLiteral("TABLE_CATALOG"), tipo::kVarWChar, 128},
                      {QStringLiteral("TABLE_SCHEMA"), tipo::kVarWChar, 128},
                      {QStringLiteral("TABLE_NAME"), tipo::kVarWChar, 128},
                      {QStringLiteral("TABLE_TYPE"), tipo::kVarWChar, 32}};
        const auto objetos = ConMotor([](Motor& m) { return m.Tablas(); });
        for (const auto& o : objetos) {
            if (!restriccion(2).isEmpty() && !IgualTexto(restriccion(2), o.nombre)) continue;
            if (!restriccion(3).isEmpty() && !IgualTexto(restriccion(3), o.clase)) continue;
            r.filas.append({Valor::Nulo(), Valor::Nulo(), Valor(o.nombre), Valor(o.clase)});
        }
    } else if (schema == kSchemaColumns) {
        r.columnas = {{QStringLiteral("TABLE_CATALOG"), tipo::kVarWChar, 128},
                      {QStringLiteral("TABLE_SCHEMA"), tipo::kVarWChar, 128},
                      {QStringLiteral("TABLE_NAME"), tipo::kVarWChar, 128},
                      {QStringLiteral("COLUMN_NAME"), tipo::kVarWChar, 128},
                      {QStringLiteral("ORDINAL_POSITION"), tipo::kInteger, 4},
                      {QStringLiteral("DATA_TYPE"), tipo::kSmallInt, 2},
                      {QStringLiteral("CHARACTER_MAXIMUM_LENGTH"), tipo::kInteger, 4}};
        // The embedded engine holds one catalog per file: the catalog restriction names it.
        QList<Motor::Objeto> objetos;
        // When a table is named, its columns are asked for directly without listing the tables, so
        // that entry carries an empty class.
        if (restriccion(2).isEmpty()) {
            objetos = ConMotor([](Motor& m) { return m.Tablas(); });
        } else {
            objetos.append({restriccion(2), QString()});
        }
        for (const auto& o : objetos) {
            const auto columnas = ConMotor([&](Motor& m) { return m.Columnas(o.nombre); });
            // The counter advances for every column, including those skipped by the column
            // restriction. ORDINAL_POSITION therefore stays the column's place in the table:
            // restricting to the third column yields one row with position 3.
            int posicion = 0;
            for (const Columna& c : columnas) {
                ++posicion;
                if (!restriccion(3).isEmpty() && !IgualTexto(restriccion(3), c.nombre)) continue;
                // A column that reports its own base table is listed under that table instead of
                // the object it was read from.
                r.filas.append({Valor::Nulo(), Valor::Nulo(),
                                Valor(c.tablaBase.isEmpty() ? o.nombre : c.tablaBase),
                                Valor(c.nombre), Valor(posicion), Valor(c.tipo),
                                Valor(static_cast<int>(c.tamano))});
            }
        }
    } else {
        Lanzar(error::kFalloGenerico,
               QStringLiteral("El proveedor no admite la consulta de esquema %1.").arg(schema));
    }
    auto rs = std::make_shared<Recordset>();
    rs->AbrirCon(r, this, QStringLiteral("OpenSchema(%1)").arg(schema));
    return rs;
}

// This works on a closed connection too; the result is empty only when no engine was ever created.
QString Connection::Dbms() const {
    return motor_ ? motor_->Dbms() : QString();
}

}  // namespace margenes::db
