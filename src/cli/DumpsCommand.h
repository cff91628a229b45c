#pragma once
#include <QStringList>

class CliContext;

// zrv2cli dumps ID: the collector's stored dumps, each with the heat calculators found in it.
int runDumpsCommand(CliContext &context, const QStringList &args);
