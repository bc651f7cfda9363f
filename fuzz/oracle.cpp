// The Oracle translation of the statements the program writes, and the rewriting of the
// restricted views, as they run on an Oracle connection of a user who is no administrator.
#include "db/db_dll.h"
#include "db/dialect.h"
#include "fuzz/comun.h"
#include "runtime/error_ejecucion.h"

namespace {

const QString kOracle =
    QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=u;Password=p;");

// An instance of the database class on an Oracle connection text; nothing is opened.
margenes::DB_Dll& Oracle() {
    static margenes::DB_Dll d;
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
    const QString sql = QString::fromUtf8(margenes::fuzz::Bytes(datos, largo));
    margenes::DB_Dll& d = Oracle();
    d.gConnString = kOracle;
    d.gEsAdmin = false;
    margenes::DB().gConnString = kOracle;
    // A text the translation cannot take is refused with "invalid procedure call", as the
    // program's error treatment expects; anything else escaping is a fault.
    try {
        d.ORACLE_Dicc(d.SS_TSinonimos(sql));
    } catch (const margenes::ErrorEjecucion&) {
    }
    try {
        margenes::ConvierteTop(sql);
    } catch (const margenes::ErrorEjecucion&) {
    }
    return 0;
}
