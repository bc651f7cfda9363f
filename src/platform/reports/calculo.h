#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include "platform/reports/formulas.h"
#include "runtime/valor.h"

namespace margenes::reportes {

// The named formulas of one run and the evaluation of every expression of a layout: the
// fields of the current row, the formulas, the looked-up values and the runner's own values
// ({@PaginaN}, {@PaginaM}, {@Cantidad}, {@FechaImpresion}, {@HoraImpresion}).
class Calculador {
  public:
    // Where an expression is evaluated: the row (absent in the page header), the page and
    // the number of rows of a group or report footer.
    struct Estado {
        const QList<Valor>* fila = nullptr;
        int pagina = 0;
        int paginas = 0;
        long long cantidad = 0;
    };

    explicit Calculador(QDateTime impresion = QDateTime::currentDateTime());

    // The formulas by name (names ignore letter case; a later text replaces an earlier one).
    // Raises ErrorEjecucion with the formula's fault when a text is bad.
    void DefinirFormulas(const QList<QPair<QString, QString>>& formulas);
    // A value known before the rows are read (a looked-up value).
    void DefinirValor(const QString& nombre, const Valor& valor);
    // The columns of a row: "table.field" (any case) -> position in the row.
    void DefinirCampos(const QStringList& campos);

    bool Existe(const QString& nombre) const;
    Formula FormulaDe(const QString& nombre) const;  // nullptr when it is not a formula
    // The fields a set of expressions reads, through the formulas they use, and whether an
    // expression depends on the row or the page. Raise ErrorEjecucion naming the expression
    // for a formula that does not exist, that uses itself, or whose chain of formulas using
    // formulas takes more than kMaxNivelesFormula levels in all.
    void Verificar(const QList<QPair<QString, Formula>>& expresiones) const;
    QStringList CamposDe(const Formula& f) const;
    bool Constante(const Formula& f) const;

    // Evaluation. Raises ErrorEjecucion with the fault of the formula.
    Valor Evaluar(const Formula& f, const Estado& estado) const;
    // The value as shown: trimmed text; numbers as the formula language joins them.
    QString Texto(const Formula& f, const Estado& estado) const;
    // An empty expression is true.
    bool Verdadero(const Formula& f, const Estado& estado) const;

  private:
    // What a named formula reads, through the formulas it uses, worked out once per name: a
    // layout whose formulas share others is not walked again for every way to them.
    struct Analisis {
        QStringList campos;
        bool constante = true;
        int niveles = 0;  // the most levels a chain of uses from this formula down takes
    };

    Valor ValorFormula(const QString& nombre, const Estado& estado) const;
    Analisis Examinar(const Formula& f, const QString& origen) const;
    void Recorrer(const Formula& f, Analisis& a, QStringList& camino, int niveles,
                  const QString& origen) const;
    Analisis AnalisisDe(const QString& nombre, QStringList& camino, int niveles,
                        const QString& origen) const;
    [[noreturn]] static void DemasiadosNiveles(const QString& origen);

    QHash<QString, Formula> formulas_;  // lower-case name
    QHash<QString, Valor> valores_;     // lower-case name
    QHash<QString, int> campos_;        // lower-case "table.field"
    // The position of a field by the address of its name in a formula's node.
    struct CampoDeNodo {
        QString tabla;
        QString campo;
        int indice = -1;
    };
    mutable QHash<const QString*, CampoDeNodo> camposPorNodo_;
    mutable QHash<QString, Valor> constantes_;
    mutable QHash<QString, Analisis> analisis_;  // lower-case name
    // While an expression is evaluated: the formulas in course (a formula that uses itself is
    // an error), the levels they take together (bounded, so the stack is), and the values
    // already worked out for this one evaluation.
    mutable QSet<QString> enCurso_;
    mutable int nivelesEnCurso_ = 0;
    mutable int evaluaciones_ = 0;
    mutable QHash<QString, Valor> deEstaEvaluacion_;
    QDateTime impresion_;
};

// A number rounded to `decimales` places, half away from zero, as a currency value (a double
// beyond the currency range stays a double). Other values come back unchanged.
Valor Redondear(const Valor& v, int decimales);

// The text of a cell: numbers with the locale's separators and fixed decimals (for the page),
// texts trimmed, Null and Empty as "".
QString TextoNumero(const Valor& v, int decimales, bool miles, const QLocale& idioma);
// Numbers for a file a spreadsheet reads: "." decimals, no grouping.
QString TextoNumeroPlano(const Valor& v, int decimales);

// The margin rule: (price - cost) x 100 / cost; a cost of 0 gives 100, or 0 when the price is 0
// as well.
Valor MargenDe(const Valor& precio, const Valor& costo, int decimales);

}  // namespace margenes::reportes
