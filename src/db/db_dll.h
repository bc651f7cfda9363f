#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "runtime/error_ejecucion.h"
#include "runtime/valor.h"

namespace margenes {

// The one class through which the program talks to the database. An instance owns one
// connection (gCnn), the parameters it was opened with, and the operations that open it, reopen
// it after a loss, and open and close recordsets on it. The program keeps two instances, DB()
// and DBEstadisticas(). Its members are split by concern over the files of src/db.
class DB_Dll {
  public:
    DB_Dll();
    ~DB_Dll();

    // ---- Public variables, in declaration order ----------------------------------------------
    bool gOpenFlag = false;
    Valor gIgnoraPassWord;  // read as Boolean, Null = false
    db::Connection gCnn;
    std::shared_ptr<db::Recordset> glrcs;
    Valor gCursorLocation;
    QString gProveedor;
    QString gDsn;
    QString gServidor;
    QString gDBName;
    QString gUsuario;
    bool gEsAdmin = false;
    QString gUserPassWord;
    QString gConnString;
    QString gExtended;
    QString gLogErr;
    int gKXTimeOut = 0;

    // Provider names.
    static QString pSQLOLEDB() { return QStringLiteral("SQLOLEDB"); }
    static QString pJETOLEDB40() { return QStringLiteral("Microsoft.Jet.OLEDB.4.0"); }
    static QString pJETOLEDB35() { return QStringLiteral("Microsoft.Jet.OLEDB.3.51"); }

    // ---- Connection and recordsets (db_dll.cpp) ----------------------------------------------
    void OpenServerADODB(bool PideParametrosSQL, long lCursor, QString& ConnString,
                         bool ValidaAdmin, bool MuestraError);
    void ReintentaConectar();
    void OpenLocalADODB(QString& ConnString, const QString& CadenaID, const QString& CadenaPWD);
    // CursorType, LockType and Options are handed to the recordset unchanged. SentenciaSQL
    // receives its synonym-rewritten form.
    void AbrirRecordset(QString& SentenciaSQL, db::Recordset& Lrcs,
                        db::Connection* Conexionactiva = nullptr, int CursorType = -1,
                        int LockType = -1, long Options = -1, bool ConvOracle = true);
    void CierraRecordset(db::Recordset& LrcsTemp);

    // ---- Error treatment (errors.cpp) --------------------------------------------------------
    // Shows the error (Abort/Retry/Ignore with the critical icon unless `Botones`), appends one
    // line to the log file and returns the answer; 0 for an error number 0.
    int TratamientoErrores(const ErrorEjecucion& CodErr, std::optional<int> Botones = {},
                           std::optional<QString> Rutina = {});
    Valor ArchivoErrores() const;
    void SetArchivoErrores(const Valor& valor);

    // ---- Dialect and synonyms (dialect.cpp) --------------------------------------------------
    QString SS_TSinonimos(const QString& SQL);
    QString ORACLE_Dicc(const QString& Valor);

    // ---- Probes (probes.cpp) -----------------------------------------------------------------
    Valor DatosTabla(const QString& Tabla, const QString& ValorBuscado,
                     const QString& CampoDevuelto, const QString& Campo, const Valor& Tipodato,
                     const QString& Condicion, bool UsaTrim, bool IgnoraError);
    bool ExisteTablaDB(const QString& Tabla);

    // The connection text with its password masked, for messages and logs.
    QString TextoConexionOculto() const;

  private:
    // Inner routines of OpenServerADODB.
    void ArmarCadenaServidor();
    void PedirParametros();
    void ElegirArchivoLocal(bool& cancelado);
};

// The two program-wide instances, created on first use.
DB_Dll& DB();
DB_Dll& DBEstadisticas();

}  // namespace margenes
