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
    // Whether an error number means the connection was lost (the provider's generic failure, or
    // a closed or invalid connection).
    static bool EsConexionPerdida(long numero);
    // After a lost connection: opens gCnn again, showing "AVISO AL OPERADOR" while it cannot;
    // Yes tries again, No ends the program. Returns with the connection open.
    void RecuperarConexion();

    // ---- Error treatment (errors.cpp) --------------------------------------------------------
    // Shows the error (Abort/Retry/Ignore with the critical icon unless `Botones`), appends one
    // line to the log file and returns the answer; 0 for an error number 0.
    int TratamientoErrores(const ErrorEjecucion& CodErr, std::optional<int> Botones = {},
                           std::optional<QString> Rutina = {});
    Valor ArchivoErrores() const;
    void SetArchivoErrores(const Valor& valor);

    // ---- SQL literals (sql_literals.cpp) ------------------------------------------------------
    // Type classifiers of field type codes (a number or its decimal text).
    bool adodate(const Valor& Qtype);
    bool ADOText(const Valor& Qtype);
    bool ADONumeric(const Valor& Qtype);
    bool ADOCurrency(const Valor& Qtype);
    bool ADOBoolean(const Valor& Qtype);
    QString ADOComilla(const Valor& Qtype);
    // The literal text of `valor` for the marker `Tipo` ("@" number, "'" quoted text).
    Valor SQLValue(const Valor& valor, const QString& Tipo);
    // Name cleaning.
    QString AddBrackets(const QString& rObjName);
    QString StripBrackets(const QString& rsObjName);
    QString StripOwner(QString& rsTblName);
    QString StripConnect(const QString& rsTblName);
    QString StripFileName(const QString& rsFileName);
    QString stSTF(QString& rsName, bool rnPart);

    // ---- Statements (statements.cpp) ---------------------------------------------------------
    // Executes on gCnn; never raises, never shows anything: failures stay in gCnn.Errors().
    // SentenciaSQL receives the text after the table-name preparation. Lrcs, when given,
    // receives the recordset the execution returns.
    void EjecutaConsultaSQL(QString& SentenciaSQL, long* RecordsAffected = nullptr,
                            std::shared_ptr<db::Recordset>* Lrcs = nullptr);
    void EjecutaConsultaSQL(const QString& SentenciaSQL, long* RecordsAffected = nullptr,
                            std::shared_ptr<db::Recordset>* Lrcs = nullptr);
    void EjecutaConsultaRSQL(QString& SentenciaSQL, long* RecordsAffected = nullptr,
                             std::shared_ptr<db::Recordset>* Lrcs = nullptr);

    // ---- Dialect and synonyms (dialect.cpp) --------------------------------------------------
    QString SS_TSinonimos(const QString& SQL);
    QString ORACLE_Dicc(const QString& Valor);

    // ---- Probes (probes.cpp) -----------------------------------------------------------------
    // Type codes: 8 text, 7 date, 3/4/5 numbers, anything else (Empty included) "other".
    Valor DatosTabla(const QString& Tabla, const QString& ValorBuscado,
                     const QString& CampoDevuelto, const QString& Campo, const Valor& Tipodato,
                     const QString& Condicion, bool UsaTrim, bool IgnoraError);
    // With Lrcs the recordset is left open on the query for the caller.
    bool ExisteEnTabla(const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                       db::Recordset* Lrcs = nullptr, const Valor& Tipodato = Valor(),
                       const QString& Condicion = QString(), bool SoloLectura = false);
    Valor ExisteEnTablaST(const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                          db::Recordset* Lrcs = nullptr, const Valor& Tipodato = Valor(),
                          const QString& Condicion = QString(), bool SoloLectura = false);
    // Condicion, when given, may be extended in place (the leading-zero exclusion).
    Valor BuscaMaximo(const QString& QueTabla, const QString& QueCampo, const Valor& Tipo = Valor(),
                      QString* Condicion = nullptr);
    Valor BuscaMinimo(const QString& QueTabla, const QString& QueCampo, const Valor& Tipo = Valor(),
                      const QString* Condicion = nullptr);
    Valor BuscaUltimoCodigo(const QString& QueTabla, const QString& QueCampo, const Valor& Tipo,
                            const QString& Condicion);
    bool ExisteTablaDB(const QString& Tabla);
    bool ExisteCampoDB(const QString& Tabla, const QString& Campo);
    bool VerCampoDB(const QString& Tabla, const QString& Campo, bool Agregar, const QString& Tipo,
                    bool PermiteNulos, const Valor& ValorDefault = Valor());
    // ValorDefault Empty means "not given".
    void AddField(const QString& Tabla, const QString& Campo, const QString& Tipo,
                  bool PermiteNulos, const Valor& ValorDefault = Valor());

    // The connection text with its password masked, for messages and logs.
    QString TextoConexionOculto() const;

    // Closes the connection and puts the variables back to their start values (tests, which
    // share the program-wide instances).
    void Reiniciar();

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
