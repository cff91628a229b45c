/*
 * Changes a collector's settings in one blocking call: the arguments are checked in full, the
 * collector row is loaded, and a TCollectorJob then writes the depth, the erase request or both.
 * The job answers through its writeFinished signal, so a local event loop holds the command until
 * then, and the signal's flag decides the printed text and the exit code.
 */
#include "CollectorSetupCommand.h"

#include "CliContext.h"
#include "CollectorRun.h"
#include "CommandUsage.h"
#include "TCollectorJob.h"
#include "TInterbaseDB.h"
#include "TLanguageManager.h"

#include <QEventLoop>
#include <QTextStream>

namespace {
constexpr int MaxDepth = 100000;
}

int runCollectorSetupCommand(CliContext &context, const QStringList &args) {
  const QString usage = CommandUsage("collector-setup ID [--depth N] [--erase]");
  QStringList rest = args;
  int depth = 0;
  bool erase = false;
  const QString id = rest.isEmpty() ? QString() : rest.takeFirst();
  while (!rest.isEmpty()) {
    const QString option = rest.takeFirst();
    bool ok = false;
    if (option == QLatin1String("--erase"))
      erase = true;
    else if (option == QLatin1String("--depth") && !rest.isEmpty())
      depth = rest.takeFirst().toInt(&ok);
    // A --depth at the end of the line and an unknown option both leave ok false, so this one test
    // refuses them along with values such as 0 or 100001.
    if (option != QLatin1String("--erase") && (!ok || depth < 1 || depth > MaxDepth)) {
      CliContext::fail(usage + LanguageManager()
                                   .Get(QStringLiteral("clCollectorSetupDepthRange"), QStringLiteral(" (N от 1 до %1)"))
                                   .arg(MaxDepth));
      return ExitUsage;
    }
  }
  // Depth 0 means that --depth was not given; without --erase there is then nothing to write.
  if (id.isEmpty() || (depth == 0 && !erase)) {
    CliContext::fail(usage);
    return ExitUsage;
  }
  TInterbaseDB &db = context.database();
  TCounterData collector;
  if (!LoadCollector(db, id, collector))
    return ExitUsage;
  TCollectorJob job(db, &collector);
  QEventLoop loop;
  bool failed = false;
  QObject::connect(&job, &TCollectorJob::writeFinished, &loop, [&](bool writeFailed) {
    failed = writeFailed;
    loop.quit();
  });
  if (!job.WriteInfo(erase, depth))
    return ExitFailure;
  loop.exec();
  QTextStream(stdout) << (failed ? LanguageManager().Get(QStringLiteral("clCollectorSetupRefused"),
                                                         QStringLiteral("сборщик не принял настройку или не ответил"))
                                 : LanguageManager().Get(QStringLiteral("clResultOk"), QStringLiteral("успешно")))
                      << Qt::endl;
  return failed ? ExitFailure : ExitOk;
}
