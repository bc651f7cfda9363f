#pragma once

#include <QByteArray>
#include <QHash>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "platform/db/motor.h"
#include "platform/db/tsql/tsql.h"

struct sqlite3;
struct sqlite3_stmt;

namespace margenes::db {

// The most recently used values by their text, at most `capacidad` of them; the least recently
// used one goes when a new one comes in.
template <typename V>
class CacheLru {
  public:
    explicit CacheLru(int capacidad) : capacidad_(capacidad) {}
    CacheLru(const CacheLru&) = delete;
    CacheLru& operator=(const CacheLru&) = delete;

    // The value of `clave`, now the most recently used; nullptr when absent.
    V* Buscar(const QString& clave) {
        const auto it = indice_.constFind(clave);
        if (it == indice_.cend()) return nullptr;
        orden_.splice(orden_.begin(), orden_, *it);
        return &orden_.front().second;
    }
    V& Poner(const QString& clave, V valor) {
        Quitar(clave);
        orden_.emplace_front(clave, std::move(valor));
        indice_.insert(clave, orden_.begin());
        while (static_cast<int>(orden_.size()) > capacidad_) {
            indice_.remove(orden_.back().first);
            orden_.pop_back();
        }
        return orden_.front().second;
    }
    void Quitar(const QString& clave) {
        const auto it = indice_.find(clave);
        if (it == indice_.end()) return;
        orden_.erase(*it);
        indice_.erase(it);
    }
    void Vaciar() {
        indice_.clear();
        orden_.clear();
    }
    int Cantidad() const { return static_cast<int>(orden_.size()); }

  private:
    int capacidad_;
    std::list<std::pair<QString, V>> orden_;  // most recently used first
    QHash<QString, typename std::list<std::pair<QString, V>>::iterator> indice_;
};

// Replaces SQLite's NOCASE comparison on this connection by the server's: letter case and
// trailing blanks do not matter ('demo ' equals 'DEMO'). Every connection to a database file,
// and the code that creates one, registers it, so indexes are built and read alike.
void RegistrarComparacionServidor(sqlite3* db);

// The embedded engine: one SQLite database file. Statements in SQL Server's dialect are
// translated just before they run; EXEC runs the procedures stored in sys_procedimientos.
class MotorSqlite : public Motor {
  public:
    MotorSqlite();
    ~MotorSqlite() override;

    void Abrir(const ParametrosConexion& parametros) override;
    void Cerrar() override;
    bool Abierto() const override { return db_ != nullptr; }
    QString Dbms() const override { return QStringLiteral("SQLite"); }

    QList<Resultado> Ejecutar(const QString& sql) override;
    Resultado EjecutarConParametros(const QString& sql, const QList<Valor>& valores) override;
    std::unique_ptr<Cursor> AbrirCursor(const QString& sql,
                                        const QList<Valor>& valores = {}) override;
    // The body is read once for all the calls and its statement prepared once; each call binds
    // its values.
    void LlamarProcedimiento(const QString& nombre, const QList<QList<Valor>>& llamadas) override;
    void Comenzar() override;
    void Confirmar() override;
    void Deshacer() override;

    QList<Objeto> Tablas() override;
    QList<Columna> Columnas(const QString& tabla) override;
    QStringList ClavePrimaria(const QString& tabla) override;
    QList<Valor> Insertar(const QString& tabla, const QStringList& columnas,
                          const QList<Valor>& valores, const QStringList& leer) override;
    long Actualizar(const QString& tabla, const QStringList& columnas, const QList<Valor>& valores,
                    const QStringList& columnasClave, const QList<Valor>& valoresClave) override;
    void TiempoEspera(int segundos) override;

    QString Archivo() const { return archivo_; }

    // How many statement texts are kept translated and prepared for reuse.
    static constexpr int kSentenciasEnCache = 48;

    // The type code and size of a declared column type ("VARCHAR(50)" -> 200, 50).
    static Columna TipoDeclarado(const QString& declarado);

  private:
    // A statement text prepared once and run again: its statements (a text may hold several),
    // each prepared when first reached, so a batch that creates what a later statement uses
    // still runs. SQLite prepares a statement again by itself when the schema changed.
    struct Parte {
        sqlite3_stmt* st = nullptr;
        QList<Columna> columnas;  // as declared, read again when SQLite re-prepared it
        QList<bool> sinTipo;      // columns typed by their first value
        int preparada = -1;       // SQLite's re-prepare count when `columnas` was read
    };
    struct Preparada {
        Preparada() = default;
        Preparada(Preparada&& otra) noexcept;
        Preparada& operator=(Preparada&&) = delete;
        ~Preparada();
        QByteArray texto;
        std::vector<Parte> partes;
        int leido = 0;               // offset of the text not prepared yet
        bool completa = false;       // every statement of the text is prepared
        bool cambiaEsquema = false;  // holds a statement other than a query, a change of rows
                                     // or a transaction's: run once, then the cache is emptied
    };

    class CursorSqlite;

    void ExigirAbierta() const;
    // Runs one statement of the engine's own dialect with bound values.
    Resultado Correr(const QString& sql, const QList<Valor>& parametros = {});
    Resultado CorrerPreparada(Preparada& p, const QString& sql, const QList<Valor>& parametros);
    QString CuerpoDe(const QString& nombre);
    static void ExigirArgumentos(const QString& nombre, qsizetype dados, int usados);
    Columna TipoDeclaradoEnCache(const QByteArray& declarado);
    Preparada& Preparar(const QString& sql);
    // The statement `i` of `p`, preparing it when first reached; nullptr past the last one.
    Parte* ParteDe(Preparada& p, size_t i);
    // The number of parameters the statements of `p` use, all of them prepared.
    int ParametrosDe(Preparada& p);
    void LeerColumnas(Parte& parte);
    QList<tsql::Sentencia> Traducida(const QString& sql);
    void VaciarCache();
    void CorrerProcedimiento(const QString& nombre, const QList<Valor>& argumentos,
                             QList<Resultado>& resultados);
    [[noreturn]] void Fallar(int codigo, const QString& sql);
    QString TipoDe(const QString& tabla, const QString& columna);

    sqlite3* db_ = nullptr;
    QString archivo_;
    CacheLru<Preparada> preparadas_{kSentenciasEnCache};
    CacheLru<QList<tsql::Sentencia>> traducidas_{kSentenciasEnCache};
    QHash<QByteArray, Columna> tipos_;  // declared type -> type code and size
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);  // this opening of the file
    int esperaMs_ = 0;                                           // the busy time-out
};

}  // namespace margenes::db
