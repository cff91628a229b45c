#pragma once
// The replay line: no device behind it. It plays a collector dump stored in BIGDATA back as if a
// heat calculator were answering, so the heat calculator reader decodes the collector's data
// exactly as it decodes a live read. The dump is loaded on the database's own (main) thread before
// the run starts; the reader thread only walks the bytes held here.

#include "TNet.h"

#include <QByteArray>
#include <cstdint>
#include <functional>

class TCounterDB;

class TDataBaseNet : public TNet {
public:
  // The request the reader sent last, as far as the replay cares.
  enum TCommand : int32_t { cmNone = 0, cmLinkReset, cmCurrent, cmDays, cmHours };

  TCounterDB *DataBase() const { return FDataBase; }
  void SetDataBase(TCounterDB *db) { FDataBase = db; }
  int64_t BID() const { return FBID; }
  void SetBID(int64_t bid) { FBID = bid; }
  int64_t CID() const { return FCID; }
  void SetCID(int64_t cid) { FCID = cid; }

  // Reads BDATA of the dump (CID, BID, TYPE 2) from DataBase; an absent row gives an empty dump.
  // Runs on the thread that owns the database, before the reader starts.
  void LoadDump();
  // Plays these bytes, as LoadDump would after loading them: the runs of one dump share one copy.
  void UseDump(const QByteArray &bytes);
  const QByteArray &Dump() const { return FBDData; }

  // Positions the loaded dump at the start position (0 when that lies outside it).
  TLinkStatus Connect() override;
  int WriteData(std::span<const uint8_t> buffer, int count) override;
  int ReadDataN(std::span<uint8_t> buffer, int already) override;
  int ReadData(std::span<uint8_t> buffer) override;

  // Nothing answers at the far end, so the reader's pauses only cost time; SetPaced(true) keeps
  // them (to compare a replay with device timing).
  bool NeedsPacing() const override { return FPaced; }
  void SetPaced(bool paced) { FPaced = paced; }
  // The archives the reader will ask for. Frames of an archive it skips are stepped over, so that
  // they are never handed out as records of another table.
  void SetArchives(bool days, bool hours) {
    FReplayDays = days;
    FReplayHours = hours;
  }

  void SetPos(int64_t newPos) { FStartPosition = newPos; }
  // Back to the start of the frame being read.
  void OutOldPos() { FPosition = FStartPosition; }
  int64_t GetPos() const { return FPosition; }
  int64_t GetSize() const { return FBDData.size(); }
  // Where the next frame header (start byte 0x68 or the hourly marker 0x69, two equal lengths,
  // 0x68) after `position` begins; GetSize() when none follows. Lets a replay step over a frame
  // it cannot use.
  int64_t NextFrameStart(int64_t position) const;
  // Moves past the frames of this run's heat calculator that belong to an archive the reader
  // skips, and past damaged stretches among and behind them (counted and noted as any other), so
  // that the next run starts with the next heat calculator.
  void StepOverSkippedArchives();
  // Damaged stretches of the dump stepped over so far; each one is logged with its offset.
  int SkippedFrames() const { return FSkippedFrames; }
  // The last stretch stepped over was a frame cut off by the end of the dump.
  bool CutAtEnd() const { return FCutAtEnd; }
  // Where the lines about damaged stretches go; the event log unless set.
  void SetNoteSink(std::function<void(const QString &)> sink) { FNoteSink = std::move(sink); }

  // How far the replay has come. A reader that reads ahead of its owner puts the line back to
  // where it stood after the record the owner stopped at.
  struct TMark {
    int64_t position = 0;
    int64_t startPosition = 0;
    int32_t oldRead = 0;
    int skippedFrames = 0;
    bool cutAtEnd = false;
  };
  TMark Mark() const { return {FPosition, FStartPosition, FOldRead, FSkippedFrames, FCutAtEnd}; }
  void Restore(const TMark &mark);

private:
  void stepOverDamagedFrames();
  // True when the whole frame at the position belongs to this run's heat calculator and is a
  // daily frame (when `days`) or an hourly one (when `hours`).
  bool atMeterFrame(bool days, bool hours) const;

  TCounterDB *FDataBase = nullptr;
  QByteArray FBDData;
  int64_t FPosition = 0;
  int64_t FBID = 0;
  int64_t FCID = 0;
  bool FSendE5 = false;
  int32_t FCommand = cmNone;
  int64_t FStartPosition = 0;
  int32_t FOldRead = 0;
  bool FPaced = false;
  bool FReplayDays = true;
  bool FReplayHours = true;
  QByteArray FMeterIdent; // identification of the heat calculator this run replays
  int FSkippedFrames = 0;
  bool FCutAtEnd = false;
  std::function<void(const QString &)> FNoteSink;
};
