#pragma once
#include <QStringList>

class CliContext;

// zrv2cli place add NAME [--parent ID]: adds a place and prints its ID alone.
int runPlaceCommand(CliContext &context, const QStringList &args);
