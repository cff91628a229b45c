#pragma once
// Where a data record belongs: the storage number, tariff and subunit its DIF and DIFEs spell
// out, bit by bit (EN 13757-3: the DIF gives the lowest storage bit, each DIFE four more storage
// bits, two tariff bits and one subunit bit).

#include "MBusDataRecords.h"

#include <cstdint>

struct TRecordPlace {
  uint64_t storage = 0;
  uint32_t tariff = 0;
  uint32_t subunit = 0;
};

TRecordPlace RecordPlaceOf(const TDataInformationBlock &dib);

// The DIF's function field as a word: "instantaneous", "maximum", "minimum" or "error state".
const char *RecordFunctionWord(uint8_t dif);
