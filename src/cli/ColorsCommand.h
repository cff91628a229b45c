#pragma once
#include <QStringList>

class CliContext;

// zrv2cli colors [--format table|json] | colors set FID FTYPE [--color #RRGGBB] [--width 1..5]:
// lists the chart line styles, or changes one.
int runColorsCommand(CliContext &context, const QStringList &args);
