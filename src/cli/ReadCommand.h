#pragma once
#include <QStringList>

class CliContext;

// zrv2cli read ID | --all: reads heat calculators into the database, one after another.
int runReadCommand(CliContext &context, const QStringList &args);
