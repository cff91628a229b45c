#include "InitCommand.h"

#include "CliContext.h"
#include "DatabaseCreation.h"

#include <cstdio>

int runInitCommand(CliContext &context, const QStringList &args) {
  if (!args.isEmpty()) {
    CliContext::fail(QStringLiteral("init takes no arguments"));
    return ExitUsage;
  }
  CreateDatabase(context.settings());
  std::printf("created %s\n", context.settings().path.toLocal8Bit().constData());
  return ExitOk;
}
