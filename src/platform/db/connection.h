#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/db/codigos.h"
#include "platform/db/errors.h"
#include "platform/db/motor.h"

namespace margenes::db {

class Recordset;

// A database connection in the vocabulary the program's database class uses. Every failure
// fills Errors() with the provider's errors and raises ErrorEjecucion with the number and
// description of the first one. Operations on a closed connection raise 3709.
class Connection {
  public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens on a connection text (see fabrica.h). User and password, when given, take the
    // place of those of the text. Raises 3705 when already open.
    void Open(const QString& connectionString, const QString& userId = QString(),
              const QString& password = QString(), long options = -1);
    // Raises 3704 when already closed. An open transaction is rolled back.
    void Close();
    int State() const;

    // The text the connection was opened with, password included (never show or log it).
    QString ConnectionString() const { return connectionString_; }

    int CursorLocation() const { return cursorLocation_; }
    void SetCursorLocation(int valor) { cursorLocation_ = valor; }
    QString DefaultDatabase() const { return defaultDatabase_; }
    void SetDefaultDatabase(const QString& valor);
    int CommandTimeout() const { return commandTimeout_; }
    void SetCommandTimeout(int segundos);
    int IsolationLevel() const { return isolationLevel_; }
    void SetIsolationLevel(int valor) { isolationLevel_ = valor; }

    db::Errors& Errors() { return errors_; }

    // Runs a statement or a batch; the first row set it returns comes back as an open
    // recordset (a closed one when there is none). `recordsAffected` gets the rows changed.
    std::shared_ptr<Recordset> Execute(const QString& sql, long* recordsAffected = nullptr,
                                       long options = -1);

    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // Schema listings: kSchemaTables (TABLE_NAME, TABLE_TYPE) and kSchemaColumns restricted by
    // (catalog, schema, table, column); empty restrictions match everything.
    std::shared_ptr<Recordset> OpenSchema(int schema,
                                          const QStringList& restricciones = QStringList());

    // The engine's dialect name, e.g. "SQLite".
    QString Dbms() const;

    // For the recordset: runs `fn` on the engine, turning an engine failure into Errors and a
    // raised ErrorEjecucion. Raises 3709 when the connection is closed.
    template <typename F>
    auto ConMotor(F&& fn) -> decltype(fn(std::declval<Motor&>()));

  private:
    [[noreturn]] void Fallar(const ErrorMotor& e);
    void ExigirAbierta() const;

    std::unique_ptr<Motor> motor_;
    QString connectionString_;
    QString defaultDatabase_;
    int cursorLocation_ = kUseServer;
    int commandTimeout_ = 30;
    int isolationLevel_ = 4096;  // read committed
    db::Errors errors_;
};

template <typename F>
auto Connection::ConMotor(F&& fn) -> decltype(fn(std::declval<Motor&>())) {
    ExigirAbierta();
    try {
        return fn(*motor_);
    } catch (const ErrorMotor& e) {
        Fallar(e);
    }
}

}  // namespace margenes::db
