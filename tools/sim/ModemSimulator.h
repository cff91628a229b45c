#pragma once
// A Hayes modem in front of a simulated meter. In command mode it echoes what it gets and answers
// each command line; after a dial that connects, bytes pass to and from the meter until the
// escape sequence (guard time, "+++", guard time) brings it back to command mode.

#include "LinePacer.h"
#include "MeterSimulator.h"
#include "RequestLog.h"
#include "SimDevice.h"

class ModemSimulator : public SimDevice {
public:
  // Garbage: a modem on a disturbed line (or at the wrong speed) whose answer to a dial is noise.
  enum class Behaviour { Connect, Busy, NoCarrier, NoDialtone, Dead, Garbage };

  ModemSimulator(Behaviour behaviour, LinePacer &line, MeterSimulator &meter, RequestLog &log);

  void receive(QByteArrayView bytes, SimClock::time_point arrival) override;
  SimClock::time_point nextDeadline() const override;
  void timeout(SimClock::time_point now) override;
  void lineReset() override;

private:
  void commandByte(char byte);
  void execute(const QByteArray &line);
  void dial();
  void goOnline();
  void dataByte(char byte, SimClock::time_point arrival, QByteArray &toMeter);
  void result(QByteArrayView text);

  Behaviour m_behaviour;
  LinePacer &m_line;
  MeterSimulator &m_meter;
  RequestLog &m_log;

  QByteArray m_command;
  bool m_skipLineFeed = false; // the LF of a CR LF that ended a command line
  bool m_connected = false;    // carrier up
  bool m_online = false;       // data mode
  SimClock::time_point m_lastDataAt;
  int m_escapePlus = 0; // '+' characters of a possible escape sequence, held back from the meter
  SimClock::time_point m_lastPlusAt;
};
