#pragma once

#include <QString>

namespace margenes {

// The Oracle form of a query that selects its first rows with TOP and "*", or `SQL` unchanged
// (always unchanged on connections that are not Oracle).
QString ConvierteTop(const QString& SQL);

}  // namespace margenes
