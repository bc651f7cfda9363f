#pragma once

#include <QString>
#include <QStringList>

namespace margenes {

// The report runner: renders a report layout file (.rpt) from the database, with named formulas
// and a record-selection formula, to the screen (a print preview), the printer, or a file (PDF,
// or CSV for people who continue in a spreadsheet). One program-wide instance, MotorReportes().
//
// Layout files are JSON documents (see diseno.h and data/reports). The connection text names a
// database: the runner opens the connection the program registered for that name
// (db::RegistrarConexion), else a database file of the embedded engine (absolute, or relative to
// the program folder, or to the user's data folder for an installed program) when it really is one,
// else an ODBC data source; it reads the rows with the selection as a condition with bound values.
//
// Failures (a missing or invalid layout file, a formula with bad text or nested too deep, a
// database error, a printer that does not exist, an output file that cannot be written) raise
// ErrorEjecucion with a clear Spanish description naming the file, formula or printer. Nothing is
// written then: an output file is written beside its path under a temporary name and put in
// place only once complete, so a file already at that path stays as it was.
class CMotorReportes {
  public:
    static constexpr int DestinoPantalla = 1;
    static constexpr int DestinoImpresora = 2;

    int Destino = DestinoPantalla;
    bool Ajuste1 = false;
    bool Ajuste2 = false;
    bool Ajuste3 = false;

    // Named formulas ("Name=value" in the formula language); empty entries are skipped. The
    // number belongs to the runner's contract and is not used.
    void AsignarFormulas(const QStringList& Formulas, int Numero);

    // Renders `Archivo` to the destination. `Seleccion` is the record-selection formula,
    // `Conexion` the connection text ("DSN=<database>; UID=...; PWD=..."), `F1`..`F5` further
    // named formulas ("Name = value" or empty); `Arreglo` and `T1`..`T3` belong to the contract
    // and are not used.
    void Ejecutar(QString& Archivo, QStringList& Arreglo, QString& Seleccion, QString& Conexion,
                  QString& F1, QString& F2, QString& F3, QString& F4, QString& F5, QString& T1,
                  QString& T2, QString& T3);

    // Ends a request: the formulas given are forgotten.
    void Finalizar(int Numero);

    // The folder of the program: relative layout paths and embedded database files are read
    // from it.
    void AsignarCarpeta(const QString& Carpeta);
    QString Carpeta() const { return carpeta_; }

    // The batch mode: the screen destination writes this file instead (".pdf" or ".csv"; an
    // empty text restores the preview). The last file written, for the caller.
    void SetArchivoSalida(const QString& archivo) { archivoSalida_ = archivo; }
    QString ArchivoSalida() const { return archivoSalida_; }
    // The printer the printer destination uses; empty means the default printer.
    void SetImpresora(const QString& nombre) { impresora_ = nombre; }

    // What the last Ejecutar rendered (tests and the batch mode read it): pages (a CSV file
    // counts as one), detail rows. Both 0 after a failed run.
    int UltimasPaginas() const { return paginas_; }
    int UltimasFilas() const { return filas_; }

    // What the last request handed over, as given: the formula array of AsignarFormulas (all 16
    // slots, empty ones included), and the file, selection and first formula text of Ejecutar.
    // Kept after Finalizar, for the caller's checks.
    const QStringList& UltimoArregloFormulas() const { return ultimoArreglo_; }
    const QString& UltimoArchivo() const { return ultimoArchivo_; }
    const QString& UltimaSeleccion() const { return ultimaSeleccion_; }
    const QString& UltimaFormula1() const { return ultimaFormula1_; }

  private:
    // A path relative to the program folder (AsignarCarpeta), made absolute: layouts.
    QString RutaEnCarpeta(const QString& ruta) const;
    // The same for files the runner writes or opens as data (outputs, database files), which an
    // installed program keeps in the user's data folder (CarpetaDatos).
    QString RutaDeDatos(const QString& ruta) const;

    QStringList formulas_;
    QString carpeta_;
    QString archivoSalida_;
    QString impresora_;
    int paginas_ = 0;
    int filas_ = 0;
    QStringList ultimoArreglo_;
    QString ultimoArchivo_;
    QString ultimaSeleccion_;
    QString ultimaFormula1_;
};

CMotorReportes& MotorReportes();

}  // namespace margenes
