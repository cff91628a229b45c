#include "TVadiRerori.h"

#include "LanguageText.h"
#include "MBusWire.h"
#include "TLogThread.h"

#include <QElapsedTimer>
#include <QStringBuilder>

namespace {

const QByteArray AnswerOk("vgzok!\n\r");
const QByteArray AnswerError("vgzerr\n\r");
constexpr int ProgressEveryBlocks = 20;

std::span<const uint8_t> bytesOf(const QByteArray &bytes) {
  return {reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())};
}

} // namespace

TVadiRerori::TVadiRerori() : TAbstructCounter(nkSimpleRS232) {
  SetSimple();
}

void TVadiRerori::ReadAllData() {
  FWrite = false;
  TAbstructCounter::ReadAllData();
}

void TVadiRerori::WriteInfo() {
  FWrite = true;
  start();
}

bool TVadiRerori::answeredOk() {
  uint8_t answer[AnswerSize];
  const int count = FMBusNet->ReadSimple(answer, AnswerSize);
  return QByteArray(reinterpret_cast<const char *>(answer), count) == AnswerOk;
}

bool TVadiRerori::command(const QByteArray &text) {
  FMBusNet->WriteData(bytesOf(text), int(text.size()));
  return answeredOk();
}

void TVadiRerori::Execute() {
  if (!FMBusNet || !FCData)
    return;
  FMBusNet->SetParam(FCData);
  // A port that did not open reads nothing, so every exchange below ends as unanswered; the
  // summary then names why the port did not open.
  FMBusNet->Connect();
  if (FWrite) {
    FMBusNet->ClearBuffer();
    const auto report = [this](bool ok) {
      const QString outcome = ok ? Lang("crWriteAllOk", "Успешно.")
                                 : Lang("crWriteWithError", "Ошибка записи VadiRerori.");
      if (!ok)
        failWith(outcome);
      LogAdd(outcome);
    };
    if (FDaysRead > 0) {
      LogAdd(Lang("crSetDays", "Задать глубину чтения в днях: ") % QString::number(FDaysRead));
      report(command("rov+init=" + QByteArray::number(FDaysRead) + '\r'));
    }
    if (FClearData) {
      LogAdd(Lang("crClearData", "Стереть данные в приборе"));
      report(command("rov+fmt\r"));
    }
    return;
  }
  FAllData.clear();
  const TDumpEnd end = ReadDump();
  // The callback is looked at on the main thread only: the owner may drop it there at any time.
  RunOnMainThread([this, end] {
    if (OnClAddData)
      OnClAddData(FAllData, end);
  });
  FAllData.clear();
  LogAdd(Lang("zrvStopRead", "Окончено чтение данных по прибору ") % QLatin1Char('"') % FCData->name %
         QStringLiteral("\"."));
}

// A port that did not open is the reason behind any exchange that then went unanswered.
void TVadiRerori::failWith(const QString &reason) {
  const QString &cause = FMBusNet->ConnectFailure();
  Fail(cause.isEmpty() ? reason : cause, TLinkStatus::Refused);
}

TDumpEnd TVadiRerori::ReadDump() {
  if (!command("rov+dump\r")) {
    failWith(Lang("crNoAnswer", "сборщик не ответил на команду чтения"));
    LogAdd(Lang("crReadWithError", "Чтение завершилось ошибкой."));
    return TDumpEnd::BrokenOff;
  }
  QElapsedTimer elapsed;
  elapsed.start();
  qint64 total = 0;
  int blocks = 0;
  int count = 0;
  bool tooLong = false;
  do {
    if (FStopLoop) {
      LogAdd(Lang("cwStopRead", "Чтение остановлено принудительно."));
      break;
    }
    if (elapsed.hasExpired(m_dumpTimeLimitMs)) {
      tooLong = true;
      break;
    }
    uint8_t block[BlockSize];
    count = FMBusNet->ReadSimple(block, BlockSize);
    // Nothing beyond the memory is kept.
    const int kept = int(qMin<qint64>(count, MemorySize - total));
    FAllData.append(reinterpret_cast<const char *>(block), kept);
    total += kept;
    if (kept < count) {
      tooLong = true;
      break;
    }
    FMBusNet->ClearBuffer();
    const uint8_t ack = mdSingleCharacter;
    FMBusNet->WriteData({&ack, 1}, 1);
    emit dumpProgress(total);
    if (++blocks % ProgressEveryBlocks == 0)
      LogAdd(Lang("crReadLen", "Прочитано байт: ") % QString::number(total));
  } while (count == BlockSize);
  LogAdd(Lang("crReadLenAll", "Всего прочитано байт: ") % QString::number(total));
  if (tooLong) {
    // The collector is still sending: what comes is dropped, and the line closes with the run.
    FMBusNet->ClearBuffer();
    const QString reason = Lang("crDumpTooLong", "Дамп слишком длинный: передача превысила объём памяти сборщика или "
                                                 "время его чтения; чтение прервано.");
    failWith(reason);
    LogAdd(reason);
    return TDumpEnd::TooLong;
  }
  uint8_t closing[AnswerSize];
  const QByteArray answer(reinterpret_cast<const char *>(closing), qMax(0, FMBusNet->ReadSimple(closing, AnswerSize)));
  if (answer == AnswerOk)
    return TDumpEnd::Whole;
  if (answer == AnswerError) {
    failWith(Lang("crReportedError", "сборщик сообщил об ошибке чтения"));
    LogAdd(Lang("crReadWithError", "Чтение завершилось ошибкой."));
    return TDumpEnd::BrokenOff;
  }
  // After a stop the collector is still sending: what follows says nothing about the dump, which
  // lacks its end all the same.
  if (FStopLoop)
    return TDumpEnd::Stopped;
  // A short block that was a pause, not the end: more dump bytes (or nothing) instead of the
  // closing answer.
  const QString brokenOff = Lang("crDumpBrokenOff", "Сборщик прервал передачу: дамп прочитан не полностью.");
  failWith(brokenOff);
  LogAdd(brokenOff);
  return TDumpEnd::BrokenOff;
}
