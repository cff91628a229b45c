#pragma once
// Reads several heat calculators at once, each in a zrv2cli process of its own (its own database
// connection, its own reader thread), and never two over one line: meters that share a serial
// port, a modem's port or a TCP endpoint wait for each other. The processes' event logs pass
// through to stderr as they come; their summaries are printed in the order of the meters given.
// The processes end when this one does, however it ends.

#include "TCounterData.h"

#include <QString>
#include <vector>

class TCounterDB;

// Runs the reads with at most `jobs` at a time against the database at `databasePath`, each
// process given `readOptions` as well (a trace file, which they append to line by line); returns
// the exit code (0 all ok, 1 a read failed or was stopped, 2 a read could not use the database).
int RunParallelReads(TCounterDB &db, const QString &databasePath, const std::vector<PCounterData> &meters, int jobs,
                     const QStringList &readOptions);
