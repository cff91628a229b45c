#pragma once
#include <QStringList>

class CliContext;

// zrv2cli place add NAME [--parent ID]: adds a place and prints its ID alone.
// zrv2cli place rename ID NAME: gives the place a new name.
// zrv2cli place delete ID [--yes]: removes the place with its sub-places, their meters and
// everything stored for them; without --yes only lists what would go.
int runPlaceCommand(CliContext &context, const QStringList &args);
