#pragma once
// The worker thread behind every read of a device. It owns the line, the exchange buffer and the
// frame of the exchange in progress, and offers the exchanges with their retries and time-outs.
// Records reach the owner by calls run on the main thread while the worker waits; when the run
// ends, the end-of-run handler runs on the main thread and the thread frees itself.

#include "MeterExchange.h"
#include "Options.h"
#include "SecondaryAddress.h"
#include "TCounterData.h"
#include "TMBus.h"
#include "TNet.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

class TAbstructCounter : public QThread {
  Q_OBJECT
public:
  // Line kinds of the constructor.
  enum TNetKind : uint16_t { nkRS232 = 1, nkModem = 2, nkDataBase = 3, nkSimpleRS232 = 4, nkTCPIP = 5 };

  // Time-outs of ReceiveFrame: the limit for a whole answer, and the replay's poll step (its
  // polls answer at once, so they are counted rather than timed).
  static constexpr int ReceiveLimitMs = 5000;
  static constexpr int PollStepMs = 50;
  // However long its bytes keep coming, an answer is given up this long after its request.
  static constexpr int AnswerCapMs = 30000;
  // Telegrams one answer may take when its meter says more records follow.
  static constexpr int MaxTelegrams = 16;
  // An answer that parsed broken (a wrong checksum or length, an unknown start) cannot be mended
  // by more bytes: it is over once the line has been quiet this long.
  static constexpr int BrokenAnswerQuietMs = 100;
  static constexpr int ExchangeBufferSize = 601;

  // The line kind that reads a heat calculator on a meter line type: modem and TCP/IP as named,
  // anything else the serial port.
  static uint16_t LineKindFor(int16_t lineType);

  // Creates the line for `typeNet` (none for an unknown kind). The thread does not run yet.
  explicit TAbstructCounter(uint16_t typeNet);
  ~TAbstructCounter() override;

  PCounterData CData() const { return FCData; }
  void SetCData(PCounterData data) { FCData = data; }
  // The reader works on a copy of its own, freed with it: an owner that goes away while the
  // reader finishes its exchange leaves it nothing that dangles.
  void SetCDataCopy(const TCounterData &data);
  const TModemConfig &MData() const { return FMData; }
  void SetMData(const TModemConfig &modem) { FMData = modem; }
  const QString &number() const { return FNumber; }
  void SetNumber(const QString &number) { FNumber = number; }
  bool StopLoop() const { return FStopLoop; }
  void SetStopLoop(bool stop) { FStopLoop = stop; }
  // How the run ended: Ok; Failed when the line or an exchange failed; Refused when the device
  // answered but refused an exchange or left it unfinished. Read it once the run has ended.
  TLinkStatus Status() const { return m_status; }
  // Why the run failed, in a few words for a summary line; empty when no reason was given. Read
  // it once the run has ended.
  const QString &FailureReason() const { return m_failureReason; }
  TNet *MBusNet() const { return FMBusNet.get(); }
  const QStringList &Res() const { return FRes; }

  // Runs on the main thread when the run has ended, just before the thread object frees itself.
  using TEndOfRunHandler = std::function<void(TAbstructCounter *reader)>;
  void SetOnTerminate(TEndOfRunHandler handler) { m_onTerminate = std::move(handler); }

  // Every pause and wait of the reader is multiplied by this factor (tests shorten them; the
  // nominal time-out counts stay as they are). 1 by default.
  void SetTimeScale(double scale) { m_timeScale = scale; }
  // How long ReceiveFrame waits for the first byte of an answer, and for each further byte while
  // the answer is not whole; ReceiveLimitMs by default.
  void SetAnswerWait(int milliseconds) { m_answerWaitMs = milliseconds; }
  // The meter's own wait for the first byte of each answer (0: the answer wait); further bytes
  // are still waited for as the answer wait says.
  void SetFirstByteWait(int milliseconds) { m_firstByteWaitMs = milliseconds; }
  // What ReceiveFrame does with a converter's echo of the request; Auto by default.
  void SetEchoMode(TEchoMode mode) { m_echoMode = mode; }

  void ReadAllData();
  void StopRead();
  void SetSimple();

  // Exchanges, public for tests that drive one step against a simulated device.
  void SendFrame();
  // ReceiveFrame's result when no frame came from the meter asked.
  static constexpr int NoAnswer = int(TLinkStatus::Failed);
  // The medium byte of a whole answer (0 for an acknowledge or a short one), or NoAnswer.
  int ReceiveFrame();
  // Answered when one of five attempts got an answer, else Failed.
  TLinkStatus SendApplicationReset(uint8_t subcode);
  // Selects the meters `address` matches (SND_UD, CI 0x52, to address 253); the others drop a
  // selection they had. How the line answered: an acknowledge, nothing, or bytes that made no
  // frame (several meters answered at once with different bytes).
  enum class TSelectReply { Acknowledged, Silent, Garbled };
  TSelectReply SelectSecondary(const TSecondaryAddress &address);
  // The address the exchanges of the meter go to: 253 for one read by its secondary address.
  uint8_t ExchangeAddress() const;
  // Ok when the modem reported the connection, Failed when it did not connect, TimedOut when a
  // set-up command went unanswered or was refused.
  TLinkStatus DialModem();
  // Ok on an answer line, Failed on an error answer, TimedOut when none came within `seconds`.
  TLinkStatus WaitModemAnswer(uint16_t seconds);
  // Waits for the modem to report the connection after a dial: Ok on CONNECT, Failed on an error
  // answer, TimedOut when neither came within `seconds` (LastModemAnswer then names what did come).
  TLinkStatus WaitModemConnect(uint16_t seconds);
  void HangUpModem();

  // The frame of the exchange in progress.
  TMBus *Frame() const { return MBus.get(); }
  void NewFrame(int32_t frameType) { MBus = std::make_unique<TMBus>(frameType); }
  std::span<const uint8_t> ReceivedBytes() const { return {data, size_t(lendata)}; }
  // Whether the last ReceiveFrame ended with a complete, checksum-correct frame from the address
  // asked.
  bool FrameComplete() const { return m_frameComplete; }
  // Whether the last ReceiveFrame got bytes that made no frame (on a bus: answers that collided).
  bool AnswerGarbled() const { return !m_frameComplete && lendata > 0; }
  // After an answer parsed into `whole` that says more records follow, asks for each further
  // telegram of `address` (REQ_UD2, the FCB as `frameCountBit` says, toggled after each answer)
  // and joins its records to `whole`, at most MaxTelegrams in all. Failed when one did not come
  // whole.
  TLinkStatus FetchFollowingTelegrams(TDataVariable &whole, uint8_t address, bool &frameCountBit);

protected:
  // The reader's run; errors it raises end the run, which is then marked failed.
  virtual void Execute() = 0;
  void run() override;

  // Pauses `milliseconds` (scaled) unless the line has no device behind it.
  void Sleep(int milliseconds);
  // The quiet time a device needs before a request: pauses until `milliseconds` (scaled) have
  // passed since the last answer ended, so that the time spent handling that answer counts.
  void PauseBeforeRequest(int milliseconds);
  // Runs `work` on the main thread and waits for it.
  void RunOnMainThread(const std::function<void()> &work);
  bool TerminateRequested() const { return isInterruptionRequested(); }
  // Marks the run ended by `status`; the first reason given is the one the summary names, and a
  // failed line outweighs a refusal.
  void Fail(const QString &reason, TLinkStatus status = TLinkStatus::Failed);
  // Keeps the reason for a failure the reader marks its own way (the first one given counts).
  void NoteFailureReason(const QString &reason);
  // The last line of the modem's last answer ("BUSY", "NO CARRIER"), empty when it gave none;
  // bytes that are no text are shown by their codes.
  const QString &LastModemAnswer() const { return m_lastModemAnswer; }

  uint16_t stopReadCounter = 0;
  QString FNumber;
  PCounterData FCData = nullptr;
  TModemConfig FMData;
  std::atomic<bool> FStopLoop{false};
  bool FSimple = false;
  std::unique_ptr<TNet> FMBusNet;
  std::unique_ptr<TMBus> MBus;
  uint8_t data[ExchangeBufferSize] = {};
  int lendata = 0;
  QStringList FRes;

private:
  enum class ReceiveEnd { Frame, NoFrame, Overflow, LineClosed };
  ReceiveEnd receiveFromLine(std::span<uint8_t> buffer);
  ReceiveEnd receiveReplayed(std::span<uint8_t> buffer);
  bool takeAnswer(std::span<const uint8_t> buffer, int count);
  // Drops the request's own bytes from the front of the answer (an echoing converter sends them
  // back first), as the echo mode says; true when any were dropped.
  bool dropEcho();
  void reportLineClosed();
  // False (and logged) for a frame that another meter sent: it is no answer to the request.
  bool fromAskedAddress() const;
  // Polls the modem until `complete` accepts the text received or `seconds` pass without new
  // bytes; true when it was accepted. The text is left in `data`.
  bool collectModemAnswer(uint16_t seconds, const std::function<bool(const QByteArray &)> &complete);
  // Logs the modem's answer, keeps its last line, and tells whether it holds an error word.
  bool modemAnswerIsError();
  int scaled(int milliseconds) const { return int(milliseconds * m_timeScale); }
  void pauseScaled(int milliseconds);
  void endOfRun();
  void traceAnswer(int elapsedMs) const;
  std::unique_ptr<TCounterData> m_ownedCData;
  bool m_frameComplete = false;
  int m_askedAddress = -1;                    // the A field of the request last sent; -1 before the first
  uint8_t m_request[ExchangeBufferSize] = {}; // the request last sent, for its echo
  int m_requestLength = 0;
  int m_answerWaitMs = ReceiveLimitMs;
  int m_firstByteWaitMs = 0;
  TEchoMode m_echoMode = TEchoMode::Auto;
  bool m_lineClosedReported = false;
  QElapsedTimer m_sinceAnswer; // since the last ReceiveFrame ended; not started before the first
  TEndOfRunHandler m_onTerminate;
  double m_timeScale = 1.0;
  std::atomic<TLinkStatus> m_status{TLinkStatus::Ok};
  QString m_failureReason;
  QString m_lastModemAnswer;
};

// The decimal text of `value` with leading zeros to at least 10 characters.
QString SerialToText(int32_t value);
