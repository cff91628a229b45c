#pragma once
#include <QStringList>

class CliContext;

// zrv2cli scan --tcp HOST:PORT | --serial DEVICE [--from A] [--to A] [--format table|json]
// [--add --parent ID] [--trace FILE]: lists the meters that answer on a line, by primary address;
// --add puts a heat calculator for each one not yet in the database under place ID.
int runScanCommand(CliContext &context, const QStringList &args);
