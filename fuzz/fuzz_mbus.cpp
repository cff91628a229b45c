// Arbitrary bytes into the frame parser, the record walk and every value decoder and dump.

#include "MBusTypeFDate.h"
#include "TMBus.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  static const auto data = std::make_unique<TDataVariable>();
  const std::span<const uint8_t> input(bytes, size);

  TMBus frame(0);
  if (frame.Parse(input, int(size)) == 0 && frame.Frame().typef == mfLong) {
    frame.DataVariableParse(data.get());
    for (int k = 0; k < data->nrecords; ++k) {
      TMBus::DataRecordValue(data->rec[k]);
      TMBus::DataRecordUnit(data->rec[k]);
    }
    frame.DataVariablePrint(*data);
    frame.LitleDataVariablePrint(*data);
    TDataFixed fixed;
    frame.DataFixedParse(&fixed);
    frame.DataFixedPrint(fixed);
  }

  // The same bytes as user data, whatever frame they came in, so the walk sees every shape.
  TMBus raw(mfLong);
  raw.SetAnyBytes(input, uint8_t(std::min<size_t>(size, 255)));
  raw.DataVariableParse(data.get());

  if (size >= 4) {
    TMBus::DataFloatDecode(input.first<4>());
    DecodeTypeFDate(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
  }
  TMBus::DataBcdDecode(input, int(size));
  TMBus::DataIntDecode(input, int(size));
  return 0;
}
