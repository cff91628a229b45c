#include "HeatSchemeNames.h"

#include <array>

namespace {
constexpr std::array<const char *, 8> kSystem1 = {"U0", "U1", "U2", "A1", "A2", "A3", "A4", "A5"};
constexpr std::array<const char *, 5> kSystem2 = {"U0", "U1", "U2", "A1", "A6"};
const QString kUnknown = QStringLiteral("-");
} // namespace

QString HeatSchemeName(int system, uint8_t modif) {
  // A code the table does not know (a newer firmware) prints like an unknown configuration.
  if (system == 1)
    return modif < kSystem1.size() ? QString::fromLatin1(kSystem1[modif]) : kUnknown;
  return modif < kSystem2.size() ? QString::fromLatin1(kSystem2[modif]) : kUnknown;
}

std::pair<QString, QString> HeatSchemeNames(const std::optional<TZRV2KConfig> &config) {
  if (!config)
    return {kUnknown, kUnknown};
  return {HeatSchemeName(1, config->Modif1), HeatSchemeName(2, config->Modif2)};
}
