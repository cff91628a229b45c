#include "MeterBus.h"

#include <algorithm>

MeterBus::MeterBus(const MeterConfig &config, const std::vector<uint8_t> &addresses, LinePacer &line,
                   RequestLog &log) {
  for (size_t i = 0; i < addresses.size(); ++i) {
    MeterConfig own = config;
    own.address = addresses[i];
    own.number = config.number + uint32_t(i);
    m_meters.push_back(std::make_unique<MeterSimulator>(own, line, i == 0 ? log : m_unlogged));
  }
}

void MeterBus::receive(QByteArrayView bytes, SimClock::time_point arrival) {
  for (const auto &meter : m_meters)
    meter->receive(bytes, arrival);
}

SimClock::time_point MeterBus::nextDeadline() const {
  SimClock::time_point earliest = SimClock::time_point::max();
  for (const auto &meter : m_meters)
    earliest = std::min(earliest, meter->nextDeadline());
  return earliest;
}

void MeterBus::timeout(SimClock::time_point now) {
  for (const auto &meter : m_meters)
    meter->timeout(now);
}

void MeterBus::lineReset() {
  for (const auto &meter : m_meters)
    meter->lineReset();
}
