#pragma once

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/db/sqlite/esquema.h"
#include "runtime/error_ejecucion.h"

namespace margenes::prueba {

// A fresh database file built from the project's schema, in a temporary folder.
class BasePrueba : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(carpeta_.isValid());
        archivo_ = carpeta_.filePath(QStringLiteral("prueba.db"));
        db::CrearBaseIncorporada(archivo_);
    }

    QString TextoConexion() const {
        return QStringLiteral(
                   "PROVIDER=SQLOLEDB;Server=sqlite;Database =%1;UId=prueba;Pwd=secreta;")
            .arg(archivo_);
    }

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

    QTemporaryDir carpeta_;
    QString archivo_;
};

}  // namespace margenes::prueba
