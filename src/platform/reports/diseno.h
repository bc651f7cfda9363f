#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/reports/formulas.h"

namespace margenes::reportes {

// A report layout file (.rpt): a JSON document. Every text that is shown is an expression of the
// formula language ('literal', {table.field}, {@Formula}, +), parsed when the file is read.
//
//   formato "margenes-reporte", version 1           required
//   pagina      orientacion (vertical|horizontal|automatica), margen_mm, fuente, puntos, idioma
//   datos       tabla, uniones [{tabla, campo, igual_a: "tabla.campo"}], orden ["tabla.campo"]
//               (required: datos.tabla)
//   formulas    {Nombre: "default text"}
//   busquedas   [{nombre, tabla, clave, mostrar [columns], separador, valor}]
//   encabezado  banda [{texto, alineacion}], titulo, datos [{etiqueta, valor, visible}],
//               columnas_datos
//   grupo       valor, encabezado, pie, columna_csv
//   columnas    [{id, titulo, expresion, ancho_mm, expandir, alineacion, numero, decimales,
//               miles, negativos_en_rojo, visible}]  (required, at least one)
//   totales     [{columna, tipo: suma|margen, precio, costo}]
//   pie_reporte texto, sin_filas
//   pie_pagina  textos [{texto, alineacion}]

enum class Alineacion { Izquierda, Centro, Derecha };

// A LEFT JOIN of the data source: `tabla`.`campo` = `igualA` (a "table.field" of the base table
// or of an earlier join).
struct Union {
    QString tabla;
    QString campo;
    QString igualA;
};

// A value read once per run and offered as the formula {@nombre}: the row of `tabla` whose
// `clave` equals the value of `valor` (blanks around both ignored), its `mostrar` columns
// trimmed and joined with `separador`. An empty key gives an empty text; a key that is not found
// gives the key itself.
struct Busqueda {
    QString nombre;
    QString tabla;
    QString clave;
    QStringList mostrar;
    QString separador;
    Formula valor;
};

// A text placed on a line of the page header or footer.
struct TextoUbicado {
    Formula texto;
    Alineacion alineacion = Alineacion::Izquierda;
};

// A label and its value in the page header's grid; hidden when `visible` is false.
struct DatoEncabezado {
    QString etiqueta;
    Formula valor;
    Formula visible;
};

struct ColumnaDiseno {
    QString id;
    Formula titulo;
    Formula expresion;
    double anchoMm = 20;
    bool expandir = false;  // takes the width the other columns leave
    Alineacion alineacion = Alineacion::Izquierda;
    bool numero = false;
    int decimales = 2;
    bool miles = true;
    bool negativosEnRojo = false;
    Formula visible;
};

// A total under a column, in group footers and the report footer: the sum of the column, or a
// margin worked out from the sums of a price column and a cost column.
struct TotalDiseno {
    enum class Tipo { Suma, Margen };
    QString columna;
    Tipo tipo = Tipo::Suma;
    QString precio;
    QString costo;
};

struct GrupoDiseno {
    Formula valor;       // rows are grouped (and ordered) by this text
    Formula encabezado;  // group header line
    Formula pie;         // group footer label; {@Cantidad} counts the group's rows
    QString columnaCsv;  // heading of the group column in CSV output
};

struct Diseno {
    QString archivo;
    QString nombre;

    // Page and type.
    QString orientacion = QStringLiteral("automatica");  // vertical, horizontal or automatica
    double margenMm = 12;
    QString fuente = QStringLiteral("DejaVu Sans");
    double puntos = 8;
    QString idioma = QStringLiteral("es_AR");

    // Data source.
    QString tabla;
    QList<Union> uniones;
    QStringList orden;  // "table.field", ascending

    // Named formulas with their default texts, in file order.
    QList<QPair<QString, QString>> formulas;
    QList<Busqueda> busquedas;

    // Page header: a band (usually the company and the printing date), the title, a grid of
    // labelled values.
    QList<TextoUbicado> banda;
    Formula titulo;
    QList<DatoEncabezado> datos;
    int columnasDatos = 2;

    std::optional<GrupoDiseno> grupo;
    QList<ColumnaDiseno> columnas;
    QList<TotalDiseno> totales;
    Formula pieReporte;  // report footer label; {@Cantidad} counts every row
    QString sinFilas;    // shown when there is nothing to print

    QList<TextoUbicado> piePagina;

    // Every expression of the file, named by its part ("columnas[2].expresion"), for the
    // checks of the formulas and fields it uses.
    QList<QPair<QString, Formula>> expresiones;
};

// Reads a layout file. Raises ErrorEjecucion naming the file: 53 when it does not exist, 5 when
// it is not valid (JSON syntax, a missing or ill-typed part, an expression with bad text).
Diseno LeerDiseno(const QString& archivo);

// True for a plain SQL name (letters, digits, "_", not starting with a digit).
bool EsIdentificador(const QString& nombre);

}  // namespace margenes::reportes
