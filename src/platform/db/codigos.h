#pragma once

// Numbers the program reacts to, in the database client's own numbering.
namespace margenes::db {

// Field type codes.
namespace tipo {
constexpr int kSmallInt = 2;
constexpr int kInteger = 3;
constexpr int kSingle = 4;
constexpr int kDouble = 5;
constexpr int kCurrency = 6;
constexpr int kDate = 7;
constexpr int kBoolean = 11;
constexpr int kTinyInt = 16;
constexpr int kUnsignedTinyInt = 17;
constexpr int kBigInt = 20;
constexpr int kBinary = 128;
constexpr int kChar = 129;
constexpr int kWChar = 130;
constexpr int kNumeric = 131;
constexpr int kDBTimeStamp = 135;
constexpr int kVarChar = 200;
constexpr int kLongVarChar = 201;
constexpr int kVarWChar = 202;
constexpr int kLongVarWChar = 203;
constexpr int kLongVarBinary = 205;
}  // namespace tipo

// Error numbers of the client (Err.Number and Error.Number).
namespace error {
constexpr long kElementoNoEncontrado = 3265;  // no field of that name or ordinal
constexpr long kOperacionNoPermitida = 3219;  // e.g. closing with a pending edit
constexpr long kObjetoCerrado = 3704;
constexpr long kObjetoAbierto = 3705;
constexpr long kConexionCerrada = 3709;       // connection closed or invalid
constexpr long kBofEof = 3021;                // no current record
constexpr long kFalloGenerico = -2147467259;  // 0x80004005: provider failure, lost connection
constexpr long kErrorComando = -2147217900;   // error in the command text
constexpr long kViolacionIntegridad = -2147217873;
constexpr long kTablaNoEncontrada = -2147217865;
constexpr long kFilaNoEncontrada = -2147217864;  // row changed or deleted before the update
constexpr long kTiempoAgotado = -2147217871;
}  // namespace error

// The server's own (native) numbers, as SQL Server numbers them; every engine maps onto these.
namespace nativo {
constexpr long kSintaxis = 102;
constexpr long kObjetoInexistente = 208;
constexpr long kColumnaInexistente = 207;
constexpr long kFaltaParametro = 201;
constexpr long kNoNulo = 515;
constexpr long kRestriccion = 547;
constexpr long kClaveDuplicada = 2627;
constexpr long kProcedimientoInexistente = 2812;
constexpr long kInstruccionFinalizada = 3621;
constexpr long kSinTransaccion = 3903;
constexpr long kBaseNoDisponible = 4060;
constexpr long kDemasiadosArgumentos = 8144;
constexpr long kTruncado = 8152;
constexpr long kServidorNoExiste = 17;
constexpr long kEnlacePerdido = 10054;
constexpr long kBloqueo = 1222;
}  // namespace nativo

// Cursor, lock and state values.
constexpr int kCursorForwardOnly = 0;
constexpr int kCursorKeyset = 1;
constexpr int kCursorDynamic = 2;
constexpr int kCursorStatic = 3;
constexpr int kLockReadOnly = 1;
constexpr int kLockPessimistic = 2;
constexpr int kLockOptimistic = 3;
constexpr int kLockBatchOptimistic = 4;
constexpr int kStateClosed = 0;
constexpr int kStateOpen = 1;
constexpr int kUseServer = 2;
constexpr int kUseClient = 3;
constexpr int kEditNone = 0;
constexpr int kEditInProgress = 1;
constexpr int kEditAdd = 2;
constexpr int kSchemaTables = 20;
constexpr int kSchemaColumns = 4;

}  // namespace margenes::db
