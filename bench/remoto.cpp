// The margin table on a database server a round trip of about 1 ms away: the test PostgreSQL
// server reached through a small proxy on loopback that holds each piece of data ~0.5 ms in each
// direction. Runs VerificaCampos (four compared lists, no threshold) and, beside it, the
// per-article sequence the program used to send (the article statement, then four price queries
// and one EXEC ABM_QUENARO per article, through db::Connection), and prints the seconds, the
// ratio, and the round trips per article (the proxy's request bursts: data from the client after
// data from the server).
//
//   MARGENES_POSTGRESQL="$(scripts/postgres start | tail -n1)" bench_remoto [N [MUESTRA]]
//
// N articles are generated into the server database margenes_bench (default 20000); the old
// sequence runs over the first MUESTRA selected articles (default all) and its time is scaled
// to all of them.

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "db/db_dll.h"
#include "platform/db/codigos.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/ui/ui_lote.h"
#include "report/frm_rp_quenaro.h"
#include "report/margin_table.h"
#include "runtime/texto.h"
#include "startup/startup.h"

using namespace margenes;
using Reloj = std::chrono::steady_clock;

namespace {

// The delay in each direction, giving about 1 ms per round trip; the report prints it as 2 × 500
// µs.
constexpr auto kRetardo = std::chrono::microseconds(500);

// A TCP proxy to one port of loopback that delays every piece of data by kRetardo in each
// direction. One thread per connection, polling both sockets.
class Retardador {
  public:
    // Blocks until the acceptor thread has bound a loopback port and passed it back through the
    // promise, so Puerto() is valid as soon as the constructor returns.
    explicit Retardador(quint16 destino) : destino_(destino) {
        std::promise<quint16> puerto;
        auto listo = puerto.get_future();
        aceptador_ = std::thread([this, p = std::move(puerto)]() mutable { Aceptar(p); });
        puerto_ = listo.get();
    }
    // fin_ ends the accept loop within its 50 ms wait, and each connection loop on its next pass.
    // The acceptor is joined first, so no thread is added to conexiones_ while the rest are
    // joined.
    ~Retardador() {
        fin_ = true;
        aceptador_.join();
        std::lock_guard<std::mutex> l(m_);
        for (std::thread& t : conexiones_) t.join();
    }
    quint16 Puerto() const { return puerto_; }
    // Bursts over all connections since the last Reiniciar; the counter is atomic because every
    // connection thread increments it.
    long Rafagas() const { return rafagas_; }
    void Reiniciar() { rafagas_ = 0; }

  private:
    // Hands each accepted descriptor to a thread of its own, which makes its socket there.
    class Servidor : public QTcpServer {
      public:
        explicit Servidor(Retardador& r) : r_(r) {}

      protected:
        // Runs in the acceptor thread and passes only the descriptor on; the new thread builds its
        // sockets itself, since a QObject belongs to the thread that creates it.
        void incomingConnection(qintptr descriptor) override {
            std::lock_guard<std::mutex> l(r_.m_);
            r_.conexiones_.emplace_back([this, descriptor] { r_.Atender(descriptor); });
        }

      private:
        Retardador& r_;
    };

    // The server lives on this thread's stack and is polled every 50 ms, so fin_ is seen within
    // that time.
    void Aceptar(std::promise<quint16>& puerto) {
        Servidor servidor(*this);
        servidor.listen(QHostAddress::LocalHost);
        puerto.set_value(servidor.serverPort());
        while (!fin_) servidor.waitForNewConnection(50);
    }

    // One chunk as read from a socket, and the earliest time it may be forwarded.
    struct Pieza {
        Reloj::time_point listo;
        QByteArray datos;
    };

    // Opens one connection to the real server for each accepted client, and gives up if that
    // connection is not made within 5 s.
    void Atender(qintptr descriptor) {
        QTcpSocket cliente;
        cliente.setSocketDescriptor(descriptor);
        QTcpSocket servidor;
        servidor.connectToHost(QHostAddress::LocalHost, destino_);
        if (!servidor.waitForConnected(5000)) return;
        // Disables Nagle's delay, so small writes are not held back beyond kRetardo.
        cliente.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        servidor.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        std::deque<Pieza> alServidor, alCliente;
        // Starts as true, so the client's first data counts as a burst. A burst is counted when
        // client data follows server data, and consecutive client reads count once: query, reply,
        // query gives 2 bursts.
        bool ultimoDelServidor = true;
        while (!fin_) {
            bool algo = false;
            // Zero-timeout waits let each socket take in pending data without blocking, so one
            // thread serves both directions.
            cliente.waitForReadyRead(0);
            if (cliente.bytesAvailable() > 0) {
                if (ultimoDelServidor) ++rafagas_;
                ultimoDelServidor = false;
                // Each chunk is stamped with now + kRetardo; the queues are first in, first out,
                // so order is kept in each direction.
                alServidor.push_back({Reloj::now() + kRetardo, cliente.readAll()});
                algo = true;
            }
            servidor.waitForReadyRead(0);
            if (servidor.bytesAvailable() > 0) {
                ultimoDelServidor = true;
                alCliente.push_back({Reloj::now() + kRetardo, servidor.readAll()});
                algo = true;
            }
            const auto ahora = Reloj::now();
            while (!alServidor.empty() && alServidor.front().listo <= ahora) {
                servidor.write(alServidor.front().datos);
                alServidor.pop_front();
                servidor.flush();
                algo = true;
            }
            while (!alCliente.empty() && alCliente.front().listo <= ahora) {
                cliente.write(alCliente.front().datos);
                alCliente.pop_front();
                cliente.flush();
                algo = true;
            }
            // The loop is left only once both queues are empty and one side has disconnected, so
            // chunks already queued are still forwarded.
            if (alServidor.empty() && alCliente.empty() &&
                (cliente.state() != QAbstractSocket::ConnectedState ||
                 servidor.state() != QAbstractSocket::ConnectedState)) {
                break;
            }
            // A short sleep when nothing moved keeps the polling loop from spinning; it adds at
            // most about 20 µs.
            if (!algo) std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    }

    quint16 destino_;
    quint16 puerto_ = 0;
    std::atomic<bool> fin_{false};
    std::atomic<long> rafagas_{0};
    std::thread aceptador_;
    std::mutex m_;
    std::vector<std::thread> conexiones_;
};

// Value of `@clave=...;` in the command text, matched without regard to case and trimmed; empty
// when absent. With "@server=h:5432;" and "server" it gives "h:5432".
QString ValorDe(const QString& comando, const char* clave) {
    const QRegularExpression forma(QStringLiteral("@%1\\s*=([^;]*);").arg(QLatin1String(clave)),
                                   QRegularExpression::CaseInsensitiveOption);
    return forma.match(comando).captured(1).trimmed();
}

// An SQL string literal with quotes doubled: a'b becomes 'a''b'.
QString Q(const QString& t) {
    return u'\'' + QString(t).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Sets every field whose NombreCampo property matches `nombre` under IgualTexto, not just the
// first one.
void Poner(frmRp_Quenaro& v, const QString& nombre, const QString& texto) {
    for (QLineEdit* campo : v.txtfields) {
        if (IgualTexto(campo->property("NombreCampo").toString(), nombre)) campo->setText(texto);
    }
}

// Reads column "n" of the first row, so callers alias their COUNT(*) as n.
long Contar(db::Connection& c, const QString& sql) {
    auto rs = c.Execute(sql);
    return static_cast<long>((*rs)[QStringLiteral("n")].ComoEntero());
}

// The articles priced on reference list 1 that are not suspended; used both for the selected count
// and as the old sequence's first statement.
const QString kArticulos = QStringLiteral(
    "SELECT VT_MA_PRECIOS_Articulos.IDARTICULO, isnull(VT_MA_PRECIOS_Articulos.costo,0) as "
    "costo,  isnull(mkteorico,0)as mkteorico ,isnull(VT_MA_PRECIOS_Articulos.precio1,0) as "
    "Precio, TaSaIva,VT_MA_PRECIOS_Articulos.EXENTO, ConIva from VT_MA_PRECIOS_Articulos  INNER "
    "JOIN V_MA_ARTICULOS ON VT_MA_PRECIOS_Articulos.IDARTICULO = V_MA_ARTICULOS.IDARTICULO  WHERE "
    "VT_MA_PRECIOS_Articulos.TIPOLISTA='V' AND VT_MA_PRECIOS_Articulos.SUSPENDIDO = 0  AND "
    "VT_MA_PRECIOS_Articulos.IDLISTA='   1'");

// The per-article sequence of before, over the first `muestra` articles: the article
// statement, the old rows deleted, then per article four price queries and one EXEC.
long SecuenciaAnterior(db::Connection& c, const QString& clave, long muestra) {
    db::Recordset articulos;
    // A forward-only, read-only cursor: the loop passes over the articles once.
    articulos.Open(kArticulos, &c, db::kCursorForwardOnly, db::kLockReadOnly);
    // Rows left under this key by earlier runs are removed before the loop sends new ones.
    c.Execute(QStringLiteral("DELETE Aux_Articulos where USUARIO = ") + Q(clave) +
              QStringLiteral(" "));
    const QString hoy = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    db::Recordset precio;
    long hechos = 0;
    // Stops at the end of the articles or after `muestra` of them; the caller scales the time by
    // the returned count.
    for (; !articulos.Eof() && hechos < muestra; articulos.MoveNext(), ++hechos) {
        const QString codigo = articulos[QStringLiteral("IDARTICULO")].ComoTexto();
        double p[4] = {};
        // One query per list, 1 to 4, each its own round trip; list ids are padded to four
        // characters. A missing row or a NULL price leaves 0.
        for (int i = 0; i < 4; ++i) {
            precio.Open(QStringLiteral("Select ConIva, precio1 as precio from v_ma_precios where "
                                       "idarticulo = ") +
                            Q(codigo) + QStringLiteral(" and  idlista='   %1'").arg(i + 1),
                        &c, db::kCursorForwardOnly, db::kLockReadOnly);
            if (!precio.Eof()) {
                const Valor v = precio[QStringLiteral("precio")];
                p[i] = v.EsNulo() ? 0 : v.ComoDoble();
            }
            precio.Close();
        }
        const Valor pr = articulos[QStringLiteral("Precio")];
        const Valor co = articulos[QStringLiteral("costo")];
        const double ref = pr.EsNulo() ? 0 : pr.ComoDoble();
        const double costo = co.EsNulo() ? 0 : co.ComoDoble();
        // With zero cost the margin is 0 if the price is also 0, otherwise 100; else it is the
        // percentage over cost. Cost 80 and price 100 give 25.
        const double margen = costo == 0 ? (ref == 0 ? 0 : 100) : (ref - costo) * 100 / costo;
        const auto n = [](double x) { return QString::number(x, 'f', 4); };
        // Numbers are sent with four decimals; the nine values fill %1 to %9 in order: date, code,
        // price, margin, the four list prices and the key.
        c.Execute(QStringLiteral("EXEC ABM_QUENARO 'dep','%1',%2,%3,0,%4,%5,%6,%7,%8,%9")
                      .arg(hoy, Q(codigo), n(ref), n(margen), n(p[0]), n(p[1]), n(p[2]), n(p[3]),
                           Q(clave)));
    }
    return hechos;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    // muestra 0 means every selected article; it is replaced by the selected count once that is
    // known.
    const long n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLong() : 20000;
    long muestra = argc > 2 ? QString::fromLocal8Bit(argv[2]).toLong() : 0;
    const QString comando = qEnvironmentVariable("MARGENES_POSTGRESQL");
    // Exits with 2, printing usage, when there is no command or n is not positive.
    if (comando.isEmpty() || n <= 0) {
        std::fprintf(stderr,
                     "uso: MARGENES_POSTGRESQL=\"$(scripts/postgres start | tail -n1)\" "
                     "bench_remoto [N [MUESTRA]]\n");
        return 2;
    }
    const QString servidor = ValorDe(comando, "server");
    const QString usuario = ValorDe(comando, "usuario");
    const QString clave = ValorDe(comando, "Password");
    const QString base = QStringLiteral("margenes_bench");
    const quint16 puertoReal = static_cast<quint16>(servidor.section(u':', -1).toUInt());

    QTemporaryDir carpeta;
    qputenv("MARGENES_CARPETA", carpeta.path().toUtf8());
    InstalarUi(std::make_unique<UiLote>());

    // A database of its own, filled by the demo generator straight (not through the proxy).
    {
        // Connects directly, not through the proxy, to the command's own database, to drop
        // margenes_bench and recreate it from margenes_plantilla.
        db::Connection principal;
        principal.Open(
            TextoConexionPostgreSQL(servidor, ValorDe(comando, "dbname"), usuario, clave));
        principal.Execute(QStringLiteral("DROP DATABASE IF EXISTS ") + base);
        principal.Execute(QStringLiteral("CREATE DATABASE ") + base +
                          QStringLiteral(" TEMPLATE margenes_plantilla"));
    }
    // The same command with only @dbname changed, so the generator fills the new database
    // directly.
    QString destino = comando;
    destino.replace(QRegularExpression(QStringLiteral("@dbname\\s*=[^;]*;")),
                    QStringLiteral("@dbname=") + base + u';');
    QProcess demo;
    demo.start(QStringLiteral(MARGENES_DEMO), {QStringLiteral("--articulos"), QString::number(n),
                                               QStringLiteral("--salida"), destino});
    if (!demo.waitForFinished(-1) || demo.exitCode() != 0) {
        std::fprintf(stderr, "margenes-demo: %s\n", demo.readAllStandardError().constData());
        return 1;
    }

    // Started after generation, so filling the database is neither delayed nor counted.
    Retardador proxy(puertoReal);
    const QString porProxy = QStringLiteral("postgresql/127.0.0.1:%1").arg(proxy.Puerto());
    const QString texto = TextoConexionPostgreSQL(porProxy, base, usuario, clave);

    // Now: VerificaCampos as the program runs it.
    DB().gServidor = porProxy;
    DB().gDBName = base;
    DB().gUsuario = usuario;
    DB().gUserPassWord = clave;
    DB().gProveedor = QStringLiteral("PostgreSQL");
    QString cadena = texto;
    DB().OpenServerADODB(false, 3, cadena, true, false);
    if (!DB().gOpenFlag) {
        std::fprintf(stderr, "could not open the server through the proxy\n");
        return 1;
    }
    frmRp_Quenaro ventana;
    Poner(ventana, QStringLiteral("ListaDesde"), QStringLiteral("1"));
    qint16 clase = 1;
    std::array<QString, 5> listas{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                  QStringLiteral("4"), QString()};
    // This count goes through the proxy, but before Reiniciar, so its bursts are not counted.
    const long seleccionados = Contar(DB().gCnn, QStringLiteral("SELECT COUNT(*) AS n FROM (") +
                                                     kArticulos + QStringLiteral(") a"));
    if (muestra <= 0 || muestra > seleccionados) muestra = seleccionados;

    // Bursts are reset right before the timed call, so only VerificaCampos is counted.
    proxy.Reiniciar();
    QElapsedTimer reloj;
    reloj.start();
    const bool cancelado = VerificaCampos(ventana, clase, listas);
    const double ahora = static_cast<double>(reloj.nsecsElapsed()) / 1e9;
    const long rafagasAhora = proxy.Rafagas();
    if (cancelado) std::fprintf(stderr, "cancelled?\n");
    // Read after the timing, under the key the program stores its rows with.
    const long guardados = Contar(
        DB().gCnn, QStringLiteral("SELECT COUNT(*) AS n FROM Aux_Articulos WHERE usuario = ") +
                       Q(ClaveUsuario()));
    // The program's connection is closed before the old sequence opens its own.
    DB().gCnn.Close();
    DB().gOpenFlag = false;

    // Before: the per-article sequence through the same proxy.
    db::Connection c;
    c.Open(texto);
    proxy.Reiniciar();
    reloj.restart();
    // A key of its own, so its rows do not mix with those VerificaCampos stored.
    const long hechos = SecuenciaAnterior(c, QStringLiteral("bench|anterior"), muestra);
    const double antesMuestra = static_cast<double>(reloj.nsecsElapsed()) / 1e9;
    const long rafagasAntes = proxy.Rafagas();
    c.Close();
    // The time is scaled to all selected articles: 2000 of 20000 in 12 s give 120 s. The max(…, 1)
    // guards an empty run.
    const double antes = antesMuestra * static_cast<double>(seleccionados) /
                         static_cast<double>(std::max(hechos, 1L));

    std::printf("articles %ld, selected %ld, stored %ld, round trip ~%lld us\n", n, seleccionados,
                guardados, static_cast<long long>(2 * kRetardo.count()));
    std::printf("%-28s %10s %14s %14s\n", "", "seconds", "round trips", "trips/article");
    std::printf("%-28s %10.2f %14ld %14.4f\n", "VerificaCampos now", ahora, rafagasAhora,
                static_cast<double>(rafagasAhora) / static_cast<double>(seleccionados));
    // The old sequence's bursts are not scaled; trips per article divide them by the articles
    // actually run.
    std::printf("%-28s %10.2f %14ld %14.4f   (%ld articles run, %.2f s, scaled)\n",
                "per-article sequence", antes, rafagasAntes,
                static_cast<double>(rafagasAntes) / static_cast<double>(std::max(hechos, 1L)),
                hechos, antesMuestra);
    std::printf("ratio %.1f times faster\n", antes / ahora);
    return 0;
}
