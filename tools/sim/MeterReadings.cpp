#include "MeterReadings.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace {

// The meter was switched on at 2000-01-01 00:00 (a Saturday); earlier stamps read as that moment.
const QDateTime Epoch(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
constexpr int64_t MinutesPerDay = 24 * 60;
constexpr int64_t MinutesPerWeek = 7 * MinutesPerDay;

// Relative heating load by hour of day (night and early morning highest).
constexpr std::array<int64_t, 24> LoadProfile = {110, 112, 115, 120, 125, 130, 140, 135, 122, 108, 96,  90,
                                                 86,  85,  85,  88,  94,  104, 114, 120, 121, 119, 116, 112};
constexpr int64_t ProfileSum = std::accumulate(LoadProfile.begin(), LoadProfile.end(), int64_t(0));

// Outdoor temperature by hour of day, 0.01 degC.
constexpr std::array<int64_t, 24> OutdoorProfile = {-820, -850, -880, -900, -910, -900, -860, -780,
                                                    -650, -500, -360, -250, -180, -150, -160, -220,
                                                    -320, -430, -530, -610, -680, -730, -770, -800};

// The main circuit: 500 kW on average, 21.5 m3/h of water at a 20 K spread.
constexpr double MeanPowerKW = 500.0;
constexpr double MeanFlowM3h = 21.5;
constexpr double VolumeCountsPerM3 = 100.0; // VIF 0x14: 10 l

// One fault hour a week (Sunday 03:00): the error flags are raised and operating time stands still.
constexpr int64_t FaultStartInWeek = MinutesPerDay + 3 * 60;
constexpr int64_t FaultMinutes = 60;

int64_t minutesOf(const QDateTime &stamp) {
  return std::max<int64_t>(0, Epoch.secsTo(stamp) / 60);
}

double loadFactor(int64_t minutes) {
  return double(LoadProfile[size_t(minutes % MinutesPerDay / 60)]) * 24 / ProfileSum;
}

// What a counter that gains perDay a day, following the load profile, shows at that minute. Whole
// counts, rounded down at every step of a non-decreasing sum, so the counter never goes back.
int64_t cumulative(int64_t minutes, int64_t perDay) {
  const int64_t days = minutes / MinutesPerDay;
  const int64_t hour = minutes % MinutesPerDay / 60;
  const int64_t minute = minutes % 60;
  const int64_t before = std::accumulate(LoadProfile.begin(), LoadProfile.begin() + hour, int64_t(0));
  return days * perDay + perDay * (before * 60 + LoadProfile[size_t(hour)] * minute) / (ProfileSum * 60);
}

bool inFaultHour(int64_t minutes) {
  const int64_t inWeek = minutes % MinutesPerWeek;
  return inWeek >= FaultStartInWeek && inWeek < FaultStartInWeek + FaultMinutes;
}

int64_t faultSeconds(int64_t minutes) {
  const int64_t inWeek = minutes % MinutesPerWeek;
  const int64_t thisWeek = std::clamp<int64_t>(inWeek - FaultStartInWeek, 0, FaultMinutes);
  return (minutes / MinutesPerWeek * FaultMinutes + thisWeek) * 60;
}

int64_t flowTemperature(int64_t minutes, int circuit) {
  // Heating curve: 70 degC at 0 degC outside, 1.5 K more per kelvin colder; the hot-water circuit
  // runs flatter and cooler.
  const int64_t heating = 7000 - OutdoorProfile[size_t(minutes % MinutesPerDay / 60)] * 3 / 2;
  return circuit == 1 ? heating : 6000 + (heating - 7000) / 4;
}

int64_t returnTemperature(int64_t minutes, int circuit) {
  const int64_t spread = circuit == 1 ? int64_t(2000 * loadFactor(minutes)) : 1500;
  return flowTemperature(minutes, circuit) - spread;
}

} // namespace

MeterReadings::MeterReadings(EnergyUnit unit) {
  switch (unit) {
  case EnergyUnit::GJ: m_energyCountsPerKWh = 3.6; break;         // 1 MJ
  case EnergyUnit::MWh: m_energyCountsPerKWh = 1.0; break;        // 1 kWh
  case EnergyUnit::Gcal: m_energyCountsPerKWh = 1 / 116.3; break; // 0.1 Gcal
  }
}

double MeterReadings::valueAt(const MeterChannel &channel, const QDateTime &stamp) const {
  const int64_t minutes = minutesOf(stamp);
  const double share = channel.share / 1000.0;
  switch (channel.quantity) {
  case MeterQuantity::Energy:
    return double(cumulative(minutes, llround(MeanPowerKW * 24 * share * m_energyCountsPerKWh)));
  case MeterQuantity::Volume: return double(cumulative(minutes, llround(MeanFlowM3h * 24 * share * VolumeCountsPerM3)));
  case MeterQuantity::Power: return MeanPowerKW * share * loadFactor(minutes);
  case MeterQuantity::Flow: return MeanFlowM3h * share * loadFactor(minutes);
  case MeterQuantity::FlowTemperature: return double(flowTemperature(minutes, channel.channel));
  case MeterQuantity::ReturnTemperature: return double(returnTemperature(minutes, channel.channel));
  case MeterQuantity::OutdoorTemperature: return double(OutdoorProfile[size_t(minutes % MinutesPerDay / 60)]);
  case MeterQuantity::ErrorFlags: return inFaultHour(minutes) ? channel.share : 0;
  case MeterQuantity::OnTime: return double(minutes * 60);
  case MeterQuantity::OperatingTime: return double(minutes * 60 - channel.share * faultSeconds(minutes));
  case MeterQuantity::Duration: return double(cumulative(minutes, channel.share));
  }
  return 0;
}
