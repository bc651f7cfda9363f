/*
 * Holds the text helpers used across the program. Comparisons and searches ignore case, positions
 * are 1-based with 0 meaning not found, and trimming removes spaces only. Bad lengths or positions
 * raise ErrorEjecucion 5. The number reader lives here too: LeerNumero records sign, digits,
 * fraction count and exponent in a NumeroLeido. ComoDoble or ComoEscalado then turn that record
 * into a double or an exactly rounded scaled integer.
 */
#include "runtime/texto.h"

#include <charconv>
#include <limits>

#include "runtime/error_ejecucion.h"
#include "runtime/numero_texto.h"

namespace margenes {

namespace {

bool EsDigito(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Exponents beyond this are out of every range anyway; the cap keeps the sums from overflowing.
constexpr long kTopeExponente = 100000000;

}  // namespace

bool IgualTexto(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// indexOf returns -1 when nothing is found, so adding 1 turns that into 0. For example,
// PosTexto("abcabc", "C", 4) searches from index 3, finds index 5 and returns 6. An empty search
// text returns `desde` whenever `desde` is at most the length plus one.
int PosTexto(const QString& texto, const QString& buscado, int desde) {
    if (desde < 1) throw ErrorEjecucion::De(err::kLlamadaNoValida, QStringLiteral("PosTexto"));
    if (desde > texto.size() + 1) return 0;
    if (buscado.isEmpty()) return desde;
    return static_cast<int>(texto.indexOf(buscado, desde - 1, Qt::CaseInsensitive)) + 1;
}

bool ContieneTexto(const QString& texto, const QString& buscado) {
    return texto.contains(buscado, Qt::CaseInsensitive);
}

QString ReemplazarTodo(const QString& texto, const QString& buscado, const QString& nuevo) {
    // Qt would insert `nuevo` between every character for an empty `buscado`.
    if (buscado.isEmpty()) return texto;
    QString resultado = texto;
    return resultado.replace(buscado, nuevo, Qt::CaseInsensitive);
}

// Only U+0020 is trimmed. Tabs and other blanks stay.
QString RecortarIzq(const QString& texto) {
    qsizetype i = 0;
    while (i < texto.size() && texto[i] == u' ') ++i;
    return texto.mid(i);
}

QString RecortarDer(const QString& texto) {
    qsizetype n = texto.size();
    while (n > 0 && texto[n - 1] == u' ') --n;
    return texto.left(n);
}

QString Recortar(const QString& texto) {
    return RecortarIzq(RecortarDer(texto));
}

QString Izquierda(const QString& texto, int n) {
    if (n < 0) throw ErrorEjecucion::De(err::kLlamadaNoValida, QStringLiteral("Izquierda"));
    return texto.left(n);
}

QString Derecha(const QString& texto, int n) {
    if (n < 0) throw ErrorEjecucion::De(err::kLlamadaNoValida, QStringLiteral("Derecha"));
    return texto.right(n);
}

// A length of -1 means "to the end". A start past the end gives an empty text. For example,
// Medio("abcdef", 2, 3) is "bcd".
QString Medio(const QString& texto, int inicio, int n) {
    if (inicio < 1 || n < -1) {
        throw ErrorEjecucion::De(err::kLlamadaNoValida, QStringLiteral("Medio"));
    }
    if (inicio > texto.size()) return QString();
    return n == -1 ? texto.mid(inicio - 1) : texto.mid(inicio - 1, n);
}

// Leading spaces, tabs and newlines are skipped, and text after the number is ignored. "12abc"
// reads as 12, and "abc" or "" reads as 0.
double ValorNumericoTexto(const QString& texto) {
    qsizetype i = 0;
    while (i < texto.size() && (texto[i] == u' ' || texto[i] == u'\t' || texto[i] == u'\n')) ++i;
    detalle::NumeroLeido numero;
    if (detalle::LeerNumero(texto, i, numero) == i) return 0.0;
    return detalle::ComoDoble(numero);
}

namespace detalle {

qsizetype LeerNumero(const QString& texto, qsizetype pos, NumeroLeido& numero) {
    // The record is reset first, so a reused NumeroLeido keeps nothing from an earlier read.
    numero = NumeroLeido();
    qsizetype i = pos;
    const qsizetype n = texto.size();
    if (i < n && (texto[i] == u'+' || texto[i] == u'-')) {
        numero.negativo = texto[i] == u'-';
        ++i;
    }
    while (i < n && EsDigito(texto[i])) numero.digitos += static_cast<char>(texto[i++].unicode());
    if (i < n && texto[i] == u'.') {
        ++i;
        while (i < n && EsDigito(texto[i])) {
            numero.digitos += static_cast<char>(texto[i++].unicode());
            ++numero.decimales;
        }
    }
    // A lone sign or point, such as "-" or ".", reads as nothing and returns `pos` with an empty
    // record.
    if (numero.digitos.empty()) {
        numero = NumeroLeido();
        return pos;
    }
    // The exponent counts only when a digit follows the "e" (and its sign): "2e" reads as 2.
    if (i < n && (texto[i] == u'e' || texto[i] == u'E')) {
        qsizetype j = i + 1;
        bool negativo = false;
        if (j < n && (texto[j] == u'+' || texto[j] == u'-')) {
            negativo = texto[j] == u'-';
            ++j;
        }
        if (j < n && EsDigito(texto[j])) {
            long exponente = 0;
            while (j < n && EsDigito(texto[j])) {
                // Digits beyond the cap are still consumed, so the end position stays right, but
                // they no longer add to the value.
                if (exponente < kTopeExponente) {
                    exponente = exponente * 10 + (texto[j].unicode() - u'0');
                }
                ++j;
            }
            numero.exponente = negativo ? -exponente : exponente;
            i = j;
        }
    }
    return i;
}

bool LeerNumeroEstricto(const QString& texto, NumeroLeido& numero) {
    qsizetype inicio = 0;
    qsizetype fin = texto.size();
    auto blanco = [&](qsizetype i) { return texto[i] == u' ' || texto[i] == u'\t'; };
    while (inicio < fin && blanco(inicio)) ++inicio;
    while (fin > inicio && blanco(fin - 1)) --fin;
    // An empty or all-blank text is no number.
    if (inicio == fin) return false;
    const qsizetype leido = LeerNumero(texto, inicio, numero);
    // The number must reach the end of the trimmed text, so "12abc" and "1 2" fail.
    return leido != inicio && leido == fin;
}

double ComoDoble(const NumeroLeido& numero) {
    const std::size_t primero = numero.digitos.find_first_not_of('0');
    // Leading zeros are dropped. An all-zero number, "-0" included, gives +0.
    if (primero == std::string::npos) return 0.0;  // never -0
    const std::string significativos = numero.digitos.substr(primero);
    const long exponente = numero.exponente - numero.decimales;
    // For example, "12.5" is rewritten as "125e-1", so from_chars performs the one correctly
    // rounded conversion.
    const std::string escrito = significativos + 'e' + std::to_string(exponente);
    double valor = 0.0;
    const auto [fin, error] = std::from_chars(escrito.data(), escrito.data() + escrito.size(),
                                              valor, std::chars_format::scientific);
    if (error == std::errc::result_out_of_range) {
        // On range failure, the count of significant digits plus the exponent gives the decimal
        // order of the number. A positive order means the number is too large and becomes
        // infinity; otherwise it is too small and becomes 0.
        const long magnitud = static_cast<long>(significativos.size()) + exponente;
        valor = magnitud > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return numero.negativo ? -valor : valor;
}

std::optional<qint64> ComoEscalado(const NumeroLeido& numero, int escala) {
    const std::size_t primero = numero.digitos.find_first_not_of('0');
    if (primero == std::string::npos) return 0;
    const std::string d = numero.digitos.substr(primero);
    const long largo = static_cast<long>(d.size());
    // The number of places to move the decimal point after scaling. For "12.345" at scale 4, d is
    // "12345" and desplazamiento is -3+4 = 1, giving 123450.
    const long desplazamiento = numero.exponente - numero.decimales + escala;

    // 10^19 and above never fit in 64 bits.
    constexpr long kMaxCifras = 19;
    unsigned __int128 magnitud = 0;
    if (desplazamiento >= 0) {
        // More than 19 whole digits can never fit in 64 bits.
        if (largo + desplazamiento > kMaxCifras) return std::nullopt;
        for (char c : d) magnitud = magnitud * 10 + static_cast<unsigned>(c - '0');
        for (long k = 0; k < desplazamiento; ++k) magnitud *= 10;
    } else {
        // For example, "0.00015" at scale 4 gives d "15" and desplazamiento -1, so enteras is 1
        // and magnitud is 1. The next digit is '5' with nothing after it, and 1 is odd, so the
        // result rounds to 2.
        const long enteras = largo + desplazamiento;  // digits left of the rounding point
        if (enteras > kMaxCifras) return std::nullopt;
        for (long k = 0; k < enteras; ++k) {
            magnitud = magnitud * 10 + static_cast<unsigned>(d[k] - '0');
        }
        // Digits dropped: compare them with one half. A first dropped digit that lies before the
        // written digits is a 0, so the rest is below one half.
        if (enteras >= 0) {
            const char siguiente = d[enteras];
            const bool restoNoCero = d.find_first_not_of('0', enteras + 1) != std::string::npos;
            if (siguiente > '5' || (siguiente == '5' && (restoNoCero || (magnitud & 1) != 0))) {
                ++magnitud;
            }
        }
    }
    // A negative number may reach 2^63, because -2^63 is the lowest 64-bit value.
    const unsigned __int128 limite =
        static_cast<unsigned __int128>(std::numeric_limits<qint64>::max()) +
        (numero.negativo ? 1 : 0);
    if (magnitud > limite) return std::nullopt;
    if (numero.negativo) {
        // The negation happens in 128 bits, so a magnitude of 2^63 becomes the 64-bit minimum
        // without overflow.
        return static_cast<qint64>(-static_cast<__int128>(magnitud));
    }
    return static_cast<qint64>(magnitud);
}

}  // namespace detalle

}  // namespace margenes
