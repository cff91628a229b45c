#include "TZrv2K.h"

#include "LanguageText.h"
#include "MBusTypeFDate.h"
#include "SqlText.h"
#include "TDataBaseNet.h"
#include "TLogThread.h"
#include "TelegramChain.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace {

// The catalogue index a channel-dependent field group gives channel n, or -1 when the group has
// no such channel.
int channelField(int n, int firstIndex, int firstChannel, int lastChannel) {
  return n >= firstChannel && n <= lastChannel ? firstIndex + n - firstChannel : -1;
}

// Which catalogue field a data record fills; -1 for none.
int fieldIndexOf(const TDataRecord &record) {
  const uint8_t vif = record.drh.vib.vif;
  const uint8_t dif = record.drh.dib.dif;
  switch (vif) {
  case 0x05:
  case 0x06:
  case 0x07:
  case 0x0D:
  case 0x0E:
  case 0x0F:
  case 0xFB: return channelField(TZrv2K::RecordChannel(record), 1, 1, 3); // E1..E3
  case 0x13:
  case 0x14:
  case 0x15:
  case 0x16:
  case 0x1B:
  case 0x1C:
  case 0x1D:
  case 0x1E: return channelField(TZrv2K::RecordChannel(record), 4, 1, 6);  // V1, V2, SUBV2, V3..V5
  case 0x2E: return channelField(TZrv2K::RecordChannel(record), 10, 1, 3); // P1..P3
  case 0x3E:
  case 0x56: return channelField(TZrv2K::RecordChannel(record), 13, 1, 5);  // Q1..Q5
  case 0x59: return dif == 0x02 ? 18 : 20;                                  // T1 or T3
  case 0x5D: return dif == 0x02 ? 19 : 21;                                  // T2 or T4
  case 0x65: return 22;                                                     // T5
  case 0xFD: return channelField(TZrv2K::RecordChannel(record), 28, 1, 3);  // ERROR1..3
  case 0x20: return 31;                                                     // TON
  case 0x24: return channelField(TZrv2K::RecordChannel(record), 32, 1, 3);  // TRUN, TRUN1, TRUN2
  case 0x74: return channelField(TZrv2K::RecordChannel(record), 36, 2, 13); // TSUM1 .. T34MIN
  default: return -1;
  }
}

void storeValue(TZRV2KRealRec &record, int index, const TRecordNumber &value) {
  std::visit(
      [&](auto member) {
        using Field = std::remove_reference_t<decltype(record.*member)>;
        if constexpr (std::is_same_v<Field, double>)
          record.*member = value.real;
        else if constexpr (std::is_integral_v<Field>)
          record.*member = static_cast<Field>(value.integer);
      },
      FieldCatalogue[size_t(index)].field);
}

} // namespace

void TZrv2K::SetLastDate(const QDateTime &date) {
  // Compared with the meter's zone-free time stamps, so kept zone-free as well.
  FLastDate = date.isValid() ? QDateTime(date.date(), date.time(), Qt::UTC) : QDateTime();
}

// The dump to replay is named by the reader's BID and CID; a replay line gets them as well.
void TZrv2K::SetBID(int64_t bid) {
  FBID = bid;
  if (auto *replay = dynamic_cast<TDataBaseNet *>(FMBusNet.get()))
    replay->SetBID(bid);
}

void TZrv2K::SetCID(int64_t cid) {
  FCID = cid;
  if (auto *replay = dynamic_cast<TDataBaseNet *>(FMBusNet.get()))
    replay->SetCID(cid);
}

void TZrv2K::SetRecordsPerHandover(int records) {
  m_replay = records > 1 ? dynamic_cast<TDataBaseNet *>(FMBusNet.get()) : nullptr;
  m_recordsPerHandover = m_replay ? records : 1;
  if (m_replay)
    m_replay->SetNoteSink([this](const QString &text) { note(text); });
}

int TZrv2K::RecordChannel(const TDataRecord &record) {
  const TDataInformationBlock &dib = record.drh.dib;
  const int k = dib.ndife;
  // dife[0] is the DIF itself; dife[1], dife[2], dife[3] are the first, second and third DIFE.
  const uint8_t first = k >= 2 ? dib.dife[1] : 0;
  const uint8_t second = k >= 3 ? dib.dife[2] : 0;
  const uint8_t third = k >= 4 ? dib.dife[3] : 0;
  switch (k) {
  case 0: return 1;
  case 1: return 2;
  case 2: return first == 0x80 ? 3 : first == 0xC0 ? 4 : 0;
  case 3:
    if (first != 0x80 && first != 0xC0)
      return 0;
    if (second == 0x80)
      return first == 0x80 ? 5 : 6;
    return first == 0x80 ? 7 : 8;
  case 4:
    if (first == 0x80 && second == 0x80)
      return third == 0x80 ? 9 : 13;
    if (first != 0x80 && second == 0x80)
      return 10;
    if (first == 0x80 && second == 0xC0 && third == 0x80)
      return 11;
    if (first != 0x80 && second == 0xC0)
      return 12;
    return 0;
  default: return 0;
  }
}

void TZrv2K::DecodeRealRec(const TDataVariable &parsed, TZRV2KRealRec &record) {
  listP = 0;
  m_impossibleDate.reset();
  record.Address = FCData ? FCData->address : 0;
  record.Number = SerialToText(TMBus::DataBcdDecode(parsed.header.id_bcd, 4)).left(10);
  for (int i = 0; i < parsed.nrecords; ++i) {
    const TDataRecord &r = parsed.rec[i];
    const uint8_t vif = r.drh.vib.vif;
    if (vif == 0x00)
      continue;
    if (vif == 0x6D) {
      const auto date = static_cast<uint32_t>(TMBus::DataRecordNumber(r).integer);
      const bool hasDay = (date >> 16 & 0x1F) != 0 || (date >> 24 & 0x0F) != 0;
      record.DandT = date != 0 && hasDay ? DecodeTypeFDate(date) : QDateTime();
      // No day and no month is the meter's "no date"; any other field that names no real time
      // (month 13, day 0 with a month, hour 25) is a broken stamp.
      if (date != 0 && hasDay && !record.DandT.isValid())
        m_impossibleDate = date;
      else
        m_impossibleDate.reset();
      listP |= 1;
      FTypes[0] = vif;
      continue;
    }
    const int index = fieldIndexOf(r);
    if (index < 0)
      continue;
    const TRecordNumber value = TMBus::DataRecordNumber(r);
    if (!value.present)
      continue; // a record without a number leaves its field absent
    storeValue(record, index, value);
    listP |= FieldCatalogue[size_t(index)].mask;
    // For the energy extension table the unit lives in the byte after 0xFB.
    FTypes[size_t(index)] = vif == 0xFB ? r.drh.vib.firstVife : vif;
  }
}

void TZrv2K::Execute() {
  if (!FCData || !FMBusNet) {
    Fail(QString());
    return;
  }
  const bool modem = FCData->LineType == ltModem;
  if (modem) {
    FCData->boudrate = FMData.boudrate;
    FCData->comport = FMData.comport;
  }
  FMBusNet->SetParam(FCData);
  // A line that does not open ends the run: every request would only wait out its time-outs.
  if (FMBusNet->Connect() != TLinkStatus::Ok) {
    const QString &cause = FMBusNet->ConnectFailure();
    Fail(cause.isEmpty() ? Lang("zrvLineRefused", "линия не открылась") : cause);
    return;
  }
  if (modem) {
    const TLinkStatus dialled = DialModem();
    if (dialled != TLinkStatus::Ok) {
      LogAdd(dialled == TLinkStatus::TimedOut ? Lang("zrvModemError", "Ошибка подключения к модему.")
                                              : Lang("zrvStopModem", "Нет связи"),
             LogKind::Error);
      Fail(modemFailure(dialled));
      // A dial that failed or ran out of time may still connect late; the line must not stay online.
      if (dialled == TLinkStatus::Failed)
        HangUpModem();
      return;
    }
  }
  if (ReadCurrent() != TLinkStatus::Failed && ReadDays() != TLinkStatus::Failed)
    ReadHours();
  handOver();
  if (modem)
    HangUpModem();
  LogAdd(Lang("zrvStopRead", "Окончено чтение данных по прибору ") + QLatin1Char('"') + FCData->name +
         QStringLiteral("\"."));
}

// The reason a dial failed: the modem's own answer when it gave one (BUSY, NO CARRIER, ERROR).
QString TZrv2K::modemFailure(TLinkStatus dialled) const {
  const QString &answer = LastModemAnswer();
  if (!answer.isEmpty())
    return Lang("zrvModemAnswered", "модем ответил %1").arg(answer);
  return dialled == TLinkStatus::TimedOut
             ? Lang("zrvModemSilent", "модем не отвечает на команды")
             : Lang("zrvNoCarrierInTime", "модем не соединился с прибором за отведённое время");
}

TLinkStatus TZrv2K::ReadCurrent() {
  LogAdd(Lang("zrvStartReal", "Чтение текущих данных."), LogKind::Progress);
  TLinkStatus result = TLinkStatus::Ok;
  if (m_reads & rkCurrent) {
    FTableType = tblCurrent;
    if (!openLink()) {
      LogAdd(Lang("zrvErrorReadReal", "Ошибка чтения текущих данных."), LogKind::Error);
      Fail(
          FCData->secondary.isEmpty()
              ? Lang("zrvNoAnswerAt", "нет ответа от прибора по адресу %1").arg(FCData->address)
              : Lang("zrvNoAnswerAtSecondary", "нет ответа от прибора со вторичным адресом %1").arg(FCData->secondary));
      return TLinkStatus::Failed;
    }
    PauseBeforeRequest(20);
    SendApplicationReset(arCurrent);
    RestartFrameCount();
    const TLinkStatus answered = RequestRecord();
    handOver();
    // A meter that took the link reset owes a dated record; a replayed dump may lack one.
    if (answered != TLinkStatus::Answered && !FSimple) {
      const QString reason = currentFailure(answered);
      LogAdd(reason, LogKind::Error);
      Fail(reason);
      return TLinkStatus::Failed;
    }
    result = TLinkStatus::Answered;
  }
  LogAdd(Lang("zrvStopReal", "Чтение текущих данных окончено."));
  return result;
}

// A link reset at the primary address; a meter read by its secondary address is selected instead,
// as a link reset at 253 would drop the selection the exchange needs.
bool TZrv2K::openLink() {
  const std::optional<TSecondaryAddress> secondary = ParseSecondaryAddress(FCData->secondary);
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (secondary) {
      if (SelectSecondary(*secondary) == TSelectReply::Acknowledged)
        return true;
      continue;
    }
    NewFrame(mfShort);
    MBus->SetFlag(mcSndNke, mfgC);
    MBus->SetFlag(FCData->address, mfgA);
    PauseBeforeRequest(20);
    SendFrame();
    const int answer = ReceiveFrame();
    MBus.reset();
    if (answer != NoAnswer)
      return true;
  }
  return false;
}

QString TZrv2K::currentFailure(TLinkStatus answered) const {
  if (answered == TLinkStatus::Ok)
    return Lang("zrvNoCurrentRecord", "В ответе на запрос текущих данных нет записи с допустимой меткой времени.");
  return lendata > 0 ? Lang("zrvCurrentDamaged", "Ответ на запрос текущих данных пришёл неполным или искажённым.")
                     : Lang("zrvNoCurrentAnswer", "Прибор не ответил на запрос текущих данных.");
}

TLinkStatus TZrv2K::ReadDays() {
  return ReadArchive(tblDays);
}

TLinkStatus TZrv2K::ReadHours() {
  return ReadArchive(tblHours);
}

TLinkStatus TZrv2K::ReadArchive(uint16_t tableType) {
  if (TerminateRequested())
    return TLinkStatus::Ok;
  FStopLoop = false;
  const bool days = tableType == tblDays;
  if (!(m_reads & (days ? rkDays : rkHours)))
    return TLinkStatus::Ok;
  TArchivePass &pass = days ? m_daysPass : m_hoursPass;
  pass = TArchivePass::Cut;
  m_firstImpossibleDate.reset();
  LogAdd(days ? Lang("zrvStartDay", "Чтение дневных данных.") : Lang("zrvStartHour", "Чтение почасовых данных."),
         LogKind::Progress);
  PauseBeforeRequest(20);
  SendApplicationReset(days ? arDays : arHours);
  RestartFrameCount();
  do {
    FTableType = tableType;
    // A meter answers every request (past its oldest record it repeats the newest one), so
    // silence here leaves the older part of the archive unread.
    if (RequestRecord() == TLinkStatus::Failed) {
      handOver();
      const QString cut = Lang("zrvArchiveCut", "Прибор перестал отвечать, архив прочитан не полностью.");
      LogAdd(cut, LogKind::Error);
      Fail(cut);
      return TLinkStatus::Failed;
    }
  } while (!FStopLoop && !TerminateRequested());
  handOver();
  if (FStopLoop)
    pass = TArchivePass::Complete;
  LogAdd(days ? Lang("zrvStopDay", "Чтение дневных данных окончено.")
              : Lang("zrvStopHour", "Чтение почасовых данных окончено."));
  return TLinkStatus::Answered;
}

TLinkStatus TZrv2K::RequestRecord() {
  // A replay has no meter to ask again: its "no more frames" is the end of an archive.
  const int attempts = FSimple ? 1 : 1 + RequestRepeats;
  int answer = NoAnswer;
  // A stop asked for during a repeat ends the request: it waits out one answer at most.
  for (int attempt = 0; attempt < attempts && answer == NoAnswer && (attempt == 0 || !TerminateRequested());
       ++attempt) {
    NewFrame(mfShort);
    MBus->SetFlag(m_frameCountBit ? mcReqUd2 | mcFrameCountBit : mcReqUd2, mfgC);
    MBus->SetFlag(ExchangeAddress(), mfgA);
    PauseBeforeRequest(20);
    SendFrame();
    answer = ReceiveFrame();
  }
  if (answer != NoAnswer)
    m_frameCountBit = !m_frameCountBit;
  EnergyType = static_cast<uint8_t>(answer & 0xFF);
  takeWholeAnswer();
  // In a replay "no more frames" is the normal end of an archive; on a live line it is silence.
  const bool silent = answer == NoAnswer && !FSimple;
  const bool record = !silent && readAhead();
  MBus.reset();
  return silent ? TLinkStatus::Failed : record ? TLinkStatus::Answered : TLinkStatus::Ok;
}

// The answer's records; a meter that says more follow is asked for the rest (a dump replayed has
// no meter to ask), and an answer whose rest did not come whole is none.
void TZrv2K::takeWholeAnswer() {
  m_answer = std::make_unique<TDataVariable>();
  if (!FrameComplete())
    return;
  MBus->DataVariableParse(m_answer.get());
  if (!FSimple && MoreRecordsFollow(*m_answer) &&
      FetchFollowingTelegrams(*m_answer, ExchangeAddress(), m_frameCountBit) != TLinkStatus::Ok)
    m_answer = std::make_unique<TDataVariable>();
}

bool TZrv2K::decodeAnswer(TZRV2KRealRec &record) {
  if (!MBus)
    return false;
  // A frame that never parsed whole (silence, a cut line, a bad checksum) is no record: its bytes
  // must not be decoded into readings.
  if (!m_answer)
    m_answer = std::make_unique<TDataVariable>();
  DecodeRealRec(*m_answer, record);
  if (m_impossibleDate) {
    SkipImpossibleDate(*m_impossibleDate);
    return false;
  }
  // Current values are stored whatever the archives hold: a meter whose clock was set back dates
  // them before its newest stored records.
  if (!record.DandT.isValid() || (FTableType != tblCurrent && record.DandT <= FLastDate)) {
    FStopLoop = true;
    return false;
  }
  return true;
}

void TZrv2K::deliver(TZRV2KRealRec &record, uint64_t fields, uint16_t tableType,
                     std::span<const uint8_t, FieldCount> unitCodes, uint8_t energyType) {
  OnAddData(record, fields, tableType, unitCodes, energyType);
  const char *key = tableType == tblCurrent ? "zrvReadReal" : tableType == tblDays ? "zrvReadDay" : "zrvReadHour";
  const char *fallback = tableType == tblCurrent ? "Обработаны текущие данные на"
                         : tableType == tblDays  ? "Обработаны дневные данные за"
                                                 : "Обработаны почасовые данные за";
  LogAdd(Lang(key, fallback) + QLatin1Char(' ') + DisplayDateTime(record.DandT), LogKind::Record);
}

bool TZrv2K::readAhead() {
  THandover step;
  if (!decodeAnswer(step.record))
    return false;
  step.fields = listP;
  step.tableType = FTableType;
  step.unitCodes = FTypes;
  step.energyType = EnergyType;
  step.notesBefore = std::exchange(m_pendingNotes, {});
  if (m_replay)
    step.lineAfter = m_replay->Mark();
  m_pending.push_back(std::move(step));
  if (int(m_pending.size()) >= m_recordsPerHandover)
    handOver();
  return true;
}

void TZrv2K::handOver() {
  if (m_pending.empty() && m_pendingNotes.isEmpty())
    return;
  std::vector<THandover> batch = std::exchange(m_pending, {});
  const QStringList notesAfter = std::exchange(m_pendingNotes, {});
  const TDataBaseNet::TMark end = m_replay ? m_replay->Mark() : TDataBaseNet::TMark{};
  // The reader's own end of the pass (the archive ran out) is not the owner's stop.
  const bool stopped = FStopLoop.exchange(false);
  RunOnMainThread([&] {
    for (THandover &step : batch) {
      for (const QString &line : step.notesBefore)
        LogAdd(line);
      if (m_replay)
        m_replay->Restore(step.lineAfter);
      if (OnAddData) {
        // The owner may have just learnt the meter's address from an earlier record.
        step.record.Address = FCData ? FCData->address : 0;
        deliver(step.record, step.fields, step.tableType, step.unitCodes, step.energyType);
      }
      // The owner ended the pass here: what was read after this record was never asked for.
      if (FStopLoop)
        return;
    }
    for (const QString &line : notesAfter)
      LogAdd(line);
    if (m_replay)
      m_replay->Restore(end);
  });
  if (stopped)
    FStopLoop = true;
}

void TZrv2K::note(const QString &text) {
  if (m_replay)
    m_pendingNotes << text;
  else
    LogAdd(text);
}

// A record whose stamp names no real time is not delivered, and it does not end the archive: the
// records after it are still wanted. Only its repetition (the meter has come round) ends the pass.
void TZrv2K::SkipImpossibleDate(uint32_t date) {
  note(Lang("zrvImpossibleDate", "Запись с недопустимой датой не сохранена:") + QLatin1Char(' ') +
       TypeFDateFields(date));
  if (FTableType == tblCurrent)
    return;
  if (!m_firstImpossibleDate)
    m_firstImpossibleDate = date;
  else if (*m_firstImpossibleDate == date)
    FStopLoop = true;
}

TZrv2K::TArchivePass TZrv2K::PassOf(uint16_t tableType) const {
  switch (tableType) {
  case tblDays: return m_daysPass;
  case tblHours: return m_hoursPass;
  default: return TArchivePass::NotRun;
  }
}
