#pragma once
// The heat calculator reader: current values, then the daily archive, then the hourly archive,
// one M-Bus exchange per record; each decoded record is handed to the owner on the main thread.

#include "FieldCatalogue.h"
#include "TAbstructCounter.h"
#include "TZRV2KConfig.h"
#include "TZRV2KRealRec.h"

#include <QDateTime>
#include <array>
#include <functional>
#include <optional>

// The record callback: the record (valid only during the call), its field set, the table type
// (1 current, 2 daily, 3 hourly), the 48 unit codes and the medium byte of the answer.
using TOnAddData = std::function<void(TZRV2KRealRec &newData, uint64_t list, uint16_t TableType,
                                      std::span<const uint8_t, FieldCount> razrb, uint8_t EnergyType)>;

class TZrv2K : public TAbstructCounter {
  Q_OBJECT
public:
  using TAbstructCounter::TAbstructCounter;

  void SetAddDataCallBack(TOnAddData ProcAddData) { OnAddData = std::move(ProcAddData); }
  // The device configuration, once a request of this run has read it.
  const std::optional<TZRV2KConfig> &ConfigData() const { return FConfigData; }
  const QDateTime &LastDate() const { return FLastDate; }
  // Records dated at or before this wall-clock time are not delivered.
  void SetLastDate(const QDateTime &date);
  int64_t BID() const { return FBID; }
  void SetBID(int64_t bid);
  int64_t CID() const { return FCID; }
  void SetCID(int64_t cid);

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
  int ReadCurrent();
  int ReadDays();
  int ReadHours();
  int ReadArchive(uint16_t tableType);
  int RequestRecord();
  void CopyData();
  void SkipImpossibleDate(uint32_t date);
  QString modemFailure(int dialled) const;

  std::optional<TZRV2KConfig> FConfigData;
  uint16_t FTableType = 0;
  std::array<uint8_t, FieldCount> FTypes{};
  QDateTime FLastDate;
  uint64_t listP = 0;
  int64_t FBID = 0;
  int64_t FCID = 0;
  uint8_t EnergyType = 0;
  TOnAddData OnAddData;
  TArchivePass m_daysPass = TArchivePass::NotRun;
  TArchivePass m_hoursPass = TArchivePass::NotRun;
  // The raw date of the record just decoded when it names no real time; and of the first such
  // record of the pass, whose repetition means the meter has come round.
  std::optional<uint32_t> m_impossibleDate;
  std::optional<uint32_t> m_firstImpossibleDate;
};
