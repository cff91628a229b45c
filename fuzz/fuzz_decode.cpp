// Arbitrary user data (what follows the CI field of an answer) through the record walk and into a
// reading, as the heat calculator reader decodes every answer it receives.

#include "FuzzCheck.h"
#include "TMBus.h"
#include "TZrv2K.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  static TZrv2K reader(TAbstructCounter::nkDataBase);
  static const auto parsed = std::make_unique<TDataVariable>();
  static const uint64_t catalogueFields = [] {
    uint64_t all = 0;
    for (const TFieldEntry &entry : FieldCatalogue)
      all |= entry.mask;
    return all;
  }();

  TMBus answer(mfLong);
  answer.SetAnyBytes(std::span<const uint8_t>(bytes, size), uint8_t(std::min<size_t>(size, 255)));
  answer.DataVariableParse(parsed.get());
  FuzzCheck(parsed->nrecords >= 0 && parsed->nrecords <= TDataVariable::RecordCapacity,
            "the record walk stays within its capacity");

  TZRV2KRealRec record;
  reader.DecodeRealRec(*parsed, record);
  FuzzCheck((reader.FieldSet() & ~catalogueFields) == 0, "the field set names catalogue fields only");
  FuzzCheck(record.Number.text().size() <= 10, "the serial number has at most ten digits");
  return 0;
}
