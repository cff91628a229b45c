#pragma once
// What every zrv2cli command shares: the event log on stderr, the database settings, opening the
// database with its version check, and one-line failure reports.

#include "DatabaseSettings.h"

#include <QString>
#include <QStringList>
#include <memory>

class ConsoleLogSink;
class TInterbaseDB;

// Exit codes of zrv2cli.
// A database that cannot be opened or used counts with the usage errors: the command did not run.
// A work stopped by a signal ends as a shell reports a program killed by it (130 for SIGINT, 143
// for SIGTERM), so that cron and systemd tell a stop from a success; what was stored stays.
enum CliExit { ExitOk = 0, ExitFailure = 1, ExitUsage = 2, ExitDatabase = 2 };
inline int ExitStoppedBy(int signalNumber) {
  return 128 + signalNumber;
}

// The failure text, followed by "(set ZRV2_DB_USER and ZRV2_DB_PASSWORD)" in the language in use
// when the server's message says it refused the login (user name or password).
QString WithLoginHint(const QString &failure, const QString &databaseMessage);

// The end of a summary line for a read that failed: "the read failed", with its reason when known.
QString FailedReadText(const QString &reason);

class CliContext {
public:
  explicit CliContext(const QString &databasePath);
  ~CliContext();

  const DatabaseSettings &settings() const { return m_settings; }

  // Opens the database, runs the schema version check and loads the options (number format, read
  // settings, language); raises DatabaseError with a message that says how to fix the failure.
  TInterbaseDB &database();

  // Prints "zrv2cli: <text>" on stderr.
  static void fail(const QString &text);

  // The event log's console, whose status line long commands use for their progress.
  static ConsoleLogSink &console();

private:
  DatabaseSettings m_settings;
  bool m_isDefaultDatabase; // no --database: failures name where the default was looked for
  std::unique_ptr<TInterbaseDB> m_db;
};
