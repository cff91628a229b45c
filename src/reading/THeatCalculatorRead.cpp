#include "THeatCalculatorRead.h"

#include "AfterReadHook.h"
#include "CounterRows.h"
#include "DatabaseError.h"
#include "HierarchyEdits.h"
#include "LastReadOutcome.h"
#include "LoggedFailure.h"
#include "MeterArchive.h"
#include "MeterExchange.h"
#include "RecordStore.h"
#include "SqlText.h"
#include "TCounterDB.h"
#include "TLanguageManager.h"
#include "TLogThread.h"

#include <QBuffer>
#include <QStringBuilder>
#include <cstring>

THeatCalculatorRead::THeatCalculatorRead(TCounterDB &db, PCounterData meter, QObject *parent)
    : TReadingJob(parent), FDataBase(db), FData(meter) {
  // The after-read program is told how many rows each table got.
  connect(this, &THeatCalculatorRead::recordStored, this, [this](uint16_t tableType) { ++m_storedRows[tableType]; });
}

THeatCalculatorRead::~THeatCalculatorRead() {
  if (FSchetchik) {
    FSchetchik->StopRead();
    detachReader();
  }
}

// The reader goes on until its current exchange ends and then frees itself; nothing of it may
// reach this object any more.
void THeatCalculatorRead::detachReader() {
  FSchetchik->SetAddDataCallBack(nullptr);
  FSchetchik->SetOnTerminate(nullptr);
  FSchetchik = nullptr;
}

TFieldInfoCollection &THeatCalculatorRead::Columns(uint16_t tableType) {
  switch (tableType) {
  case tblDays: return FDaysFieldsInfo;
  case tblHours: return FHoursFieldsInfo;
  default: return FRealFieldsInfo;
  }
}

void THeatCalculatorRead::FirstBuild() {
  for (uint16_t type : {tblCurrent, tblDays, tblHours})
    LoadTableFieldInfo(type);
  SelectTable(tblCurrent);
  LoadConfig();
}

void THeatCalculatorRead::SelectTable(uint16_t tableType) {
  FTType = tableType;
  if (tableType < tblCurrent || tableType > tblHours)
    return;
  FtbName = StoreTableName(tableType);
  FffInfo = &Columns(tableType);
}

void THeatCalculatorRead::LoadTableFieldInfo(uint16_t tableType) {
  LoadFieldInfo(nullptr, FData->ID, FDataBase, tableType, Columns(tableType));
}

void THeatCalculatorRead::LoadConfig() {
  SelectCursor q = FDataBase.Select(QStringLiteral("SELECT * FROM BIGDATA WHERE BIGDATA.CID=") % SqlNumber(FData->ID) %
                                    QStringLiteral(" and BIGDATA.TYPE=4;"));
  if (!q->Eof()) {
    const QByteArray bytes = q->FieldByName(QStringLiteral("BDATA")).AsBytes();
    // A shorter stored block fills what it has; the rest stays zero.
    TZRV2KConfig config;
    std::memcpy(&config, bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), sizeof config)));
    rConfig = config;
  }
  q.Close();
}

void THeatCalculatorRead::SaveConfig() {
  // Only a configuration the device sent is kept: a made-up one would print as a real scheme.
  if (rConfig || !FSchetchik || !FSchetchik->ConfigData())
    return;
  rConfig = FSchetchik->ConfigData();
  FDataBase.UpdateIBQuery(QStringLiteral("INSERT INTO BIGDATA (CID, TYPE, BID, ALLINFO) VALUES (") %
                          SqlNumber(FData->ID) % QStringLiteral(", 4, 1, ") %
                          SqlQuote(QStringLiteral("Конфигурация прибора ") + FData->name) % QStringLiteral(");"));
  QByteArray bytes(reinterpret_cast<const char *>(&*rConfig), sizeof(TZRV2KConfig));
  QBuffer blob(&bytes);
  blob.open(QIODevice::ReadOnly);
  FDataBase.UpdateIBQueryParam(QStringLiteral("UPDATE BIGDATA SET BIGDATA.BDATA = :PARAM WHERE BIGDATA.CID=") %
                                   SqlNumber(FData->ID) % QStringLiteral(" and BIGDATA.TYPE=4;"),
                               blob);
}

bool THeatCalculatorRead::ReadData() {
  if (!mayBegin())
    return false;
  // The line, the number and the energy unit may have changed since the record was loaded (the
  // parameter list, the last read, another program).
  reloadMeter();
  FReadDate = QDateTime();
  FRType = 0;
  m_clockAheadTold = false;
  m_storedRows.clear();

  // Until it starts, a reader that cannot be set up is freed here and the program may read again.
  auto reader = std::make_unique<TZrv2K>(TAbstructCounter::LineKindFor(FData->LineType));
  reader->SetCDataCopy(*FData);
  reader->SetReads(ZRV2ReadOpt.Reads);
  reader->SetTimeScale(timeScale());
  if (FData->LineType == ltModem) {
    SelectCursor q = FDataBase.Select(
        QStringLiteral("SELECT MODEMS.ID, MODEMS.NAME, MODEMS.BOUDRATE, MODEMS.COMPORT, MODEMS.PULSE FROM MODEMS "
                       "WHERE MODEMS.ID=") %
        SqlNumber(FData->LineID) % QStringLiteral(";"));
    if (!q->Eof()) {
      TModemConfig modem;
      modem.ID = uint16_t(FData->LineID & 0xFFFF);
      modem.name = q->FieldByName(QStringLiteral("NAME")).AsString();
      modem.boudrate = static_cast<TBaudRate>(q->FieldByName(QStringLiteral("BOUDRATE")).AsShort() & 0xFF);
      modem.comport = q->FieldByName(QStringLiteral("COMPORT")).AsTrimString();
      modem.pulse = q->FieldByName(QStringLiteral("PULSE")).AsShort() == 1;
      reader->SetMData(modem);
    }
    q.Close();
  }
  reader->SetAddDataCallBack(
      [this](TZRV2KRealRec &record, uint64_t list, uint16_t tableType, std::span<const uint8_t, FieldCount> units,
             uint8_t energyType) { OnZrv2KAddRealData(record, list, tableType, units, energyType); });
  reader->SetOnTerminate([this](TAbstructCounter *finished) { TerminateRead(finished); });
  const TMeterExchange exchange = LoadMeterExchange(FDataBase, FData->ID);
  reader->SetFirstByteWait(exchange.answerTimeoutMs);
  reader->SetEchoMode(exchange.echo);
  const QDateTime now = WallClockNow();
  const QDateTime lastDate = ResumeDate(FDataBase, FData->ID, now);
  const QDateTime storedAhead = NewestStampAhead(FDataBase, FData->ID, now);
  reader->SetLastDate(lastDate);
  markArchivesUnfinished(lastDate, reader->Reads());
  begin(TReadingState::acReading);
  FSchetchik = launch(std::move(reader), &TZrv2K::ReadAllData);
  emit readStarted();
  if (storedAhead.isValid())
    tellClockAhead(storedAhead);
  return true;
}

void THeatCalculatorRead::StopRead() {
  if (!FSchetchik)
    return;
  setJobState(TJobState::Stopping);
  FSchetchik->StopRead();
  LogAdd(LanguageManager().Get(QStringLiteral("cwStopRead"), QStringLiteral("Чтение остановлено принудительно.")));
}

void THeatCalculatorRead::OnZrv2KAddRealData(TZRV2KRealRec &newData, uint64_t list, uint16_t TableType,
                                             std::span<const uint8_t, FieldCount> razrb, uint8_t EnergyType) {
  TFieldInfoCollection &columns = Columns(TableType);
  if (TableType != FRType) {
    // The reader has gone on to the next table: the pass before may have come round.
    forgetCompletedArchive(*FSchetchik, FRType);
    FReadDate = QDateTime();
    FRType = TableType;
  }
  if (!m_clockAheadTold && newData.DandT > ClockAheadLimit(WallClockNow()))
    tellClockAhead(newData.DandT);
  if (!rConfig)
    SaveConfig();
  // The device has come round to the first record of this table type that this read received.
  if (!FReadDate.isValid())
    FReadDate = newData.DandT;
  else if (FReadDate == newData.DandT)
    FSchetchik->SetStopLoop(true);
  AdoptEnergyUnit(FDataBase, *FData, list, razrb, EnergyType);
  // Columns that another program stored since the page was opened are taken, not stored again.
  LoadTableFieldInfo(TableType);
  bool inserted = false;
  if (!StoreRecord(FDataBase, *FData, newData, TableType, razrb, columns, list, &inserted))
    FSchetchik->SetStopLoop(true);
  // The first record of a table type has just stored its columns.
  LoadTableFieldInfo(TableType);
  if (inserted)
    emit recordStored(TableType, newData.DandT);
  if (TableType == tblCurrent)
    emit currentDataChanged();
}

void THeatCalculatorRead::TerminateRead(TAbstructCounter *reader) {
  auto *zrv = static_cast<TZrv2K *>(reader);
  if (zrv->Status() != TLinkStatus::Ok)
    fail(zrv->FailureReason());
  bool meterExists = true;
  // The end of a read runs from the event loop: its errors are reported, not thrown on.
  const auto failure = LoggedFailure([&] {
    meterExists = MeterExists(FDataBase, FData->ID);
    if (!meterExists) {
      // The meter was deleted while it was read: what was stored for it until the store noticed
      // (and the marks of this read) goes as well.
      DeleteCounter(FDataBase, FData->ID);
      if (FailureReason() != MeterDeletedText())
        LogAdd(MeterDeletedText());
      failInstead(MeterDeletedText());
    } else {
      for (uint16_t table : {tblDays, tblHours})
        forgetCompletedArchive(*zrv, table);
      SaveConfig();
      // The archive positions come with the configuration; without it the stored ones stay.
      if (const std::optional<TZRV2KConfig> &config = zrv->ConfigData()) {
        const int64_t positions = int64_t(config->DSAR) | int64_t(config->TSAR) << 8 | int64_t(config->SSAR) << 16;
        FDataBase.UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET COUNTER.RDLIST=") % SqlNumber(positions) %
                                QStringLiteral(" WHERE COUNTER.ID=") % SqlNumber(FData->ID) % QStringLiteral(";"));
      }
      // What this read stored in the row (number, address, last read, energy unit, positions).
      reloadMeter();
    }
  });
  if (failure)
    fail(*failure);
  // Kept apart from the rest: a failure to store the rows above is itself the outcome to keep.
  if (meterExists)
    LoggedFailure([&] { StoreLastReadOutcome(FDataBase, FData->ID, failing(), FailureReason()); });
  const bool stopped = jobState() == TJobState::Stopping;
  const bool failed = end();
  FSchetchik = nullptr;
  RunAfterReadHook(ZRV2ReadOpt.AfterRead,
                   {FData->ID, FData->name, FData->number.text(), failed, stopped, FailureReason(),
                    m_storedRows.value(tblCurrent), m_storedRows.value(tblDays), m_storedRows.value(tblHours)},
                   std::chrono::duration_cast<std::chrono::milliseconds>(kAfterReadTimeLimit * timeScale()));
  emit readFinished(failed);
}

// Each archive the read asks for is marked before its first request and the mark goes only when
// its pass has come round, so a read that dies anywhere in between (killed, a full disk, a cut
// line) leaves the next reads going back to where this one started.
void THeatCalculatorRead::markArchivesUnfinished(const QDateTime &wantedFrom, uint8_t reads) {
  if (reads & rkDays)
    RememberUnfinishedArchive(FDataBase, FData->ID, tblDays, wantedFrom);
  if (reads & rkHours)
    RememberUnfinishedArchive(FDataBase, FData->ID, tblHours, wantedFrom);
}

void THeatCalculatorRead::forgetCompletedArchive(const TZrv2K &reader, uint16_t tableType) {
  if (reader.PassOf(tableType) == TZrv2K::TArchivePass::Complete)
    ForgetUnfinishedArchive(FDataBase, FData->ID, tableType);
}

void THeatCalculatorRead::reloadMeter() {
  // A meter deleted meanwhile keeps its record; the store refuses its records and says why.
  if (LoadCounterRow(FDataBase, FData->ID, *FData))
    emit meterReloaded();
}

// Once a read: the operator is to set the meter's clock right.
void THeatCalculatorRead::tellClockAhead(const QDateTime &stamp) {
  m_clockAheadTold = true;
  LogAdd(
      LanguageManager()
          .Get(QStringLiteral("cwClockAhead"),
               QStringLiteral("Часы прибора \"%1\" спешат: запись датирована %2, позже текущего времени. Такие записи "
                              "не задают начало следующего чтения; установите часы прибора."))
          .arg(FData->name, DisplayDateTime(stamp)));
  emit clockAhead(stamp);
}
