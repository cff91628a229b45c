#include "TAbstructCounter.h"

#include "ExceptionMessage.h"
#include "TDataBaseNet.h"
#include "TGSMModemNet.h"
#include "TLanguageManager.h"
#include "TLogThread.h"
#include "TRS232Net.h"
#include "TSimpleRS232Net.h"
#include "TTCPIPNet.h"
#include "TelegramChain.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMetaObject>
#include <algorithm>
#include <cstring>
#include <exception>

namespace {

std::unique_ptr<TNet> createLine(uint16_t typeNet) {
  switch (typeNet) {
  case TAbstructCounter::nkRS232: return std::make_unique<TRS232Net>();
  case TAbstructCounter::nkModem: return std::make_unique<TGSMModemNet>();
  case TAbstructCounter::nkDataBase: return std::make_unique<TDataBaseNet>();
  case TAbstructCounter::nkSimpleRS232: return std::make_unique<TSimpleRS232Net>();
  case TAbstructCounter::nkTCPIP: return std::make_unique<TTCPIPNet>();
  default: return nullptr;
  }
}

const char *const kModemErrorWords[] = {"NO CARRIER", "ERROR", "NO DIALTONE", "BUSY", "NO ANSWER"};

// The last non-empty line of a modem's answer, its bytes outside printable ASCII shown as \xHH.
QString lastModemLine(const QByteArray &answer) {
  const QList<QByteArray> lines = answer.split('\n');
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    const QByteArray trimmed = line->trimmed();
    if (trimmed.isEmpty())
      continue;
    QString shown;
    for (const char byte : trimmed) {
      const auto code = uint8_t(byte);
      shown += code >= 0x20 && code < 0x7F
                   ? QString(QLatin1Char(byte))
                   : QStringLiteral("\\x") + QString::number(code, 16).rightJustified(2, QLatin1Char('0')).toUpper();
    }
    return shown;
  }
  return QString();
}

} // namespace

uint16_t TAbstructCounter::LineKindFor(int16_t lineType) {
  switch (lineType) {
  case ltModem: return nkModem;
  case ltTCPIP: return nkTCPIP;
  default: return nkRS232;
  }
}

TAbstructCounter::TAbstructCounter(uint16_t typeNet) : FMBusNet(createLine(typeNet)) {
  // The end-of-run handler is queued to the main thread (where this object lives) and frees the
  // thread after it has run.
  connect(this, &QThread::finished, this, &TAbstructCounter::endOfRun, Qt::QueuedConnection);
}

TAbstructCounter::~TAbstructCounter() = default;

void TAbstructCounter::SetCDataCopy(const TCounterData &data) {
  m_ownedCData = std::make_unique<TCounterData>(data);
  FCData = m_ownedCData.get();
}

void TAbstructCounter::endOfRun() {
  if (m_onTerminate)
    m_onTerminate(this);
  deleteLater();
}

void TAbstructCounter::ReadAllData() {
  stopReadCounter = 0;
  start();
}

void TAbstructCounter::StopRead() {
  requestInterruption();
}

void TAbstructCounter::SetSimple() {
  FSimple = true;
}

void TAbstructCounter::run() {
  try {
    Execute();
  } catch (const std::exception &error) {
    const QString message = ExceptionMessage(error);
    LogAdd(message, LogKind::Error);
    Fail(message);
  } catch (...) {
    Fail(QString());
  }
  if (FMBusNet)
    FMBusNet->Disconnect();
}

void TAbstructCounter::Fail(const QString &reason, TLinkStatus status) {
  NoteFailureReason(reason);
  if (m_status != TLinkStatus::Failed)
    m_status = status;
}

void TAbstructCounter::NoteFailureReason(const QString &reason) {
  if (m_failureReason.isEmpty())
    m_failureReason = reason;
}

void TAbstructCounter::Sleep(int milliseconds) {
  pauseScaled(scaled(milliseconds));
}

void TAbstructCounter::PauseBeforeRequest(int milliseconds) {
  pauseScaled(scaled(milliseconds) - (m_sinceAnswer.isValid() ? int(m_sinceAnswer.elapsed()) : 0));
}

void TAbstructCounter::pauseScaled(int milliseconds) {
  if (milliseconds <= 0 || (FMBusNet && !FMBusNet->NeedsPacing()))
    return;
  if (FMBusNet)
    FMBusNet->Pause(milliseconds);
  else
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void TAbstructCounter::RunOnMainThread(const std::function<void()> &work) {
  if (QThread::currentThread() == thread()) {
    work();
    return;
  }
  // An error raised by the owner's callback must not escape into the main event loop: it travels
  // back here and ends the run like any error of the reader.
  std::exception_ptr failure;
  QMetaObject::invokeMethod(
      this,
      [&work, &failure] {
        try {
          work();
        } catch (...) {
          failure = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (failure)
    std::rethrow_exception(failure);
}

void TAbstructCounter::SendFrame() {
  if (!MBus || !FMBusNet)
    return;
  const int32_t n = MBus->FramePack({data, sizeof data}, MBusMaxFrameLength);
  if (n <= 0)
    return;
  m_askedAddress = MBus->Frame().AF;
  m_requestLength = n % 256;
  std::memcpy(m_request, data, size_t(m_requestLength));
  FMBusNet->WriteData({data, sizeof data}, n % 256);
  TraceBytes({data, size_t(n % 256)}, QString(), 2);
}

int TAbstructCounter::ReceiveFrame() {
  lendata = 0;
  m_frameComplete = false;
  if (!MBus || !FMBusNet)
    return NoAnswer;
  QElapsedTimer waited;
  waited.start();
  uint8_t buffer[ExchangeBufferSize];
  const ReceiveEnd end = FSimple ? receiveReplayed(buffer) : receiveFromLine(buffer);
  m_sinceAnswer.start();
  if (end == ReceiveEnd::Overflow)
    return NoAnswer;
  if (end == ReceiveEnd::LineClosed) {
    traceAnswer(int(waited.elapsed()));
    reportLineClosed();
    return NoAnswer;
  }
  traceAnswer(int(waited.elapsed()));
  if (end == ReceiveEnd::NoFrame)
    return NoAnswer;
  if (m_frameComplete && !fromAskedAddress()) {
    m_frameComplete = false;
    return NoAnswer;
  }
  return lendata >= 15 ? data[14] : 0;
}

bool TAbstructCounter::fromAskedAddress() const {
  // A replayed dump carries the addresses the collector met; E5 carries none; an answer to a
  // secondary or broadcast address comes from the meter's own one.
  const TLongFrame &frame = MBus->Frame();
  if (FSimple || frame.typef == mfSingle || m_askedAddress < 0 || m_askedAddress >= maSecondary ||
      frame.AF == m_askedAddress)
    return true;
  LogAdd(
      LanguageManager()
          .Get(QStringLiteral("ntForeignAnswer"), QStringLiteral("Ответ с адреса %1 на запрос к адресу %2 не принят."))
          .arg(frame.AF)
          .arg(m_askedAddress),
      LogKind::Warning);
  return false;
}

// Waits on the line for each new piece of the answer and parses the whole answer again, until it
// is a frame, or it is broken and the line has fallen quiet, or no byte came within the answer
// wait (counted from the request, then from each new byte), or the line went away.
TAbstructCounter::ReceiveEnd TAbstructCounter::receiveFromLine(std::span<uint8_t> buffer) {
  // A meter given longer for its first byte has its cap moved on by as much.
  const int firstByteMs = m_firstByteWaitMs > 0 ? m_firstByteWaitMs : m_answerWaitMs;
  const int capMs = AnswerCapMs + std::max(0, firstByteMs - m_answerWaitMs);
  const QDeadlineTimer cap(scaled(capMs));
  QDeadlineTimer limit(std::min(scaled(firstByteMs), scaled(capMs)));
  int held = 0; // what the line held at the last read
  bool broken = false;
  bool echoed = false;
  for (;;) {
    const QDeadlineTimer wait = broken ? std::min(limit, QDeadlineTimer(scaled(BrokenAnswerQuietMs))) : limit;
    if (FMBusNet->RCount() <= held && !FMBusNet->WaitForBytes(wait)) {
      if (FMBusNet->PeerClosed())
        return ReceiveEnd::LineClosed;
      if (wait.hasExpired())
        return ReceiveEnd::NoFrame;
      continue;
    }
    const int count = qMax(0, FMBusNet->ReadData(buffer));
    const bool grew = count > held;
    held = count;
    if (!takeAnswer(buffer, held))
      return ReceiveEnd::Overflow;
    if (dropEcho() && !echoed) {
      echoed = true;
      TraceText(QStringLiteral("< (echo of the request dropped: %1 bytes)").arg(m_requestLength));
    }
    // An echo is no part of the answer: after it the first byte is still awaited.
    if (grew)
      limit = std::min(cap, QDeadlineTimer(scaled(lendata > 0 ? m_answerWaitMs : firstByteMs)));
    const int32_t parsed = MBus->Parse({data, size_t(lendata)}, lendata);
    m_frameComplete = parsed == 0;
    if (m_frameComplete)
      return ReceiveEnd::Frame;
    broken = parsed < TMBus::ParseNothing;
    if (limit.hasExpired())
      return ReceiveEnd::NoFrame;
  }
}

bool TAbstructCounter::dropEcho() {
  if (m_echoMode == TEchoMode::Off)
    return false;
  const int echoed = std::min(lendata, m_requestLength);
  // An answer never begins as the request does (a master's C field is no slave's), so what
  // matches the request is its echo, or the first part of it. A converter said to echo loses
  // that many bytes whatever they hold.
  if (echoed == 0 || (m_echoMode == TEchoMode::Auto && std::memcmp(data, m_request, size_t(echoed)) != 0))
    return false;
  std::memmove(data, data + echoed, size_t(lendata - echoed));
  lendata -= echoed;
  return true;
}

void TAbstructCounter::reportLineClosed() {
  if (m_lineClosedReported)
    return;
  m_lineClosedReported = true;
  const QString text = LanguageManager().Get(QStringLiteral("ntPeerClosed"),
                                             QStringLiteral("Преобразователь закрыл соединение."));
  LogAdd(text);
  NoteFailureReason(text);
}

TLinkStatus TAbstructCounter::FetchFollowingTelegrams(TDataVariable &whole, uint8_t address, bool &frameCountBit) {
  bool more = MoreRecordsFollow(whole);
  for (int telegram = 1; more && telegram < MaxTelegrams && !TerminateRequested(); ++telegram) {
    int answer = NoAnswer;
    // A lost telegram is asked for again with the same FCB, so the meter repeats it.
    for (int attempt = 0; attempt < 3 && answer == NoAnswer; ++attempt) {
      NewFrame(mfShort);
      MBus->SetFlag(frameCountBit ? mcReqUd2 | mcFrameCountBit : mcReqUd2, mfgC);
      MBus->SetFlag(address, mfgA);
      PauseBeforeRequest(20);
      SendFrame();
      answer = ReceiveFrame();
    }
    if (answer == NoAnswer || MBus->Frame().typef != mfLong)
      return TLinkStatus::Failed;
    frameCountBit = !frameCountBit;
    auto next = std::make_unique<TDataVariable>();
    MBus->DataVariableParse(next.get());
    if (next->damagedAt >= 0)
      return TLinkStatus::Failed;
    AppendRecords(whole, *next);
    more = MoreRecordsFollow(*next);
  }
  return TLinkStatus::Ok;
}

// The replay answers every poll at once, so its time is counted in poll steps: an empty poll ends
// the answer, a few bytes short of a frame end it after 500 ms' worth of polls, anything else
// after the limit's worth.
TAbstructCounter::ReceiveEnd TAbstructCounter::receiveReplayed(std::span<uint8_t> buffer) {
  Sleep(5);
  int elapsed = 0;
  int count = 0;
  for (;;) {
    count = FMBusNet->ReadDataN(buffer, count);
    if (!takeAnswer(buffer, count))
      return ReceiveEnd::Overflow;
    count = qMax(0, count);
    if (lendata == 0 || (lendata < 10 && elapsed > 500)) {
      m_frameComplete = MBus->Parse({data, size_t(lendata)}, lendata) == 0;
      return ReceiveEnd::Frame;
    }
    elapsed += PollStepMs;
    m_frameComplete = MBus->Parse({data, size_t(lendata)}, lendata) == 0;
    if (m_frameComplete)
      return ReceiveEnd::Frame;
    if (elapsed >= ReceiveLimitMs)
      return ReceiveEnd::NoFrame;
  }
}

// Copies the `count` bytes the line holds into the exchange buffer; false when that many cannot
// be an answer.
bool TAbstructCounter::takeAnswer(std::span<const uint8_t> buffer, int count) {
  if (count > ExchangeBufferSize - 1)
    return false;
  lendata = qMax(0, count);
  std::memcpy(data, buffer.data(), size_t(lendata));
  // A line may deliver one spurious 0x00 before the answer; only that one byte is dropped.
  if (lendata > 0 && data[0] == 0x00) {
    std::memmove(data, data + 1, size_t(lendata - 1));
    --lendata;
  }
  return true;
}

// The answer as the trace keeps it: its bytes, and a line of its own when none or only part of a
// frame came.
void TAbstructCounter::traceAnswer(int elapsedMs) const {
  if (lendata > 0)
    TraceBytes({data, size_t(lendata)}, QString(), 1);
  if (m_frameComplete)
    return;
  TraceText(lendata > 0 ? QStringLiteral("< (no whole frame after %1 ms)").arg(elapsedMs)
                        : QStringLiteral("< (no answer after %1 ms)").arg(elapsedMs));
}

uint8_t TAbstructCounter::ExchangeAddress() const {
  if (!FCData)
    return 0;
  return ParseSecondaryAddress(FCData->secondary) ? uint8_t(maSecondary) : FCData->address;
}

TAbstructCounter::TSelectReply TAbstructCounter::SelectSecondary(const TSecondaryAddress &address) {
  NewFrame(mfLong);
  MBus->SetFlag(mcSndUd, mfgC);
  MBus->SetFlag(mciSelectSecondary, mfgCI);
  MBus->SetFlag(maSecondary, mfgA);
  const std::array<uint8_t, 8> selection = address.SelectionBytes();
  MBus->SetAnyBytes(selection, uint8_t(selection.size()));
  PauseBeforeRequest(20);
  SendFrame();
  const bool acknowledged = ReceiveFrame() != NoAnswer && FrameComplete() && MBus->Frame().typef == mfSingle;
  const TSelectReply reply = acknowledged      ? TSelectReply::Acknowledged
                             : AnswerGarbled() ? TSelectReply::Garbled
                                               : TSelectReply::Silent;
  MBus.reset();
  return reply;
}

TLinkStatus TAbstructCounter::SendApplicationReset(uint8_t subcode) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    NewFrame(mfLong);
    MBus->SetFlag(mcSndUd, mfgC);
    MBus->SetFlag(mciApplicationReset, mfgCI);
    MBus->SetFlag(ExchangeAddress(), mfgA);
    MBus->SetOneByte(subcode);
    SendFrame();
    const int answer = ReceiveFrame();
    MBus.reset();
    if (answer != NoAnswer)
      return TLinkStatus::Answered;
  }
  return TLinkStatus::Failed;
}

TLinkStatus TAbstructCounter::WaitModemAnswer(uint16_t seconds) {
  if (!collectModemAnswer(seconds, [](const QByteArray &text) { return text.endsWith("\r\n"); }))
    return TLinkStatus::TimedOut;
  return modemAnswerIsError() ? TLinkStatus::Failed : TLinkStatus::Ok;
}

// After a dial the modem may echo the command and report progress before its verdict; only a
// CONNECT line means the meter is on the line, and only an error word ends the wait early.
TLinkStatus TAbstructCounter::WaitModemConnect(uint16_t seconds) {
  const auto verdict = [](const QByteArray &text) {
    if (!text.endsWith("\r\n"))
      return false;
    const QByteArray upper = text.toUpper();
    return upper.contains("CONNECT") || std::any_of(std::begin(kModemErrorWords), std::end(kModemErrorWords),
                                                    [&upper](const char *word) { return upper.contains(word); });
  };
  if (!collectModemAnswer(seconds, verdict)) {
    m_lastModemAnswer = lastModemLine(QByteArray(reinterpret_cast<const char *>(data), lendata));
    return TLinkStatus::TimedOut;
  }
  return modemAnswerIsError() ? TLinkStatus::Failed : TLinkStatus::Ok;
}

bool TAbstructCounter::collectModemAnswer(uint16_t seconds, const std::function<bool(const QByteArray &)> &complete) {
  lendata = 0;
  m_lastModemAnswer.clear();
  if (!FMBusNet)
    return false;
  const int limit = seconds * 1000;
  int elapsed = 0;
  bool accepted = false;
  uint8_t buffer[ExchangeBufferSize];
  do {
    Sleep(500);
    const int count = qBound(0, FMBusNet->ReadData(buffer), ExchangeBufferSize);
    std::memcpy(data, buffer, size_t(count));
    if (count > lendata)
      elapsed = 0; // new bytes restart the time-out
    lendata = count;
    elapsed += 500;
    accepted = complete(QByteArray::fromRawData(reinterpret_cast<const char *>(data), lendata));
  } while (!accepted && elapsed < limit);
  return accepted;
}

bool TAbstructCounter::modemAnswerIsError() {
  const QByteArray answer(reinterpret_cast<const char *>(data), lendata);
  LogAdd(QString::fromLatin1(answer));
  m_lastModemAnswer = lastModemLine(answer);
  const QByteArray upper = answer.toUpper();
  return std::any_of(std::begin(kModemErrorWords), std::end(kModemErrorWords),
                     [&upper](const char *word) { return upper.contains(word); });
}

TLinkStatus TAbstructCounter::DialModem() {
  if (!FMBusNet || !FCData)
    return TLinkStatus::TimedOut;
  for (const char *command : {"AT", "ATZ", "ATM0", "AT&D0", "ATS0=0", "ATS7=30"}) {
    FMBusNet->ATCommand(QLatin1String(command), true);
    if (WaitModemAnswer(10) != TLinkStatus::Ok)
      return TLinkStatus::TimedOut;
  }
  const QString dial = (FMData.pulse ? QStringLiteral("ATDP") : QStringLiteral("ATDT")) +
                       FCData->phone.text().trimmed();
  FMBusNet->ATCommand(dial, true);
  return WaitModemConnect(120) == TLinkStatus::Ok ? TLinkStatus::Ok : TLinkStatus::Failed;
}

void TAbstructCounter::HangUpModem() {
  if (!FMBusNet)
    return;
  Sleep(1150); // guard time before the escape sequence
  FMBusNet->ATCommand(QStringLiteral("+++"), false);
  WaitModemAnswer(1);
  FMBusNet->ATCommand(QStringLiteral("ATH0"), true);
  if (WaitModemAnswer(10) != TLinkStatus::Ok)
    return;
  FMBusNet->ATCommand(QStringLiteral("AT"), true);
  if (WaitModemAnswer(10) != TLinkStatus::Ok)
    return;
  FMBusNet->ATCommand(QStringLiteral("ATZ"), true);
  if (WaitModemAnswer(10) == TLinkStatus::Ok) {
    FMBusNet->ATCommand(QStringLiteral("AT"), true);
    WaitModemAnswer(10);
  }
}

QString SerialToText(int32_t value) {
  return QString::number(value).rightJustified(10, QLatin1Char('0'));
}
