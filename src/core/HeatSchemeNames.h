#pragma once
// The names of the two heating systems' metering schemes, from the calculator's stored
// configuration, as the heat-consumption report prints them.

#include "TZRV2KConfig.h"

#include <QString>
#include <optional>
#include <utility>

// The scheme of heating system 1 (codes 0..7) or 2 (codes 0..4); "-" for a code without a name.
QString HeatSchemeName(int system, uint8_t modif);

// Both names; "-" and "-" when no configuration is stored.
std::pair<QString, QString> HeatSchemeNames(const std::optional<TZRV2KConfig> &config);
