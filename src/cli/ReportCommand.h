#pragma once
#include <QStringList>

class CliContext;

// zrv2cli report ID --from DATE --to DATE --out FILE: the heat-consumption statement of a
// meter, written in the format the file's extension names.
int runReportCommand(CliContext &context, const QStringList &args);
