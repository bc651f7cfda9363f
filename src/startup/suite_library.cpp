#include "startup/suite_library.h"

#include <ini.h>
#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/db/fabrica.h"
#include "platform/ui/ui.h"
#include "runtime/carpeta.h"
#include "runtime/texto.h"
#include "startup/ajustes.h"

namespace margenes {

// ---------------------------------------------------------------------------------------------
// INI files

namespace {

// Longest line handed to the parser; the tail of a longer line is dropped rather than read as a
// line of its own.
constexpr int kLineaMaxima = 1 << 16;

// Settings of the parser for files written by the suite's Windows tools: one line per key (a
// line with leading blanks is a key of its own, not a continuation) and no inline comments (a
// ";" in a value belongs to the value).
void ConfigurarParser() {
    static std::once_flag hecho;
    std::call_once(hecho, [] {
        ini_allow_multiline = false;
        ini_allow_inline_comments = false;
        ini_allow_bom = false;  // removed before parsing, so that section lines are seen
        ini_stop_on_first_error = false;
        ini_use_stack = false;
        ini_allow_realloc = true;
        ini_initial_alloc = 512;
        ini_max_line = kLineaMaxima + 3;
    });
}

// Files written on Windows are usually in the ANSI code page; UTF-8 is taken when it decodes.
QString DecodificarIni(const char* texto) {
    const QByteArray bytes(texto);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString resultado = utf8.decode(bytes);
    if (utf8.hasError()) return QString::fromLatin1(bytes);
    return resultado;
}

// Feeds the parser line by line. Section lines are handed over as "[n]" with the real name kept
// here, because the parser cuts section names at 49 bytes and the suite's names (computer, user
// and a suffix) can be longer.
struct LectorIni {
    std::vector<QByteArray> lineas;
    std::vector<QByteArray> secciones;
    size_t linea = 0;
    qsizetype posicion = 0;  // inside the current line, for lines served in pieces

    explicit LectorIni(QByteArray datos) {
        if (datos.startsWith("\xEF\xBB\xBF")) datos.remove(0, 3);
        datos.replace('\0', ' ');
        qsizetype inicio = 0;
        while (inicio < datos.size()) {
            qsizetype fin = datos.indexOf('\n', inicio);
            if (fin < 0) fin = datos.size();
            QByteArray l = datos.mid(inicio, std::min(fin - inicio, qsizetype{kLineaMaxima}));
            inicio = fin + 1;
            lineas.push_back(SeccionComoIndice(l + '\n'));
        }
    }

    QByteArray SeccionComoIndice(const QByteArray& l) {
        qsizetype i = 0;
        while (i < l.size() && std::isspace(static_cast<unsigned char>(l[i]))) ++i;
        if (i >= l.size() || l[i] != '[') return l;
        const qsizetype cierre = l.indexOf(']', i + 1);
        if (cierre < 0) return l;  // the parser reports it and keeps the previous section
        secciones.push_back(l.mid(i + 1, cierre - i - 1));
        return "[" + QByteArray::number(static_cast<qulonglong>(secciones.size() - 1)) + "]\n";
    }

    static char* Leer(char* destino, int espacio, void* flujo) {
        auto* yo = static_cast<LectorIni*>(flujo);
        if (espacio < 2 || yo->linea >= yo->lineas.size()) return nullptr;
        const QByteArray& l = yo->lineas[yo->linea];
        const qsizetype n = std::min<qsizetype>(espacio - 1, l.size() - yo->posicion);
        std::memcpy(destino, l.constData() + yo->posicion, static_cast<size_t>(n));
        destino[n] = '\0';
        yo->posicion += n;
        if (yo->posicion >= l.size()) {
            ++yo->linea;
            yo->posicion = 0;
        }
        return destino;
    }
};

struct BusquedaIni {
    const LectorIni* lector = nullptr;
    QString seccion;
    QString clave;
    std::optional<QString> valor;
};

int AlLeerPar(void* usuario, const char* seccion, const char* nombre, const char* valor) {
    auto* b = static_cast<BusquedaIni*>(usuario);
    if (b->valor || nombre == nullptr || valor == nullptr) return 1;
    // A key before any section belongs to no section and is never asked for.
    char* fin = nullptr;
    const unsigned long long indice = std::strtoull(seccion, &fin, 10);
    if (*seccion == '\0' || fin == nullptr || *fin != '\0' ||
        indice >= b->lector->secciones.size()) {
        return 1;
    }
    if (!IgualTexto(Recortar(DecodificarIni(b->lector->secciones[indice].constData())),
                    b->seccion) ||
        !IgualTexto(DecodificarIni(nombre), b->clave)) {
        return 1;
    }
    QString texto = DecodificarIni(valor);
    // As the Windows profile functions do, one pair of surrounding quotes is dropped.
    if (texto.size() >= 2 && (texto.front() == u'"' || texto.front() == u'\'') &&
        texto.back() == texto.front()) {
        texto = texto.mid(1, texto.size() - 2);
    }
    b->valor = texto;
    return 1;
}

// The file as named, else a file of the same name in another letter case (names written for
// Windows, where case does not count).
QString BuscarArchivo(const QString& archivo) {
    QString ruta = QDir::fromNativeSeparators(archivo);
    if (!ruta.contains(u'/')) ruta = CarpetaConfiguracion() + ruta;
    const QFileInfo info(ruta);
    if (info.isFile()) return ruta;
    const QDir carpeta = info.absoluteDir();
    for (const QString& nombre : carpeta.entryList(QDir::Files | QDir::Hidden)) {
        if (IgualTexto(nombre, info.fileName())) return carpeta.filePath(nombre);
    }
    return QString();
}

}  // namespace

QString ClsIni::LeerIni(const QString& archivo, const QString& seccion, const QString& clave,
                        const QString& predeterminado) {
    return BuscarIni(archivo, seccion, clave).value_or(predeterminado);
}

std::optional<QString> ClsIni::BuscarIni(const QString& archivo, const QString& seccion,
                                         const QString& clave) {
    const QString ruta = BuscarArchivo(archivo);
    if (ruta.isEmpty()) return std::nullopt;
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    LectorIni lector(f.readAll());
    f.close();

    ConfigurarParser();
    BusquedaIni busqueda;
    busqueda.lector = &lector;
    busqueda.seccion = Recortar(seccion);
    busqueda.clave = Recortar(clave);
    // Malformed lines are skipped by the parser; the pairs around them still count.
    ini_parse_stream(&LectorIni::Leer, &lector, &AlLeerPar, &busqueda);
    return busqueda.valor;
}

// ---------------------------------------------------------------------------------------------
// Computer

QString ClsEquipo::NombreEquipo() {
    return QSysInfo::machineHostName();
}

QString ClsEquipo::UsuarioWindows() {
    for (const char* variable : {"USER", "USERNAME", "LOGNAME"}) {
        const QString valor = qEnvironmentVariable(variable);
        if (!valor.isEmpty()) return valor;
    }
    return QString();
}

QString ClsEquipo::CarpetaSistema() {
    const QString carpeta = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Without a home folder there is no private place; the log file itself is still opened
    // for its owner only and never through a link.
    if (carpeta.isEmpty()) return Util().CarpetaConBarra(QDir::tempPath());
    if (!QFileInfo::exists(carpeta) && QDir().mkpath(carpeta)) {
        QFile::setPermissions(carpeta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return Util().CarpetaConBarra(carpeta);
}

// ---------------------------------------------------------------------------------------------
// Texts and values

QString ClsUtil::CarpetaConBarra(const QString& carpeta) {
    if (carpeta.endsWith(u'/') || carpeta.endsWith(u'\\')) return carpeta;
    return carpeta + u'/';
}

Valor ClsUtil::SinNulo(const Valor& valor) {
    if (valor.EsNulo() || valor.EsVacio()) return Valor(QString());
    return valor;
}

QString ClsUtil::LimpiarCampo(const QString& texto, QChar caracter, std::optional<QChar> otro) {
    QString resultado = ReemplazarTodo(texto, QString(caracter), QString());
    if (otro) resultado = ReemplazarTodo(resultado, QString(*otro), QString());
    return resultado;
}

QString ClsUtil::QuitarCaracteres(const QString& texto, const QString& caracter,
                                  const QString& reemplazo) {
    return ReemplazarTodo(texto, caracter, reemplazo);
}

QString ClsUtil::ReemplazarTexto(const QString& texto, const QString& buscado,
                                 const QString& reemplazo) {
    return ReemplazarTodo(texto, buscado, reemplazo);
}

qint32 ClsUtil::ValorEntero(const QString& texto) {
    // Rounded half to even, as the suite's whole-number conversion does.
    const double redondeado = std::nearbyint(ValorNumericoTexto(texto));
    if (!(redondeado >= -2147483648.0 && redondeado <= 2147483647.0)) {
        throw ErrorEjecucion::De(err::kDesbordamiento, QStringLiteral("ValorEntero"));
    }
    return static_cast<qint32>(redondeado);
}

Moneda ClsUtil::ValorNumerico(const QString& texto) {
    return Moneda::DesdeDoble(ValorNumericoTexto(texto));
}

Moneda ClsUtil::ValorNumerico(const Valor& valor) {
    switch (valor.tipo()) {
        case Valor::Tipo::Vacio:
        case Valor::Tipo::Nulo:
            return Moneda();
        case Valor::Tipo::Moneda:
        case Valor::Tipo::Entero:
        case Valor::Tipo::Doble:
            return valor.ComoMoneda();
        default:
            // Booleans and dates go by their text form, as a text argument would.
            return ValorNumerico(valor.ComoTexto());
    }
}

QString ClsUtil::FormatoCodigo(const QString& codigo, int ancho) {
    const QString recortado = Recortar(codigo);
    if (recortado.size() >= ancho) return recortado;
    return recortado.rightJustified(ancho, u' ');
}

QString ClsUtil::RecortarTexto(const QString& texto, int maximo) {
    return texto.left(std::max(0, maximo));
}

int ClsUtil::CantidadPalabras(const QString& texto) {
    int palabras = 0;
    bool enPalabra = false;
    for (const QChar c : texto) {
        const bool separador = c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
        if (!separador && !enPalabra) ++palabras;
        enPalabra = !separador;
    }
    return palabras;
}

// ---------------------------------------------------------------------------------------------
// Credential encoding

namespace {

constexpr char kMarca[] = "k1:";
constexpr long kErrorArchivo = 75;  // path/file access error

using Clave = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Wipes the key when it goes out of scope.
struct ClaveSegura {
    Clave bytes{};
    ~ClaveSegura() { sodium_memzero(bytes.data(), bytes.size()); }
};

void IniciarSodium() {
    static const bool listo = sodium_init() >= 0;
    if (!listo) {
        throw ErrorEjecucion(err::kErrorInterno,
                             QStringLiteral("No se pudo iniciar la biblioteca de cifrado"),
                             QStringLiteral("Codificar"));
    }
}

ErrorEjecucion ErrorClave(const QString& ruta, const QString& motivo) {
    return ErrorEjecucion(
        kErrorArchivo,
        QStringLiteral("Archivo de clave %1: %2").arg(QDir::toNativeSeparators(ruta), motivo),
        QStringLiteral("Codificar"));
}

constexpr QFile::Permissions kSoloDueno = QFile::ReadOwner | QFile::WriteOwner;

// Reads the key; false when the file does not exist.
bool LeerClave(const QString& ruta, ClaveSegura& clave) {
    QFile f(ruta);
    if (!f.exists()) return false;
    if (!f.open(QIODevice::ReadOnly)) throw ErrorClave(ruta, QStringLiteral("no se puede leer"));
    const QByteArray datos = f.read(static_cast<qint64>(clave.bytes.size()) + 1);
    f.close();
    if (datos.size() != static_cast<qsizetype>(clave.bytes.size())) {
        throw ErrorClave(ruta, QStringLiteral("contenido no valido"));
    }
    std::memcpy(clave.bytes.data(), datos.constData(), clave.bytes.size());
    // Someone may have widened the permissions; narrow them again when we can.
    if ((f.permissions() & ~(kSoloDueno | QFile::ReadUser | QFile::WriteUser)) != 0) {
        f.setPermissions(kSoloDueno);
    }
    return true;
}

// The key of the key file, created with a random key on first use. The new file is written
// beside the final one and renamed without replacing, so two programs starting at once end up
// with the same key.
void ObtenerClave(ClaveSegura& clave) {
    const QString ruta = ajuste::ArchivoClave();
    if (LeerClave(ruta, clave)) return;

    QTemporaryFile nuevo(ruta + QStringLiteral(".XXXXXX"));
    if (!nuevo.open()) throw ErrorClave(ruta, QStringLiteral("no se puede crear"));
    nuevo.setPermissions(kSoloDueno);
    randombytes_buf(clave.bytes.data(), clave.bytes.size());
    const auto escritos = nuevo.write(reinterpret_cast<const char*>(clave.bytes.data()),
                                      static_cast<qint64>(clave.bytes.size()));
    if (escritos != static_cast<qint64>(clave.bytes.size()) || !nuevo.flush()) {
        throw ErrorClave(ruta, QStringLiteral("no se puede escribir"));
    }
    nuevo.close();
    if (nuevo.rename(ruta)) {
        nuevo.setAutoRemove(false);
        return;
    }
    // Another program created it meanwhile.
    if (!LeerClave(ruta, clave)) throw ErrorClave(ruta, QStringLiteral("no se puede crear"));
}

constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

}  // namespace

QString ClsUtil::Codificar(const QString& texto) {
    IniciarSodium();
    ClaveSegura clave;
    ObtenerClave(clave);

    const QByteArray mensaje = texto.toUtf8();
    QByteArray sobre(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + mensaje.size(),
                     '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sobre.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(mensaje.constData()),
                          static_cast<unsigned long long>(mensaje.size()), nonce,
                          clave.bytes.data());
    return QString::fromLatin1(kMarca) + QString::fromLatin1(sobre.toBase64(kBase64));
}

QString ClsUtil::Decodificar(const QString& texto) {
    const QString marca = QString::fromLatin1(kMarca);
    const QString limpio = Recortar(texto);
    if (!limpio.startsWith(marca)) return texto;
    const QString cuerpo = limpio.mid(marca.size());
    // Anything outside the alphabet means the text is not one of ours.
    for (const QChar c : cuerpo) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_') return texto;
    }
    const auto decodificado = QByteArray::fromBase64Encoding(
        cuerpo.toLatin1(), kBase64 | QByteArray::AbortOnBase64DecodingErrors);
    if (!decodificado ||
        decodificado.decoded.size() <
            static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)) {
        return texto;
    }

    IniciarSodium();
    ClaveSegura clave;
    // Without a key file nothing can have been encoded here.
    if (!LeerClave(ajuste::ArchivoClave(), clave)) return texto;

    const QByteArray& sobre = decodificado.decoded;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sobre.constData());
    const auto largoCifrado = sobre.size() - static_cast<qsizetype>(crypto_secretbox_NONCEBYTES);
    QByteArray mensaje(largoCifrado - static_cast<qsizetype>(crypto_secretbox_MACBYTES), '\0');
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(mensaje.data()), nonce + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(largoCifrado), nonce, clave.bytes.data()) != 0) {
        return texto;
    }
    const QString resultado = QString::fromUtf8(mensaje);
    sodium_memzero(mensaje.data(), static_cast<size_t>(mensaje.size()));
    return resultado;
}

// ---------------------------------------------------------------------------------------------
// Windows and errors

void ClsUtil::AplicarEstilo(QWidget* ventana, bool bandera) {
    // The suite's look is the application style chosen once at start; a style set on one
    // window would not reach its child controls, so there is nothing to do per window.
}

void ClsUtil::CerrarVentana(QWidget* ventana, const QString& texto) {
    // The caller hides and releases the window right after; closing it here would run its
    // close handler (the unload sequence) a second time.
}

int ClsUtil::MostrarError(const ErrorEjecucion& error, const QString& rutina,
                          std::optional<int> botones) {
    QString texto = QStringLiteral("Error %1: %2").arg(error.Numero()).arg(error.Descripcion());
    if (!Recortar(rutina).isEmpty()) texto += QStringLiteral("\nRutina: ") + rutina;
    // Descriptions from the database layer may quote a connection text.
    return ui().MsgBox(db::OcultarClave(texto),
                       botones.value_or(estilo::kAnularReintentarOmitir | estilo::kCritico),
                       db::OcultarClave(error.Origen()));
}

// ---------------------------------------------------------------------------------------------
// Controls

int ClsControles::IndiceControl(const QString& nombre, const QList<QWidget*>& controles) {
    for (qsizetype i = 0; i < controles.size(); ++i) {
        const QWidget* control = controles[i];
        if (control == nullptr) continue;
        const QVariant propiedad = control->property("NombreCampo");
        const QString campo = propiedad.isValid() && !propiedad.toString().isEmpty()
                                  ? propiedad.toString()
                                  : control->objectName();
        if (IgualTexto(campo, nombre)) return static_cast<int>(i);
    }
    return -1;
}

void ClsControles::TeclaCampo(QWidget* campo, int& tecla) {
    if (tecla != 13 || campo == nullptr) return;
    // Enter works like Tab: the focus goes to the next control of the window that takes it.
    const QWidget* ventana = campo->window();
    for (QWidget* w = campo->nextInFocusChain(); w != nullptr && w != campo;
         w = w->nextInFocusChain()) {
        if (w->window() == ventana && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
            w->isVisibleTo(ventana)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void ClsControles::TeclaCampoAbajo(int& tecla) {
    // Key-down codes pass unchanged; the toolbar sees them next.
}

// ---------------------------------------------------------------------------------------------
// Program-wide instances

ClsIni& Ini() {
    static ClsIni instancia;
    return instancia;
}

ClsEquipo& Equipo() {
    static ClsEquipo instancia;
    return instancia;
}

ClsUtil& Util() {
    static ClsUtil instancia;
    return instancia;
}

ClsControles& Controles() {
    static ClsControles instancia;
    return instancia;
}

}  // namespace margenes
