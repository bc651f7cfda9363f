// The fixture every database suite runs on: each test gets a database of its own with the
// project's schema, on either engine, and the server's copies go away with the test.
#include "motor_prueba.h"

#include <gtest/gtest.h>

#include "platform/db/recordset.h"

namespace margenes::prueba {
namespace {

class BaseDePrueba : public MotorPrueba {};

long Contar(db::Connection& c, const QString& sql) {
    return c.Execute(sql)->Fields().Item(0).Value().ComoEntero();
}

TEST_P(BaseDePrueba, CadaBaseTieneElEsquemaYNadaDeOtraPrueba) {
    BaseNueva otra(motor());
    ASSERT_NE(otra.TextoConexion(), TextoConexion());
    db::Connection a, b;
    Abrir(a);
    b.Open(otra.TextoConexion());
    // The base rows the schema loads are there on both.
    const QString cuenta = QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION");
    const long filas = Contar(a, cuenta);
    EXPECT_GT(filas, 0);
    EXPECT_EQ(Contar(b, cuenta), filas);
    a.Execute(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
    EXPECT_EQ(Contar(a, cuenta), 0);
    EXPECT_EQ(Contar(b, cuenta), filas);
    // Dates are read day first, as the suite's server reads them.
    a.Execute(QStringLiteral("DELETE FROM Aux_Articulos"));
    a.Execute(
        QStringLiteral("INSERT INTO Aux_Articulos (deposito, fecha, idarticulo, usuario) "
                       "VALUES (1, '03/02/2001', 'A', 'ana')"));
    const auto rs = a.Execute(QStringLiteral("SELECT fecha FROM Aux_Articulos"));
    EXPECT_EQ(rs->Fields().Item(0).Value().ComoFecha().date(), QDate(2001, 2, 3));
}

TEST_P(BaseDePrueba, LaBaseDelServidorSeBorraAlTerminar) {
    if (Incorporado()) return;  // a file in a temporary folder goes with its folder
    QString texto;
    {
        BaseNueva otra(motor());
        texto = otra.TextoConexion();
        db::Connection c;
        c.Open(texto);  // a session left open does not keep it
    }
    db::Connection c;
    EXPECT_NE(Error([&] { c.Open(texto); }).Numero(), 0);
}

EN_AMBOS_MOTORES(BaseDePrueba);

}  // namespace
}  // namespace margenes::prueba
