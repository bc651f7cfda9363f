// margenes-demo: builds a database file of the embedded engine from the schema scripts and fills
// it with a shop's worth of articles, prices and masters, the same content for the same seed.
//
//   margenes-demo --articulos N [--semilla S] [--hoy AAAA-MM-DD] [--reemplazar] --salida FILE.db
//   margenes-demo --articulos N ... --salida "@server=postgresql/HOST:PORT; @dbname=DB; ..."
//
// Given the program's command text instead of a file, it fills that server database with the
// same rows: the file is built as always in a temporary folder and every table the generator
// filled is copied to the server in one transaction, many rows per INSERT. The server's schema
// must already be loaded (data/schema/postgresql).
//
// The data carries the awkward cases real data has: prices with and without VAT (and with the
// flag unset), exempt articles, articles whose rate is 0 (the configured default applies), zero
// costs, articles missing from some lists, null prices, nested families, suspended articles,
// offers around the current date and codes with leading zeros. The first articles hold one case
// each, so even a small file has all of them.

#include <sqlite3.h>

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/fabrica.h"
#include "platform/db/sqlite/esquema.h"
#include "platform/db/sqlite/motor_sqlite.h"
#include "runtime/error_ejecucion.h"
#include "runtime/texto.h"
#include "startup/startup.h"

namespace {

// Exit code for a command line or command text that cannot be used; failures after that return
// kSalidaError, and success returns 0.
constexpr int kSalidaOpciones = 2;
constexpr int kSalidaError = 1;
// Upper bound handed to LeerEntero for --articulos; the usage text prints it with %lld, while the
// error message in LeerOpciones spells the same number out literally.
constexpr long long kMaxArticulos = 50'000'000;

// --- Deterministic random numbers -----------------------------------------------------------
// splitmix64 and our own range mappings: the standard distributions differ between libraries.

class Azar {
  public:
    // The whole generator state is this one 64-bit word, so the same seed always yields the same
    // sequence. The state is advanced before mixing, so a seed of 0 still produces a scrambled
    // first value.
    explicit Azar(std::uint64_t semilla) : estado_(semilla) {}

    // Each call adds a fixed increment to the state, which wraps modulo 2^64, and then scrambles a
    // copy with three xor-shift steps and two multiplications. Only the increment changes the
    // state; the mixing acts on a copy.
    std::uint64_t Siguiente() {
        std::uint64_t z = (estado_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // 0 <= result < n (n > 0); the bias of the multiply-shift is far below what matters here.
    std::uint64_t Hasta(std::uint64_t n) {
        // Takes the high 64 bits of the 128-bit product of a 64-bit draw x and n, which is
        // floor(x·n / 2^64) and lies in [0, n). For example, n = 4 and x = 2^63 give 2. This uses
        // the compiler's unsigned __int128 type.
        return static_cast<std::uint64_t>((static_cast<unsigned __int128>(Siguiente()) * n) >> 64);
    }

    // a <= result <= b
    long long Entre(long long a, long long b) {
        // The span b − a + 1 is the count of values. For example, Entre(1, 12) draws from 0..11
        // and adds 1, giving 1..12. It needs a <= b.
        return a + static_cast<long long>(Hasta(static_cast<std::uint64_t>(b - a + 1)));
    }

    // True `porDiezMil` times in ten thousand.
    bool Sucede(unsigned porDiezMil) { return Hasta(10000) < porDiezMil; }

    // Picks one element of a built-in array uniformly, with N deduced from the array type. It is
    // used for kProductos and for one row of kTamanos.
    template <typename T, std::size_t N>
    const T& Uno(const T (&lista)[N]) {
        return lista[Hasta(N)];
    }

  private:
    // This is advanced only by Siguiente. Every helper here consumes exactly one Siguiente call,
    // so the content depends on the number and order of draws.
    std::uint64_t estado_;
};

// --- SQLite helpers -------------------------------------------------------------------------

class Base {
  public:
    // Opens without SQLITE_OPEN_CREATE, so the file must already exist; CrearBaseIncorporada makes
    // it before any Base is built. NOMUTEX suits this single-threaded use. On failure SQLite may
    // still hand back a handle, which is closed here before the throw so nothing leaks.
    explicit Base(const std::string& archivo) {
        if (sqlite3_open_v2(archivo.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            const std::string motivo = db_ != nullptr ? sqlite3_errmsg(db_) : "sin memoria";
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw std::runtime_error("no se pudo abrir la base: " + motivo);
        }
        // Runs on every handle this class opens, before any statement, so every query through a
        // Base sees what it registers.
        margenes::db::RegistrarComparacionServidor(db_);
    }
    // sqlite3_close_v2 on a null handle does nothing, so a Base whose open failed can still be
    // destroyed. Copying is deleted so exactly one object closes the handle.
    ~Base() { sqlite3_close_v2(db_); }
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;

    void Ejecutar(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string motivo = error != nullptr ? error : sqlite3_errmsg(db_);
            sqlite3_free(error);
            throw std::runtime_error(motivo + " (" + sql + ")");
        }
    }

    // Raw handle for Insercion, Consultar and Copia; they borrow it and never close it.
    sqlite3* db() const { return db_; }

  private:
    sqlite3* db_ = nullptr;
};

// A prepared INSERT, run once per row; every parameter is bound again for each row. Texts are
// bound without copying: they must live until Ejecutar returns.
class Insercion {
  public:
    // Prepared once against base's handle, so the Base must outlive this object; a length of -1
    // makes SQLite read the SQL up to its terminating NUL.
    Insercion(Base& base, const char* sql) : db_(base.db()) {
        if (sqlite3_prepare_v2(db_, sql, -1, &st_, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " (" + sql + ")");
        }
    }
    // Finalizing releases the statement; it must happen before the Base closes, which the
    // declaration order inside each function guarantees.
    ~Insercion() { sqlite3_finalize(st_); }
    Insercion(const Insercion&) = delete;
    Insercion& operator=(const Insercion&) = delete;

    // SQLITE_STATIC tells SQLite not to copy the bytes. In Articulos the strings of the reused
    // Articulo are rewritten by Armar only after the previous Ejecutar has returned, which keeps
    // them valid.
    Insercion& Texto(int i, std::string_view t) {
        sqlite3_bind_text(st_, i, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
        return *this;
    }
    // An empty text is a null: none of the generated optional texts is ever empty.
    Insercion& TextoONulo(int i, std::string_view t) { return t.empty() ? Nulo(i) : Texto(i, t); }
    Insercion& Real(int i, double v) {
        sqlite3_bind_double(st_, i, v);
        return *this;
    }
    // SQLite binds it as a 64-bit integer, so long long values pass unchanged.
    Insercion& Entero(int i, long long v) {
        sqlite3_bind_int64(st_, i, v);
        return *this;
    }
    // -1 is a null.
    Insercion& EnteroONulo(int i, long long v) { return v < 0 ? Nulo(i) : Entero(i, v); }
    // Used directly for MkTeorico and for each null price class, and through the ...ONulo helpers.
    Insercion& Nulo(int i) {
        sqlite3_bind_null(st_, i);
        return *this;
    }

    // The reset happens whether or not the step succeeded, so the statement can run again for the
    // next row. Bindings survive a reset, which is harmless here because every parameter is bound
    // again for each row.
    void Ejecutar() {
        const int rc = sqlite3_step(st_);
        sqlite3_reset(st_);
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    }

  private:
    // Borrowed from the Base for error messages; not owned.
    sqlite3* db_;
    // Owned statement, finalized in the destructor.
    sqlite3_stmt* st_ = nullptr;
};

// Master codes are stored right-aligned at width 4: 1 is "   1".
std::string Codigo4(int n) {
    // Pads with leading spaces only when the number has fewer than four digits. For example, 12
    // becomes "  12", and 12345 stays "12345".
    std::string s = std::to_string(n);
    return std::string(s.size() < 4 ? 4 - s.size() : 0, ' ') + s;
}

// For example, 3 gives "03" and 12 gives "12". Family levels 3 and 4 rely on this so each level
// adds exactly two characters.
std::string DosDigitos(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// std::round rounds halves away from zero. For example, 12.3456 becomes 1234.56, then 1235, then
// 12.35.
double Centavos(double v) {
    return std::round(v * 100.0) / 100.0;
}

// --- Fixed content ----------------------------------------------------------------------------

struct Lista {
    // The code stored in MA_PRECIOSCAB.IdLista and in each price row, at width 4 like the other
    // master codes.
    const char* codigo;
    const char* nombre;
    // 'V' marks a sale list and 'C' a cost list; Resumen counts them by this letter.
    char tipo;
    // ArmarPrecios multiplies the article's net by this; the cost list ignores it.
    double factor;             // on the article's sale price
    // Handed to Azar::Sucede: 400 means about 4 % of the articles get no row in that list.
    unsigned faltaPorDiezMil;  // articles without a row in this list
};

// The web list's name carries blanks around it, as some hand-typed names do.
constexpr Lista kListas[] = {
    {"   1", "Lista Publico", 'V', 1.00, 400},
    {"   2", "Mayorista", 'V', 0.85, 800},
    {"   3", "Distribuidores", 'V', 0.80, 1200},
    {"   4", "Tarjeta de Credito", 'V', 1.10, 600},
    {"   5", "Gremio", 'V', 0.90, 1500},
    {"   6", "  Venta Web  ", 'V', 0.95, 2500},
    {"  10", "Costo de Reposicion", 'C', 0.0, 2000},
};
// Index of the "  10" cost entry in kListas; ArmarPrecios branches on this index, so it must
// follow that entry if the array is reordered.
constexpr int kListaCosto = 6;

// Price classes 1 to 8, on the list's price.
constexpr double kFactorClase[8] = {1.00, 0.97, 1.05, 0.92, 0.88, 0.94, 0.86, 1.12};

// Codes are given by position: entry i is stored as Codigo4(i + 1), "   1" to "  12". Armar draws
// within that range, so growing this array widens the draw.
constexpr const char* kRubros[] = {
    "Almacen", "Bebidas",      "Limpieza",   "Perfumeria", "Ferreteria", "Libreria",
    "Bazar",   "Electricidad", "Fiambreria", "Lacteos",    "Congelados", "Kiosco",
};

// Brand names; one carries an apostrophe, as real names do.
constexpr const char* kMarcas[] = {
    "La Serrana",  "Don Anselmo",   "El Ceibo",  "Sol de Mayo", "Campo Alegre", "D'Alessandro",
    "Los Nogales", "Punta Mogotes", "Tres Ases", "La Quintana", "Doña Clara",   "Río Dulce",
    "Brisa",       "Estrella Sur",  "Patagonia", "Monte Verde", "El Trébol",    "Aurora",
    "Gran Chaco",  "Niza",          "Alborada",  "Cordillera",  "Las Marías",   "Fénix",
    "Pampa Linda", "Norteña",       "El Faro",   "Vía Láctea",  "Los Pinos",    "Ñandú",
};
// Index of "D'Alessandro" in kMarcas, forced for the kDescripcionConApostrofo case so a quote
// character goes through every insert.
constexpr int kMarcaApostrofo = 5;

// Products with the kind of size they are sold by.
enum Medida { kPeso, kVolumen, kUnidades, kLargo };

// medida picks which row of kTamanos supplies the size text.
struct Producto {
    const char* nombre;
    Medida medida;
};

// Product names; Armar draws one per article with Azar::Uno.
constexpr Producto kProductos[] = {
    {"Aceite de girasol", kVolumen},
    {"Yerba mate", kPeso},
    {"Azúcar común", kPeso},
    {"Fideos tirabuzón", kPeso},
    {"Arroz largo fino", kPeso},
    {"Galletitas de agua", kPeso},
    {"Harina 000", kPeso},
    {"Detergente", kVolumen},
    {"Lavandina", kVolumen},
    {"Jabón en polvo", kPeso},
    {"Shampoo", kVolumen},
    {"Pilas alcalinas AA", kUnidades},
    {"Lámpara LED", kUnidades},
    {"Cuaderno rayado", kUnidades},
    {"Tornillos autoperforantes", kUnidades},
    {"Cinta aisladora", kLargo},
    {"Queso cremoso", kPeso},
    {"Jamón cocido", kPeso},
    {"Leche entera", kVolumen},
    {"Yogur bebible", kVolumen},
    {"Helado de crema", kPeso},
    {"Alfajor triple", kUnidades},
    {"Gaseosa cola", kVolumen},
    {"Agua mineral", kVolumen},
    {"Vino tinto", kVolumen},
    {"Cerveza rubia", kVolumen},
    {"Café molido", kPeso},
    {"Té en saquitos", kUnidades},
    {"Mermelada de durazno", kPeso},
    {"Dulce de leche", kPeso},
    {"Papel higiénico", kUnidades},
    {"Esponja multiuso", kUnidades},
    {"Vasos de vidrio", kUnidades},
    {"Manguera de jardín", kLargo},
    {"Birome azul", kUnidades},
    {"Cable unipolar", kLargo},
};

// Rows follow the order of the Medida enumerators, because medida is used directly as the row
// index.
constexpr const char* kTamanos[][4] = {
    {"250 g", "500 g", "1 kg", "5 kg"},
    {"500 ml", "900 ml", "1,5 l", "2,25 l"},
    {"x 1 u", "x 6 u", "x 12 u", "x 50 u"},
    {"5 m", "10 m", "20 m", "100 m"},
};

// Codes stay prefix-nested only while each list fits its digit width: one digit for kFamilias and
// kLineas, two for kTamanosFamilia and kPacks.
constexpr const char* kFamilias[] = {
    "Alimentos", "Bebidas", "Limpieza",     "Perfumeria", "Ferreteria",
    "Libreria",  "Bazar",   "Electricidad", "Frescos",
};
// Second-level suffixes, appended to the first-level description with a blank.
constexpr const char* kLineas[] = {"clasica", "premium", "economica", "importada", "granel"};
// Third-level suffixes, each coded with two digits through DosDigitos.
constexpr const char* kTamanosFamilia[] = {"chico", "mediano", "grande", "familiar"};
// Leaf suffixes; leaves are the fourth level and take the usual family of an article.
constexpr const char* kPacks[] = {"x1", "x6", "x12"};

// Cuentas builds supplier names from these three lists by index arithmetic, with no random draws.
constexpr const char* kRazones[] = {"Distribuidora", "Comercial", "Mayorista",
                                    "Industrias",    "Alimentos", "Importadora"};
constexpr const char* kLugares[] = {"del Sur",    "San Martín", "La Plata",  "Norte",
                                    "Los Álamos", "El Trébol",  "Patagonia", "Cuyo",
                                    "Río Grande", "Santa Fe"};
constexpr const char* kSociedades[] = {"S.A.", "S.R.L.", "S.A.C.I."};
// Shared by supplier contacts, customer names and MA_CONTACTOS rows.
constexpr const char* kNombres[] = {"María", "Juan",   "Carlos", "Ana",      "Lucía",
                                    "Jorge", "Silvia", "Pablo",  "Graciela", "Martín"};
constexpr const char* kApellidos[] = {"González", "Rodríguez", "Fernández", "López", "Martínez",
                                      "Pérez",    "Gómez",     "Díaz",      "Sosa",  "Romero"};
constexpr const char* kLocalidades[] = {"Córdoba",       "Rosario", "Mendoza", "La Plata",
                                        "Mar del Plata", "Salta",   "Neuquén", "Paraná"};

// Suppliers get codes 200001 to 200060 and are the only ones articles may point at; 200061 is
// written with Dada_De_Baja set.
constexpr int kProveedores = 60;  // active suppliers; one more is given as closed

// --- Articles -----------------------------------------------------------------------------------

// The case each of the first articles is made to hold.
enum Caso {
    // Zero means an ordinary article whose features are all drawn at random.
    kNinguno = 0,
    kCodigoConCeros,
    kExento,
    kExentoNulo,
    kTasaCero,
    kCostoCero,
    kCostoYPrecioCero,
    kSuspendido,
    kOfertaVigente,
    kOfertaDesdeHoy,
    kOfertaPasada,
    kOfertaFutura,
    kSinPrecioEnLista,
    kPrecioNulo,
    kConIvaNulo,
    kSinIva,
    kConIva,
    kFamiliaIntermedia,
    kSinProveedor,
    kDescripcionConApostrofo,
    // Count of enumerators, which is also the bound used in Articulos: article i with 1 <= i <
    // kCasos takes case i, so articles 1 to 19 each hold one case. New cases go before this line.
    kCasos
};

// One row of MA_PRECIOS. existe says whether the row is written at all, conIva is 1, 0 or −1 for
// null, and each of the eight classes has a value and a null flag.
struct Precio {
    bool existe = false;
    int conIva = -1;  // -1 null
    double valor[8] = {};
    bool nulo[8] = {};
};

// One MA_ARTICULOS row plus its price rows, with precios in the same order as kListas. Empty
// proveedor, desde and hasta are stored as NULL. Articulos reuses one object for every row; Armar
// and ArmarPrecios reassign every field each time, so nothing leaks from one article into the
// next.
struct Articulo {
    std::string codigo, descripcion, rubro, familia, proveedor, tipo;
    double costo = 0, tasa = 0, mkTeorico = 0, puntoPedido = 0, stock = 0;
    bool mkNulo = false, suspendido = false;
    int exento = 0;  // -1 null
    std::string desde, hasta;
    Precio precios[std::size(kListas)];
};

// Filled by Familias and Cuentas and read by Armar, so those two must run before Articulos.
struct Catalogo {
    std::vector<std::string> familiasHoja, familiasNivel3, familiasNivel2;
    std::vector<std::string> proveedores;
};

class Generador {
  public:
    // All randomness flows through azar_; only articles draw from it. The content therefore
    // depends on the seed, the article count (through baseCodigos_) and hoy.
    Generador(std::uint64_t semilla, long long articulos, QDate hoy)
        : azar_(semilla), articulos_(articulos), hoy_(hoy) {
        // Plain codes share one width larger than the count, so they grow in text order.
        long long tope = 10;
        while (tope <= articulos) tope *= 10;
        // Smallest power of ten above the count, at least 10. For 250 articles the loop goes 10 →
        // 100 → 1000, and the codes run from 1001 to 1250. All have the same length and start with
        // "1", so text order equals numeric order.
        baseCodigos_ = tope;
    }

    // Runs Maestros, Familias, Cuentas, Varios and Articulos in that order, inside the caller's
    // transaction.
    void Llenar(Base& base);

    // MA_PRECIOS rows written so far, for Resumen.
    long long precios() const { return precios_; }
    // TA_FAMILIAS rows written, 774 with the current lists.
    std::size_t familias() const { return familias_; }

  private:
    void Maestros(Base& base);
    void Familias(Base& base);
    void Cuentas(Base& base);
    void Varios(Base& base);
    void Articulos(Base& base);
    void Armar(long long i, Caso caso, Articulo& a);
    void ArmarPrecios(Caso caso, Articulo& a);
    // Day offset from hoy_, negative for the past, formatted as ISO YYYY-MM-DD.
    std::string Fecha(long long dias) const {
        return hoy_.addDays(dias).toString(Qt::ISODate).toStdString();
    }

    // A single stream shared by every article. Adding, removing or reordering any draw changes
    // every later article for the same seed.
    Azar azar_;
    long long articulos_;
    QDate hoy_;
    long long baseCodigos_ = 10;
    Catalogo cat_;
    long long precios_ = 0;
    std::size_t familias_ = 0;
};

// Familias and Cuentas must precede Articulos because they fill cat_. Varios inserts
// MA_MANTENIMIENTOS rows that name customers, which Cuentas has already written.
void Generador::Llenar(Base& base) {
    Maestros(base);
    Familias(base);
    Cuentas(base);
    Varios(base);
    Articulos(base);
}

// Writes the price-list headers, the departments and the brands, all without random draws.
void Generador::Maestros(Base& base) {
    Insercion lista(base,
                    "INSERT INTO MA_PRECIOSCAB (IdLista, Nombre, TipoLista) VALUES (?1, ?2, ?3)");
    for (const Lista& l : kListas) {
        // A one-character C string; it lives until Ejecutar returns, as SQLITE_STATIC binding
        // requires.
        const char tipo[2] = {l.tipo, '\0'};
        lista.Texto(1, l.codigo).Texto(2, l.nombre).Texto(3, tipo).Ejecutar();
    }
    Insercion rubro(base, "INSERT INTO TA_RUBROS (IdRubro, Descripcion) VALUES (?1, ?2)");
    for (int i = 0; i < static_cast<int>(std::size(kRubros)); ++i) {
        // Departments are coded "   1" upward by position.
        const std::string codigo = Codigo4(i + 1);
        rubro.Texto(1, codigo).Texto(2, kRubros[i]).Ejecutar();
    }
    Insercion marca(base,
                    "INSERT INTO TA_TIPOARTICULO (IdTipoArticulo, Descripcion) VALUES (?1, ?2)");
    for (int i = 0; i < static_cast<int>(std::size(kMarcas)); ++i) {
        // Brand i is coded Codigo4(i + 1), the same code Armar stores in an article's Tipo for
        // that brand.
        const std::string codigo = Codigo4(i + 1);
        marca.Texto(1, codigo).Texto(2, kMarcas[i]).Ejecutar();
    }
}

// Families nest by prefix: '3', '32', '3204', '320402'.
void Generador::Familias(Base& base) {
    // Writes 9 × (1 + 5 × (1 + 4 × (1 + 3))) = 774 rows. That is 9 first-level, 45 second-level,
    // 180 third-level and 540 leaf families. First-level codes are not kept in cat_, so no article
    // points at them.
    Insercion familia(base, "INSERT INTO TA_FAMILIAS (IdFamilia, Descripcion) VALUES (?1, ?2)");
    // Every family row goes through here, so familias_ matches the rows inserted.
    auto agregar = [&](const std::string& codigo, const std::string& descripcion) {
        familia.Texto(1, codigo).Texto(2, descripcion).Ejecutar();
        ++familias_;
    };
    for (int f = 0; f < static_cast<int>(std::size(kFamilias)); ++f) {
        const std::string n1 = std::to_string(f + 1);
        const std::string d1 = kFamilias[f];
        agregar(n1, d1);
        for (int l = 0; l < static_cast<int>(std::size(kLineas)); ++l) {
            const std::string n2 = n1 + std::to_string(l + 1);
            const std::string d2 = d1 + " " + kLineas[l];
            agregar(n2, d2);
            cat_.familiasNivel2.push_back(n2);
            for (int t = 0; t < static_cast<int>(std::size(kTamanosFamilia)); ++t) {
                // Appends two digits: "32" with size 4 gives "3204".
                const std::string n3 = n2 + DosDigitos(t + 1);
                const std::string d3 = d2 + " " + kTamanosFamilia[t];
                agregar(n3, d3);
                cat_.familiasNivel3.push_back(n3);
                for (int p = 0; p < static_cast<int>(std::size(kPacks)); ++p) {
                    // The leaf description adds the pack, for example "Alimentos clasica chico
                    // x1".
                    const std::string n4 = n3 + DosDigitos(p + 1);
                    agregar(n4, d3 + " " + kPacks[p]);
                    cat_.familiasHoja.push_back(n4);
                }
            }
        }
    }
}

// Writes 61 suppliers (type 'P') and 20 customers (type 'C') into MA_CUENTAS, with Descripcion and
// Razon_Social both bound from ?2, followed by 12 contacts. Every value comes from the index, so
// this part never varies with the seed.
void Generador::Cuentas(Base& base) {
    Insercion cuenta(base,
                     "INSERT INTO MA_CUENTAS (Codigo, Descripcion, Razon_Social, Contacto, "
                     "Domicilio, Localidad, Telefono, Cuit, Tipo, Dada_De_Baja, Confidencial) "
                     "VALUES (?1, ?2, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    auto agregar = [&](const std::string& codigo, const std::string& razon, const char* tipo,
                       int indice, bool baja, bool confidencial) {
        // Indices 0 to 60 cycle through ten first names and change surname every third index.
        const std::string contacto =
            std::string(kNombres[indice % 10]) + " " + kApellidos[(indice / 3) % 10];
        const std::string domicilio = "Calle " + std::to_string(100 + indice) + " N° " +
                                      std::to_string(50 + (indice * 37) % 2000);
        // The modulo binds before the addition. Index 2 gives 100000 + 15838, which is
        // "0351-4115838". Up to index 60 the product stays under 900000, so the modulo never cuts
        // in.
        const std::string telefono = "0351-4" + std::to_string(100000 + indice * 7919 % 900000);
        // Prefix "30" for suppliers and "20" for everyone else, then an eight-digit number
        // (10000000 plus a remainder below 89999999), then a fixed "9", so every value has 11
        // characters. Index 1 gives "30101047299".
        const std::string cuit = (tipo[0] == 'P' ? "30" : "20") +
                                 std::to_string(10000000 + indice * 104729 % 89999999) + "9";
        cuenta.Texto(1, codigo)
            .Texto(2, razon)
            .Texto(3, contacto)
            .Texto(4, domicilio)
            .Texto(5, kLocalidades[indice % std::size(kLocalidades)])
            .Texto(6, telefono)
            .Texto(7, cuit)
            .Texto(8, tipo)
            .Entero(9, baja ? 1 : 0)
            .Entero(10, confidencial ? 1 : 0)
            .Ejecutar();
    };
    // The loop runs through k = kProveedores inclusive, so it writes one more row than there are
    // active suppliers. That last row is the closed one, and k == 7, code 200008, is written as
    // confidential.
    for (int k = 0; k <= kProveedores; ++k) {
        const std::string codigo = std::to_string(200001 + k);
        const std::string razon =
            std::string(kRazones[k % 6]) + " " + kLugares[(k / 6) % 10] + " " + kSociedades[k % 3];
        // The last one is closed; one more is confidential.
        agregar(codigo, razon, "P", k, k == kProveedores, k == 7);
        // The closed supplier stays out of the catalog, so no article ever refers to it.
        if (k < kProveedores) cat_.proveedores.push_back(codigo);
    }
    // Customers get codes 100001 to 100020, and 100020 is written as closed.
    for (int k = 0; k < 20; ++k) {
        const std::string codigo = std::to_string(100001 + k);
        const std::string razon = std::string(kApellidos[k % 10]) + ", " + kNombres[(k * 3) % 10];
        agregar(codigo, razon, "C", k, k == 19, false);
    }
    Insercion contacto(base,
                       "INSERT INTO MA_CONTACTOS (Codigo, Nombre_y_Apellido, Domicilio, "
                       "Localidad, Telefono) VALUES (?1, ?2, ?3, ?4, ?5)");
    for (int k = 0; k < 12; ++k) {
        // Even k take customer codes (100001, 100003, …) and odd k take supplier codes (200002,
        // 200004, …). All of them are accounts written above.
        const std::string codigo = std::to_string(k % 2 == 0 ? 100001 + k : 200001 + k);
        const std::string nombre = std::string(kNombres[(k + 4) % 10]) + " " + kApellidos[k % 10];
        const std::string domicilio = "Av. Colón " + std::to_string(1000 + 17 * k);
        const std::string telefono = "0351-15" + std::to_string(500000 + 313 * k);
        contacto.Texto(1, codigo)
            .Texto(2, nombre)
            .Texto(3, domicilio)
            .Texto(4, kLocalidades[k % std::size(kLocalidades)])
            .Texto(5, telefono)
            .Ejecutar();
    }
}

// The small tables of the lookups and of the restricted views.
void Generador::Varios(Base& base) {
    // One sqlite3_exec call runs all these statements in order. Business unit '   1' is not
    // inserted here, yet depots and cash boxes refer to it; it is one of the rows the schema
    // itself creates. The timestamps are fixed, so these rows never depend on --hoy or the seed.
    // Each journal entry has equal debit and credit totals.
    base.Ejecutar(
        "INSERT INTO TA_UNIDADNEGOCIO (Codigo, Descripcion) VALUES ('   2', 'Sucursal Norte');"
        "INSERT INTO TA_DEPOSITO (IdDeposito, Descripcion, UnidadNegocio) VALUES"
        " ('   1', 'Deposito Central', '   1'), ('   2', 'Deposito Norte', '   2'),"
        " ('   3', 'Mercaderia en Transito', '   1');"
        "INSERT INTO TA_CAJAS (IdCaja, Descripcion, UnidadNegocio) VALUES"
        " ('   1', 'Caja Mostrador', '   1'), ('   2', 'Caja Sucursal', '   2');"
        "INSERT INTO TA_VENDEDORES (IdVendedor, Nombre) VALUES"
        " ('   1', 'Oficina'), ('   2', 'Ramón Acosta'), ('   3', 'Laura Benítez'),"
        " ('   4', 'Diego Ferreyra'), ('   5', 'Natalia Ojeda');"
        "INSERT INTO TA_TECNICOS (IdTecnico, Nombre) VALUES"
        " ('   1', 'Hugo Paz'), ('   2', 'Sergio Luna'), ('   3', 'Marta Vega');"
        "INSERT INTO MA_MANTENIMIENTOS (Codigo, Descripcion, Cliente) VALUES"
        " ('M001', 'Service balanza de mostrador', '100001'),"
        " ('M002', 'Mantenimiento camara frigorifica', '100002'),"
        " ('M003', 'Revision controlador fiscal', '100003');"
        "INSERT INTO TA_TAREASSERVICIO (IdTarea, Descripcion) VALUES"
        " ('T01', 'Instalacion'), ('T02', 'Reparacion'), ('T03', 'Calibracion'),"
        " ('T04', 'Visita tecnica');"
        "INSERT INTO TA_CCOSTO (Codigo, Descripcion) VALUES"
        " ('1', 'Administracion'), ('2', 'Ventas'), ('3', 'Logistica'), ('4', 'Deposito');"
        "INSERT INTO MA_POSICIONES (IdPosicion, Descripcion) VALUES"
        " ('A', 'Nave A'), ('A01', 'Nave A pasillo 1'), ('A0101', 'Nave A pasillo 1 estante 1'),"
        " ('A0102', 'Nave A pasillo 1 estante 2'), ('B', 'Nave B'), ('B01', 'Nave B pasillo 1');"
        "INSERT INTO TA_CPTE (Codigo, Descripcion, Sistema) VALUES"
        " ('FA', 'Factura A', 'Ventas'), ('FB', 'Factura B', 'Ventas'),"
        " ('FCA', 'Factura de Compra A', 'Compras'), ('RM', 'Remito', 'Stock');"
        "INSERT INTO MV_MUTUALES (Codigo, Descripcion, FechaHora_Grabacion,"
        " FechaHora_Modificacion) VALUES"
        " ('OS1', 'Mutual Empleados de Comercio', '2023-02-01 09:00:00', NULL),"
        " ('OS2', 'Mutual Docentes', '2023-05-12 10:30:00', '2024-01-08 16:45:00');"
        "INSERT INTO MV_TROPA_STOCK (Tropa, IdArticulo, Cabezas, Kilos, FechaHora_Grabacion,"
        " FechaHora_Modificacion) VALUES"
        " ('T-1001', NULL, 24, 10850.5, '2024-03-01 07:15:00', NULL),"
        " ('T-1002', NULL, 18, 8120, '2024-03-08 07:40:00', NULL);"
        "INSERT INTO AC_CUENTASDIARIO (Codigo, Descripcion, Imputable, Confidencial) VALUES"
        " ('1', 'Activo', 0, 0), ('1101', 'Caja', 1, 0), ('1102', 'Bancos', 1, 0),"
        " ('2101', 'Proveedores', 1, 0), ('4101', 'Ventas', 1, 0),"
        " ('5105', 'Honorarios directorio', 1, 1);"
        "INSERT INTO AC_CUENTASDIARIO_CCOSTO (Codigo, CCosto, Porcentaje) VALUES"
        " ('4101', '2', 100), ('5105', '1', 100), ('1101', '1', 50), ('1101', '2', 50);"
        "INSERT INTO MV_ASIENTOS (Asiento, Renglon, Fecha, Cuenta, Detalle, Debe, Haber,"
        " Confidencial) VALUES"
        " (1, 1, '2024-01-02', '1101', 'Apertura', 150000, 0, 0),"
        " (1, 2, '2024-01-02', '1102', 'Apertura', 0, 150000, 0),"
        " (2, 1, '2024-01-31', '5105', 'Honorarios enero', 90000, 0, 1),"
        " (2, 2, '2024-01-31', '1102', 'Honorarios enero', 0, 90000, 1);");
}

// The draws follow the order of the statements below. Wherever a condition reads caso == kNinguno
// && z.Sucede(...), short-circuiting skips the draw for case articles. Case articles therefore
// consume fewer values than ordinary ones.
void Generador::Armar(long long i, Caso caso, Articulo& a) {
    Azar& z = azar_;
    // Plain codes are "1" followed by the number at a fixed width; a few start with zeros.
    if (caso == kCodigoConCeros || (caso == kNinguno && z.Sucede(400))) {
        a.codigo = "00" + std::to_string(i);
    } else {
        // With 250 articles, article 42 becomes 1000 + 42, which is "1042".
        a.codigo = std::to_string(baseCodigos_ + i);
    }
    // The same index chooses the brand text and the Tipo code. Index 5 gives "D'Alessandro" and
    // Tipo "   6", so Tipo always names that brand's TA_TIPOARTICULO row.
    const int marca = caso == kDescripcionConApostrofo
                          ? kMarcaApostrofo
                          : static_cast<int>(z.Hasta(std::size(kMarcas)));
    const Producto& producto = z.Uno(kProductos);
    // For example "Yerba mate La Serrana 500 g": product, brand, then a size of the product's
    // kind.
    a.descripcion = std::string(producto.nombre) + " " + kMarcas[marca] + " " +
                    z.Uno(kTamanos[producto.medida]);
    a.tipo = Codigo4(marca + 1);
    // A department code from "   1" to "  12", matching the rows Maestros wrote.
    a.rubro = Codigo4(static_cast<int>(z.Entre(1, std::size(kRubros))));

    // This draw happens for every article. An ordinary article lands on a second-level family for
    // values 0–2 (3 %), a third-level one for 3–12 (10 %) and a leaf otherwise. kFamiliaIntermedia
    // always takes the second level. Other cases with a value below 3 fall through to the third
    // level.
    const std::uint64_t nivel = z.Hasta(100);
    if (caso == kFamiliaIntermedia || (caso == kNinguno && nivel < 3)) {
        a.familia = cat_.familiasNivel2[z.Hasta(cat_.familiasNivel2.size())];
    } else if (nivel < 13) {
        a.familia = cat_.familiasNivel3[z.Hasta(cat_.familiasNivel3.size())];
    } else {
        a.familia = cat_.familiasHoja[z.Hasta(cat_.familiasHoja.size())];
    }

    // About 1 % of ordinary articles get no supplier; the empty string becomes NULL when bound.
    // The supplier index is drawn only when a supplier is given.
    const bool sinProveedor = caso == kSinProveedor || (caso == kNinguno && z.Sucede(100));
    a.proveedor = sinProveedor ? std::string() : cat_.proveedores[z.Hasta(cat_.proveedores.size())];

    // Costs spread over four orders of magnitude: 1.00 to 99,900.00.
    long long escala = 1;
    // escala is 10 raised to a power from 0 to 3.
    for (std::uint64_t e = z.Hasta(4); e > 0; --e) escala *= 10;
    // Draw 345 with escala 100 gives 34500 / 100 = 345.00. The extremes are 1.00 and 999 × 1000 /
    // 100 = 9990.00.
    a.costo = Centavos(static_cast<double>(z.Entre(100, 999) * escala) / 100.0);
    // About 2 % of ordinary articles, plus both zero-cost cases, end with a cost of 0. The cost
    // draws above still happen for them.
    if (caso == kCostoCero || caso == kCostoYPrecioCero || (caso == kNinguno && z.Sucede(200))) {
        a.costo = 0;
    }

    const std::uint64_t tasa = z.Hasta(100);
    // 0–69 gives 21 (70 %), 70–89 gives 10.5, 90–92 gives 27 and 93–99 gives 0 (7 %).
    a.tasa = tasa < 70 ? 21.0 : tasa < 90 ? 10.5 : tasa < 93 ? 27.0 : 0.0;
    if (caso == kTasaCero) a.tasa = 0;
    if (caso == kExento) a.tasa = 21.0;  // exempt whatever its rate says

    const std::uint64_t exento = z.Hasta(100);
    // 3 % are exempt (1), 10 % have a null flag (−1, bound as NULL) and the rest are 0.
    a.exento = exento < 3 ? 1 : exento < 13 ? -1 : 0;
    if (caso == kExento) a.exento = 1;
    if (caso == kExentoNulo) a.exento = -1;
    // Forcing 0 keeps the zero rate from being masked by an exemption, so ArmarPrecios applies its
    // default of 21 to this article.
    if (caso == kTasaCero) a.exento = 0;

    // MkTeorico is drawn even when the next line makes it null, so about 5 % of articles store
    // NULL without shifting later draws.
    a.mkTeorico = static_cast<double>(z.Entre(15, 80));
    a.mkNulo = z.Sucede(500);
    // About 3 % of ordinary articles are suspended.
    a.suspendido = caso == kSuspendido || (caso == kNinguno && z.Sucede(300));

    // Offers around today: running, starting today, over, not yet started.
    a.desde.clear();
    a.hasta.clear();
    // −1 means no offer. About 10 % of ordinary articles get one of the four kinds at random; each
    // offer case forces its own kind.
    int oferta = -1;
    if (caso == kOfertaVigente) oferta = 0;
    if (caso == kOfertaDesdeHoy) oferta = 1;
    if (caso == kOfertaPasada) oferta = 2;
    if (caso == kOfertaFutura) oferta = 3;
    if (caso == kNinguno && z.Sucede(1000)) oferta = static_cast<int>(z.Hasta(4));
    switch (oferta) {
        case 0:
            // Running: for example, draws 5 and 12 give an offer from hoy − 5 to hoy + 12.
            a.desde = Fecha(-z.Entre(1, 20));
            a.hasta = Fecha(z.Entre(1, 30));
            break;
        case 1:
            // Starting today, lasting 7 to 21 days.
            a.desde = Fecha(0);
            a.hasta = Fecha(z.Entre(7, 21));
            break;
        case 2: {
            // Over: with fin = −10 and a length of 7, it runs from hoy − 17 to hoy − 10, always
            // ending at least a day before hoy.
            const long long fin = -z.Entre(1, 60);
            a.desde = Fecha(fin - z.Entre(7, 30));
            a.hasta = Fecha(fin);
            break;
        }
        case 3: {
            // Not yet started: it begins 1 to 30 days ahead and lasts 7 to 30 days.
            const long long inicio = z.Entre(1, 30);
            a.desde = Fecha(inicio);
            a.hasta = Fecha(inicio + z.Entre(7, 30));
            break;
        }
        default:
            break;
    }

    // A 30 % chance of 0, otherwise 1 to 50. Stock is 0 for 10 % and otherwise ranges from −5 to
    // 300, so negative stock occurs.
    a.puntoPedido = z.Sucede(3000) ? 0.0 : static_cast<double>(z.Entre(1, 50));
    a.stock = z.Sucede(1000) ? 0.0 : static_cast<double>(z.Entre(-5, 300));

    // Runs last, so price draws follow all the article draws above.
    ArmarPrecios(caso, a);
}

// Builds one Precio per list. The markup is drawn first for every article, even when the cost is 0
// and the markup goes unused.
void Generador::ArmarPrecios(Caso caso, Articulo& a) {
    Azar& z = azar_;
    // Markup of the public price over cost, in percent; some articles sell under cost.
    const double markup = static_cast<double>(z.Entre(-10, 120));
    // neto is left unrounded; each class price is rounded on its own later.
    double neto = a.costo * (1.0 + markup / 100.0);
    // Zero-cost articles get an independent net from 1.00 to 5000.00, so they still carry prices.
    // kCostoYPrecioCero then sets it to 0 as well.
    if (a.costo == 0) neto = Centavos(static_cast<double>(z.Entre(100, 500000)) / 100.0);
    if (caso == kCostoYPrecioCero) neto = 0;
    // What the VAT-included prices carry: the article's rate, the usual 21 when it has none.
    const double tasa = a.exento == 1 ? 0.0 : a.tasa == 0 ? 21.0 : a.tasa;

    for (int l = 0; l < static_cast<int>(std::size(kListas)); ++l) {
        Precio& p = a.precios[l];
        p = Precio{};
        const Lista& lista = kListas[l];
        // A draw happens for every list, the cost list included, before any forcing.
        p.existe = !z.Sucede(lista.faltaPorDiezMil);
        // List index 1, code "   2", is the one kSinPrecioEnLista leaves out.
        if (caso == kSinPrecioEnLista && l == 1) p.existe = false;
        // Every case article is written to list "   1", so its case shows in the main list.
        if (caso != kNinguno && l == 0) p.existe = true;  // every case stays in the main list
        if (!p.existe) continue;

        // The cost list stores the cost in Precio1 with ConIva 0, and classes 2 to 8 as NULL. It
        // skips the VAT draw and is written even when the cost is 0.
        if (l == kListaCosto) {
            p.conIva = 0;
            p.valor[0] = a.costo;
            for (int c = 1; c < 8; ++c) p.nulo[c] = true;
            continue;
        }
        const std::uint64_t iva = z.Hasta(100);
        // 60 % of rows have ConIva 1, 30 % have 0 and 10 % are NULL. A null flag is priced like 0,
        // since only a 1 applies the VAT factor.
        p.conIva = iva < 60 ? 1 : iva < 90 ? 0 : -1;
        if (l == 0 && caso == kConIvaNulo) p.conIva = -1;
        if (l == 0 && caso == kSinIva) p.conIva = 0;
        if (l == 0 && caso == kConIva) p.conIva = 1;
        const double conIva = p.conIva == 1 ? 1.0 + tasa / 100.0 : 1.0;
        for (int c = 0; c < 8; ++c) {
            // Example: cost 100 with markup 20 gives neto 120. In list "   2" (factor 0.85), class
            // 3 (factor 1.05), with VAT at 21: 120 × 0.85 × 1.05 × 1.21 = 129.591, which rounds to
            // 129.59.
            p.valor[c] = Centavos(neto * lista.factor * kFactorClase[c] * conIva);
            // Nulls only in the classes past the fourth, the one the report proposes.
            p.nulo[c] = c >= 4 && z.Sucede(300);
        }
        // Precio6 of the main list is set to NULL after the loop, so this case always shows a null
        // class.
        if (l == 0 && caso == kPrecioNulo) p.nulo[5] = true;
    }
}

// Both statements are prepared once and reused for every row. Each article row is followed by its
// price rows, in kListas order.
void Generador::Articulos(Base& base) {
    Insercion articulo(base,
                       "INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, Rubro, IdFamilia, "
                       "CuentaProveedor, Tipo, Costo, TasaIva, Exento, MkTeorico, Suspendido, "
                       "FhOfertaDesde, FhOfertaHasta, PuntoPedido, Stock) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
    Insercion precio(base,
                     "INSERT INTO MA_PRECIOS (IdArticulo, IdLista, ConIva, Precio1, Precio2, "
                     "Precio3, Precio4, Precio5, Precio6, Precio7, Precio8) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    Articulo a;
    for (long long i = 1; i <= articulos_; ++i) {
        // Articles 1 to 19 take cases 1 to 19; every later one is ordinary.
        const Caso caso = i < kCasos ? static_cast<Caso>(i) : kNinguno;
        Armar(i, caso, a);
        articulo.Texto(1, a.codigo)
            .Texto(2, a.descripcion)
            .Texto(3, a.rubro)
            .Texto(4, a.familia)
            .TextoONulo(5, a.proveedor)
            .Texto(6, a.tipo)
            .Real(7, a.costo)
            .Real(8, a.tasa)
            .EnteroONulo(9, a.exento)
            .Entero(11, a.suspendido ? 1 : 0)
            .TextoONulo(12, a.desde)
            .TextoONulo(13, a.hasta)
            .Real(14, a.puntoPedido)
            .Real(15, a.stock);
        // Parameter 10 is bound apart from the chain but before Ejecutar, so each row sets all 15
        // parameters.
        if (a.mkNulo) {
            articulo.Nulo(10);
        } else {
            articulo.Real(10, a.mkTeorico);
        }
        articulo.Ejecutar();

        for (int l = 0; l < static_cast<int>(std::size(kListas)); ++l) {
            const Precio& p = a.precios[l];
            if (!p.existe) continue;
            // Price parameters 4 to 11 are Precio1 to Precio8.
            precio.Texto(1, a.codigo).Texto(2, kListas[l].codigo).EnteroONulo(3, p.conIva);
            for (int c = 0; c < 8; ++c) {
                if (p.nulo[c]) {
                    precio.Nulo(4 + c);
                } else {
                    precio.Real(4 + c, p.valor[c]);
                }
            }
            precio.Ejecutar();
            // Counts only the rows actually written, which is what Resumen reports.
            ++precios_;
        }
    }
}

// --- Copy to a server ---------------------------------------------------------------------------

// The rows a table of a new file holds before the generator runs (the schema's own rows, such
// as the main business unit), so that the generator's rows can be told apart from them.
struct TablaDelArchivo {
    // The table's name as SQLite lists it.
    std::string nombre;
    // Rows the schema had already put in the table, counted before the generator's transaction.
    long long filasEsquema = 0;
    // Largest rowid among those schema rows. The generator's inserts get rowids above it, which is
    // what lets Copia::Tabla skip the schema rows.
    long long ultimoRowidEsquema = 0;
};

// Returns every column of every row as text, using SQLite's own conversion; NULL becomes "". The
// loop stops at the first result other than SQLITE_ROW.
std::vector<std::vector<std::string>> Consultar(Base& base, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(base.db(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        throw std::runtime_error(std::string(sqlite3_errmsg(base.db())) + " (" + sql + ")");
    }
    std::vector<std::vector<std::string>> filas;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> fila;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            fila.emplace_back(t == nullptr ? "" : t);
        }
        filas.push_back(std::move(fila));
    }
    sqlite3_finalize(st);
    return filas;
}

// Wraps a name in double quotes and doubles any quote inside it: ab"c becomes "ab""c".
std::string Citado(const std::string& nombre) {
    std::string s = "\"";
    for (char c : nombre) s += c == '"' ? std::string("\"\"") : std::string(1, c);
    return s + "\"";
}

// count(*) always returns one row, so [0][0] exists.
long long Cantidad(Base& base, const std::string& tabla) {
    return std::stoll(Consultar(base, "SELECT count(*) FROM " + Citado(tabla))[0][0]);
}

// Excludes SQLite's internal tables: the ESCAPE makes the underscore literal, so only names
// starting with "sqlite_" are dropped. ORDER BY rowid of sqlite_master yields the tables in the
// order the schema created them.
std::vector<TablaDelArchivo> TablasDelArchivo(Base& base) {
    std::vector<TablaDelArchivo> tablas;
    for (const auto& fila : Consultar(base,
                                      "SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                      "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid")) {
        TablaDelArchivo t;
        t.nombre = fila[0];
        // Runs before BEGIN in CrearArchivo, so this counts only what the schema inserted.
        t.filasEsquema = Cantidad(base, t.nombre);
        // Only tables with a row id hold schema rows (a table without one would need its keys
        // compared; none has any).
        if (t.filasEsquema > 0) {
            t.ultimoRowidEsquema =
                std::stoll(Consultar(base, "SELECT max(rowid) FROM " + Citado(t.nombre))[0][0]);
        }
        tablas.push_back(std::move(t));
    }
    return tablas;
}

// A server database reached through the program's own connection: the command text read as
// the start-up reads it.
struct Servidor {
    // Text for messages, built only from the server and the database name.
    QString descripcion;  // "base margenes en postgresql/127.0.0.1:5432", no credential
    // The database name, trimmed, as read from @dbname.
    QString base;
    // Built by TextoConexionPostgreSQL and handed to Connection::Open.
    QString textoConexion;
    // Kept only so SinClave can mask it in messages.
    QString clave;
};

// Every text shown may quote a connection text or a driver's message: no password in it.
QString SinClave(const QString& texto, const QString& clave) {
    // OcultarClave is applied first. The literal password is then replaced as well, but only when
    // it has at least four characters; shorter ones are left as OcultarClave returns them.
    QString t = margenes::db::OcultarClave(texto);
    if (clave.size() >= 4) t.replace(clave, QStringLiteral("****"));
    return t;
}

// Reads the command text; false (after a message) when it cannot be used.
bool LeerServidor(const std::string& comando, Servidor& s) {
    const margenes::LecturaComando lectura =
        margenes::LeerTextoComando(QString::fromStdString(comando));
    if (!lectura.Leida()) {
        // The parse error may quote the command text, so it passes through OcultarClave.
        std::fprintf(stderr, "margenes-demo: %s\n",
                     margenes::db::OcultarClave(lectura.error).toUtf8().constData());
        return false;
    }
    const margenes::TextoComando& v = lectura.valores;
    if (!margenes::EsServidorPostgreSQL(v.servidor)) {
        std::fprintf(stderr,
                     "margenes-demo: el texto de comando no nombra un servidor PostgreSQL "
                     "(\"@server=postgresql/SERVIDOR:PUERTO;\"); los datos de demostración se "
                     "cargan en un servidor PostgreSQL o en un archivo.\n");
        return false;
    }
    if (margenes::Recortar(v.baseDatos).isEmpty()) {
        std::fprintf(stderr, "margenes-demo: el texto de comando no nombra la base (@dbname).\n");
        return false;
    }
    s.base = margenes::Recortar(v.baseDatos);
    s.clave = v.clave;
    s.descripcion = QStringLiteral("base %1 en %2").arg(s.base, margenes::Recortar(v.servidor));
    // The connection text is built from the values as read; only the name kept in s.base is
    // trimmed.
    s.textoConexion =
        margenes::TextoConexionPostgreSQL(v.servidor, v.baseDatos, v.usuario, v.clave);
    return true;
}

// Statements of many rows each; the server takes at most 65,535 bound values in one.
constexpr int kValoresPorSentencia = 6000;

class Copia {
  public:
    // Both references must outlive the copy. Tabla and then Contadores run for each table, all
    // inside the transaction CargarServidor opened.
    Copia(Base& archivo, margenes::db::Connection& servidor)
        : archivo_(archivo), servidor_(servidor) {}

    // Copies the rows of `t` the generator wrote (every row with `todas`).
    long long Tabla(const TablaDelArchivo& t, bool todas) {
        // With todas (set by --reemplazar) every row goes over, schema rows included, because
        // CargarServidor has emptied those server tables first. Without it, only rows above the
        // schema's last rowid are copied.
        std::string sql = "SELECT * FROM " + Citado(t.nombre);
        if (!todas && t.filasEsquema > 0) {
            sql += " WHERE rowid > " + std::to_string(t.ultimoRowidEsquema);
        }
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(archivo_.db(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(archivo_.db()));
        }
        // Finalizes the statement on every exit, including an exception thrown by Correr.
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> cierre(st, sqlite3_finalize);
        const int columnas = sqlite3_column_count(st);
        QStringList nombres;
        for (int c = 0; c < columnas; ++c) nombres << QString::fromUtf8(sqlite3_column_name(st, c));
        // Never below one row, however many columns the table has.
        const int porSentencia = std::max(1, kValoresPorSentencia / std::max(1, columnas));
        // Table and column names are sent unquoted, so PostgreSQL folds them to lower case.
        const QString cabeza = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                                   .arg(QString::fromStdString(t.nombre), nombres.join(u','));
        // With three columns this builds "(?,?,?," and then turns the final comma into ")".
        QString fila = QStringLiteral("(") + QStringLiteral("?,").repeated(columnas);
        fila.back() = u')';

        // The statement of a full batch is written once; only the last one is shorter.
        const auto sentencia = [&](int filas) {
            QString texto = cabeza + fila;
            for (int i = 1; i < filas; ++i) texto += u',' + fila;
            return texto;
        };
        // Every full batch reuses this text; only the final, shorter batch builds its own.
        const QString llena = sentencia(porSentencia);
        QList<margenes::Valor> valores;
        valores.reserve(porSentencia * columnas);
        int filas = 0;
        long long total = 0;
        // Sends the buffered rows as one statement, then clears the row count and the values. It
        // does nothing when the buffer is empty.
        const auto enviar = [&] {
            if (filas == 0) return;
            Correr(filas == porSentencia ? llena : sentencia(filas), valores);
            total += filas;
            filas = 0;
            valores.clear();
        };
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; c < columnas; ++c) valores.append(Celda(st, c));
            // A batch goes out as soon as it is full. With 1000 rows at 400 per statement, three
            // statements go out: 400, 400 and 200.
            if (++filas == porSentencia) enviar();
        }
        // Any step result other than the normal end throws before the partial batch is sent.
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(archivo_.db()));
        // Sends the final partial batch, if any rows remain.
        enviar();
        return total;
    }

    // Row ids of the file become the server's identity values: its counter goes on after the
    // largest one, so that the program's own inserts do not collide with a copied row.
    void Contadores(const TablaDelArchivo& t) {
        const auto columnas = Consultar(
            archivo_, "SELECT name, upper(type), pk FROM pragma_table_info('" + t.nombre + "')");
        int claves = 0;
        std::string identidad;
        for (const auto& c : columnas) {
            if (c[2] == "0") continue;
            ++claves;
            if (c[1] == "INTEGER") identidad = c[0];
        }
        if (claves != 1 || identidad.empty()) return;
        const QString tabla = QString::fromStdString(t.nombre);
        const QString columna = QString::fromStdString(identidad);
        servidor_.ConMotor([&](margenes::db::Motor& m) {
            // The table and column names are lowercased for pg_get_serial_sequence, matching the
            // names the unquoted CREATE statements produced on the server.
            return m.Ejecutar(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                                             "coalesce(max(%3), 0) + 1, false) FROM %1")
                                  .arg(tabla.toLower(), columna.toLower(), columna));
        });
    }

  private:
    // Integers, reals and NULL keep their type. Anything else is read as UTF-8 text with its byte
    // count, so the length comes from SQLite rather than from a terminating NUL.
    static margenes::Valor Celda(sqlite3_stmt* st, int c) {
        switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                return margenes::Valor(static_cast<long long>(sqlite3_column_int64(st, c)));
            case SQLITE_FLOAT:
                return margenes::Valor(sqlite3_column_double(st, c));
            case SQLITE_NULL:
                return margenes::Valor::Nulo();
            default: {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                return margenes::Valor(QString::fromUtf8(t, sqlite3_column_bytes(st, c)));
            }
        }
    }

    // One parameterized statement through the connection's engine; any error propagates to
    // CargarServidor's handler.
    void Correr(const QString& sql, const QList<margenes::Valor>& valores) {
        servidor_.ConMotor(
            [&](margenes::db::Motor& m) { return m.EjecutarConParametros(sql, valores); });
    }

    Base& archivo_;
    margenes::db::Connection& servidor_;
};

// --- Command line -----------------------------------------------------------------------------

struct Opciones {
    // −1 marks "not given", checked after the loop; 0 is a valid count.
    long long articulos = -1;
    // Default seed when --semilla is omitted.
    std::uint64_t semilla = 1;
    // A file path, or a command text when EsTextoComando says so.
    std::string salida;
    bool reemplazar = false;
    // Stays invalid unless --hoy is given; LeerOpciones then fills in the current date.
    QDate hoy;
};

// Prints the reason, when given, followed by the usage text, both to stderr.
void Uso(const char* motivo) {
    if (motivo != nullptr) std::fprintf(stderr, "margenes-demo: %s\n", motivo);
    std::fprintf(stderr,
                 "uso: margenes-demo --articulos N [--semilla S] [--hoy AAAA-MM-DD] "
                 "[--reemplazar] --salida ARCHIVO.db\n"
                 "  --articulos N   cantidad de artículos a generar (0 a %lld)\n"
                 "  --semilla S     semilla del generador (entero sin signo; 1 si se omite)\n"
                 "  --hoy FECHA     fecha de referencia de las ofertas (hoy si se omite)\n"
                 "  --reemplazar    reemplaza el archivo de salida si ya existe\n"
                 "  --salida ARCH   archivo de base de datos a crear\n",
                 kMaxArticulos);
}

// A whole decimal number, nothing else around it.
bool LeerEntero(const char* texto, std::uint64_t tope, std::uint64_t& valor) {
    // Accepts only ASCII digits. Empty text, signs, blanks and any other character are rejected;
    // leading zeros are accepted.
    if (texto == nullptr || *texto == '\0') return false;
    std::uint64_t v = 0;
    for (const char* p = texto; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        const std::uint64_t digito = static_cast<std::uint64_t>(*p - '0');
        // Rejects before v × 10 + digito could exceed tope. With tope 50,000,000 and v =
        // 5,000,000: digit 1 gives (49,999,999) / 10 = 4,999,999 < v, so it is rejected; digit 0
        // gives 5,000,000, which is not below v, so the result is exactly 50,000,000.
        if (v > (tope - digito) / 10) return false;
        v = v * 10 + digito;
    }
    valor = v;
    return true;
}

// Returns false (after the usage message) on a bad command line.
bool LeerOpciones(int argc, char** argv, Opciones& o) {
    // Options may come in any order. A later repeat overrides an earlier one, except that
    // --reemplazar only switches on.
    for (int i = 1; i < argc; ++i) {
        std::string nombre = argv[i];
        std::string valor;
        bool conValor = false;
        // Only text starting with "--" is split at its first '=': "--salida=x.db" gives the name
        // "--salida" and the value "x.db".
        if (const auto igual = nombre.find('=');
            nombre.rfind("--", 0) == 0 && igual != std::string::npos) {
            valor = nombre.substr(igual + 1);
            nombre.resize(igual);
            conValor = true;
        }
        // Without an inline value it consumes the next argument, whatever it looks like, so
        // "--salida --articulos" takes "--articulos" as the file name.
        auto tomarValor = [&]() -> bool {
            if (conValor) return true;
            if (i + 1 >= argc) return false;
            valor = argv[++i];
            return true;
        };
        // --reemplazar takes no value; "--reemplazar=1" falls through to the unknown-option
        // branch.
        if (nombre == "--reemplazar" && !conValor) {
            o.reemplazar = true;
        } else if (nombre == "--articulos") {
            std::uint64_t n = 0;
            if (!tomarValor() || !LeerEntero(valor.c_str(), kMaxArticulos, n)) {
                Uso("--articulos necesita una cantidad entera entre 0 y 50000000.");
                return false;
            }
            o.articulos = static_cast<long long>(n);
        } else if (nombre == "--semilla") {
            if (!tomarValor() || !LeerEntero(valor.c_str(), UINT64_MAX, o.semilla)) {
                Uso("--semilla necesita un entero sin signo.");
                return false;
            }
        } else if (nombre == "--hoy") {
            // Parses with Qt::ISODate. Text that does not parse, or a day past the month's end,
            // leaves the date invalid.
            if (tomarValor()) o.hoy = QDate::fromString(QString::fromStdString(valor), Qt::ISODate);
            if (!o.hoy.isValid()) {
                Uso("--hoy necesita una fecha AAAA-MM-DD.");
                return false;
            }
        } else if (nombre == "--salida") {
            if (!tomarValor() || valor.empty()) {
                Uso("--salida necesita el nombre del archivo a crear.");
                return false;
            }
            o.salida = valor;
        } else {
            const std::string motivo = "opción desconocida: " + std::string(argv[i]);
            Uso(motivo.c_str());
            return false;
        }
    }
    // The required options are checked only after all arguments are read, so their order does not
    // matter.
    if (o.articulos < 0) {
        Uso("falta --articulos.");
        return false;
    }
    if (o.salida.empty()) {
        Uso("falta --salida.");
        return false;
    }
    // The current date is taken here, once, so every offer in a run shares the same reference day.
    if (!o.hoy.isValid()) o.hoy = QDate::currentDate();
    return true;
}

// Command text is recognized by a leading '@' after trimming, or by "@server=" anywhere in any
// letter case. Everything else is a file path.
bool EsTextoComando(const std::string& salida) {
    const QString t = QString::fromStdString(salida).trimmed();
    return t.startsWith(u'@') || t.contains(QLatin1String("@server="), Qt::CaseInsensitive);
}

// Also removes the WAL, shared-memory and rollback-journal side files. QFile::remove simply fails
// for files that are not there.
void Borrar(const QString& archivo) {
    QFile::remove(archivo);
    QFile::remove(archivo + QStringLiteral("-wal"));
    QFile::remove(archivo + QStringLiteral("-shm"));
    QFile::remove(archivo + QStringLiteral("-journal"));
}

// Builds the file and fills it; with `tablas`, notes first what the schema alone put in each
// table. False after a message (the file is then gone).
bool CrearArchivo(const QString& archivo, Generador& generador,
                  std::vector<TablaDelArchivo>* tablas) {
    try {
        margenes::db::CrearBaseIncorporada(archivo);
    } catch (const margenes::ErrorEjecucion& e) {
        std::fprintf(stderr, "margenes-demo: %s\n", e.Descripcion().toUtf8().constData());
        return false;
    }
    try {
        // The Base lives inside the try, so stack unwinding closes it before the catch calls
        // Borrar.
        Base base(archivo.toStdString());
        // One transaction without a journal: a failure throws the whole file away anyway.
        base.Ejecutar(
            "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-262144;"
            "PRAGMA temp_store=MEMORY;");
        // Counts are taken before BEGIN, so they hold only the schema's rows.
        if (tablas != nullptr) *tablas = TablasDelArchivo(base);
        base.Ejecutar("BEGIN;");
        generador.Llenar(base);
        base.Ejecutar("COMMIT;");
        // The program opens its files in WAL mode; leave the file that way.
        base.Ejecutar("PRAGMA journal_mode=WAL;");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "margenes-demo: no se pudo llenar %s: %s\n",
                     archivo.toUtf8().constData(), e.what());
        Borrar(archivo);
        return false;
    }
    return true;
}

// Lists are split by their tipo letter: six sale lists and one cost list with the current kListas.
// The supplier figure printed is kProveedores, the active ones. The line goes to stdout, followed
// by despues.
void Resumen(const QString& destino, const Opciones& o, const Generador& generador,
             const QString& despues = QString()) {
    int ventas = 0;
    // A list counts as a sale list exactly when its tipo is 'V'; every other list is reported as a
    // cost list.
    for (const Lista& l : kListas) ventas += l.tipo == 'V' ? 1 : 0;
    std::printf(
        "%s: %lld artículos, %lld precios en %d listas de venta y %d de costo, %zu familias, "
        "%zu rubros, %zu marcas, %d proveedores (semilla %llu, hoy %s)%s\n",
        destino.toUtf8().constData(), o.articulos, generador.precios(), ventas,
        static_cast<int>(std::size(kListas)) - ventas, generador.familias(), std::size(kRubros),
        std::size(kMarcas), kProveedores, static_cast<unsigned long long>(o.semilla),
        o.hoy.toString(Qt::ISODate).toUtf8().constData(), despues.toUtf8().constData());
}

// Fills a server database: the file is built in a temporary folder and the tables the
// generator filled are copied in one transaction, so a failure leaves the database as it was.
int CargarServidor(const Opciones& o) {
    Servidor s;
    if (!LeerServidor(o.salida, s)) return kSalidaOpciones;
    // Every message after parsing goes through SinClave and exits with code 1.
    const auto fallar = [&](const QString& texto) {
        std::fprintf(stderr, "margenes-demo: %s\n", SinClave(texto, s.clave).toUtf8().constData());
        return kSalidaError;
    };

    margenes::db::Connection servidor;
    try {
        servidor.Open(s.textoConexion);
        // Called only after Open succeeds; any ErrorEjecucion from either call is reported with
        // the server's description.
        servidor.SetCommandTimeout(0);  // the copy of a million articles takes what it takes
    } catch (const margenes::ErrorEjecucion& e) {
        return fallar(QStringLiteral("no se puede conectar con la %1: %2")
                          .arg(s.descripcion, e.Descripcion()));
    }

    QTemporaryDir carpeta;
    if (!carpeta.isValid()) {
        return fallar(QStringLiteral("no se puede crear una carpeta temporal: %1")
                          .arg(carpeta.errorString()));
    }
    const QString archivo = carpeta.filePath(QStringLiteral("demo.db"));
    Generador generador(o.semilla, o.articulos, o.hoy);
    std::vector<TablaDelArchivo> tablas;
    // CrearArchivo has already printed its message and deleted the file.
    if (!CrearArchivo(archivo, generador, &tablas)) return kSalidaError;

    // Started after the file is built, so the time reported covers only the check and the copy.
    QElapsedTimer reloj;
    reloj.start();
    try {
        Base base(archivo.toStdString());
        // The tables the generator filled, in the order the schema creates them.
        std::vector<TablaDelArchivo> llenas;
        for (const TablaDelArchivo& t : tablas) {
            // A table counts as filled only when it holds more rows than the schema gave it;
            // tables holding only schema rows are not copied.
            if (Cantidad(base, t.nombre) > t.filasEsquema) llenas.push_back(t);
        }

        QStringList enServidor;
        for (const auto& t : servidor.ConMotor([](margenes::db::Motor& m) { return m.Tablas(); })) {
            enServidor << t.nombre;
        }
        QStringList faltan;
        for (const TablaDelArchivo& t : llenas) {
            const QString nombre = QString::fromStdString(t.nombre);
            // Matched without regard to case, because the server keeps the unquoted names in lower
            // case.
            if (!enServidor.contains(nombre, Qt::CaseInsensitive)) faltan << nombre;
        }
        if (!faltan.isEmpty()) {
            return fallar(
                QStringLiteral("a la %1 le faltan tablas del esquema (%2): cargue antes en ella "
                               "los archivos de data/schema/postgresql (scripts/postgres lo hace "
                               "al crear sus bases). No se cambió nada.")
                    .arg(s.descripcion, faltan.join(QStringLiteral(", "))));
        }

        servidor.BeginTrans();
        try {
            if (o.reemplazar) {
                // Tables are emptied in reverse creation order, the opposite of the copy order.
                // Only the tables the generator filled are emptied; the copy with todas then puts
                // their schema rows back.
                for (auto t = llenas.rbegin(); t != llenas.rend(); ++t) {
                    servidor.Execute(
                        QStringLiteral("DELETE FROM %1").arg(QString::fromStdString(t->nombre)));
                }
            } else {
                // Without --reemplazar, any existing row in MA_ARTICULOS stops the load. An empty
                // result counts as zero.
                const auto r = servidor.ConMotor([](margenes::db::Motor& m) {
                    return m.Ejecutar(QStringLiteral("SELECT count(*) FROM MA_ARTICULOS"));
                });
                const qint64 articulos = r.isEmpty() || r.first().filas.isEmpty()
                                             ? 0
                                             : r.first().filas.first().first().ComoEntero();
                if (articulos > 0) {
                    // The transaction is already open, so it is rolled back before the refusal
                    // message.
                    servidor.RollbackTrans();
                    return fallar(QStringLiteral("la %1 ya tiene artículos (%2); use "
                                                 "--reemplazar para vaciar las tablas de los "
                                                 "datos de demostración y cargarlos de nuevo. "
                                                 "No se cambió nada.")
                                      .arg(s.descripcion)
                                      .arg(articulos));
                }
            }
            Copia copia(base, servidor);
            // Tables go over in creation order, and each table's counter is set right after its
            // rows.
            for (const TablaDelArchivo& t : llenas) {
                copia.Tabla(t, o.reemplazar);
                copia.Contadores(t);
            }
            servidor.CommitTrans();
        } catch (...) {
            try {
                servidor.RollbackTrans();
            } catch (const margenes::ErrorEjecucion&) {
                // A connection that is gone has undone the transaction itself.
            }
            throw;
        }
    } catch (const margenes::ErrorEjecucion& e) {
        return fallar(QStringLiteral("no se pudieron cargar los datos en la %1: %2. No se "
                                     "cambió nada.")
                          .arg(s.descripcion, e.Descripcion()));
    } catch (const std::exception& e) {
        return fallar(QStringLiteral("no se pudieron cargar los datos en la %1: %2. No se "
                                     "cambió nada.")
                          .arg(s.descripcion, QString::fromUtf8(e.what())));
    }
    // Printed only after the commit, with the copy time in seconds to one decimal.
    Resumen(s.descripcion, o, generador,
            QStringLiteral(", copiados en %1 s")
                .arg(static_cast<double>(reloj.elapsed()) / 1000.0, 0, 'f', 1));
    return 0;
}

}  // namespace

// Exit codes: 2 for an unusable command line or command text, 1 for any later failure, 0 on
// success. Output that names a server goes to CargarServidor; anything else is a file built in
// place.
int main(int argc, char** argv) {
    Opciones o;
    if (!LeerOpciones(argc, argv, o)) return kSalidaOpciones;
    if (EsTextoComando(o.salida)) return CargarServidor(o);

    const QString archivo = QString::fromStdString(o.salida);
    // An existing file is kept unless --reemplazar is given. With it, the file and its side files
    // are deleted, and the run stops if the file is still there afterwards.
    if (QFileInfo::exists(archivo)) {
        if (!o.reemplazar) {
            std::fprintf(stderr,
                         "margenes-demo: el archivo %s ya existe; use --reemplazar para "
                         "sobrescribirlo.\n",
                         o.salida.c_str());
            return kSalidaError;
        }
        Borrar(archivo);
        if (QFileInfo::exists(archivo)) {
            std::fprintf(stderr, "margenes-demo: no se pudo borrar %s.\n", o.salida.c_str());
            return kSalidaError;
        }
    }

    Generador generador(o.semilla, o.articulos, o.hoy);
    // No table list is needed here: nothing is copied, so schema rows need not be told apart.
    if (!CrearArchivo(archivo, generador, nullptr)) return kSalidaError;
    Resumen(archivo, o, generador);
    return 0;
}
