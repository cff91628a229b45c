#pragma once
#include <QString>
#include <QStringList>

class CliContext;

// zrv2cli options [KEY=VALUE...]: prints the stored options, or changes and saves them.
// Every key with the values it takes, for the command's help.
QString OptionKeysHelp();

int runOptionsCommand(CliContext &context, const QStringList &args);
