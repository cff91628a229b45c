#pragma once
// What the simulated meter measures at a given moment. Every value is a function of the time stamp
// alone, so an archive record read twice, or by two readers, is the same; counters (energies,
// volumes, times) only grow with time, so consumption between two records is never negative.
// The load follows a daily heating profile, so hourly consumption varies as it does on site.

#include "MeterConfig.h"

class MeterReadings {
public:
  explicit MeterReadings(EnergyUnit unit);
  // The raw number the meter sends for the channel at that minute (seconds are ignored).
  double valueAt(const MeterChannel &channel, const QDateTime &stamp) const;

private:
  double m_energyCountsPerKWh;
};
