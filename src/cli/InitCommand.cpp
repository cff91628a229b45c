/*
 * Creates the database at the path in the settings from the script that DatabaseScriptPath names,
 * then prints that path. Any argument is refused with ExitUsage before creation starts.
 */
#include "InitCommand.h"

#include "CliContext.h"
#include "DatabaseCreation.h"
#include "DatabaseError.h"
#include "InterruptWatcher.h"
#include "TLanguageManager.h"

#include <cstdio>

int runInitCommand(CliContext &context, const QStringList &args) {
  if (!args.isEmpty()) {
    CliContext::fail(LanguageManager().Get(QStringLiteral("clInitNoArguments"),
                                           QStringLiteral("команда init не принимает аргументов")));
    return ExitUsage;
  }
  // Ctrl-C stops the creation between two statements, so that it can clean up after itself.
  InterruptWatcher interrupts;
  try {
    CreateDatabase(context.settings(), DatabaseScriptPath(), [&interrupts] { return interrupts.arrived(); });
  } catch (const DatabaseError &error) {
    // The error is thrown on rather than turned into an exit status here, so the caller must catch
    // it; only its text is reworked by WithLoginHint.
    throw DatabaseError(WithLoginHint(error.message(), error.message()));
  }
  const QString created = LanguageManager()
                              .Get(QStringLiteral("clInitCreated"), QStringLiteral("создана база данных %1"))
                              .arg(context.settings().path);
  std::printf("%s\n", created.toLocal8Bit().constData());
  return ExitOk;
}
