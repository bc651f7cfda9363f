/*
 * Reads and writes the fixed-width lookup-definition file. Each record is four Latin-1 text fields
 * at offsets derived from their widths, followed by CR LF. Registro and DesdeRegistro convert
 * between a MascaraConsulta and those bytes. CrearMascarasConsultas appends the built-in catalogue
 * through Registro, and BuscarMascara scans the file one record at a time through DesdeRegistro.
 */
#include "lookup/definiciones.h"

#include <QFile>

#include "lookup/lib_clscons3.h"
#include "runtime/error_ejecucion.h"
#include "runtime/texto.h"
#include "startup/suite_library.h"

namespace margenes {

namespace {

constexpr int kAnchoEntidad = 100;
constexpr int kAnchoTabla = 100;
constexpr int kAnchoCampos = 500;
constexpr int kAnchoFiltro = 500;
// Offsets follow from the widths: Tabla at 100, Campos at 200, Filtro at 700, and the text ends at
// 1200; the two bytes of CR LF make the 1202 that the assertion checks.
constexpr int kPosTabla = kAnchoEntidad;
constexpr int kPosCampos = kPosTabla + kAnchoTabla;
constexpr int kPosFiltro = kPosCampos + kAnchoCampos;
constexpr int kPosFin = kPosFiltro + kAnchoFiltro;
static_assert(kPosFin + 2 == MascaraConsulta::kLongitud);

constexpr long kErrorAccesoArchivo = 75;  // path/file access error

// A fixed-width text field: left-aligned, blank-filled, cut at its width.
QByteArray Ancho(const QString& texto, int ancho) {
    // A longer text loses its tail; a shorter one is padded with blanks, so every field is exactly
    // `ancho` bytes and the offsets hold.
    QByteArray bytes = texto.toLatin1().left(ancho);
    bytes.append(ancho - bytes.size(), ' ');
    return bytes;
}

QString Trozo(const QByteArray& registro, int pos, int ancho) {
    // mid returns fewer bytes, or none, past the end of a short record; no trimming is done here.
    return QString::fromLatin1(registro.mid(pos, ancho));
}

// Stored fields may carry the bytes 0 and 255 of records written by other programs.
QString Limpio(const QString& campo) {
    // Both odd characters are cleaned out before trimming, so a field padded with either one still
    // compares equal to the bare name.
    return Recortar(Util().LimpiarCampo(campo, QChar(0), QChar(255)));
}

struct Predeterminada {
    const char* entidad;
    const char* tabla;
    const char* campos;
};

const Predeterminada kCatalogo[] = {
    {"ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|"},
    {"CLIENTES", "VT_CLIENTES", "|RAZON_SOCIAL|CODIGO|CONTACTO|"},
    {"PROVEEDORES", "VT_PROVEEDORES", "|RAZON_SOCIAL|CODIGO|"},
    {"CONTACTOS", "MA_CONTACTOS", "|Nombre_y_Apellido|Domicilio|Localidad|Telefono|"},
    {"VENDEDORES", "V_TA_VENDEDORES", "|NOMBRE|IDVENDEDOR|"},
    {"TECNICOS", "V_TA_TECNICOS", "|NOMBRE|IDTECNICO|"},
    {"MANTENIMIENTOS", "V_MA_MANTENIMIENTOS", "|DESCRIPCION|CODIGO|"},
    {"CUENTAS", "MA_CUENTAS", "|DESCRIPCION|CODIGO|"},
    {"TAREAS", "V_TA_Tareas", "|Descripcion|IdTarea|"},
    {"UnidadNegocio", "V_TA_UnidadNegocio", "|Descripcion|Codigo|"},
    {"DEPOSITO", "V_TA_DEPOSITO", "|Descripcion|IdDeposito|"},
};

}  // namespace

QByteArray MascaraConsulta::Registro() const {
    QByteArray registro;
    registro.reserve(kLongitud);
    registro += Ancho(Entidad, kAnchoEntidad);
    registro += Ancho(Tabla, kAnchoTabla);
    registro += Ancho(Campos, kAnchoCampos);
    registro += Ancho(Filtro, kAnchoFiltro);
    registro += "\r\n";
    return registro;
}

MascaraConsulta MascaraConsulta::DesdeRegistro(const QByteArray& registro) {
    MascaraConsulta m;
    // Fields come back with their blank padding; BuscarMascara cleans only the ones it compares or
    // uses.
    m.Entidad = Trozo(registro, 0, kAnchoEntidad);
    m.Tabla = Trozo(registro, kPosTabla, kAnchoTabla);
    m.Campos = Trozo(registro, kPosCampos, kAnchoCampos);
    m.Filtro = Trozo(registro, kPosFiltro, kAnchoFiltro);
    return m;
}

void CrearMascarasConsultas() {
    QFile archivo(Consultas().gRutaMascaraConsultas);
    // ReadWrite opens an existing file without truncating it, and creates it when missing.
    if (!archivo.open(QIODevice::ReadWrite)) {
        throw ErrorEjecucion(kErrorAccesoArchivo, archivo.errorString(),
                             Consultas().gRutaMascaraConsultas);
    }
    for (const Predeterminada& p : kCatalogo) {
        MascaraConsulta m;
        m.Entidad = Recortar(QString::fromLatin1(p.entidad));
        m.Tabla = QString::fromLatin1(p.tabla);
        m.Campos = Recortar(QString::fromLatin1(p.campos));
        // Appended after whatever the file holds (a partial last record is overwritten).
        const qint64 numero = archivo.size() / MascaraConsulta::kLongitud + 1;
        const QByteArray registro = m.Registro();
        if (!archivo.seek((numero - 1) * MascaraConsulta::kLongitud) ||
            archivo.write(registro) != registro.size()) {
            throw ErrorEjecucion(kErrorAccesoArchivo, archivo.errorString(),
                                 Consultas().gRutaMascaraConsultas);
        }
    }
    archivo.close();
}

std::optional<MascaraConsulta> BuscarMascara(const QString& archivo, const QString& tabla) {
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QString buscada = Recortar(tabla);
    for (;;) {
        const QByteArray registro = f.read(MascaraConsulta::kLongitud);
        // A short read, at the end of the file or on a partial last record, ends the search with
        // nothing found.
        if (registro.size() < MascaraConsulta::kLongitud) return std::nullopt;
        MascaraConsulta m = MascaraConsulta::DesdeRegistro(registro);
        // Records whose Tabla does not match are skipped without cleaning their other fields.
        if (!IgualTexto(Limpio(m.Tabla), buscada)) continue;
        m.Tabla = Limpio(m.Tabla);
        m.Filtro = Limpio(m.Filtro);
        return m;
    }
}

}  // namespace margenes
