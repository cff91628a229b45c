#pragma once
// The work behind a data collector's page (or zrv2cli): reads the collector's memory, stores the
// dump as a BIGDATA row, and replays it through the heat calculator reader, one run per heat
// calculator in the dump, storing every record exactly as a direct read does. Also the collector's
// write run (reading depth, erase) and the list of stored dumps. State and progress go out by
// signals.

#include "ReadingJob.h"
#include "TCounterData.h"
#include "TDumpTreeModel.h"
#include "TFieldInfo.h"
#include "TVadiRerori.h"
#include "TZrv2K.h"

#include <QStringList>
#include <array>
#include <functional>

class TCounterDB;
class TDataBaseNet;

class TCollectorJob : public TReadingJob {
  Q_OBJECT
public:
  TCollectorJob(TCounterDB &db, PCounterData collector, QObject *parent = nullptr);
  // Readers still running are stopped and no longer reach this object; the program may read again.
  ~TCollectorJob() override;

  // Starts a read of the collector; false (with the log line "another meter is being read") when
  // a read runs already.
  bool ReadData();
  // Stores a dump taken earlier and replays it as ReadData does once the collector has delivered.
  // Bytes without a whole frame are refused (nothing stored, the read fails); bytes equal to a
  // stored dump of this collector are replayed from that copy. False when a read runs already.
  bool ImportDump(const QByteArray &dump);
  // Replays a stored dump of this collector again (after a meter's settings were fixed): its
  // summaries are written anew, records stored before are not stored twice. False when a read
  // runs already.
  bool ReplayDump(int64_t bid);
  // Ends the collector's block loop (what came is stored and replayed) and the archive pass of
  // the replay run in progress.
  void StopRead();
  // Starts no further replay run and ends the one in progress after its current request; what
  // was stored stays, the dump stays in the database. During the collector's transfer the dump
  // that comes is stored but not replayed.
  void CancelReplay();
  // Sends the reading depth (`depth` records, 0: none) and the erase command when `clearData`.
  // False when a read runs already.
  bool WriteInfo(bool clearData, int depth);

  void FirstBuildTree() { BuildDumpTree(); }
  void BuildDumpTree();
  TDumpTreeModel &DumpTree() { return m_dumpTree; }
  PCounterData Collector() const { return FData; }
  bool IsCollecting() const { return FSchetchik != nullptr; }
  bool IsReplaying() const { return FZrv2k != nullptr; }
  // The reader now running (collector or replay), for whoever must see it end; nullptr when none.
  const TAbstructCounter *RunningReader() const;
  // The BID of the dump stored by the last read; 0 before one.
  int64_t DumpNumber() const { return Fcnt; }
  // Damaged stretches of the dump the last read stepped over (it failed when there were any).
  int SkippedFrames() const { return FSkippedFrames; }

  // Replay with the pauses a device line needs (off by default: nothing answers at the far end).
  void SetReplayPaced(bool paced) { m_replayPaced = paced; }

signals:
  void readStarted();
  // Bytes of the dump received from the collector so far.
  void dumpProgress(qint64 bytes);
  void dumpStored(int64_t bid, qint64 size);
  // A replay run found the heat calculator of its first record (`created`: a new COUNTER row).
  void meterStarted(const QString &number, bool created);
  void recordStored(const QString &number, uint16_t tableType, const QDateTime &stamp);
  // A replay run ended with records: the CLINFO text written for them.
  void meterFinished(const QString &summary);
  // Heat calculators were added to COUNTER: the meter tree should be loaded again.
  void meterTreeChanged();
  void readFinished(bool failed);
  void writeFinished(bool failed);

private:
  // False (logged) while another reader runs; otherwise the collector's record is its COUNTER row
  // as stored now.
  bool mayStart();
  bool beginRead();
  // Whether the operator ended the collector's transfer, so that the dump ends inside a frame.
  bool transferStopped() const;
  // Runs the start of a read's store and replay; a start that replays nothing ends the read failed.
  void startStoring(const std::function<void()> &start);
  void replayStoredDump(int64_t bid);
  void OnClAddData(const QByteArray &newData, TDumpEnd end);
  void StartReplay(int64_t position);
  void OnZrv2kAddRealData(TZRV2KRealRec &newData, uint64_t list, uint16_t TableType,
                          std::span<const uint8_t, FieldCount> razrb, uint8_t EnergyType);
  void TerminateZrv2kRead(TAbstructCounter *reader);
  void TerminateRead(TAbstructCounter *reader);
  void TerminateWrite(TAbstructCounter *reader);
  // Where the run after the one that ended on `line` starts; 0 when none follows.
  int64_t nextRunStart(TDataBaseNet &line) const;
  // Starts the run at `next`, or ends the read when it is 0.
  void nextReplayOrFinish(int64_t next);
  void finishRead();
  TFieldInfoCollection &replayColumns(uint16_t tableType);
  // Commits the replay's open batch of records, if any.
  void commitBatch();

  // Records of a replay are stored in batches of this many, each one transaction (the last one
  // ends with the read): a replay that dies loses at most its open batch, which the next replay
  // of the dump stores. Every commit writes its pages to disk synchronously, so a commit costs as
  // much as hundreds of records.
  static constexpr int RecordsPerBatch = 1000;
  // Records the replay reader hands over in one wait on the main thread.
  static constexpr int RecordsPerHandover = 100;

  TCounterDB &FDataBase;
  PCounterData FData;
  TZrv2K *FZrv2k = nullptr;
  QStringList NumbersList;
  // The earliest and latest time stamps of the run's records, in whatever order they came.
  QDateTime FEarliest, FLatest;
  int64_t Fcnt = 0;
  int64_t FStartPos = 0;
  int64_t FRunStart = 0;    // where the replay run in progress started
  bool FRecalcTree = false; // a replay run added a heat calculator to COUNTER
  int FSkippedFrames = 0;
  int FBatchRecords = 0; // records of the open batch
  uint8_t m_reads = 0;   // what the replay runs of the read in progress fetch (TReadKind bits)
  TVadiRerori *FSchetchik = nullptr;
  // The heat calculator of the replay run in progress; it belongs to that run's reader.
  PCounterData zrv2kRecord = nullptr;
  // Column lists of the run's heat calculator: once FIELDINFO has rows for a table type they stay.
  std::array<TFieldInfoCollection, 3> m_replayColumns;
  // The bytes of the dump being replayed, loaded by its first run and shared by the next ones.
  QByteArray m_replayDump;
  int64_t m_replayDumpNumber = 0;
  TDumpTreeModel m_dumpTree;
  bool m_replayPaced = false;
};
