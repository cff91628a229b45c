#include "MeterChannel.h"

namespace {

using Q = MeterQuantity;

constexpr uint8_t Int16 = 0x02;
constexpr uint8_t Int32 = 0x04;
constexpr uint8_t Real32 = 0x05;

// Volumes count 10 l; flows are m3/h and powers kW as reals; temperatures count 0.01 degC (the
// outdoor one as a 32-bit integer because it goes below zero and 16-bit fields read back
// unsigned); times and durations count seconds; error flags come from the second VIF extension
// table (0x17, error flags).
constexpr MeterChannel Catalogue[] = {
    {"E1", Q::Energy, 1, Int32, 0, 0, 1000},
    {"E2", Q::Energy, 2, Int32, 0, 0, 300},
    {"E3", Q::Energy, 3, Int32, 0, 0, 100},
    {"V1", Q::Volume, 1, Int32, 0x14, 0, 1000},
    {"V2", Q::Volume, 2, Int32, 0x14, 0, 995},
    {"SUBV2", Q::Volume, 3, Int32, 0x14, 0, 5},
    {"V3", Q::Volume, 4, Int32, 0x14, 0, 300},
    {"V4", Q::Volume, 5, Int32, 0x14, 0, 298},
    {"V5", Q::Volume, 6, Int32, 0x14, 0, 2},
    {"P1", Q::Power, 1, Real32, 0x2E, 0, 1000},
    {"P2", Q::Power, 2, Real32, 0x2E, 0, 300},
    {"P3", Q::Power, 3, Real32, 0x2E, 0, 100},
    {"Q1", Q::Flow, 1, Real32, 0x3E, 0, 1000},
    {"Q2", Q::Flow, 2, Real32, 0x3E, 0, 995},
    {"Q3", Q::Flow, 3, Real32, 0x3E, 0, 300},
    {"Q4", Q::Flow, 4, Real32, 0x3E, 0, 298},
    {"Q5", Q::Flow, 5, Real32, 0x3E, 0, 2},
    // T1/T2 are the main circuit (DIF exactly 0x02), T3/T4 the second one (device unit 1).
    {"T1", Q::FlowTemperature, 1, Int16, 0x59, 0, 0},
    {"T2", Q::ReturnTemperature, 1, Int16, 0x5D, 0, 0},
    {"T3", Q::FlowTemperature, 2, Int16, 0x59, 0, 0},
    {"T4", Q::ReturnTemperature, 2, Int16, 0x5D, 0, 0},
    {"T5", Q::OutdoorTemperature, 1, Int32, 0x65, 0, 0},
    {"ERROR1", Q::ErrorFlags, 1, Int16, 0xFD, 0x17, 0x0004},
    {"ERROR2", Q::ErrorFlags, 2, Int16, 0xFD, 0x17, 0x0001},
    {"ERROR3", Q::ErrorFlags, 3, Int16, 0xFD, 0x17, 0},
    {"TON", Q::OnTime, 1, Int32, 0x20, 0, 0},
    {"TRUN", Q::OperatingTime, 1, Int32, 0x24, 0, 1},
    {"TRUN1", Q::OperatingTime, 2, Int32, 0x24, 0, 1},
    {"TRUN2", Q::OperatingTime, 3, Int32, 0x24, 0, 0},
    {"TSUM1", Q::Duration, 2, Int32, 0x74, 0, 600},
    {"TSUM2", Q::Duration, 3, Int32, 0x74, 0, 300},
    {"TQMAX1", Q::Duration, 4, Int32, 0x74, 0, 120},
    {"TQMAX2", Q::Duration, 5, Int32, 0x74, 0, 60},
    {"TQMAX3", Q::Duration, 6, Int32, 0x74, 0, 30},
    {"TQMAX4", Q::Duration, 7, Int32, 0x74, 0, 15},
    {"TQMIN1", Q::Duration, 8, Int32, 0x74, 0, 240},
    {"TQMIN2", Q::Duration, 9, Int32, 0x74, 0, 180},
    {"TQMIN3", Q::Duration, 10, Int32, 0x74, 0, 90},
    {"TQMIN4", Q::Duration, 11, Int32, 0x74, 0, 45},
    {"T12MIN", Q::Duration, 12, Int32, 0x74, 0, 20},
    {"T34MIN", Q::Duration, 13, Int32, 0x74, 0, 10},
};

} // namespace

std::span<const MeterChannel> meterChannels() {
  return Catalogue;
}

const MeterChannel *findMeterChannel(QStringView name) {
  for (const MeterChannel &channel : Catalogue)
    if (name.compare(QLatin1String(channel.name), Qt::CaseInsensitive) == 0)
      return &channel;
  return nullptr;
}

QStringList defaultMeterChannelNames() {
  // Two circuits, as a heating substation with a hot-water circuit is usually metered.
  return QStringLiteral("E1,E2,V1,V2,T1,T2,T3,T4,Q1,P1,ERROR1,TON,TRUN,TQMAX1").split(QLatin1Char(','));
}
