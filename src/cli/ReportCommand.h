#pragma once
#include <QStringList>

class CliContext;

// zrv2cli report ID --from DATE --to DATE --out FILE: the heat-consumption statement of a
// meter, written in the format the file's extension names. With --datasets in place of --out it
// prints what the statement's two datasets give its template.
int runReportCommand(CliContext &context, const QStringList &args);
