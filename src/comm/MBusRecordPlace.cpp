#include "MBusRecordPlace.h"

TRecordPlace RecordPlaceOf(const TDataInformationBlock &dib) {
  TRecordPlace place;
  place.storage = (dib.dif >> 6) & 1;
  // dife[0] is the DIF itself; dife[1..ndife-1] the DIFEs that have a follower, lastDife the end.
  for (int k = 1; k <= dib.ndife; ++k) {
    const uint8_t dife = k < dib.ndife ? dib.dife[k] : dib.lastDife;
    place.storage |= uint64_t(dife & 0x0F) << (1 + 4 * (k - 1));
    place.tariff |= uint32_t((dife >> 4) & 3) << (2 * (k - 1));
    place.subunit |= uint32_t((dife >> 6) & 1) << (k - 1);
  }
  return place;
}

const char *RecordFunctionWord(uint8_t dif) {
  switch ((dif >> 4) & 3) {
  case 0: return "instantaneous";
  case 1: return "maximum";
  case 2: return "minimum";
  default: return "error state";
  }
}
