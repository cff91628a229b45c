#pragma once
#include <QString>
#include <QStringList>

class CliContext;

// zrv2cli meter add [--type heat|collector] [--parent ID] [--name N]: adds a meter with the saved
// port defaults and prints its ID alone.
// zrv2cli meter set ID KEY=VALUE...: changes line parameters of a meter, each written as the
// parameter list writes it; every value is checked before anything is written.
// zrv2cli meter show ID: every field of the meter's record.
// zrv2cli meter rename ID NAME, meter move ID --place PLACE_ID, meter delete ID [--yes]: a new
// name, a new place (0: none), or the meter removed with everything stored for it (without --yes
// only listed).
// The keys of meter set with the values they take, for the command's help.
QString MeterKeysHelp();

int runMeterCommand(CliContext &context, const QStringList &args);
