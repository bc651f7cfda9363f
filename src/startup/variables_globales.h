#pragma once

#include <QString>

namespace margenes {

// Global settings loaded from the configuration table after the connection opens.
inline bool gSSConfidencialidad = false;  // "SS_CONFIDENCIALIDAD": restricted views for MV_ASIENTOS

}  // namespace margenes
