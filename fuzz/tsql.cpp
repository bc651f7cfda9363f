// The translation of SQL Server batches for the embedded engine and PostgreSQL.
#include "platform/db/tsql/tsql.h"
#include "fuzz/comun.h"

using margenes::db::tsql::Dialecto;
using margenes::db::tsql::Sentencia;
using margenes::db::tsql::Traducir;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
    const QString sql = QString::fromUtf8(margenes::fuzz::Bytes(datos, largo));
    for (const Dialecto dialecto : {Dialecto::SQLite, Dialecto::PostgreSQL}) {
        for (const Sentencia& s : Traducir(sql, dialecto)) {
            // Blank statements give no Sentencia.
            MARGENES_FUZZ_CUMPLE(!s.texto.trimmed().isEmpty());
        }
    }
    return 0;
}
