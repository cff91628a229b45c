#pragma once
#include <QStringList>

class CliContext;

// zrv2cli read ID | --all [--trace FILE]: reads heat calculators into the database, one after
// another; --trace keeps every frame.
int runReadCommand(CliContext &context, const QStringList &args);
