/*
 * Passes the same input to several meters and merges their answers into one transmission. Each
 * meter writes into its own buffer, so the answers are gathered before sendAnswers() overlays
 * them, empties the buffers and leaves the pacing to the shared line.
 */
#include "MeterBus.h"

#include <algorithm>

// A meter's own view of the line: it takes what the meter sends, unpaced, for the bus to overlay.
struct MeterBus::Tap : Endpoint {
  QString address() const override { return {}; }
  QByteArray read(SimClock::time_point) override { return {}; }
  void write(QByteArrayView bytes) override { sent += bytes; }

  QByteArray sent;
  LinePacer pacer{*this, 0};
};

MeterBus::MeterBus(const MeterConfig &config, const std::vector<uint8_t> &addresses, LinePacer &line, RequestLog &log)
    : m_line(line) {
  for (size_t i = 0; i < addresses.size(); ++i) {
    MeterConfig own = config;
    own.address = addresses[i];
    own.number = config.number + uint32_t(i);
    // The pacer inside a Tap refers to that Tap, so each lives on the heap, where growth of m_taps
    // cannot move it.
    m_taps.push_back(std::make_unique<Tap>());
    m_meters.push_back(std::make_unique<MeterSimulator>(own, m_taps.back()->pacer, i == 0 ? log : m_unlogged));
  }
}

MeterBus::~MeterBus() = default;

void MeterBus::receive(QByteArrayView bytes, SimClock::time_point arrival) {
  for (const auto &meter : m_meters)
    meter->receive(bytes, arrival);
  // On a real line the request is not complete before its last character has arrived.
  sendAnswers(arrival + m_line.wireTime(bytes.size()));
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
  sendAnswers(now);
}

void MeterBus::lineReset() {
  for (const auto &meter : m_meters)
    meter->lineReset();
}

void MeterBus::sendAnswers(SimClock::time_point notBefore) {
  QByteArray line;
  for (const auto &tap : m_taps) {
    const QByteArray &sent = tap->sent;
    // Bytes at the same position are ANDed: 0x0C and 0x0A give 0x08. Where one answer is longer,
    // its tail goes out unchanged, as the other meters no longer pull the line to 0.
    for (qsizetype k = 0; k < sent.size(); ++k)
      if (k < line.size())
        line[k] = char(line[k] & sent[k]);
      else
        line.append(sent[k]);
    tap->sent.clear();
  }
  if (!line.isEmpty())
    m_line.send(line, notBefore);
}
