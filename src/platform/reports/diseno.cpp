/*
 * Turns a report layout file into a Diseno. LeerDiseno checks that the file exists, caps its size
 * and parses the JSON, reporting syntax faults by line and column in Spanish, and then Interpretar
 * reads the root object one section at a time. Objeto wraps each JSON object together with its
 * path from the root, so every typed read either returns a value or throws FallaDiseno naming the
 * part. Each Objeto made from the root shares one registry pointer, so every expression read
 * through Expresion is added to Diseno::expresiones in the order it is read. LeerDiseno turns a
 * FallaDiseno into an ErrorEjecucion that names the file.
 */
#include "platform/reports/diseno.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "runtime/error_ejecucion.h"
#include "runtime/texto.h"

namespace margenes::reportes {

namespace {

// Source name given to every ErrorEjecucion raised by LeerDiseno.
const QString kOrigen = QStringLiteral("MotorReportes");
// "formato" must equal this text exactly; the comparison is case-sensitive.
const QString kFormato = QStringLiteral("margenes-reporte");
// Checked against the file size before readAll, so a larger file is rejected without being read.
constexpr qint64 kMaxTamanoDiseno = 16 * 1024 * 1024;

// A fault in the file's content, with the path of the part ("columnas[2].ancho").
struct FallaDiseno {
    // The message without the file name; LeerDiseno adds the file and drops a trailing period.
    QString texto;
};

// Every content check fails through here. Because it never returns, LeerAlineacion and Textos can
// end after calling it without a return statement.
[[noreturn]] void Fallar(const QString& texto) {
    throw FallaDiseno{texto};
}

// Reads the parts of one JSON object, naming them by their path in faults.
class Objeto {
  public:
    // ruta is this object's path from the root and is empty for the root itself. registro points
    // at the Diseno::expresiones being filled, and every child made by Hijo and Lista receives the
    // same pointer.
    Objeto(QJsonObject objeto, QString ruta, QList<QPair<QString, Formula>>* registro)
        : o_(std::move(objeto)), ruta_(std::move(ruta)), registro_(registro) {}

    // A key "margen_mm" under path "pagina" gives "pagina.margen_mm"; at the root it gives just
    // "margen_mm".
    QString Ruta(const QString& clave) const {
        return ruta_.isEmpty() ? clave : ruta_ + u'.' + clave;
    }
    bool Tiene(const QString& clave) const { return o_.contains(clave); }

    // An absent key gives predeterminado unless it is required. A present value that is not a
    // string, including JSON null, fails. An empty string is accepted.
    QString Texto(const QString& clave, const QString& predeterminado = QString(),
                  bool requerido = false) const {
        const QJsonValue v = o_.value(clave);
        if (v.isUndefined()) {
            if (requerido) Fallar(QStringLiteral("falta \"%1\"").arg(Ruta(clave)));
            return predeterminado;
        }
        if (!v.isString()) Fallar(QStringLiteral("\"%1\" debe ser un texto").arg(Ruta(clave)));
        return v.toString();
    }
    // Also rejects text made only of blanks, but returns the text untrimmed.
    QString Requerido(const QString& clave) const {
        const QString t = Texto(clave, QString(), true);
        if (t.trimmed().isEmpty()) Fallar(QStringLiteral("\"%1\" está vacío").arg(Ruta(clave)));
        return t;
    }
    // Only an absent key takes the default, and the default is not range-checked. The bounds are
    // inclusive. Fractions are kept; callers that need an int truncate, so "decimales": 2.7
    // becomes 2.
    double Numero(const QString& clave, double predeterminado, double minimo, double maximo) const {
        const QJsonValue v = o_.value(clave);
        if (v.isUndefined()) return predeterminado;
        if (!v.isDouble()) Fallar(QStringLiteral("\"%1\" debe ser un número").arg(Ruta(clave)));
        const double n = v.toDouble();
        if (n < minimo || n > maximo) {
            Fallar(QStringLiteral("\"%1\" debe estar entre %2 y %3")
                       .arg(Ruta(clave))
                       .arg(minimo)
                       .arg(maximo));
        }
        return n;
    }
    // Only JSON true and false are accepted; 0, 1 and "true" fail.
    bool Logico(const QString& clave, bool predeterminado) const {
        const QJsonValue v = o_.value(clave);
        if (v.isUndefined()) return predeterminado;
        if (!v.isBool()) Fallar(QStringLiteral("\"%1\" debe ser true o false").arg(Ruta(clave)));
        return v.toBool();
    }
    // Returns nullopt only when the key is absent and not required. The child's path extends this
    // one.
    std::optional<Objeto> Hijo(const QString& clave, bool requerido = false) const {
        const QJsonValue v = o_.value(clave);
        if (v.isUndefined()) {
            if (requerido) Fallar(QStringLiteral("falta \"%1\"").arg(Ruta(clave)));
            return std::nullopt;
        }
        if (!v.isObject()) Fallar(QStringLiteral("\"%1\" debe ser un objeto").arg(Ruta(clave)));
        return Objeto(v.toObject(), Ruta(clave), registro_);
    }
    // The objects of an array, each with its path.
    QList<Objeto> Lista(const QString& clave, bool requerido = false) const {
        const QJsonValue v = o_.value(clave);
        if (v.isUndefined()) {
            if (requerido) Fallar(QStringLiteral("falta \"%1\"").arg(Ruta(clave)));
            return {};
        }
        if (!v.isArray()) Fallar(QStringLiteral("\"%1\" debe ser una lista").arg(Ruta(clave)));
        QList<Objeto> lista;
        const QJsonArray a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            // The third element of "columnas" gets the path "columnas[2]".
            const QString ruta = QStringLiteral("%1[%2]").arg(Ruta(clave)).arg(i);
            if (!a[i].isObject()) Fallar(QStringLiteral("\"%1\" debe ser un objeto").arg(ruta));
            lista.append(Objeto(a[i].toObject(), ruta, registro_));
        }
        // A required list fails both when it is absent and when it is empty.
        if (requerido && lista.isEmpty()) {
            Fallar(QStringLiteral("\"%1\" no tiene elementos").arg(Ruta(clave)));
        }
        return lista;
    }
    // An absent key or an empty array gives an empty list, so callers that need entries check for
    // themselves. A value that is not an array fails. So does an array with any element that is
    // not a string: the loop stops at the first such element and the size comparison catches the
    // shortfall.
    QStringList Textos(const QString& clave) const {
        const QJsonValue v = o_.value(clave);
        if (v.isUndefined()) return {};
        QStringList lista;
        if (v.isArray()) {
            for (const QJsonValue& e : v.toArray()) {
                if (!e.isString()) break;
                lista << e.toString();
            }
            if (lista.size() == v.toArray().size()) return lista;
        }
        Fallar(QStringLiteral("\"%1\" debe ser una lista de textos").arg(Ruta(clave)));
    }
    // Raw access, used to walk the free-form keys of "formulas".
    const QJsonObject& Json() const { return o_; }

    // An expression of the formula language; its faults name the part.
    Formula Expresion(const QString& clave, bool requerido = false) const {
        // An optional key that is absent parses as empty text. Passing the path as Analizar's name
        // makes an ErrorFormula message name the part. Every call that returns adds exactly one
        // registry entry under that path, even for an absent optional key.
        const QString texto = requerido ? Requerido(clave) : Texto(clave);
        Formula f;
        try {
            f = Analizar(Ruta(clave), texto);
        } catch (const ErrorFormula& e) {
            Fallar(e.Texto());
        }
        registro_->append({Ruta(clave), f});
        return f;
    }

  private:
    QJsonObject o_;
    QString ruta_;
    QList<QPair<QString, Formula>>* registro_;
};

// A missing or empty "alineacion" gives the default. Other texts are matched with IgualTexto, and
// anything that is not one of the three names fails.
Alineacion LeerAlineacion(const Objeto& o, Alineacion predeterminada) {
    const QString a = o.Texto(QStringLiteral("alineacion"));
    if (a.isEmpty()) return predeterminada;
    if (IgualTexto(a, QStringLiteral("izquierda"))) return Alineacion::Izquierda;
    if (IgualTexto(a, QStringLiteral("centro"))) return Alineacion::Centro;
    if (IgualTexto(a, QStringLiteral("derecha"))) return Alineacion::Derecha;
    Fallar(QStringLiteral("\"%1\" debe ser izquierda, centro o derecha")
               .arg(o.Ruta(QStringLiteral("alineacion"))));
}

// The name is trimmed before it is checked and is returned trimmed, so " clientes " gives
// "clientes".
QString Identificador(const Objeto& o, const QString& clave) {
    const QString t = o.Requerido(clave).trimmed();
    if (!EsIdentificador(t)) {
        Fallar(QStringLiteral("\"%1\" no es un nombre válido: %2").arg(o.Ruta(clave), t));
    }
    return t;
}

// "table.field" with both parts plain names.
QString CampoCalificado(const Objeto& o, const QString& clave, const QString& texto) {
    // The text is split at every '.', so "a.b.c" has three parts and fails. The text is passed
    // apart from the key so that each entry of the "orden" list is checked while faults name the
    // list's path.
    const QStringList partes = texto.trimmed().split(u'.');
    if (partes.size() != 2 || !EsIdentificador(partes[0]) || !EsIdentificador(partes[1])) {
        Fallar(QStringLiteral("\"%1\" debe ser tabla.campo: %2").arg(o.Ruta(clave), texto));
    }
    return texto.trimmed();
}

// An absent list gives no texts. Each entry needs a non-blank "texto", and its alignment defaults
// to left.
QList<TextoUbicado> LeerTextos(const Objeto& padre, const QString& clave) {
    QList<TextoUbicado> lista;
    for (const Objeto& o : padre.Lista(clave)) {
        lista.append(
            {o.Expresion(QStringLiteral("texto"), true), LeerAlineacion(o, Alineacion::Izquierda)});
    }
    return lista;
}

QString PosicionJson(const QByteArray& contenido, int desplazamiento) {
    int linea = 1, columna = 1;
    for (int i = 0; i < desplazamiento && i < contenido.size(); ++i) {
        if (contenido[i] == '\n') {
            ++linea;
            columna = 1;
        } else if ((static_cast<unsigned char>(contenido[i]) & 0xC0) != 0x80) {
            ++columna;
        }
    }
    return QStringLiteral("línea %1, columna %2").arg(linea).arg(columna);
}

// Qt's own texts are English; the user reads these.
QString FaltaJson(QJsonParseError::ParseError error) {
    // NoError has no text of its own. It and any value not listed fall through to "error N".
    switch (error) {
        case QJsonParseError::NoError:
            break;
        case QJsonParseError::UnterminatedObject:
            return QStringLiteral("falta cerrar un objeto");
        case QJsonParseError::MissingNameSeparator:
            return QStringLiteral("falta ':' después de un nombre");
        case QJsonParseError::UnterminatedArray:
            return QStringLiteral("falta cerrar una lista");
        case QJsonParseError::MissingValueSeparator:
            return QStringLiteral("falta ',' entre dos valores");
        case QJsonParseError::IllegalValue:
            return QStringLiteral("hay un valor no válido");
        case QJsonParseError::TerminationByNumber:
            return QStringLiteral("el documento termina dentro de un número");
        case QJsonParseError::IllegalNumber:
            return QStringLiteral("hay un número no válido");
        case QJsonParseError::IllegalEscapeSequence:
            return QStringLiteral("hay una secuencia de escape no válida");
        case QJsonParseError::IllegalUTF8String:
            return QStringLiteral("hay un texto que no es UTF-8 válido");
        case QJsonParseError::UnterminatedString:
            return QStringLiteral("falta cerrar un texto");
        case QJsonParseError::MissingObject:
            return QStringLiteral("se esperaba un objeto");
        case QJsonParseError::DeepNesting:
            return QStringLiteral("anida demasiados niveles");
        case QJsonParseError::DocumentTooLarge:
            return QStringLiteral("el documento es demasiado grande");
        case QJsonParseError::GarbageAtEnd:
            return QStringLiteral("hay texto después del final del documento");
    }
    return QStringLiteral("error %1").arg(static_cast<int>(error));
}

// Sections are read in a fixed order that the checks rely on. Joins are checked against the tables
// read before them. The columns are complete before "totales" refers to them. Within a column,
// "numero" is read before the alignment whose default depends on it.
Diseno Interpretar(const QJsonObject& raiz, const QString& archivo) {
    Diseno d;
    const Objeto r(raiz, QString(), &d.expresiones);
    d.archivo = archivo;
    // Required, and compared exactly.
    if (r.Texto(QStringLiteral("formato"), QString(), true) != kFormato) {
        Fallar(QStringLiteral("\"formato\" debe ser \"%1\"").arg(kFormato));
    }
    // A missing version reads as 0 and fails; only exactly 1 passes.
    if (r.Numero(QStringLiteral("version"), 0, 0, 1000) != 1) {
        Fallar(QStringLiteral("\"version\" debe ser 1"));
    }
    // Defaults to the file name without its last extension: "ventas.mes.rpt" gives "ventas.mes".
    d.nombre = r.Texto(QStringLiteral("nombre"), QFileInfo(archivo).completeBaseName());

    // Optional; each key that is absent keeps Diseno's initial value.
    if (const auto p = r.Hijo(QStringLiteral("pagina"))) {
        // Lowercased before the check, so "Vertical" is accepted and stored as "vertical".
        d.orientacion = p->Texto(QStringLiteral("orientacion"), d.orientacion).toLower();
        if (d.orientacion != QLatin1String("vertical") &&
            d.orientacion != QLatin1String("horizontal") &&
            d.orientacion != QLatin1String("automatica")) {
            Fallar(
                QStringLiteral("\"pagina.orientacion\" debe ser vertical, horizontal o "
                               "automatica"));
        }
        d.margenMm = p->Numero(QStringLiteral("margen_mm"), d.margenMm, 0, 50);
        d.fuente = p->Texto(QStringLiteral("fuente"), d.fuente);
        d.puntos = p->Numero(QStringLiteral("puntos"), d.puntos, 4, 24);
        d.idioma = p->Texto(QStringLiteral("idioma"), d.idioma);
    }

    // With requerido set, Hijo either returns an object or throws, so the dereference always has a
    // value.
    const Objeto datos = *r.Hijo(QStringLiteral("datos"), true);
    d.tabla = Identificador(datos, QStringLiteral("tabla"));
    // The tables available so far, starting with the base table, compared without regard to case.
    // With base "ventas", a join on clientes with igual_a "ventas.cliente" passes. A later join on
    // "ventas" fails as a repeat, and one pointing at a table that is not yet known fails as well.
    QStringList conocidas{d.tabla};
    for (const Objeto& u : datos.Lista(QStringLiteral("uniones"))) {
        Union un;
        un.tabla = Identificador(u, QStringLiteral("tabla"));
        un.campo = Identificador(u, QStringLiteral("campo"));
        un.igualA =
            CampoCalificado(u, QStringLiteral("igual_a"), u.Requerido(QStringLiteral("igual_a")));
        if (conocidas.contains(un.tabla, Qt::CaseInsensitive)) {
            Fallar(QStringLiteral("la tabla %1 aparece dos veces en \"datos\"").arg(un.tabla));
        }
        // The table part of "tabla.campo".
        const QString otra = un.igualA.section(u'.', 0, 0);
        if (!conocidas.contains(otra, Qt::CaseInsensitive)) {
            Fallar(QStringLiteral("\"%1\" nombra la tabla %2, que no está antes en \"datos\"")
                       .arg(u.Ruta(QStringLiteral("igual_a")), otra));
        }
        conocidas << un.tabla;
        d.uniones.append(un);
    }
    // Every entry must be table.field. A fault names the list's path, not the entry's index.
    for (const QString& campo : datos.Textos(QStringLiteral("orden"))) {
        d.orden << CampoCalificado(datos, QStringLiteral("orden"), campo);
    }

    // Each key must be a plain name with a text value. The text is parsed only to check it and is
    // stored as text, the default; it is not added to the expression registry.
    if (const auto f = r.Hijo(QStringLiteral("formulas"))) {
        for (auto it = f->Json().begin(); it != f->Json().end(); ++it) {
            if (!EsIdentificador(it.key())) {
                Fallar(QStringLiteral("\"formulas\" tiene un nombre no válido: %1").arg(it.key()));
            }
            const QString texto = f->Texto(it.key());
            try {
                Analizar(it.key(), texto);
            } catch (const ErrorFormula& e) {
                Fallar(e.Texto());
            }
            d.formulas.append({it.key(), texto});
        }
    }
    // Each lookup needs three names and a non-empty "mostrar" of plain names. Its "valor" is a
    // required expression, and the separator defaults to " - ".
    for (const Objeto& b : r.Lista(QStringLiteral("busquedas"))) {
        Busqueda busqueda;
        busqueda.nombre = Identificador(b, QStringLiteral("nombre"));
        busqueda.tabla = Identificador(b, QStringLiteral("tabla"));
        busqueda.clave = Identificador(b, QStringLiteral("clave"));
        busqueda.mostrar = b.Textos(QStringLiteral("mostrar"));
        if (busqueda.mostrar.isEmpty()) {
            Fallar(QStringLiteral("falta \"%1\"").arg(b.Ruta(QStringLiteral("mostrar"))));
        }
        for (const QString& m : busqueda.mostrar) {
            if (!EsIdentificador(m)) {
                Fallar(QStringLiteral("\"%1\" no es un nombre válido: %2")
                           .arg(b.Ruta(QStringLiteral("mostrar")), m));
            }
        }
        busqueda.separador = b.Texto(QStringLiteral("separador"), QStringLiteral(" - "));
        busqueda.valor = b.Expresion(QStringLiteral("valor"), true);
        d.busquedas.append(busqueda);
    }

    if (const auto e = r.Hijo(QStringLiteral("encabezado"))) {
        d.banda = LeerTextos(*e, QStringLiteral("banda"));
        d.titulo = e->Expresion(QStringLiteral("titulo"));
        // Each datum needs a non-blank label and a value. "visible" is an optional expression.
        for (const Objeto& o : e->Lista(QStringLiteral("datos"))) {
            d.datos.append({o.Requerido(QStringLiteral("etiqueta")),
                            o.Expresion(QStringLiteral("valor"), true),
                            o.Expresion(QStringLiteral("visible"))});
        }
        // 1 to 4 columns, default 2, truncated to an int.
        d.columnasDatos = static_cast<int>(e->Numero(QStringLiteral("columnas_datos"), 2, 1, 4));
    }
    // "valor" and "encabezado" are required and "pie" is optional. The CSV heading defaults to
    // "Grupo".
    if (const auto g = r.Hijo(QStringLiteral("grupo"))) {
        GrupoDiseno grupo;
        grupo.valor = g->Expresion(QStringLiteral("valor"), true);
        grupo.encabezado = g->Expresion(QStringLiteral("encabezado"), true);
        grupo.pie = g->Expresion(QStringLiteral("pie"));
        grupo.columnaCsv = g->Texto(QStringLiteral("columna_csv"), QStringLiteral("Grupo"));
        d.grupo = grupo;
    }

    // Required with at least one entry. Ids must differ under IgualTexto, and each new id is
    // checked against every column read before it.
    for (const Objeto& c : r.Lista(QStringLiteral("columnas"), true)) {
        ColumnaDiseno col;
        col.id = Identificador(c, QStringLiteral("id"));
        for (const ColumnaDiseno& otra : d.columnas) {
            if (IgualTexto(otra.id, col.id)) {
                Fallar(QStringLiteral("la columna \"%1\" aparece dos veces").arg(col.id));
            }
        }
        col.titulo = c.Expresion(QStringLiteral("titulo"));
        col.expresion = c.Expresion(QStringLiteral("expresion"), true);
        // The default of 20 comes from ColumnaDiseno; the allowed range is 3 to 400.
        col.anchoMm = c.Numero(QStringLiteral("ancho_mm"), col.anchoMm, 3, 400);
        col.expandir = c.Logico(QStringLiteral("expandir"), false);
        col.numero = c.Logico(QStringLiteral("numero"), false);
        col.alineacion =
            LeerAlineacion(c, col.numero ? Alineacion::Derecha : Alineacion::Izquierda);
        col.decimales = static_cast<int>(c.Numero(QStringLiteral("decimales"), 2, 0, 4));
        col.miles = c.Logico(QStringLiteral("miles"), true);
        col.negativosEnRojo = c.Logico(QStringLiteral("negativos_en_rojo"), false);
        col.visible = c.Expresion(QStringLiteral("visible"));
        d.columnas.append(col);
    }
    // True only for an id that names a column marked "numero"; the first column with a matching id
    // decides.
    const auto columnaExiste = [&](const QString& id) {
        for (const ColumnaDiseno& c : d.columnas) {
            if (IgualTexto(c.id, id)) return c.numero;
        }
        return false;
    };
    // "tipo" defaults to suma. A margin total also needs "precio" and "costo". For a sum those
    // stay empty and the check below skips them.
    for (const Objeto& t : r.Lista(QStringLiteral("totales"))) {
        TotalDiseno total;
        total.columna = Identificador(t, QStringLiteral("columna"));
        const QString tipo = t.Texto(QStringLiteral("tipo"), QStringLiteral("suma"));
        if (IgualTexto(tipo, QStringLiteral("suma"))) {
            total.tipo = TotalDiseno::Tipo::Suma;
        } else if (IgualTexto(tipo, QStringLiteral("margen"))) {
            total.tipo = TotalDiseno::Tipo::Margen;
            total.precio = Identificador(t, QStringLiteral("precio"));
            total.costo = Identificador(t, QStringLiteral("costo"));
        } else {
            Fallar(QStringLiteral("\"%1\" debe ser suma o margen")
                       .arg(t.Ruta(QStringLiteral("tipo"))));
        }
        for (const QString& id : {total.columna, total.precio, total.costo}) {
            if (!id.isEmpty() && !columnaExiste(id)) {
                Fallar(QStringLiteral("\"%1\" nombra la columna \"%2\", que no es una columna "
                                      "numérica del reporte")
                           .arg(t.Ruta(QStringLiteral("columna")), id));
            }
        }
        d.totales.append(total);
    }
    if (const auto p = r.Hijo(QStringLiteral("pie_reporte"))) {
        d.pieReporte = p->Expresion(QStringLiteral("texto"));
        // A plain text, not an expression, so it is not parsed or registered.
        d.sinFilas = p->Texto(QStringLiteral("sin_filas"));
    }
    if (const auto p = r.Hijo(QStringLiteral("pie_pagina"))) {
        d.piePagina = LeerTextos(*p, QStringLiteral("textos"));
    }
    return d;
}

}  // namespace

// ASCII letters, digits and "_" only, not starting with a digit: "_x1" passes and "1x" fails. The
// pattern is compiled once.
bool EsIdentificador(const QString& nombre) {
    static const QRegularExpression patron(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return patron.match(nombre).hasMatch();
}

// The steps run in order: existence, open, size, JSON syntax, an object at the root, and then the
// content.
Diseno LeerDiseno(const QString& archivo) {
    QFile f(archivo);
    // Also false for a directory, which is reported as a missing file.
    if (!QFileInfo(archivo).isFile()) {
        throw ErrorEjecucion(err::kArchivoNoEncontrado,
                             QStringLiteral("No se encuentra el archivo de reporte \"%1\".")
                                 .arg(QDir::toNativeSeparators(archivo)),
                             kOrigen);
    }
    // Builds the error but does not throw it; each caller throws what it returns.
    const auto noValido = [&](const QString& falla) {
        return ErrorEjecucion(err::kLlamadaNoValida,
                              QStringLiteral("El archivo de reporte \"%1\" no es válido: %2.")
                                  .arg(QDir::toNativeSeparators(archivo), falla),
                              kOrigen);
    };
    if (!f.open(QIODevice::ReadOnly)) {
        throw noValido(QStringLiteral("no se puede leer (%1)").arg(f.errorString()));
    }
    // A layout is a few kilobytes; anything this large is not one, and is not read whole.
    if (f.size() > kMaxTamanoDiseno) {
        throw noValido(QStringLiteral("tiene más de %1 MiB").arg(kMaxTamanoDiseno / (1024 * 1024)));
    }
    const QByteArray contenido = f.readAll();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(contenido, &error);
    if (error.error != QJsonParseError::NoError) {
        throw noValido(QStringLiteral("no es un documento JSON correcto en la %1 (%2)")
                           .arg(PosicionJson(contenido, error.offset), FaltaJson(error.error)));
    }
    // A JSON array at the root parses without error but is rejected here.
    if (!doc.isObject()) throw noValido(QStringLiteral("el documento JSON debe ser un objeto"));
    try {
        return Interpretar(doc.object(), archivo);
    } catch (const FallaDiseno& falla) {
        QString texto = falla.texto;
        // Dropped because noValido's message adds its own closing period.
        if (texto.endsWith(u'.')) texto.chop(1);
        throw noValido(texto);
    }
}

}  // namespace margenes::reportes
