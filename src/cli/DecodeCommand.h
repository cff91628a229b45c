#pragma once
#include <QStringList>

// zrv2cli decode [--brief] HEX-OR-FILE...: parses each telegram (hex text, or a file of it) and
// prints its frame, the parse result and a dump of its data. Exit status 1 when any telegram does
// not parse or cannot be read, 2 for wrong arguments.
int runDecodeCommand(const QStringList &args);
