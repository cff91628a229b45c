#pragma once
#include <QStringList>

class CliContext;

// zrv2cli init: creates an empty database from the script beside the program.
int runInitCommand(CliContext &context, const QStringList &args);
