#pragma once
// The operator's program run after every read of a heat calculator ends, ok or failed. It learns
// what the read did from environment variables and from one JSON object on its standard input. It
// is started directly, never through a shell, so nothing a meter or the database holds becomes
// part of a command line; its standard error goes where ours goes, its standard output is dropped.
// A program that cannot start, exits with a status other than 0 or outlives its time limit (it is
// then killed) is logged as a warning; the read's outcome stays as it was.

#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>
#include <chrono>
#include <cstdint>

// What one read did, as the program is told.
struct TAfterReadFacts {
  int64_t meterId = 0;
  QString name;
  QString number;
  bool failed = false;
  bool stopped = false; // the operator stopped it (Stop, Ctrl-C): what came is stored
  QString reason;
  int current = 0;
  int daily = 0;
  int hourly = 0;
};

inline constexpr std::chrono::milliseconds kAfterReadTimeLimit{60000};

// The variables added to the program's environment: ZRV2_METER_ID, ZRV2_METER_NAME,
// ZRV2_METER_NUMBER, ZRV2_RESULT (ok, failed or stopped), ZRV2_REASON, ZRV2_RECORDS_CURRENT,
// ZRV2_RECORDS_DAILY and ZRV2_RECORDS_HOURLY.
QProcessEnvironment AfterReadEnvironment(const QProcessEnvironment &inherited, const TAfterReadFacts &facts);
// {"id", "name", "number", "result", "reason", "records": {"current", "daily", "hourly"}}.
QJsonObject AfterReadJson(const TAfterReadFacts &facts);

// Starts `command` (a program, optionally followed by fixed arguments, quoted as a shell would
// quote them) and returns at once; an empty command runs nothing. Needs a running event loop.
void RunAfterReadHook(const QString &command, const TAfterReadFacts &facts,
                      std::chrono::milliseconds timeLimit = kAfterReadTimeLimit);
// How many programs started by RunAfterReadHook have not ended yet.
int RunningAfterReadHooks();
// Runs the event loop until every program started has ended (by its time limit at the latest).
void WaitForAfterReadHooks();
