#pragma once
#include <QStringList>

class CliContext;

// zrv2cli collect ID: reads the data collector on its serial port, stores the dump and replays it.
int runCollectCommand(CliContext &context, const QStringList &args);
