#pragma once
// The portable data collector on its serial line: text commands ending with CR, answered
// "vgzok!" LF CR or "vgzerr" LF CR. "rov+dump" sends the memory in 512-byte blocks, each after the
// acknowledgement byte 0xE5 of the one before; once a block shorter than 512 bytes (possibly an
// empty one) has been acknowledged, the closing answer follows. "rov+init=N" sets the reading
// depth, "rov+fmt" erases the memory. A collector that stalls sends a block cut short at the
// stall and, once that is acknowledged, goes on with the rest of its memory; an endless one sends
// full blocks of its memory, over and over, for as long as they are acknowledged.

#include "LinePacer.h"
#include "RequestLog.h"
#include "SimDevice.h"

#include <QByteArray>

class CollectorSimulator : public SimDevice {
public:
  struct Behaviour {
    bool noAnswer = false;  // never answers a command
    bool errorEnd = false;  // closes the dump with "vgzerr"
    qsizetype pauseAt = -1; // stalls once after this many bytes of the dump (-1: never)
    bool endless = false;   // never ends a dump: after its memory it sends the memory again
  };

  CollectorSimulator(QByteArray memory, Behaviour behaviour, LinePacer &line, RequestLog &log);

  void receive(QByteArrayView bytes, SimClock::time_point arrival) override;
  SimClock::time_point nextDeadline() const override { return SimClock::time_point::max(); }
  void timeout(SimClock::time_point) override {}
  void lineReset() override;

private:
  void handleCommand(const QByteArray &command);
  void acknowledged();
  void sendBlock();
  void answer(bool ok);

  QByteArray m_memory;
  Behaviour m_behaviour;
  LinePacer &m_line;
  RequestLog &m_log;
  QByteArray m_command;
  bool m_dumping = false;
  qsizetype m_sent = 0;
  qsizetype m_lastBlock = 0;
  bool m_resumeAfterPause = false;
};
