#pragma once
// The heat calculator reader: current values, then the daily archive, then the hourly archive,
// one M-Bus exchange per record. Each record is decoded in the reader's thread and handed to the
// owner on the main thread, in batches: of one on a live line, of many in a replay.

#include "FieldCatalogue.h"
#include "TAbstructCounter.h"
#include "TDataBaseNet.h"
#include "TZRV2KConfig.h"
#include "TZRV2KRealRec.h"

#include <QDateTime>
#include <array>
#include <functional>
#include <optional>
#include <vector>

// The record callback: the record (valid only during the call), its field set, the table type
// (1 current, 2 daily, 3 hourly), the 48 unit codes and the medium byte of the answer.
using TOnAddData = std::function<void(TZRV2KRealRec &newData, uint64_t list, uint16_t TableType,
                                      std::span<const uint8_t, FieldCount> razrb, uint8_t EnergyType)>;

class TZrv2K : public TAbstructCounter {
  Q_OBJECT
public:
  // A request for a record whose answer did not come whole is sent again this many times at most.
  static constexpr int RequestRepeats = 3;

  using TAbstructCounter::TAbstructCounter;

  void SetAddDataCallBack(TOnAddData ProcAddData) { OnAddData = std::move(ProcAddData); }
  // What the run fetches (TReadKind bits; all three unless set), set before it starts: the owner
  // hands over the options of that moment, so options applied during the run wait for the next.
  void SetReads(uint8_t reads) { m_reads = reads; }
  uint8_t Reads() const { return m_reads; }
  // The device configuration, once a request of this run has read it.
  const std::optional<TZRV2KConfig> &ConfigData() const { return FConfigData; }
  const QDateTime &LastDate() const { return FLastDate; }
  // Records dated at or before this wall-clock time are not delivered.
  void SetLastDate(const QDateTime &date);
  int64_t BID() const { return FBID; }
  void SetBID(int64_t bid);
  int64_t CID() const { return FCID; }
  void SetCID(int64_t cid);
  // A replay hands its records to the owner in batches of up to this many, one wait on the main
  // thread per batch, in the order read; what the owner does with each record (and the line's
  // position it sees) stays as with one call per record. 1, the default, hands each record over
  // as it comes, as a live device needs: it is asked for its next record only after the owner has
  // stored the last one. Lines other than the replay always hand over one by one.
  void SetRecordsPerHandover(int records);

  // The channel number of a data record from its DIFE chain (0: no field).
  static int RecordChannel(const TDataRecord &record);
  // Parsed variable data -> record, field set and unit codes.
  void DecodeRealRec(const TDataVariable &parsed, TZRV2KRealRec &record);
  uint64_t FieldSet() const { return listP; }
  const std::array<uint8_t, FieldCount> &UnitCodes() const { return FTypes; }

  // How an archive pass of the last run ended. A cut pass (the meter fell silent, the read was
  // stopped or failed) left its older records unread.
  enum class TArchivePass { NotRun, Cut, Complete };
  TArchivePass PassOf(uint16_t tableType) const;

protected:
  void Execute() override;

private:
  // Answered when read, Ok when not asked for (or a stop came first), Failed when it failed.
  TLinkStatus ReadCurrent();
  // Opens the exchange with the meter; false when it never answered.
  bool openLink();
  TLinkStatus ReadDays();
  TLinkStatus ReadHours();
  TLinkStatus ReadArchive(uint16_t tableType);
  // Answered when the answer held a record to deliver, Ok when it held none, Failed when none came.
  TLinkStatus RequestRecord();
  // A link or application reset starts the meter's frame count afresh.
  void RestartFrameCount() { m_frameCountBit = true; }
  // Decodes the answer just received; false when it is no record to deliver (the pass may end).
  bool decodeAnswer(TZRV2KRealRec &record);
  void takeWholeAnswer();
  // Why the current-values request gave nothing to store, after RequestRecord gave `answered`.
  QString currentFailure(TLinkStatus answered) const;
  void deliver(TZRV2KRealRec &record, uint64_t fields, uint16_t tableType,
               std::span<const uint8_t, FieldCount> unitCodes, uint8_t energyType);
  // Decodes the answer into the open batch and hands the batch over when it is full; false when
  // the answer held no record.
  bool readAhead();
  // Runs the open batch's records and log lines on the main thread, in the order they came.
  void handOver();
  // A log line of the run, kept in its place among the records of the open batch.
  void note(const QString &text);
  void SkipImpossibleDate(uint32_t date);
  QString modemFailure(TLinkStatus dialled) const;

  uint8_t m_reads = rkCurrent | rkDays | rkHours;
  std::optional<TZRV2KConfig> FConfigData;
  uint16_t FTableType = 0;
  std::array<uint8_t, FieldCount> FTypes{};
  QDateTime FLastDate;
  uint64_t listP = 0;
  int64_t FBID = 0;
  int64_t FCID = 0;
  uint8_t EnergyType = 0;
  TOnAddData OnAddData;
  // The FCB of the next new REQ_UD2 (EN 13757-2): toggled after each answered request, kept for a
  // repeat so that the meter sends the same record again instead of its next one.
  bool m_frameCountBit = true;
  // The answer of the request in progress, its telegrams joined; empty when none came whole.
  std::unique_ptr<TDataVariable> m_answer;
  TArchivePass m_daysPass = TArchivePass::NotRun;
  TArchivePass m_hoursPass = TArchivePass::NotRun;
  // The raw date of the record just decoded when it names no real time; and of the first such
  // record of the pass, whose repetition means the meter has come round.
  std::optional<uint32_t> m_impossibleDate;
  std::optional<uint32_t> m_firstImpossibleDate;

  // One record read ahead of the owner: what the callback gets, the log lines that came before
  // it, and where a replay's line stood after its frame.
  struct THandover {
    TZRV2KRealRec record;
    uint64_t fields = 0;
    uint16_t tableType = 0;
    std::array<uint8_t, FieldCount> unitCodes{};
    uint8_t energyType = 0;
    QStringList notesBefore;
    TDataBaseNet::TMark lineAfter;
  };
  int m_recordsPerHandover = 1;
  TDataBaseNet *m_replay = nullptr; // set while a replay's records go over in batches of many
  std::vector<THandover> m_pending;
  QStringList m_pendingNotes; // log lines after the last record of the open batch
};
