// The translation of SQL Server batches for the embedded engine and PostgreSQL.
#include "fuzz/comun.h"
#include "platform/db/tsql/tsql.h"

using margenes::db::tsql::Dialecto;
using margenes::db::tsql::Traducir;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
    const QString sql = QString::fromUtf8(margenes::fuzz::Bytes(datos, largo));
    Traducir(sql, Dialecto::SQLite);
    Traducir(sql, Dialecto::PostgreSQL);
    return 0;
}
