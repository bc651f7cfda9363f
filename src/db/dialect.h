#pragma once

#include <QString>

namespace margenes {

// True when a connection text reaches an Oracle server: its provider names Oracle. Only the
// provider decides; a server, database or file name that merely contains the word does not.
bool EsConexionOracle(const QString& textoConexion);

// The Oracle form of a query that selects its first rows with TOP and "*", or `SQL` unchanged
// (always unchanged on connections that are not Oracle).
QString ConvierteTop(const QString& SQL);

}  // namespace margenes
