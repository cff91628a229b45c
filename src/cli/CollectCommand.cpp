/*
 * Takes exactly one argument, loads the collector it names and gives a job for it to
 * RunCollectorRead, which calls the lambda only after its own signal handlers are connected.
 */
#include "CollectCommand.h"

#include "CliContext.h"
#include "CollectorRun.h"
#include "CommandUsage.h"
#include "Options.h"
#include "TCollectorJob.h"
#include "TInterbaseDB.h"

int runCollectCommand(CliContext &context, const QStringList &args) {
  if (args.size() != 1) {
    CliContext::fail(CommandUsage("collect ID"));
    return ExitUsage;
  }
  TInterbaseDB &db = context.database();
  TCounterData collector;
  if (!LoadCollector(db, args.first(), collector))
    return ExitUsage;
  TCollectorJob job(db, &collector);
  return RunCollectorRead(job, [&job] { return job.ReadData(); });
}
