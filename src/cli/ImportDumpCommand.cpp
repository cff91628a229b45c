/*
 * Loads a dump file whole into memory, looks up the collector by its ID and hands the bytes to a
 * collector job. The file comes first, so an unreadable one ends the command before the database
 * is asked for. A wrong argument count, file or collector gives ExitUsage.
 */
#include "ImportDumpCommand.h"

#include "CliContext.h"
#include "CollectorRun.h"
#include "CommandUsage.h"
#include "Options.h"
#include "TCollectorJob.h"
#include "TInterbaseDB.h"
#include "TLanguageManager.h"

#include <QFile>

int runImportDumpCommand(CliContext &context, const QStringList &args) {
  if (args.size() != 2) {
    CliContext::fail(CommandUsage("import-dump ID FILE"));
    return ExitUsage;
  }
  QFile file(args[1]);
  if (!file.open(QIODevice::ReadOnly)) {
    CliContext::fail(LanguageManager()
                         .Get(QStringLiteral("clImportDumpCannotRead"), QStringLiteral("не удаётся прочитать %1: %2"))
                         .arg(args[1], file.errorString()));
    return ExitUsage;
  }
  const QByteArray dump = file.readAll();
  TInterbaseDB &db = context.database();
  TCounterData collector;
  if (!LoadCollector(db, args[0], collector))
    return ExitUsage;
  TCollectorJob job(db, &collector);
  return RunCollectorRead(job, [&job, &dump] { return job.ImportDump(dump); });
}
