/*
 * Builds the dump by walking each meter's archive and encoding the records as telegrams, daily
 * before hourly. The single access counter is shared by all meters and wraps from 0xFF to 0x00
 * after 234 frames.
 */
#include "CollectorDump.h"

#include "MeterArchive.h"
#include "MeterTelegram.h"

namespace {
constexpr uint8_t FirstAccessNumber = 0x16;
constexpr char HourlyMarker = char(0x69);
} // namespace

QByteArray buildCollectorDump(const MeterConfig &first, int meters) {
  QByteArray dump;
  uint8_t access = FirstAccessNumber;
  for (int k = 0; k < meters; ++k) {
    MeterConfig meter = first;
    meter.number = first.number + uint32_t(k);
    const MeterTelegram telegram(meter);
    MeterArchive archive(meter.days, meter.hours);
    // The archives walked exactly as a reader walks a live meter started at the same time.
    archive.select(MeterTable::Daily, meter.start);
    for (int day = 0; day < meter.days; ++day)
      dump += telegram.answer(archive.next(meter.start), access++);
    archive.select(MeterTable::Hourly, meter.start);
    for (int hour = 0; hour < meter.hours; ++hour) {
      QByteArray frame = telegram.answer(archive.next(meter.start), access++);
      // Only the first start byte changes; the checksum does not cover it and stays valid.
      frame[0] = HourlyMarker;
      dump += frame;
    }
  }
  return dump;
}
