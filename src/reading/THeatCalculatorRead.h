#pragma once
// The read of one heat calculator, as the meter's page (or zrv2cli) owns it: starts the reader
// with the meter's line, stores every record it delivers, and at the end stores the device
// configuration and archive positions when the device sent them. It reports its state and each stored record by signals.
//
// The meter's COUNTER row is the one truth about the meter: a read loads it into the meter record
// before it starts and again when it ends, so that whoever shows the record shows what is stored.

#include "ColumnModel.h"
#include "ReadingJob.h"
#include "TCounterData.h"
#include "TFieldInfo.h"
#include "TZRV2KConfig.h"
#include "TZrv2K.h"

#include <QDate>
#include <QHash>
#include <optional>

class TCounterDB;

class THeatCalculatorRead : public TReadingJob {
  Q_OBJECT
public:
  THeatCalculatorRead(TCounterDB &db, PCounterData meter, QObject *parent = nullptr);
  // A read still running is asked to stop and no longer reaches this object.
  ~THeatCalculatorRead() override;

  // Loads the three column lists and the stored configuration; shows the current-values table.
  void FirstBuild();
  // Starts a read from the meter's stored row; false (with the log line "another meter is being
  // read") when one runs already.
  bool ReadData();
  void StopRead();
  void SelectTable(uint16_t tableType);
  void LoadTableFieldInfo(uint16_t tableType);
  void LoadConfig();
  void SaveConfig();

  bool IsReading() const { return FSchetchik != nullptr; }
  PCounterData Meter() const { return FData; }
  uint16_t ShownTable() const { return FTType; }
  const QString &ShownTableName() const { return FtbName; }
  TFieldInfoCollection &Columns(uint16_t tableType);
  TFieldInfoCollection &ShownColumns() { return *FffInfo; }
  TUnitCodes &UnitCodes() { return m_unitCodes; }
  const std::optional<TZRV2KConfig> &Config() const { return rConfig; }

signals:
  void readStarted();
  // A new row was written (records already stored are skipped silently).
  void recordStored(uint16_t tableType, const QDateTime &stamp);
  // The current-values view should follow (a current record arrived).
  void currentDataChanged();
  // The meter record holds its stored row, loaded again (before a read starts, and at its end
  // before readFinished).
  void meterReloaded();
  void readFinished(bool failed);
  // The meter dates records (delivered now, or stored before) later than the clock allows.
  void clockAhead(const QDateTime &stamp);

private:
  void OnZrv2KAddRealData(TZRV2KRealRec &newData, uint64_t list, uint16_t TableType,
                          std::span<const uint8_t, FieldCount> razrb, uint8_t EnergyType);
  void TerminateRead(TAbstructCounter *reader);
  void markArchivesUnfinished(const QDateTime &wantedFrom, uint8_t reads);
  void forgetCompletedArchive(const TZrv2K &reader, uint16_t tableType);
  void tellClockAhead(const QDateTime &stamp);
  void reloadMeter();
  void detachReader();

  TCounterDB &FDataBase;
  PCounterData FData;
  TZrv2K *FSchetchik = nullptr;
  TFieldInfoCollection FRealFieldsInfo, FDaysFieldsInfo, FHoursFieldsInfo;
  TFieldInfoCollection *FffInfo = &FRealFieldsInfo;
  uint16_t FTType = 1;
  uint16_t FRType = 0;
  QString FtbName = QStringLiteral("ZRV2REALDATA");
  QDateTime FReadDate;
  bool m_clockAheadTold = false;
  QHash<uint16_t, int> m_storedRows; // by table type, this read's
  std::optional<TZRV2KConfig> rConfig;
  TUnitCodes m_unitCodes;
};
