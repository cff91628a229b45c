#pragma once
#include <QStringList>

class CliContext;

// zrv2cli probe: one full heat calculator read against a device, without a database; prints every
// decoded record.
int runProbeCommand(CliContext &context, const QStringList &args);
