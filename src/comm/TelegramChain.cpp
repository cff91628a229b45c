#include "TelegramChain.h"

namespace {
constexpr uint8_t DifMoreRecordsFollow = 0x1F;
}

bool MoreRecordsFollow(const TDataVariable &parsed) {
  // The parse leaves the vendor record that ends the records uncounted, right behind them.
  return parsed.damagedAt < 0 && parsed.nrecords < TDataVariable::RecordCapacity &&
         parsed.rec[parsed.nrecords].drh.dib.dif == DifMoreRecordsFollow;
}

void AppendRecords(TDataVariable &whole, const TDataVariable &next) {
  for (int k = 0; k < next.nrecords && whole.nrecords < TDataVariable::RecordCapacity; ++k)
    whole.rec[whole.nrecords++] = next.rec[k];
  // What followed the last joined record says whether still more follow.
  if (whole.nrecords < TDataVariable::RecordCapacity)
    whole.rec[whole.nrecords] = next.nrecords < TDataVariable::RecordCapacity ? next.rec[next.nrecords] : TDataRecord{};
}
