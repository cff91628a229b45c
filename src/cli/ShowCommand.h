#pragma once
#include <QStringList>

class CliContext;

// zrv2cli show ID [--table current|daily|hourly] [--from DATE] [--to DATE] [--format table|csv|json]:
// a meter's stored readings as its table shows them, hidden columns left out.
int runShowCommand(CliContext &context, const QStringList &args);
