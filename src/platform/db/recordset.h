#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "platform/db/codigos.h"
#include "platform/db/motor.h"
#include "runtime/valor.h"

namespace margenes::db {

class Connection;
class Recordset;

// One column of the current row.
class Field {
  public:
    QString Name() const;
    int Type() const;
    long DefinedSize() const;
    // The value in the current row; raises 3021 when there is no current row.
    Valor Value() const;
    // Changes the value in the current row (updatable recordsets; starts an edit).
    void SetValue(const Valor& valor);

  private:
    friend class Recordset;
    friend class Fields;
    Field(Recordset* rs, int indice) : rs_(rs), indice_(indice) {}
    Recordset* rs_;
    int indice_;
};

class Fields {
  public:
    int Count() const;
    // By 0-based position or by name (without regard to case); raises 3265 when absent.
    Field Item(int indice) const;
    Field Item(const QString& nombre) const;
    bool Existe(const QString& nombre) const;

  private:
    friend class Recordset;
    explicit Fields(Recordset* rs) : rs_(rs) {}
    Recordset* rs_;
};

// A set of rows read from the database. Client-side: every row is read into memory when the
// recordset opens, so RecordCount, AbsolutePosition and MoveLast work on every engine.
// Opened with a lock type other than read-only on a statement over one table, it accepts
// AddNew / SetValue / Update / CancelUpdate, written back through bound values.
// Set to a server-side cursor (SetCursorLocation(kUseServer)) and opened forward-only and
// read-only, it reads its rows one at a time as the caller moves on instead: memory stays
// the same for any number of rows, RecordCount is -1 (unknown), AbsolutePosition counts the
// rows read, MoveFirst runs the query again, and moving back is refused (3219).
class Recordset {
  public:
    Recordset();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Raises 3705 when already open, 3709 when the connection is missing or closed, and the
    // connection's error for a failing statement.
    void Open(const QString& source, Connection* activeConnection, int cursorType = -1,
              int lockType = -1, long options = -1);
    // Raises 3704 when closed and 3219 while an edit is pending.
    void Close();
    int State() const { return abierto_ ? kStateOpen : kStateClosed; }

    // Set before Open (a value of -1 at Open keeps these).
    int CursorType() const { return cursorType_; }
    void SetCursorType(int valor) { cursorType_ = valor; }
    int LockType() const { return lockType_; }
    void SetLockType(int valor) { lockType_ = valor; }
    // -1 (unset) reads every row, as a client-side cursor does.
    int CursorLocation() const { return cursorLocation_; }
    void SetCursorLocation(int valor) { cursorLocation_ = valor; }
    void SetCacheSize(long) {}
    void SetPageSize(long) {}
    QString Source() const { return source_; }

    bool Bof() const;
    bool Eof() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    long RecordCount() const;
    // 1-based position of the current row; -1 (unknown) / -2 (BOF) / -3 (EOF) as the client does.
    long AbsolutePosition() const;

    db::Fields Fields() { return db::Fields(this); }
    // Shorthand for Fields().Item(name).Value().
    Valor operator[](const QString& nombre) { return Fields().Item(nombre).Value(); }

    void AddNew();
    void Update();
    void CancelUpdate();
    int EditMode() const { return editMode_; }

    // Used by Connection to hand over rows it already has (Execute, OpenSchema).
    void AbrirCon(const Resultado& resultado, Connection* conexion, const QString& source);

  private:
    friend class Field;
    friend class Fields;
    void ExigirAbierto() const;
    void ExigirFila() const;
    void ExigirHaciaAtras() const;
    // The row the recordset stands on (ExigirFila first).
    QList<Valor>& FilaActual() { return flujo_ ? actual_ : filas_[posicion_]; }
    const QList<Valor>& FilaActual() const { return flujo_ ? actual_ : filas_[posicion_]; }
    void AbrirFlujo();
    void LeerSiguiente();
    void ExigirActualizable() const;
    QString TablaBase() const;

    bool abierto_ = false;
    Connection* conexion_ = nullptr;
    QString source_;
    int cursorType_ = kCursorForwardOnly;
    int lockType_ = kLockReadOnly;
    int cursorLocation_ = -1;
    // Rows read one at a time: the cursor, the current row, how many were read.
    bool flujo_ = false;
    std::unique_ptr<Cursor> cursor_;
    QList<Valor> actual_;
    bool hayActual_ = false;
    long leidas_ = 0;
    QList<Columna> columnas_;
    QList<QList<Valor>> filas_;
    int posicion_ = 0;  // 0-based; == filas_.size() at EOF; -1 at BOF
    int editMode_ = kEditNone;
    QList<Valor> original_;  // the row as read, while an edit is pending
    QList<bool> cambiados_;
};

}  // namespace margenes::db
