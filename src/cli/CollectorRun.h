#pragma once
// What the collector commands of zrv2cli share: finding the collector by ID, following a read or
// import of a TCollectorJob to its end with progress on the console's status line, and the
// summary printed after it.

#include "TCounterData.h"

#include <QString>
#include <QStringList>
#include <functional>

class TCollectorJob;
class TInterbaseDB;

// The collector row with this ID (the text of `idText`); false, with a message, when there is
// none.
bool LoadCollector(TInterbaseDB &db, const QString &idText, TCounterData &collector);

// Starts the job with `start` and runs the event loop until the read has ended; Ctrl-C stops the
// collector read (what came is still stored and replayed) or ends the replay. Prints the outcome
// and returns the exit code.
int RunCollectorRead(TCollectorJob &job, const std::function<bool()> &start);
