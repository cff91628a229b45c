/*
 * Keeps lost output from passing unnoticed: with SIGPIPE ignored, writing to a closed pipe fails
 * with an error instead of ending the process, and StandardOutputWritten flushes standard output
 * and reports such a failure.
 */
#include "OutputCheck.h"

#include "CliContext.h"
#include "TLanguageManager.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

void ReportClosedPipes() {
  std::signal(SIGPIPE, SIG_IGN);
}

bool StandardOutputWritten() {
  // Cleared first, because a successful flush need not reset an older error number.
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  if (flushed && !std::ferror(stdout))
    return true;
  // An earlier failed write leaves its mark but not its reason.
  const QString failure = LanguageManager().Get(QStringLiteral("clOutputNotWritten"),
                                                QStringLiteral("не удалось записать вывод"));
  CliContext::fail(error != 0 ? failure + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error))
                              : failure);
  return false;
}
