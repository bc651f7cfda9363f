/*
 * Serves rows either from memory or one at a time. Open either loads a whole result into filas_,
 * addressed by posicion_, or, in streaming mode (flujo_), keeps a Cursor from the connection's
 * Motor and holds only the current row in actual_. Every navigation and accessor branches on
 * flujo_. Field and Fields hold a Recordset pointer (plus a column index) and reach its rows
 * through FilaActual after ExigirFila. Edits run in a fixed order: SetValue or AddNew snapshots
 * the row into original_, marks cambiados_ and sets editMode_; Update, or any move, writes the
 * marked columns back through Motor::Insertar or Motor::Actualizar; CancelUpdate restores the
 * snapshot.
 */
#include "platform/db/recordset.h"

#include "platform/db/connection.h"
#include "runtime/error_ejecucion.h"
#include "runtime/texto.h"

namespace margenes::db {

namespace {
// Source text attached to every ErrorEjecucion raised in this file through Lanzar.
const QString kOrigen = QStringLiteral("ADODB.Recordset");
constexpr long kNoActualizable = 3251;

// Marked noreturn so callers such as Fields::Item(nombre) can end on a Lanzar call with no return
// statement after it.
[[noreturn]] void Lanzar(long numero, const QString& descripcion) {
    throw ErrorEjecucion(numero, descripcion, kOrigen);
}
}  // namespace

// ---- Field / Fields -------------------------------------------------------------------------

QString Field::Name() const {
    // Column metadata only needs indice_, which Fields::Item checked when it built this Field; no
    // current row is required.
    return rs_->columnas_[indice_].nombre;
}
int Field::Type() const {
    return rs_->columnas_[indice_].tipo;
}
long Field::DefinedSize() const {
    return rs_->columnas_[indice_].tamano;
}

// Raises kBofEof through ExigirFila when the recordset is before its first row, past its last one,
// or a stream has run out.
Valor Field::Value() const {
    rs_->ExigirFila();
    return rs_->FilaActual()[indice_];
}

void Field::SetValue(const Valor& valor) {
    // Checked in this order: a read-only recordset raises kNoActualizable even when it also has no
    // current row.
    rs_->ExigirActualizable();
    rs_->ExigirFila();
    // Only the first change of an edit snapshots the row as read. Later SetValue calls keep that
    // snapshot, so CancelUpdate and the key lookup in Update still see the original values.
    if (rs_->editMode_ == kEditNone) {
        rs_->original_ = rs_->filas_[rs_->posicion_];
        rs_->cambiados_ = QList<bool>(rs_->columnas_.size(), false);
        rs_->editMode_ = kEditInProgress;
    }
    // An empty value is stored as Null, so Update binds SQL NULL for it.
    rs_->FilaActual()[indice_] = valor.EsVacio() ? Valor::Nulo() : valor;
    // Update sends only the columns marked here, in column order.
    rs_->cambiados_[indice_] = true;
}

// Raises kObjetoCerrado on a closed recordset instead of returning 0.
int Fields::Count() const {
    rs_->ExigirAbierto();
    return static_cast<int>(rs_->columnas_.size());
}

Field Fields::Item(int indice) const {
    rs_->ExigirAbierto();
    // Positions are 0-based: with 3 columns, 0 to 2 are valid and 3 or -1 raise
    // kElementoNoEncontrado.
    if (indice < 0 || indice >= rs_->columnas_.size()) {
        Lanzar(error::kElementoNoEncontrado,
               QStringLiteral("No se encontró el elemento en la colección que corresponde al "
                              "nombre o al ordinal solicitado."));
    }
    return Field(rs_, indice);
}

// The name is trimmed and compared with IgualTexto; when two columns share a name, the first one
// in column order is returned.
Field Fields::Item(const QString& nombre) const {
    rs_->ExigirAbierto();
    const QString buscado = nombre.trimmed();
    for (int i = 0; i < rs_->columnas_.size(); ++i) {
        if (IgualTexto(rs_->columnas_[i].nombre, buscado)) return Field(rs_, i);
    }
    // The message shows the name exactly as the caller gave it, untrimmed.
    Lanzar(error::kElementoNoEncontrado,
           QStringLiteral("No se encontró el elemento en la colección que corresponde al nombre "
                          "o al ordinal solicitado: %1.")
               .arg(nombre));
}

// Does not require an open recordset: a closed one has an empty columnas_ and returns false.
bool Fields::Existe(const QString& nombre) const {
    for (const Columna& c : rs_->columnas_) {
        if (IgualTexto(c.nombre, nombre.trimmed())) return true;
    }
    return false;
}

// ---- Recordset ------------------------------------------------------------------------------

Recordset::Recordset() = default;
Recordset::~Recordset() = default;

void Recordset::ExigirAbierto() const {
    if (!abierto_) {
        Lanzar(error::kObjetoCerrado,
               QStringLiteral("No se permite realizar esta operación si el objeto está cerrado."));
    }
}

void Recordset::ExigirFila() const {
    ExigirAbierto();
    // In streaming mode a row exists only while hayActual_ is set. In memory, posicion_ must lie
    // in 0..size-1: with 5 rows, -1 (BOF) and 5 (EOF) both raise.
    if (flujo_ ? !hayActual_ : (posicion_ < 0 || posicion_ >= filas_.size())) {
        Lanzar(error::kBofEof,
               QStringLiteral("BOF o EOF es True, o el registro actual se eliminó. La operación "
                              "solicitada requiere un registro actual."));
    }
}

void Recordset::ExigirHaciaAtras() const {
    // A stream reads forward only, so MoveLast and MovePrevious are refused before they touch any
    // state.
    if (flujo_) {
        Lanzar(error::kOperacionNoPermitida,
               QStringLiteral("El conjunto de registros es de solo avance: no se puede volver "
                              "atrás en él."));
    }
}

void Recordset::ExigirActualizable() const {
    ExigirAbierto();
    // lockType_ is read at call time, so SetLockType after Open changes the result of this check.
    if (lockType_ == kLockReadOnly) {
        Lanzar(kNoActualizable,
               QStringLiteral("El conjunto de registros actual no admite actualizaciones. Puede "
                              "deberse a una limitación del proveedor o del tipo de bloqueo "
                              "seleccionado."));
    }
}

void Recordset::Open(const QString& source, Connection* activeConnection, int cursorType,
                     int lockType, long) {
    // Calling Open a second time without Close raises kObjetoAbierto.
    if (abierto_) {
        Lanzar(error::kObjetoAbierto,
               QStringLiteral("No se permite realizar esta operación si el objeto está abierto."));
    }
    // A null connection and a closed one raise the same kConexionCerrada error.
    if (activeConnection == nullptr || activeConnection->State() != kStateOpen) {
        Lanzar(error::kConexionCerrada,
               QStringLiteral("No se permite realizar esta operación si el objeto está cerrado "
                              "o no es válido en este contexto."));
    }
    // A value of -1 keeps whatever SetCursorType or SetLockType stored before Open.
    if (cursorType != -1) cursorType_ = cursorType;
    if (lockType != -1) lockType_ = lockType;
    // Only a server-side, forward-only, read-only open streams its rows; every other combination
    // reads the whole result at once.
    if (cursorLocation_ == kUseServer && cursorType_ == kCursorForwardOnly &&
        lockType_ == kLockReadOnly) {
        conexion_ = activeConnection;
        source_ = source;
        AbrirFlujo();
        return;
    }
    // A batch can give several results; the first one that has columns becomes the recordset, and
    // any results before it are dropped.
    const QList<Resultado> resultados =
        activeConnection->ConMotor([&](Motor& m) { return m.Ejecutar(source); });
    for (const Resultado& r : resultados) {
        if (r.conFilas) {
            AbrirCon(r, activeConnection, source);
            return;
        }
    }
    // A statement that returns no rows leaves the recordset closed.
    conexion_ = activeConnection;
    source_ = source;
}

// Expects conexion_ and source_ to be set already; Open and MoveFirst set them or rely on them.
void Recordset::AbrirFlujo() {
    std::unique_ptr<Cursor> cursor =
        conexion_->ConMotor([&](Motor& m) { return m.AbrirCursor(source_); });
    // A statement that returns no rows leaves the recordset closed.
    if (!cursor) return;
    // All streaming state is set before LeerSiguiente, because reading the first row needs cursor_
    // and conexion_ in place.
    columnas_ = cursor->Columnas();
    cursor_ = std::move(cursor);
    flujo_ = true;
    leidas_ = 0;
    hayActual_ = false;
    posicion_ = 0;
    editMode_ = kEditNone;
    abierto_ = true;
    // The first row is fetched at once, so Eof is known right after Open. leidas_ becomes 1 when a
    // row exists and stays 0 for an empty result.
    LeerSiguiente();
}

void Recordset::LeerSiguiente() {
    // Cleared before the read: if Siguiente throws, the recordset is left with no current row.
    hayActual_ = false;
    const bool hay = conexion_->ConMotor([&](Motor&) { return cursor_->Siguiente(actual_); });
    if (hay) {
        hayActual_ = true;
        // leidas_ counts rows handed out; AbsolutePosition reports it and MoveFirst uses it to
        // decide whether to run the query again.
        ++leidas_;
    } else {
        // At the end of the rows actual_ is emptied, and ExigirFila refuses Value from then on.
        actual_.clear();
    }
}

// Does not check abierto_; Open and Connection call it to install rows that are already read. Any
// cursor is dropped and posicion_ 0 makes the first row current.
void Recordset::AbrirCon(const Resultado& resultado, Connection* conexion, const QString& source) {
    flujo_ = false;
    cursor_.reset();
    columnas_ = resultado.columnas;
    filas_ = resultado.filas;
    conexion_ = conexion;
    source_ = source;
    posicion_ = 0;
    editMode_ = kEditNone;
    abierto_ = true;
}

void Recordset::Close() {
    ExigirAbierto();
    // A pending edit blocks Close; Update or CancelUpdate must run first.
    if (editMode_ != kEditNone) {
        Lanzar(error::kOperacionNoPermitida,
               QStringLiteral("No se permite realizar la operación en este contexto."));
    }
    // conexion_ and source_ are not reset here, so Source() still answers after Close.
    abierto_ = false;
    columnas_.clear();
    filas_.clear();
    posicion_ = 0;
    flujo_ = false;
    cursor_.reset();
    actual_.clear();
    hayActual_ = false;
    leidas_ = 0;
}

bool Recordset::Bof() const {
    ExigirAbierto();
    // In streaming mode BOF holds only when no row was ever read, which means an empty result.
    if (flujo_) return leidas_ == 0;
    // posicion_ is never below -1, and MoveFirst or Open on an empty result leaves it at 0, so the
    // isEmpty test is what makes BOF true there.
    return filas_.isEmpty() || posicion_ < 0;
}

bool Recordset::Eof() const {
    ExigirAbierto();
    // A stream is at EOF as soon as the row after the last one was asked for.
    if (flujo_) return !hayActual_;
    return filas_.isEmpty() || posicion_ >= filas_.size();
}

void Recordset::MoveFirst() {
    ExigirAbierto();
    if (flujo_) {
        // Already on the first row; otherwise the query runs again from its start.
        if (leidas_ > 1 || !hayActual_) {
            // The old cursor is released before a new one opens, and abierto_ is cleared so the
            // outcome of AbrirFlujo can be seen: it sets abierto_ only when the statement returns
            // rows.
            cursor_.reset();
            abierto_ = false;
            AbrirFlujo();
            if (!abierto_) {
                // The statement no longer returns rows: an empty recordset.
                abierto_ = true;
                flujo_ = true;
                hayActual_ = false;
                leidas_ = 0;
            }
        }
        return;
    }
    // A pending edit is written before moving; if Update throws, posicion_ stays where it was.
    if (editMode_ != kEditNone) Update();
    posicion_ = 0;
}

void Recordset::MoveLast() {
    ExigirAbierto();
    ExigirHaciaAtras();
    if (editMode_ != kEditNone) Update();
    // An empty recordset stays at 0, where Bof and Eof are both true because of isEmpty.
    posicion_ = filas_.isEmpty() ? 0 : static_cast<int>(filas_.size()) - 1;
}

void Recordset::MoveNext() {
    ExigirAbierto();
    if (flujo_) {
        if (!hayActual_) {
            Lanzar(error::kBofEof,
                   QStringLiteral("BOF o EOF es True, o el registro actual se eliminó. La "
                                  "operación solicitada requiere un registro actual."));
        }
        LeerSiguiente();
        return;
    }
    // Raises only at EOF. From BOF (-1) the move goes to row 0.
    if (posicion_ >= filas_.size()) {
        Lanzar(error::kBofEof,
               QStringLiteral("BOF o EOF es True, o el registro actual se eliminó. La operación "
                              "solicitada requiere un registro actual."));
    }
    if (editMode_ != kEditNone) Update();
    ++posicion_;
}

// From row 0 the move goes to -1 (BOF), and from EOF (filas_.size()) it goes to the last row.
void Recordset::MovePrevious() {
    ExigirAbierto();
    ExigirHaciaAtras();
    if (posicion_ < 0 || filas_.isEmpty()) {
        Lanzar(error::kBofEof,
               QStringLiteral("BOF o EOF es True, o el registro actual se eliminó. La operación "
                              "solicitada requiere un registro actual."));
    }
    if (editMode_ != kEditNone) Update();
    --posicion_;
}

long Recordset::RecordCount() const {
    ExigirAbierto();
    // A stream cannot know its size, so it reports -1.
    if (flujo_) return -1;
    return static_cast<long>(filas_.size());
}

long Recordset::AbsolutePosition() const {
    ExigirAbierto();
    if (flujo_) {
        if (leidas_ == 0) return -1;
        // The current streamed row is always the last one read, so its 1-based position equals
        // leidas_. Past the end it reports -3, as at EOF.
        return hayActual_ ? leidas_ : -3;
    }
    if (filas_.isEmpty()) return -1;
    if (posicion_ < 0) return -2;
    if (posicion_ >= filas_.size()) return -3;
    // Converts to 1-based: posicion_ 2 of 5 rows gives 3.
    return posicion_ + 1;
}

// Columns with no base table, such as expressions, are ignored. Two different base tables, as in a
// join, give an empty name, and Update then refuses to write.
QString Recordset::TablaBase() const {
    QString tabla;
    for (const Columna& c : columnas_) {
        if (c.tablaBase.isEmpty()) continue;
        if (tabla.isEmpty()) {
            tabla = c.tablaBase;
        } else if (!IgualTexto(tabla, c.tablaBase)) {
            return QString();  // a join: no single table to write to
        }
    }
    return tabla;
}

void Recordset::AddNew() {
    ExigirActualizable();
    // A pending edit is written first, so only one edit is ever pending.
    if (editMode_ != kEditNone) Update();
    QList<Valor> fila;
    // The new row starts all Null and exists only in memory until Update inserts it.
    for (int i = 0; i < columnas_.size(); ++i) fila.append(Valor::Nulo());
    filas_.append(fila);
    posicion_ = static_cast<int>(filas_.size()) - 1;
    // original_ is all Null and no column is marked; an Update with nothing set still inserts a
    // row with no listed columns.
    original_ = fila;
    cambiados_ = QList<bool>(columnas_.size(), false);
    editMode_ = kEditAdd;
}

void Recordset::Update() {
    ExigirActualizable();
    // With no pending edit Update does nothing, though it still requires an updatable, open
    // recordset.
    if (editMode_ == kEditNone) return;
    const QString tabla = TablaBase();
    // Raising here leaves the edit pending, so the caller can still run CancelUpdate.
    if (tabla.isEmpty()) {
        Lanzar(error::kFalloGenerico,
               QStringLiteral("No hay suficiente información de la tabla base para actualizar."));
    }
    QStringList columnas;
    QList<Valor> valores;
    QStringList todas;
    for (int i = 0; i < columnas_.size(); ++i) {
        // Uses the column's base name when the engine reports one, else its result name, which for
        // an aliased column is the alias.
        const QString base =
            columnas_[i].columnaBase.isEmpty() ? columnas_[i].nombre : columnas_[i].columnaBase;
        // todas lists every column in order, so todas[j] lines up with original_[j] for the key
        // lookup below.
        todas << base;
        if (cambiados_[i]) {
            columnas << base;
            valores << filas_[posicion_][i];
        }
    }
    if (editMode_ == kEditAdd) {
        const QList<Valor> guardada = conexion_->ConMotor(
            [&](Motor& m) { return m.Insertar(tabla, columnas, valores, todas); });
        // The engine reads the stored row back, defaults included. It replaces the in-memory row
        // only when every column came back; otherwise the written values stay.
        if (guardada.size() == columnas_.size()) filas_[posicion_] = guardada;
    } else if (!columnas.isEmpty()) {
        // Find the row by its primary key when the recordset holds it, else by every value read.
        const QStringList clave =
            conexion_->ConMotor([&](Motor& m) { return m.ClavePrimaria(tabla); });
        QStringList columnasClave;
        QList<Valor> valoresClave;
        // Matching goes by the primary key only when every key column is in the recordset. A
        // missing column or a table with no key falls back to all the values as read.
        bool claveCompleta = !clave.isEmpty();
        for (const QString& k : clave) {
            int encontrada = -1;
            for (int j = 0; j < todas.size() && encontrada < 0; ++j) {
                if (IgualTexto(todas[j], k)) encontrada = j;
            }
            if (encontrada < 0) {
                claveCompleta = false;
                break;
            }
            columnasClave << todas[encontrada];
            valoresClave << original_[encontrada];
        }
        if (!claveCompleta) {
            columnasClave = todas;
            valoresClave = original_;
        }
        const long cambiadas = conexion_->ConMotor([&](Motor& m) {
            return m.Actualizar(tabla, columnas, valores, columnasClave, valoresClave);
        });
        // No row matched, for example because another writer changed a value since it was read.
        // The edit stays pending.
        if (cambiadas == 0) {
            Lanzar(error::kFilaNoEncontrada,
                   QStringLiteral("No se encontró la fila para actualizarla. Algunos valores "
                                  "pueden haber cambiado desde la última lectura."));
        }
    }
    // The edit is closed only after the engine wrote it.
    editMode_ = kEditNone;
    original_.clear();
    cambiados_.clear();
}

void Recordset::CancelUpdate() {
    ExigirAbierto();
    // Works on read-only recordsets too, since it only requires an open one.
    if (editMode_ == kEditAdd) {
        filas_.removeAt(posicion_);
        // Removing the added row leaves the recordset on the last remaining row, or at 0 when none
        // is left.
        posicion_ = filas_.isEmpty() ? 0 : static_cast<int>(filas_.size()) - 1;
    } else if (editMode_ == kEditInProgress) {
        // An edit in place puts back the row as it was before the first SetValue.
        filas_[posicion_] = original_;
    }
    editMode_ = kEditNone;
    original_.clear();
    cambiados_.clear();
}

}  // namespace margenes::db
