#pragma once
// "--trace FILE" of the commands that talk to a device: every frame of the run goes to FILE.

#include <QStringList>
#include <cstdint>

// Takes "--trace FILE" out of `args` into `file`. Returns what is wrong (no file name), or an
// empty text.
QString TakeTraceOption(QStringList &args, QString &file);

// Starts the diagnostic trace into `file` (appending) when one is named. False, after saying so
// on stderr, when the file cannot be written.
bool StartTrace(const QString &file);

// Tags the trace lines from now on with the meter being read (see MeterTraceTag).
void TraceMeter(int64_t meterId);
