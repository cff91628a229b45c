#pragma once
#include <QStringList>

class CliContext;

// zrv2cli options [KEY=VALUE...]: prints the stored options, or changes and saves them.
int runOptionsCommand(CliContext &context, const QStringList &args);
