#include "ModemSimulator.h"

#include <utility>

namespace {

// The escape needs this much silence before the first '+' and after the third. Shorter than the
// customary second on purpose: the reader pauses 1150 ms before "+++" but then waits only one
// second for the OK, and the modem must be back in command mode before its ATH0 arrives.
constexpr auto EscapeGuardTime = std::chrono::milliseconds(800);
constexpr int EscapeLength = 3;
constexpr char EscapeChar = '+';
constexpr qsizetype MaxCommandLength = 255;
constexpr int DefaultSpeed = 9600; // reported on CONNECT when the line is not paced

} // namespace

ModemSimulator::ModemSimulator(Behaviour behaviour, LinePacer &line, MeterSimulator &meter, RequestLog &log)
    : m_behaviour(behaviour), m_line(line), m_meter(meter), m_log(log) {}

void ModemSimulator::receive(QByteArrayView bytes, SimClock::time_point arrival) {
  QByteArray toMeter;
  // Only a dial (or ATO) changes the mode within a piece; the escape completes in timeout().
  for (const char byte : bytes) {
    if (m_online)
      dataByte(byte, arrival, toMeter);
    else
      commandByte(byte);
  }
  if (!toMeter.isEmpty())
    m_meter.receive(toMeter, arrival);
}

void ModemSimulator::commandByte(char byte) {
  if (std::exchange(m_skipLineFeed, false) && byte == '\n')
    return;
  const bool alive = m_behaviour != Behaviour::Dead;
  if (alive)
    m_line.send(QByteArrayView(&byte, 1));
  if (byte == '\r') {
    m_skipLineFeed = true;
    execute(std::exchange(m_command, {}));
  } else if (byte == '\b') {
    m_command.chop(1);
  } else if (byte != '\n' && m_command.size() < MaxCommandLength) {
    m_command.append(byte);
  }
}

void ModemSimulator::execute(const QByteArray &line) {
  if (line.isEmpty())
    return;
  m_log.text(line);
  if (m_behaviour == Behaviour::Dead)
    return;
  // Whatever precedes the AT prefix is not part of the command (an escape typed in command mode,
  // noise on the line).
  const qsizetype prefix = line.toUpper().indexOf("AT");
  if (prefix < 0) {
    result("ERROR");
    return;
  }
  const QByteArray command = line.mid(prefix + 2).toUpper();
  if (command.startsWith('D')) {
    dial();
  } else if (command.startsWith('H')) {
    if (std::exchange(m_connected, false))
      m_meter.lineReset();
    result("OK");
  } else if (command.startsWith('O')) {
    if (m_connected)
      goOnline();
    else
      result("NO CARRIER");
  } else {
    result("OK");
  }
}

void ModemSimulator::dial() {
  switch (m_behaviour) {
  case Behaviour::Busy: result("BUSY"); return;
  case Behaviour::NoCarrier: result("NO CARRIER"); return;
  case Behaviour::NoDialtone: result("NO DIALTONE"); return;
  case Behaviour::Dead: return;
  case Behaviour::Garbage: m_line.send(QByteArray::fromHex("0d0a87f37e4cac21c30d0a")); return;
  case Behaviour::Connect: break;
  }
  m_connected = true;
  goOnline();
}

void ModemSimulator::goOnline() {
  const QByteArray speed = QByteArray::number(m_line.baud() > 0 ? m_line.baud() : DefaultSpeed);
  result(QByteArray("CONNECT ").append(speed));
  m_online = true;
  m_escapePlus = 0;
  m_lastDataAt = SimClock::now();
}

void ModemSimulator::dataByte(char byte, SimClock::time_point arrival, QByteArray &toMeter) {
  if (std::exchange(m_skipLineFeed, false) && byte == '\n')
    return;
  const bool escapeContinues = byte == EscapeChar && m_escapePlus < EscapeLength &&
                               (m_escapePlus == 0 ? arrival - m_lastDataAt >= EscapeGuardTime
                                                  : arrival - m_lastPlusAt < EscapeGuardTime);
  if (escapeContinues) {
    ++m_escapePlus;
    m_lastPlusAt = arrival;
    return;
  }
  // Not an escape after all: the held '+' were data.
  toMeter.append(std::exchange(m_escapePlus, 0), EscapeChar);
  toMeter.append(byte);
  m_lastDataAt = arrival;
}

SimClock::time_point ModemSimulator::nextDeadline() const {
  if (m_online && m_escapePlus == EscapeLength)
    return m_lastPlusAt + EscapeGuardTime;
  return m_online ? m_meter.nextDeadline() : SimClock::time_point::max();
}

void ModemSimulator::timeout(SimClock::time_point now) {
  if (m_online && m_escapePlus == EscapeLength) {
    if (now >= m_lastPlusAt + EscapeGuardTime) {
      m_online = false;
      m_escapePlus = 0;
      m_log.text(QByteArray(EscapeLength, EscapeChar));
      result("OK");
    }
    return;
  }
  if (m_online)
    m_meter.timeout(now);
}

void ModemSimulator::lineReset() {
  m_command.clear();
  m_meter.lineReset();
}

void ModemSimulator::result(QByteArrayView text) {
  m_line.send(QByteArray("\r\n").append(text).append("\r\n"));
}
