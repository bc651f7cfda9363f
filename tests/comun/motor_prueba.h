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
#include <ostream>
#include <string>

#include "platform/db/connection.h"
#include "runtime/error_ejecucion.h"

namespace margenes::prueba {

enum class Motor { Incorporado, PostgreSQL };

// What honestly differs between the engines, where the program does not feel it.
struct Peculiaridades {
    // The client's type code of the schema's text columns and whether it reports their declared
    // size. The embedded engine reports the declared varchar(n) (200, n); on PostgreSQL every
    // text column is citext, a type the driver does not know, which it reports as a wide
    // varchar of its largest size (202, 255). The program reads neither.
    int tipoTexto = 200;
    bool tamanoTexto = true;
    // The SQLSTATE of a duplicate key: the embedded engine gives SQL Server's, the server its
    // own (23505); the native number (2627) the program reacts to is the same on both.
    QString estadoClaveDuplicada;
    // PostgreSQL picks a procedure by its name and number of arguments, so a call with too few
    // or too many is a call of no procedure at all (2812) rather than 201 or 8144.
    bool cuentaArgumentos = true;
    // The rows a procedure call reports as changed: CALL on PostgreSQL reports none (-1). The
    // program never reads it.
    long afectadosPorProcedimiento = 1;
};

const char* NombreMotor(Motor motor);
// GoogleTest prints the engine's name in failure messages.
inline void PrintTo(Motor motor, std::ostream* os) {
    *os << NombreMotor(motor);
}
const Peculiaridades& PeculiaridadesDe(Motor motor);

// A fresh database with the project's schema; the server's copy is dropped when this goes.
// Creating one on the server without MARGENES_POSTGRESQL raises ErrorEjecucion saying so.
// Create it before installing an engine wrapper (db::InstalarEnvoltorioMotor): the one
// connection that creates and drops the server's databases must not get the faults.
class BaseNueva {
  public:
    explicit BaseNueva(Motor motor);
    // A copy of the embedded database file `origen` (a generated demo database): on the
    // embedded engine the file itself, on the server a copy of a database loaded once per test
    // program with the rows of every table of the file.
    BaseNueva(Motor motor, const QString& origen);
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
    // The login and password of the command text.
    QString Usuario() const;
    QString Clave() const;

  private:
    Motor motor_;
    std::unique_ptr<QTemporaryDir> carpeta_;
    QString nombre_;
};

// Copies the rows of every table of `origen` into the same tables of `destino`, whose rows
// go first. Both hold the project's schema.
void CopiarTablas(db::Connection& origen, db::Connection& destino);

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
