// Rows read as the caller goes (forward-only, read-only, server-side recordsets) and procedure
// calls with bound values, on real database files.
#include <QList>

#include "base_prueba.h"
#include "platform/db/codigos.h"
#include "platform/db/motor.h"

namespace margenes {
namespace {

using prueba::BasePrueba;

class Flujo : public BasePrueba {
  protected:
    void Articulos(db::Connection& c, int n) {
        c.BeginTrans();
        for (int i = 0; i < n; ++i) {
            c.Execute(QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion) VALUES "
                                     "('A%1', 'art %1')")
                          .arg(i, 4, 10, QChar(u'0')));
        }
        c.CommitTrans();
    }
    static QString Consulta() {
        return QStringLiteral("SELECT IdArticulo, Descripcion FROM MA_ARTICULOS ORDER BY 1");
    }
};

// The rows come one by one and in order; the count is unknown (-1) and the position is the rows
// read; MoveFirst reads them again; moving back is refused; an empty result is at EOF at once.
TEST_F(Flujo, RecorreHaciaAdelanteSinCantidadYRechazaVolver) {
    db::Connection c;
    Abrir(c);
    Articulos(c, 5);
    db::Recordset rs;
    rs.SetCursorLocation(db::kUseServer);
    rs.Open(Consulta(), &c, db::kCursorForwardOnly, db::kLockReadOnly);
    EXPECT_EQ(rs.RecordCount(), -1);
    QStringList leidos;
    QList<long> posiciones;
    for (; !rs.Eof(); rs.MoveNext()) {
        leidos << rs[QStringLiteral("idarticulo")].ComoTexto();
        posiciones << rs.AbsolutePosition();
    }
    EXPECT_EQ(leidos, (QStringList{"A0000", "A0001", "A0002", "A0003", "A0004"}));
    EXPECT_EQ(posiciones, (QList<long>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Error([&] { rs.MoveNext(); }).Numero(), db::error::kBofEof);
    EXPECT_EQ(Error([&] { rs[QStringLiteral("idarticulo")]; }).Numero(), db::error::kBofEof);
    rs.MoveFirst();
    EXPECT_EQ(rs[QStringLiteral("idarticulo")].ComoTexto(), QStringLiteral("A0000"));
    rs.MoveNext();
    EXPECT_EQ(Error([&] { rs.MovePrevious(); }).Numero(), db::error::kOperacionNoPermitida);
    EXPECT_EQ(Error([&] { rs.MoveLast(); }).Numero(), db::error::kOperacionNoPermitida);
    rs.Close();

    // Left to the connection (client-side), the same recordset reads everything and counts.
    db::Recordset cliente;
    cliente.Open(Consulta(), &c, db::kCursorForwardOnly, db::kLockReadOnly);
    EXPECT_EQ(cliente.RecordCount(), 5);

    db::Recordset vacio;
    vacio.SetCursorLocation(db::kUseServer);
    vacio.Open(Consulta() + QStringLiteral(" LIMIT 0"), &c, db::kCursorForwardOnly,
               db::kLockReadOnly);
    EXPECT_TRUE(vacio.Eof());
    EXPECT_TRUE(vacio.Bof());
}

// While a recordset is being read, this connection writes and another program commits its own
// writes: neither fails, and a bad statement fails at Open with the engine's error. Closing the
// connection ends the reading with 3709.
TEST_F(Flujo, EscriturasPropiasYAjenasMientrasSeLee) {
    db::Connection c;
    Abrir(c);
    Articulos(c, 300);
    db::Connection otro;
    Abrir(otro);
    db::Recordset rs;
    rs.SetCursorLocation(db::kUseServer);
    rs.Open(Consulta(), &c, db::kCursorForwardOnly, db::kLockReadOnly);
    int leidas = 0;
    for (; !rs.Eof(); rs.MoveNext(), ++leidas) {
        if (leidas % 100 == 0) {
            otro.Execute(QStringLiteral("INSERT INTO Aux_Articulos (idarticulo, usuario) VALUES "
                                        "('%1', 'otro')")
                             .arg(leidas));
            c.BeginTrans();
            c.Execute(QStringLiteral("EXEC ABM_QUENARO 'dep','20260101','%1',1,0,2,3,4,5,6,'yo'")
                          .arg(rs[QStringLiteral("idarticulo")].ComoTexto()));
            c.CommitTrans();
        }
    }
    EXPECT_EQ(leidas, 300);
    auto cuenta = c.Execute(QStringLiteral("SELECT COUNT(*) AS n FROM Aux_Articulos"));
    EXPECT_EQ((*cuenta)[QStringLiteral("n")].ComoEntero(), 6);

    db::Recordset malo;
    malo.SetCursorLocation(db::kUseServer);
    const ErrorEjecucion e = Error([&] {
        malo.Open(QStringLiteral("SELECT nada FROM MA_ARTICULOS"), &c, db::kCursorForwardOnly,
                  db::kLockReadOnly);
    });
    EXPECT_TRUE(e.Descripcion().contains(QStringLiteral("nada"))) << e.Descripcion().toStdString();

    db::Recordset abierto;
    abierto.SetCursorLocation(db::kUseServer);
    abierto.Open(Consulta(), &c, db::kCursorForwardOnly, db::kLockReadOnly);
    c.Close();
    EXPECT_EQ(Error([&] { abierto.MoveNext(); }).Numero(), db::error::kConexionCerrada);
}

// Calls with bound values store what the EXEC text with the same literals stores; a call with
// the wrong number of arguments fails before any runs, and the calls before a failing one stay.
TEST_F(Flujo, LlamadasConValoresEnlazadosComoElTexto) {
    db::Connection c;
    Abrir(c);
    c.Execute(QStringLiteral(
        "EXEC ABM_QUENARO 'dep','20260131','O''Neil',12.3456,0,-1.5,100,0.0001,3,4,'texto'"));
    const QList<Valor> valores{Valor(QStringLiteral("dep")),
                               Valor(QStringLiteral("20260131")),
                               Valor(QStringLiteral("O'Neil")),
                               Valor(12.3456),
                               Valor(0),
                               Valor(-1.5),
                               Valor(100),
                               Valor(0.0001),
                               Valor(3),
                               Valor(4),
                               Valor(QStringLiteral("enlazado"))};
    c.ConMotor([&](db::Motor& m) {
        m.LlamarProcedimiento(QStringLiteral("abm_quenaro"), {valores, valores});
    });
    const auto filas = [&](const char* usuario) {
        QStringList lista;
        auto rs = c.Execute(QStringLiteral("SELECT deposito, fecha, idarticulo, quote(precioref), "
                                           "auxiliar, quote(margen), precio1, quote(precio2), "
                                           "precio3, precio4 FROM Aux_Articulos WHERE usuario = "
                                           "'%1'")
                                .arg(QLatin1String(usuario)));
        for (; !rs->Eof(); rs->MoveNext()) {
            QStringList celdas;
            for (int i = 0; i < rs->Fields().Count(); ++i) {
                celdas << rs->Fields().Item(i).Value().ComoTexto();
            }
            lista << celdas.join(u'|');
        }
        return lista;
    };
    const QStringList texto = filas("texto");
    ASSERT_EQ(texto.size(), 1);
    EXPECT_EQ(filas("enlazado"), (QStringList{texto.first(), texto.first()}));

    QList<Valor> corta = valores;
    corta.removeLast();
    const ErrorEjecucion e = Error([&] {
        c.ConMotor([&](db::Motor& m) {
            m.LlamarProcedimiento(QStringLiteral("ABM_QUENARO"), {valores, corta});
        });
    });
    EXPECT_EQ(e.Numero(), db::error::kErrorComando);
    EXPECT_EQ(c.Errors().Item(0).NativeError, db::nativo::kFaltaParametro);
    EXPECT_EQ(filas("enlazado").size(), 3);  // the first call of the failed list stays
    EXPECT_EQ(Error([&] {
                  c.ConMotor([&](db::Motor& m) {
                      m.LlamarProcedimiento(QStringLiteral("NO_EXISTE"), {valores});
                  });
              }).Numero(),
              db::error::kErrorComando);
}

}  // namespace
}  // namespace margenes
