#pragma once
// zrv2cli check --place ID --from DATE --to DATE [--format json]: every problem of the period of
// each heat calculator of the place, one a line; exit status 1 when there is any.

#include <QStringList>

class CliContext;

int runCheckCommand(CliContext &context, const QStringList &args);
