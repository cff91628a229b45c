#include "TCollectorJob.h"

#include "ColumnModel.h"
#include "CounterRows.h"
#include "DumpDescription.h"
#include "DumpFrames.h"
#include "DumpRows.h"
#include "LanguageText.h"
#include "LoggedFailure.h"
#include "RecordStore.h"
#include "SerialNumber.h"
#include "SqlText.h"
#include "TCounterDB.h"
#include "TDataBaseNet.h"
#include "TLogThread.h"
#include "TVadiRerori.h"

#include <QLocale>
#include <QStringBuilder>
#include <algorithm>
#include <climits>

namespace {

// A dump this short holds no frame worth replaying.
constexpr qsizetype MinimumDumpSize = 10;

TDataBaseNet &replayLine(const TAbstructCounter &reader) {
  return *static_cast<TDataBaseNet *>(reader.MBusNet());
}

} // namespace

TCollectorJob::TCollectorJob(TCounterDB &db, PCounterData collector, QObject *parent)
    : TReadingJob(parent), FDataBase(db), FData(collector) {}

TCollectorJob::~TCollectorJob() {
  if (FSchetchik) {
    FSchetchik->SetAddDataCallBack(nullptr);
    FSchetchik->SetOnTerminate(nullptr);
    FSchetchik->SetStopLoop(true);
  }
  if (FZrv2k) {
    FZrv2k->SetAddDataCallBack(nullptr);
    FZrv2k->SetOnTerminate(nullptr);
    FZrv2k->StopRead();
  }
  // What the replay stored so far stays.
  LoggedFailure([this] { commitBatch(); });
}

void TCollectorJob::commitBatch() {
  if (!FDataBase.InBatch())
    return;
  FBatchRecords = 0;
  FDataBase.CommitBatch();
}

bool TCollectorJob::mayStart() {
  if (!mayBegin())
    return false;
  // The line may have been changed in the parameter list since the page took its copy.
  LoadCounterRow(FDataBase, FData->ID, *FData);
  return true;
}

bool TCollectorJob::beginRead() {
  if (!mayStart())
    return false;
  FRecalcTree = false;
  NumbersList.clear();
  FEarliest = FLatest = QDateTime();
  FSkippedFrames = 0;
  // Every run of the replay reads what the options said when the read started.
  m_reads = ZRV2ReadOpt.Reads;
  begin(TReadingState::acReading);
  return true;
}

bool TCollectorJob::ReadData() {
  if (!beginRead())
    return false;
  auto reader = std::make_unique<TVadiRerori>();
  reader->SetCDataCopy(*FData);
  reader->SetTimeScale(timeScale());
  reader->SetAddDataCallBack([this](const QByteArray &dump, TDumpEnd end) { OnClAddData(dump, end); });
  reader->SetOnTerminate([this](TAbstructCounter *finished) { TerminateRead(finished); });
  connect(reader.get(), &TVadiRerori::dumpProgress, this, &TCollectorJob::dumpProgress);
  FSchetchik = launch(std::move(reader), &TVadiRerori::ReadAllData);
  emit readStarted();
  return true;
}

bool TCollectorJob::ImportDump(const QByteArray &dump) {
  if (!beginRead())
    return false;
  emit readStarted();
  startStoring([&] {
    if (!DumpFrames::HoldsWholeFrame(dump)) {
      LogAdd(Lang("cwDumpWithoutFrames", "В файле нет ни одного целого кадра данных: он не сохранён."));
    } else if (const int64_t stored = FindStoredDump(FDataBase, FData->ID, dump)) {
      // The same bytes again (an import that was broken off, or one done twice): replayed from the
      // stored copy, its summaries written anew.
      LogAdd(Lang("cwDumpAlreadyStored", "Такой дамп уже сохранён, обрабатывается сохранённый дамп ") %
             QString::number(stored));
      emit dumpStored(stored, dump.size());
      replayStoredDump(stored);
    } else {
      OnClAddData(dump, TDumpEnd::Whole);
    }
  });
  return true;
}

bool TCollectorJob::ReplayDump(int64_t bid) {
  if (!beginRead())
    return false;
  emit readStarted();
  startStoring([&] {
    LogAdd(Lang("crReplayDump", "Повторная обработка сохранённого дампа ") % QString::number(bid));
    replayStoredDump(bid);
  });
  return true;
}

void TCollectorJob::startStoring(const std::function<void()> &start) {
  if (const auto failure = LoggedFailure(start))
    fail(*failure);
  if (!FZrv2k) {
    // Nothing stored or replayed: the read did not do its work.
    fail(Lang("cwNoDump", "сборщик не передал данных"));
    finishRead();
  }
}

void TCollectorJob::replayStoredDump(int64_t bid) {
  Fcnt = bid;
  DeleteDumpSummaries(FDataBase, FData->ID, Fcnt);
  StartReplay(0);
}

const TAbstructCounter *TCollectorJob::RunningReader() const {
  if (FZrv2k)
    return FZrv2k;
  return FSchetchik;
}

void TCollectorJob::StopRead() {
  if (FSchetchik) {
    FSchetchik->SetStopLoop(true);
    // A cancelled replay stays cancelled.
    if (jobState() == TJobState::Running)
      setJobState(TJobState::Stopping);
  }
  if (FZrv2k)
    FZrv2k->SetStopLoop(true);
}

void TCollectorJob::CancelReplay() {
  if (!FZrv2k && !FSchetchik)
    return;
  setJobState(TJobState::Cancelled);
  if (FZrv2k)
    FZrv2k->StopRead();
  LogAdd(Lang("cwStopRead", "Чтение остановлено принудительно."));
}

void TCollectorJob::OnClAddData(const QByteArray &newData, TDumpEnd end) {
  if (newData.size() < MinimumDumpSize)
    return;
  Fcnt = NextDumpNumber(FDataBase, FData->ID);
  // The dump list tells a dump that lacks its end from a whole one.
  InsertDump(FDataBase, FData->ID, Fcnt,
             StoredDumpDescription(FData->name, QDateTime::currentDateTime(), end != TDumpEnd::Whole), newData);
  emit dumpStored(Fcnt, newData.size());
  // Bytes past the collector's memory (or its time) came from a line that misbehaves: what was
  // kept goes into no meter unless the operator replays it. Cancelled while the collector was
  // still sending: the dump stays to be replayed later.
  if (end == TDumpEnd::TooLong)
    LogAdd(Lang("cwDumpNotReplayed", "Дамп не обработан; его можно обработать повторно из списка дампов."));
  if (end == TDumpEnd::TooLong || jobState() == TJobState::Cancelled)
    BuildDumpTree();
  else
    StartReplay(0);
}

void TCollectorJob::StartReplay(int64_t position) {
  auto reader = std::make_unique<TZrv2K>(TAbstructCounter::nkDataBase);
  TDataBaseNet &line = replayLine(*reader);
  line.SetDataBase(&FDataBase);
  line.SetPos(position);
  line.SetPaced(m_replayPaced);
  line.SetArchives(m_reads & rkDays, m_reads & rkHours);
  reader->SetReads(m_reads);
  reader->SetSimple();
  // Nothing answers at the far end, so the reader need not wait for each record to be stored; a
  // paced replay keeps a device's rhythm, record by record.
  if (!m_replayPaced)
    reader->SetRecordsPerHandover(RecordsPerHandover);
  // Address 0 and no line type: no modem, plain receive steps.
  reader->SetCDataCopy(TCounterData());
  reader->SetBID(Fcnt);
  reader->SetCID(FData->ID);
  reader->SetAddDataCallBack(
      [this](TZRV2KRealRec &newData, uint64_t list, uint16_t tableType, std::span<const uint8_t, FieldCount> razrb,
             uint8_t energyType) { OnZrv2kAddRealData(newData, list, tableType, razrb, energyType); });
  reader->SetOnTerminate([this](TAbstructCounter *finished) { TerminateZrv2kRead(finished); });
  reader->SetLastDate({});
  reader->SetTimeScale(timeScale());
  // Here, on the database's thread: the reader thread never touches the database.
  if (m_replayDumpNumber != Fcnt) {
    line.LoadDump();
    m_replayDump = line.Dump();
    m_replayDumpNumber = Fcnt;
  } else {
    line.UseDump(m_replayDump);
  }
  for (TFieldInfoCollection &columns : m_replayColumns)
    columns.Clear();
  zrv2kRecord = reader->CData();
  FRunStart = position;
  // One batch runs on from one heat calculator to the next: a commit costs as much as many records.
  if (!FDataBase.InBatch())
    FDataBase.BeginBatch();
  FZrv2k = launch(std::move(reader), &TZrv2K::ReadAllData);
}

TFieldInfoCollection &TCollectorJob::replayColumns(uint16_t tableType) {
  switch (tableType) {
  case tblDays: return m_replayColumns[1];
  case tblHours: return m_replayColumns[2];
  default: return m_replayColumns[0];
  }
}

void TCollectorJob::OnZrv2kAddRealData(TZRV2KRealRec &newData, uint64_t list, uint16_t TableType,
                                       std::span<const uint8_t, FieldCount> razrb, uint8_t EnergyType) {
  TCounterData &meter = *zrv2kRecord;
  const QString number = newData.Number.text();
  if (meter.number.text().isEmpty()) {
    meter.number = number;
    const bool created = FindCounterByNumber(meter, FDataBase, *FData);
    FRecalcTree = FRecalcTree || created;
    LogAdd(Lang("cwReadNewVadiRerori", "Старт обработки прибора [") % number % QLatin1Char(']'));
    emit meterStarted(number, created);
  } else if (!SameSerialNumber(number, meter.number.text())) {
    // The dump has moved on to the next heat calculator: the next run starts at this frame.
    LogAdd(Lang("cwStopReadNewVadiRerori", "Закончена обработка прибора [") % meter.number.text() % QLatin1Char(']'));
    TDataBaseNet &line = replayLine(*FZrv2k);
    line.OutOldPos();
    FStartPos = line.GetPos();
    FZrv2k->SetStopLoop(true);
    return;
  }
  AdoptEnergyUnit(FDataBase, meter, list, razrb, EnergyType);
  NumbersList << number;
  if (!FEarliest.isValid() || newData.DandT < FEarliest)
    FEarliest = newData.DandT;
  if (!FLatest.isValid() || newData.DandT > FLatest)
    FLatest = newData.DandT;
  TFieldInfoCollection &columns = replayColumns(TableType);
  LoadFieldInfo(nullptr, meter.ID, FDataBase, TableType, columns);
  bool inserted = false;
  if (!StoreRecord(FDataBase, meter, newData, TableType, razrb, columns, list, &inserted))
    FZrv2k->SetStopLoop(true);
  // The first record of a table type has just written the columns; later ones find them.
  LoadFieldInfo(nullptr, meter.ID, FDataBase, TableType, columns);
  if (++FBatchRecords == RecordsPerBatch) {
    commitBatch();
    FDataBase.BeginBatch();
  }
  if (LogThread)
    LogThread->AddZRV2KInfo(&newData);
  if (inserted)
    emit recordStored(number, TableType, newData.DandT);
}

void TCollectorJob::TerminateZrv2kRead(TAbstructCounter *reader) {
  if (reader->Status() != TLinkStatus::Ok)
    fail(reader->FailureReason());
  TDataBaseNet &replay = replayLine(*reader);
  const int64_t next = nextRunStart(replay);
  FSkippedFrames += replay.SkippedFrames();
  // A dump whose transfer the operator stopped ends inside a frame: that is no damage.
  if (transferStopped() && replay.CutAtEnd())
    --FSkippedFrames;
  // Runs from the event loop: reported, not thrown on.
  const auto failure = LoggedFailure([this] {
    if (!NumbersList.isEmpty()) {
      const auto date = [](const QDateTime &stamp) { return QLocale().toString(stamp.date(), QLocale::ShortFormat); };
      const QString summary = NumbersList.first() % QStringLiteral(" (") % date(FEarliest) % QStringLiteral(" - ") %
                              date(FLatest) % QLatin1Char(')');
      InsertDumpSummary(FDataBase, FData->ID, Fcnt, summary);
      emit meterFinished(summary);
    }
  });
  if (failure)
    fail(*failure);
  NumbersList.clear();
  FEarliest = FLatest = QDateTime();
  FZrv2k = nullptr;
  zrv2kRecord = nullptr;
  nextReplayOrFinish(next);
}

int64_t TCollectorJob::nextRunStart(TDataBaseNet &line) const {
  if (line.GetPos() >= line.GetSize())
    return 0;
  line.OutOldPos();
  // Frames of the archives not read belong to this run's heat calculator, not to the next run.
  line.StepOverSkippedArchives();
  int64_t next = line.GetPos();
  // A run that could use nothing from its first frame on (an undated frame, an hourly marker it
  // cannot follow) would start again at the same place for ever: step over that frame.
  if (next <= FRunStart)
    next = line.NextFrameStart(FRunStart);
  return next < line.GetSize() ? next : 0;
}

void TCollectorJob::nextReplayOrFinish(int64_t next) {
  FStartPos = next;
  if (FStartPos != 0 && jobState() != TJobState::Cancelled) {
    const auto failure = LoggedFailure([this] { StartReplay(FStartPos); });
    if (!failure)
      return;
    fail(*failure);
  }
  if (const auto failure = LoggedFailure([this] { BuildDumpTree(); }))
    fail(*failure);
  // The collector's reader may still be finishing; the read ends when both are done.
  if (!FSchetchik)
    finishRead();
}

void TCollectorJob::TerminateRead(TAbstructCounter *reader) {
  if (reader->Status() != TLinkStatus::Ok)
    fail(reader->FailureReason());
  FSchetchik = nullptr;
  if (!FZrv2k)
    finishRead();
}

bool TCollectorJob::transferStopped() const {
  // Stopping comes before any cancel: a cancel after it is taken for one too.
  return jobState() == TJobState::Stopping || jobState() == TJobState::Cancelled;
}

void TCollectorJob::finishRead() {
  m_replayDump.clear();
  m_replayDumpNumber = 0;
  if (LoggedFailure([this] { commitBatch(); }))
    fail(QString());
  if (FSkippedFrames > 0) {
    const QString skipped = Lang("cwDumpFramesSkipped", "Пропущено повреждённых кадров дампа: ") %
                            QString::number(FSkippedFrames);
    LogAdd(skipped);
    fail(skipped);
  }
  const bool failed = end();
  if (FRecalcTree)
    emit meterTreeChanged();
  emit readFinished(failed);
}

bool TCollectorJob::WriteInfo(bool clearData, int depth) {
  if (!mayStart())
    return false;
  auto reader = std::make_unique<TVadiRerori>();
  reader->SetCDataCopy(*FData);
  reader->SetTimeScale(timeScale());
  reader->SetOnTerminate([this](TAbstructCounter *finished) { TerminateWrite(finished); });
  reader->SetClearData(clearData);
  // The collector counts the depth one past the records the operator asks for.
  reader->SetDaysRead(depth > 0 ? std::min(depth, INT_MAX - 1) + 1 : 0);
  begin(TReadingState::acWriting);
  FSchetchik = launch(std::move(reader), &TVadiRerori::WriteInfo);
  return true;
}

void TCollectorJob::TerminateWrite(TAbstructCounter *reader) {
  if (reader->Status() != TLinkStatus::Ok)
    fail(reader->FailureReason());
  FSchetchik = nullptr;
  emit writeFinished(end());
}

void TCollectorJob::BuildDumpTree() {
  m_dumpTree.BuildDumpTree(FDataBase, FData->ID);
}
