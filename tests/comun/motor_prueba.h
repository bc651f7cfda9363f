#pragma once

// One database test suite over both engines: a value-parametrised fixture gives every test a
// fresh database with the project's schema, on the embedded engine (a file in a temporary
// folder) or on the PostgreSQL test server (a copy of the template database that
// scripts/postgres keeps, dropped at the end of the test). Tests read what honestly differs
// between the engines from Peculiaridades, never from the engine's name.
//
// The server is named by MARGENES_POSTGRESQL, the command text "scripts/postgres start" prints
// (scripts/test sets it). Without it the server's half of every suite fails: a server test that
// does not run proves nothing.

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "platform/db/connection.h"
#include "runtime/error_ejecucion.h"

namespace margenes::prueba {

enum class Motor { Incorporado, PostgreSQL };

// What honestly differs between the engines, where the program does not feel it.
struct Peculiaridades {
    // The client's type code of a text column (the embedded engine reports its texts as
    // Unicode, 202; the ODBC driver reports varchar, 200) and of a date-only column (SQLite has
    // no date type: every date column is a timestamp, 135; PostgreSQL's date is 133).
    int tipoTexto = 202;
    int tipoFecha = 135;
    // The native error of a duplicate key and the first words of the engine's message for it.
    long nativoClaveDuplicada = 0;
    // The engine can run a statement on a database another connection holds a write lock on
    // without waiting (the server's row locks; the embedded file lock makes it wait).
    bool escriturasConcurrentes = false;
};

const char* NombreMotor(Motor motor);
const Peculiaridades& PeculiaridadesDe(Motor motor);

// A fresh database with the project's schema; the server's copy is dropped when this goes.
// Creating one on the server without MARGENES_POSTGRESQL raises ErrorEjecucion saying so.
class BaseNueva {
  public:
    explicit BaseNueva(Motor motor);
    ~BaseNueva();
    BaseNueva(const BaseNueva&) = delete;
    BaseNueva& operator=(const BaseNueva&) = delete;

    Motor motor() const { return motor_; }
    // The connection text the platform opens ("PROVIDER=SQLOLEDB;Server=sqlite;..." or
    // "Provider=PostgreSQL;Server=...;Port=...;Database=...;Uid=...;Pwd=...;").
    QString TextoConexion() const;
    // The command text of the program's start-up and batch mode for this database
    // ("@server=...; @dbname=...; @usuario=...; @Password=...;").
    QString TextoComando() const;
    // The database file (embedded) or the database name (server).
    QString Nombre() const { return nombre_; }

  private:
    Motor motor_;
    std::unique_ptr<QTemporaryDir> carpeta_;
    QString nombre_;
};

// The server's command text from the environment with another database in it; empty when
// MARGENES_POSTGRESQL names no server.
QString TextoComandoServidor(const QString& base);

// The connection text of a server command text, as the start-up builds it.
QString TextoConexionDeComando(const QString& comando);

// The fixture: GetParam() is the engine.
class MotorPrueba : public ::testing::TestWithParam<Motor> {
  protected:
    void SetUp() override;
    void TearDown() override;

    Motor motor() const { return GetParam(); }
    bool Incorporado() const { return GetParam() == Motor::Incorporado; }
    const Peculiaridades& Quirks() const { return PeculiaridadesDe(GetParam()); }

    QString TextoConexion() const { return base_->TextoConexion(); }
    QString TextoComando() const { return base_->TextoComando(); }
    void Abrir(db::Connection& c) const { c.Open(TextoConexion()); }

    // Runs `paso` and returns the error it raised (number 0 when it raised none).
    template <typename F>
    static ErrorEjecucion Error(F&& paso) {
        try {
            paso();
        } catch (const ErrorEjecucion& e) {
            return e;
        }
        return ErrorEjecucion(0, QStringLiteral("sin error"));
    }

    std::unique_ptr<BaseNueva> base_;
};

// Test names end with the engine: Suite/Caso/Incorporado, Suite/Caso/PostgreSQL.
std::string NombreDelParametro(const ::testing::TestParamInfo<Motor>& info);

}  // namespace margenes::prueba

// Runs every TEST_P of `suite` on both engines.
#define EN_AMBOS_MOTORES(suite)                                                        \
    INSTANTIATE_TEST_SUITE_P(, suite,                                                  \
                             ::testing::Values(::margenes::prueba::Motor::Incorporado, \
                                               ::margenes::prueba::Motor::PostgreSQL), \
                             ::margenes::prueba::NombreDelParametro)
