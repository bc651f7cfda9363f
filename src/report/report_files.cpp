// Report file resolution: workstation key, plain name, default file, and the warning when a
// configured file is missing.
#include "report/report_files.h"

#include "db/db_dll.h"
#include "db/errors.h"
#include "db/sql_literals.h"
#include "lookup/archivos.h"
#include "platform/db/codigos.h"
#include "platform/ui/ui.h"
#include "runtime/carpeta.h"
#include "runtime/paso.h"
#include "runtime/texto.h"
#include "startup/suite_library.h"

namespace margenes {

namespace {

// Report files are resolved against the resources folder, with a trailing separator, so names are
// appended to it directly.
QString Carpeta() {
    return Util().CarpetaConBarra(CarpetaRecursos());
}

QString ArchivoPredeterminado(const QString& nombre) {
    return Carpeta() + nombre + QStringLiteral(".rpt");
}

// The voucher type `codigo` belongs to the purchases system.
bool EsDeCompras(const QString& codigo) {
    const Valor sistema =
        DB().DatosTabla(QStringLiteral("V_TA_CPTE"), codigo, QStringLiteral("SISTEMA"),
                        QStringLiteral("Codigo"), Valor(8), QString(), true, true);
    // An empty SISTEMA value answers false. Otherwise the trimmed text is compared with "Compras"
    // without regard to case.
    return !sistema.EsVacio() &&
           IgualTexto(Recortar(sistema.ComoTexto()), QStringLiteral("Compras"));
}

}  // namespace

QString ExisteArchivoReporte(QString Archivo, const QString& Nombre) {
    // Each stage runs under Silencioso, so a stage that fails leaves Archivo as it stood and the
    // next stage still runs. This stage only acts when no file was configured.
    Silencioso([&] {
        if (!Archivo.isEmpty()) return;
        Archivo = ArchivoPredeterminado(Nombre);
        if (ExisteArchivo(Archivo)) return;
        // Vouchers: a name like "FA-A" prints with the file of its type, purchases with theirs.
        const int n = static_cast<int>(Nombre.size());
        // guion is the 1-based position of the first '-', or 0 when there is none. For example,
        // "FA-A" has n 4 and guion 3, so it takes Carpeta() & "FA.RPT".
        const int guion = static_cast<int>(Nombre.indexOf(u'-')) + 1;
        // The name matches when a type of 2, 3 or 4 characters is followed by "-" and one more
        // character.
        if ((n == 4 && guion == 3) || (n == 5 && guion == 4) || (n == 6 && guion == 5)) {
            Archivo = Carpeta() + Nombre.left(guion - 1) + QStringLiteral(".RPT");
            if (!ExisteArchivo(Archivo)) Archivo.clear();
        } else {
            Archivo =
                EsDeCompras(Nombre) ? Carpeta() + QStringLiteral("CpteCompras.RPT") : QString();
        }
        if (Archivo.isEmpty()) {
            // This is a second try using only the part before the '-'. For example, "FA-AB" does
            // not match the shape above, so the type "FA" is checked for purchases.
            const QString tipo = guion > 0 ? Nombre.left(guion - 1) : Nombre;
            if (EsDeCompras(tipo)) Archivo = Carpeta() + QStringLiteral("CpteCompras.RPT");
        }
    });
    Silencioso([&] {
        // A bare name gets the folder and extension, so "Lista" becomes Carpeta() & "Lista.rpt".
        // When every fallback left Archivo empty, it becomes Carpeta() & ".rpt", which then fails
        // the existence check below.
        if (!Recortar(Archivo).toUpper().endsWith(QLatin1String(".RPT"))) {
            Archivo = Carpeta() + Archivo + QStringLiteral(".rpt");
        }
    });
    Silencioso([&] {
        // The default file replaces the missing one after the warning. The default is returned
        // without its own existence being checked.
        if (!ExisteArchivo(Archivo)) {
            const QString predeterminado = ArchivoPredeterminado(Nombre);
            ui().MsgBox(QStringLiteral("No se encuentra el Archivo ") + Archivo +
                            QStringLiteral(" (") + Nombre + QStringLiteral(")") +
                            QStringLiteral(" por favor verifique la configuración de Reportes") +
                            QStringLiteral("\r\n") +
                            QStringLiteral(" Se tomara en su lugar el formulario ") +
                            predeterminado,
                        estilo::kOk | estilo::kCritico, QStringLiteral("Aviso al Operador"));
            Archivo = predeterminado;
        }
    });
    return Archivo;
}

QString NombreReporte(QString& Nombre, const QString& Opcion, const QStringList* Archivos,
                      const QString& Comprobante) {
    QString resultado;
    QString nombreOriginal;
    db::Recordset rs;
    bool resuelto = false;
    // `resultado` is set only when a row is found. Both lookups share `rs`, which is closed once
    // at the end.
    auto buscar = [&](const QString& clave) {
        QString sql = QStringLiteral("SELECT * FROM TA_REPORTES  with(nolock)  WHERE NOMBRE = ") +
                      TextoSql(Recortar(clave));
        DB().AbrirRecordset(sql, rs, nullptr, db::kCursorForwardOnly, db::kLockReadOnly, -1, true);
        if (rs.State() == db::kStateOpen && !rs.Eof()) {
            resultado = ExisteArchivoReporte(
                Util().SinNulo(rs[QStringLiteral("Archivo")]).ComoTexto(), nombreOriginal);
            resuelto = true;
        }
    };
    const Tratamiento trata = TratamientoGeneral();
    const char* rutina = "NombreReporte$";
    // When the user chooses to leave, each step returns `resultado` as it stands, which is empty
    // unless a lookup already succeeded.
    if (!Paso(trata, rutina, [&] { nombreOriginal = Nombre; })) return resultado;
    if (!Paso(trata, rutina, [&] {
            // The workstation's own row wins over the plain name's.
            if (Recortar(Opcion).isEmpty()) {
                // The caller's `Nombre` becomes, for example, "EQUIPO|usuario|Margenes". This only
                // happens when `Opcion` is blank.
                Nombre = Equipo().NombreEquipo() + u'|' + Equipo().UsuarioWindows() + u'|' + Nombre;
            }
        })) {
        return resultado;
    }
    if (!Paso(trata, rutina, [&] { buscar(Nombre); })) return resultado;
    // The lookup by plain name also runs after the first lookup failed and the user chose Ignore,
    // because `resuelto` is still false then.
    if (!resuelto && !Paso(trata, rutina, [&] { buscar(nombreOriginal); })) return resultado;
    if (!resuelto && !Paso(trata, rutina,
                           [&] { resultado = ExisteArchivoReporte(QString(), nombreOriginal); })) {
        return resultado;
    }
    // The close step's answer is ignored, so the resolved file is returned either way.
    Paso(trata, rutina, [&] { DB().CierraRecordset(rs); });
    Q_UNUSED(Archivos);
    Q_UNUSED(Comprobante);
    return resultado;
}

}  // namespace margenes
