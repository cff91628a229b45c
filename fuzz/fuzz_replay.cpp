// A collector dump replayed as the collector's page replays it: one run of the heat calculator
// reader over the replay line per heat calculator, each run on this thread, starting where the run
// before left the dump. Every run must end, and start strictly after the one before.
//
// Input: byte 0 says what a read fetches (bit 0 current values, bit 1 the daily archive, bit 2 the
// hourly archive) and whether records go to the owner in batches (bit 3, as an unpaced replay
// hands them over) or one by one; the rest is the dump.

#include "DumpFrames.h"
#include "FuzzCheck.h"
#include "Options.h"
#include "SerialNumber.h"
#include "TZrv2K.h"

#include <cstddef>
#include <cstdint>

namespace {

class ReplayRun : public TZrv2K {
public:
  ReplayRun() : TZrv2K(nkDataBase) {}
  TDataBaseNet &Line() { return static_cast<TDataBaseNet &>(*FMBusNet); }
  void RunHere() { run(); }
};

struct RunResult {
  int64_t next = 0; // where the next run starts
  int records = 0;
};

// One run from `start`, with the owner's two decisions: a record of another heat calculator ends
// the run at its frame, and the next run starts after this heat calculator's frames, or at the
// next frame header when the run could use nothing.
RunResult replayRun(const QByteArray &dump, int64_t start, uint8_t reads, bool batches) {
  ReplayRun reader;
  TDataBaseNet &line = reader.Line();
  line.SetPos(start);
  line.SetArchives(reads & rkDays, reads & rkHours);
  reader.SetReads(reads);
  reader.SetSimple();
  if (batches)
    reader.SetRecordsPerHandover(100);
  reader.SetCDataCopy(TCounterData());
  reader.SetLastDate({});
  RunResult result;
  QString meter;
  reader.SetAddDataCallBack(
      [&](TZRV2KRealRec &record, uint64_t, uint16_t tableType, std::span<const uint8_t, FieldCount>, uint8_t) {
        const QString number = record.Number.text();
        if (meter.isEmpty()) {
          meter = number;
        } else if (!SameSerialNumber(number, meter)) {
          line.OutOldPos();
          reader.SetStopLoop(true);
          return;
        }
        ++result.records;
        FuzzCheck(record.DandT.isValid(), "a record handed over has a time stamp");
        const int64_t frame = line.Mark().startPosition;
        FuzzCheck(frame >= 0 && frame < dump.size(), "a record comes from a frame of the dump");
        const auto marker = uint8_t(dump.at(frame));
        if (tableType == tblDays)
          FuzzCheck(marker == DumpFrames::StartByte, "a daily record comes from a daily frame");
        if (tableType == tblHours)
          FuzzCheck(marker == DumpFrames::HourlyStartByte, "an hourly record comes from an hourly frame");
      });
  line.UseDump(dump);
  reader.RunHere();

  result.next = line.GetSize();
  if (line.GetPos() < line.GetSize()) {
    line.OutOldPos();
    line.StepOverSkippedArchives();
    result.next = line.GetPos();
    if (result.next <= start)
      result.next = line.NextFrameStart(start);
  }
  return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  if (size == 0)
    return 0;
  const auto reads = uint8_t(bytes[0] & (rkCurrent | rkDays | rkHours));
  const bool batches = bytes[0] & 8;
  const QByteArray dump(reinterpret_cast<const char *>(bytes + 1), qsizetype(size - 1));

  // The smallest frame that can carry a record takes nine bytes; a run adds its current values.
  int runs = 0;
  int records = 0;
  for (int64_t start = 0; start < dump.size();) {
    const RunResult run = replayRun(dump, start, reads, batches);
    FuzzCheck(run.next > start, "each run starts after the one before");
    ++runs;
    records += run.records;
    FuzzCheck(records <= runs + dump.size() / 9, "no frame is handed over twice in one table");
    start = run.next;
  }
  return 0;
}
