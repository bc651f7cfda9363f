#pragma once

#include <QString>
#include <optional>

namespace margenes {

// One line of BASES.TXT, the registered connections beside the program: five comma-separated
// fields. The name is the key; the password is stored encoded (Codificar).
struct LineaBases {
    QString Nombre;  // "SERVER / DATABASE"
    QString Dbname;
    QString Usuario;
    QString Password;  // encoded
    QString Servidor;  // may carry ":port"; a leading "#" marks an Oracle server

    bool operator==(const LineaBases&) const = default;
};

// Reads one line (without its line break; a trailing CR is dropped) as the comma-separated field
// input of the suite's tools reads it: fields are separated by commas; blanks around a field are
// dropped; a field that starts with a double quote runs to the next double quote and may hold
// commas (what follows the closing quote up to the next comma is dropped; an unclosed quote runs
// to the end of the line); missing fields are empty, fields after the fifth are ignored.
LineaBases LeerLineaBases(const QString& linea);

// The line (without line break) for the five fields, each trimmed, joined with ",". A field
// holding a comma is written in double quotes so that it reads back whole. None when a field
// cannot be read back as given: it holds a line break, starts with a double quote, or holds a
// double quote and a comma.
std::optional<QString> EscribirLineaBases(const LineaBases& campos);

}  // namespace margenes
