#pragma once
// "--trace FILE" of the commands that talk to a device: every frame of the run goes to FILE.

#include <QStringList>

// Takes "--trace FILE" out of `args` and starts the diagnostic trace into FILE (appending). Returns
// what is wrong (no file name, a file that cannot be written), or an empty text.
QString TakeTraceOption(QStringList &args);
