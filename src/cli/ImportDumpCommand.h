#pragma once
#include <QStringList>

class CliContext;

// zrv2cli import-dump ID FILE: stores a collector dump brought on a file and replays it.
int runImportDumpCommand(CliContext &context, const QStringList &args);
