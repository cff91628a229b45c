#pragma once
// The portable data collector on its serial line: reads the collector's whole memory (the dump) in
// 512-byte blocks and hands it to the owner on the main thread, or writes two settings to it
// (reading depth, erase memory). The dump is not decoded here: the owner stores it and replays it
// through the heat calculator reader.

#include "TAbstructCounter.h"

#include <QByteArray>
#include <functional>

// How a dump came to its end: closed by the collector, broken off by it (a pause, no closing
// answer), stopped by the operator, or cut at the collector's memory size or the time limit. Only
// a whole dump holds all of the collector's memory.
enum class TDumpEnd { Whole, BrokenOff, Stopped, TooLong };

// The dump callback; the bytes belong to the reader and live only during the call.
using TOnClAddData = std::function<void(const QByteArray &newData, TDumpEnd end)>;

class TVadiRerori : public TAbstructCounter {
  Q_OBJECT
public:
  static constexpr int BlockSize = 512;
  static constexpr int AnswerSize = 8;
  // The collector's memory: a dump never holds more, so bytes beyond it are no part of one.
  static constexpr qint64 MemorySize = 4 * 1024 * 1024;
  // Twice the time the whole memory takes on the line (115200 baud, 10 bits a byte): a collector
  // that trickles bytes forever is cut off as well.
  static constexpr int DumpTimeLimitMs = int(2 * MemorySize * 10 * 1000 / 115200);

  // Always on the direct serial line and in simple mode.
  TVadiRerori();

  void SetAddDataCallBack(TOnClAddData ProcAddData) { OnClAddData = std::move(ProcAddData); }
  bool ClearData() const { return FClearData; }
  void SetClearData(bool clear) { FClearData = clear; }
  int32_t DaysRead() const { return FDaysRead; }
  void SetDaysRead(int32_t days) { FDaysRead = days; }
  // The time a dump may take, DumpTimeLimitMs unless a test makes it shorter.
  void SetDumpTimeLimitMs(int milliseconds) { m_dumpTimeLimitMs = milliseconds; }

  void ReadAllData();
  void WriteInfo();

signals:
  // Bytes of the dump received so far, after every block (from the reader's thread).
  void dumpProgress(qint64 total);

protected:
  void Execute() override;

private:
  TDumpEnd ReadDump();
  // An exchange was refused or left unanswered (the dump command, its closing answer, or a
  // setting): the run is Refused, not Failed, as a collector that answered badly is no failed line.
  void failWith(const QString &reason);
  // Sends a command and tells whether the collector accepted it.
  bool command(const QByteArray &text);
  bool answeredOk();

  QByteArray FAllData;
  bool FClearData = false;
  int32_t FDaysRead = 0;
  int m_dumpTimeLimitMs = DumpTimeLimitMs;
  bool FWrite = false;
  TOnClAddData OnClAddData;
};
