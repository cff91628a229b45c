#pragma once
// The portable data collector on its serial line: reads the collector's whole memory (the dump) in
// 512-byte blocks and hands it to the owner on the main thread, or writes two settings to it
// (reading depth, erase memory). The dump is not decoded here: the owner stores it and replays it
// through the heat calculator reader.

#include "TAbstructCounter.h"

#include <QByteArray>
#include <functional>

// The dump callback; the bytes belong to the reader and live only during the call. `brokenOff`:
// the collector did not close the dump properly, so the bytes may lack its end.
using TOnClAddData = std::function<void(const QByteArray &newData, bool brokenOff)>;

class TVadiRerori : public TAbstructCounter {
  Q_OBJECT
public:
  static constexpr int BlockSize = 512;
  static constexpr int AnswerSize = 8;

  // Always on the direct serial line and in simple mode.
  TVadiRerori();

  void SetAddDataCallBack(TOnClAddData ProcAddData) { OnClAddData = std::move(ProcAddData); }
  bool ClearData() const { return FClearData; }
  void SetClearData(bool clear) { FClearData = clear; }
  int32_t DaysRead() const { return FDaysRead; }
  void SetDaysRead(int32_t days) { FDaysRead = days; }

  void ReadAllData();
  void WriteInfo();

  // An exchange was refused or left unanswered (the dump command, its closing answer, or a
  // setting). Error() stays clear, as a collector that answered badly is no failed line.
  bool Failed() const { return FFailed; }

signals:
  // Bytes of the dump received so far, after every block (from the reader's thread).
  void dumpProgress(qint64 total);

protected:
  void Execute() override;

private:
  // True when the collector broke the dump off.
  bool ReadDump();
  void failWith(const QString &reason);
  // Sends a command and tells whether the collector accepted it.
  bool command(const QByteArray &text);
  bool answeredOk();

  QByteArray FAllData;
  bool FClearData = false;
  int32_t FDaysRead = 0;
  bool FWrite = false;
  std::atomic<bool> FFailed{false};
  TOnClAddData OnClAddData;
};
