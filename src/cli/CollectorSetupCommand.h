#pragma once
#include <QStringList>

class CliContext;

// zrv2cli collector-setup ID [--depth N] [--erase]: writes the reading depth and erases the
// collector's memory.
int runCollectorSetupCommand(CliContext &context, const QStringList &args);
