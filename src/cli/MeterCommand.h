#pragma once
#include <QStringList>

class CliContext;

// zrv2cli meter add [--type heat|collector] [--parent ID] [--name N]: adds a meter with the saved
// port defaults and prints its ID alone.
// zrv2cli meter set ID KEY=VALUE...: changes line parameters of a meter, each written as the
// parameter list writes it; every value is checked before anything is written.
// zrv2cli meter show ID: every field of the meter's record.
int runMeterCommand(CliContext &context, const QStringList &args);
