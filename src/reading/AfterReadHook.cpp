/*
 * Launches an external program after a read and follows it through signals rather than by waiting.
 * RunAfterReadHook creates a QProcess without a parent, counts it in `running`, hands it the same
 * facts as environment variables and as JSON, and returns. From then on its handlers on the event
 * loop own the outcome: either the finished handler or the failed-to-start handler logs any
 * trouble and calls ended(), which lowers the count and frees the process. WaitForAfterReadHooks
 * spins a nested event loop that ended() quits once the count reaches zero.
 */
#include "AfterReadHook.h"

#include "TLanguageManager.h"
#include "TLogThread.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QProcess>
#include <QTimer>
#include <memory>

namespace {

// Every program runs on the main thread's event loop, so plain counters suffice.
int running = 0;
// Points at the loop on the stack of WaitForAfterReadHooks while that function waits, and is null
// otherwise.
QEventLoop *waitingForAll = nullptr;

// Must run once for each program counted, or the count drifts and a waiter hangs or returns early.
// The process is freed with deleteLater because this runs inside its own signal, and
// RunAfterReadHook may still ask for its state afterwards.
void ended(QProcess *process) {
  process->deleteLater();
  if (--running == 0 && waitingForAll)
    waitingForAll->quit();
}

void warn(const TAfterReadFacts &facts, const QString &program, const QString &what) {
  LogAdd(
      LanguageManager()
          .Get(QStringLiteral("zrvAfterReadFailed"), QStringLiteral("Программа после чтения прибора \"%1\" (%2): %3"))
          .arg(facts.name, program, what),
      LogKind::Warning);
}

// A failure outranks a stop: with both flags set the word is "failed".
QString resultWord(const TAfterReadFacts &facts) {
  if (facts.failed)
    return QStringLiteral("failed");
  return facts.stopped ? QStringLiteral("stopped") : QStringLiteral("ok");
}

} // namespace

QProcessEnvironment AfterReadEnvironment(const QProcessEnvironment &inherited, const TAfterReadFacts &facts) {
  QProcessEnvironment environment = inherited;
  environment.insert(QStringLiteral("ZRV2_METER_ID"), QString::number(facts.meterId));
  environment.insert(QStringLiteral("ZRV2_METER_NAME"), facts.name);
  environment.insert(QStringLiteral("ZRV2_METER_NUMBER"), facts.number);
  environment.insert(QStringLiteral("ZRV2_RESULT"), resultWord(facts));
  environment.insert(QStringLiteral("ZRV2_REASON"), facts.reason);
  environment.insert(QStringLiteral("ZRV2_RECORDS_CURRENT"), QString::number(facts.current));
  environment.insert(QStringLiteral("ZRV2_RECORDS_DAILY"), QString::number(facts.daily));
  environment.insert(QStringLiteral("ZRV2_RECORDS_HOURLY"), QString::number(facts.hourly));
  return environment;
}

QJsonObject AfterReadJson(const TAfterReadFacts &facts) {
  // int64_t and qint64 may be different types, and the cast selects the qint64 constructor of
  // QJsonValue.
  return QJsonObject{{QStringLiteral("id"), qint64(facts.meterId)},
                     {QStringLiteral("name"), facts.name},
                     {QStringLiteral("number"), facts.number},
                     {QStringLiteral("result"), resultWord(facts)},
                     {QStringLiteral("reason"), facts.reason},
                     {QStringLiteral("records"), QJsonObject{{QStringLiteral("current"), facts.current},
                                                             {QStringLiteral("daily"), facts.daily},
                                                             {QStringLiteral("hourly"), facts.hourly}}}};
}

void RunAfterReadHook(const QString &command, const TAfterReadFacts &facts, std::chrono::milliseconds timeLimit) {
  QStringList words = QProcess::splitCommand(command);
  if (words.isEmpty())
    return;
  const QString program = words.takeFirst();
  auto *process = new QProcess;
  process->setProgram(program);
  process->setArguments(words);
  process->setProcessEnvironment(AfterReadEnvironment(QProcessEnvironment::systemEnvironment(), facts));
  // Its output must not mix into ours (zrv2cli read prints its summaries on stdout); its
  // complaints are worth seeing in the log's stream.
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process->setStandardOutputFile(QProcess::nullDevice());
  // Counted before start(), because a failed start can be reported from inside that call and
  // ended() would then lower a count not yet raised.
  ++running;

  // Shared by the timer's handler and the finished handler, both of which outlive this call.
  auto timedOut = std::make_shared<bool>(false);
  // A child of the process, so it goes away with it and cannot fire for a program already freed.
  auto *limit = new QTimer(process);
  limit->setSingleShot(true);
  QObject::connect(limit, &QTimer::timeout, process, [process, timedOut] {
    *timedOut = true;
    process->kill();
  });
  QObject::connect(
      process, &QProcess::finished, process,
      [process, facts, program, timedOut, timeLimit](int code, QProcess::ExitStatus status) {
        const TLanguageManager &language = LanguageManager();
        // Tested first, because a killed program can also be reported as CrashExit and would be
        // logged as a crash. The limit is shown in seconds: 60000 ms gives 60.
        if (*timedOut)
          warn(facts, program,
               language
                   .Get(QStringLiteral("zrvAfterReadTimedOut"), QStringLiteral("не завершилась за %1 с и остановлена"))
                   .arg(double(timeLimit.count()) / 1000.0));
        else if (status == QProcess::CrashExit)
          warn(facts, program,
               language.Get(QStringLiteral("zrvAfterReadCrashed"), QStringLiteral("завершилась аварийно")));
        else if (code != 0)
          warn(
              facts, program,
              language.Get(QStringLiteral("zrvAfterReadExitCode"), QStringLiteral("завершилась с кодом %1")).arg(code));
        ended(process);
      });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, facts, program](QProcess::ProcessError error) {
    // Other errors come with the program's end, reported above.
    if (error != QProcess::FailedToStart)
      return;
    warn(facts, program,
         LanguageManager()
             .Get(QStringLiteral("zrvAfterReadNotStarted"), QStringLiteral("не запустилась: %1"))
             .arg(process->errorString()));
    ended(process);
  });
  process->start(QIODevice::ReadWrite);
  // A start that fails only later still passes this test; the error handler then deals with it,
  // and the timer is freed along with the process.
  if (process->state() == QProcess::NotRunning)
    return; // it could not start, and said so above
  // Kept until the program has started, then closed so that it sees the end of its input.
  process->write(QJsonDocument(AfterReadJson(facts)).toJson(QJsonDocument::Compact) + '\n');
  process->closeWriteChannel();
  limit->start(timeLimit);
}

int RunningAfterReadHooks() {
  return running;
}

void WaitForAfterReadHooks() {
  if (running == 0)
    return;
  QEventLoop loop;
  waitingForAll = &loop;
  // A program started while this waits raises the count again, so the loop also waits for that
  // one.
  loop.exec();
  waitingForAll = nullptr;
}
