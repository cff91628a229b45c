#include "InitCommand.h"

#include "CliContext.h"
#include "DatabaseCreation.h"
#include "InterruptWatcher.h"

#include <cstdio>

int runInitCommand(CliContext &context, const QStringList &args) {
  if (!args.isEmpty()) {
    CliContext::fail(QStringLiteral("init takes no arguments"));
    return ExitUsage;
  }
  // Ctrl-C stops the creation between two statements, so that it can clean up after itself.
  InterruptWatcher interrupts;
  CreateDatabase(context.settings(), DatabaseScriptPath(), [&interrupts] { return interrupts.arrived(); });
  std::printf("created %s\n", context.settings().path.toLocal8Bit().constData());
  return ExitOk;
}
