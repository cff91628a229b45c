#include "FieldCatalogue.h"

#include "Options.h"

double UnitDivisor(uint8_t unitCode, bool storing) {
  if (!storing) {
    // Operating times stay in the device's seconds when stored and are scaled only when shown.
    const bool operatingTime = unitCode == 32 || unitCode == 36 || unitCode == 116;
    if (!operatingTime)
      return 1;
    return Opt.TType == ttDay ? 86400 : 3600;
  }
  switch (unitCode) {
  case 0:
  case 8:
  case 21:
  case 29:
  case 104:
  case 149: return 10;
  case 7:
  case 15:
  case 20:
  case 28:
  case 89:
  case 93:
  case 101:
  case 148: return 100;
  case 6:
  case 14:
  case 19:
  case 27:
  case 147: return 1000;
  case 5:
  case 13: return 10000;
  default: return 1;
  }
}

TEnergyType EnergyUnitOf(uint64_t mask, std::span<const uint8_t, FieldCount> unitCodes, uint8_t medium) {
  const TEnergyType byMedium = medium == 4 ? etGj : medium == 5 ? etGk : etNone;
  for (int k = 1; k <= 3; ++k) {
    if (!(mask & FieldCatalogue[size_t(k)].mask))
      continue;
    switch (unitCodes[size_t(k)]) {
    case 0x00:
    case 0x01: // MWh (extension table)
    case 0x05:
    case 0x06:
    case 0x07: // 0.1 kWh to 10 kWh
      return etMWh;
    case 0x08:
    case 0x09: // GJ (extension table), or this calculator's Gcal
      return byMedium == etGk ? etGk : etGj;
    case 0x0D:
    case 0x0E:
    case 0x0F: // 0.1 MJ to 10 MJ
      return etGj;
    default: break;
    }
  }
  return byMedium;
}

namespace {

// The table is written out by hand; the compiler checks that entry k has the mask 2^k and that
// every value form fits the type of its record field.
constexpr bool catalogueIsConsistent() {
  constexpr size_t fieldType[] = {0, 1, 2, 3, 3}; // by TValueForm: QDateTime, double, uint16, int32
  for (int k = 0; k < FieldCount; ++k) {
    const TFieldEntry &e = FieldCatalogue[k];
    if (e.mask != 1ull << k || FieldIndexOfMask(e.mask) != k)
      return false;
    if (e.field.index() != fieldType[size_t(e.form)])
      return false;
  }
  return true;
}
static_assert(catalogueIsConsistent());

} // namespace
