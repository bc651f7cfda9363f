#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace margenes {

// One record of the lookup-definition file: 1202 bytes, texts left-aligned and blank-filled in
// Latin-1, ended by CR LF.
struct MascaraConsulta {
    static constexpr int kLongitud = 1202;
    QString Entidad;  // 100
    QString Tabla;    // 100
    QString Campos;   // 500, "|COL1|COL2|"
    QString Filtro;   // 500

    QByteArray Registro() const;  // exactly kLongitud bytes
    static MascaraConsulta DesdeRegistro(const QByteArray& registro);
};

// Appends the eleven default records to the file named by Consultas().gRutaMascaraConsultas
// (created when missing).
void CrearMascarasConsultas();

// The definition of a table in the file `archivo`: the first record whose cleaned, trimmed
// Tabla equals the trimmed name without regard to case. None for a missing file, a file shorter
// than a record, or no match; a partial last record is ignored. Tabla and Filtro come back
// cleaned of the characters 0 and 255 and trimmed; Entidad and Campos as stored.
std::optional<MascaraConsulta> BuscarMascara(const QString& archivo, const QString& tabla);

}  // namespace margenes
