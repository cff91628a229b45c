#pragma once
// The heat calculator on its M-Bus line: acknowledges link and application resets with E5 and
// answers each REQ_UD2 with one record of the selected table.

#include "LinePacer.h"
#include "MeterArchive.h"
#include "MeterTelegram.h"
#include "RequestFramer.h"
#include "RequestLog.h"
#include "SimDevice.h"

#include <deque>
#include <optional>
#include <random>

class MeterSimulator : public SimDevice {
public:
  MeterSimulator(const MeterConfig &config, LinePacer &line, RequestLog &log);

  void receive(QByteArrayView bytes, SimClock::time_point arrival) override;
  SimClock::time_point nextDeadline() const override { return m_framer.staleAt(); }
  void timeout(SimClock::time_point now) override;
  void lineReset() override { m_framer.clear(); }

private:
  void handleFrames();
  void handle(const RequestFrame &request);
  bool selectedBy(const TLongFrame &selection) const;
  void reply(const QByteArray &bytes, const RequestFrame &request, SimClock::duration spread = {},
             SimClock::duration delay = {});
  void replyLong(const RequestFrame &request);
  QByteArray nextTelegram();
  QDateTime clock() const;
  QByteArray overNoisyLine(QByteArray bytes);

  MeterConfig m_config;
  LinePacer &m_line;
  RequestLog &m_log;
  MeterTelegram m_telegram;
  MeterArchive m_archive;
  RequestFramer m_framer;
  SimClock::time_point m_startedAt;
  int m_requests = 0;
  uint8_t m_accessNumber = 0;
  // The FCB of the last REQ_UD2 answered with FCV set, and that answer; none after a reset.
  std::optional<bool> m_lastFrameCountBit;
  QByteArray m_lastAnswer;
  // The telegrams of the reading in progress that are still to be fetched.
  std::deque<QByteArray> m_followingTelegrams;
  // Selected by its secondary address: it then answers at address 253 too.
  bool m_selected = false;
  int m_answersStarted = 0; // REQ_UD2 answered, each fresh one counted once
  std::mt19937 m_noise;
};
