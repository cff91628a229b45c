#pragma once
// The options of the commands that talk to one line without a database (probe, scan): --format
// table|json, --trace FILE and the line options --tcp HOST:PORT, --serial DEVICE, --modem DEVICE,
// --baud B, --parity none|odd|even; each command adds its own.

#include "MachineOutput.h"
#include "Options.h"
#include "TCounterData.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// What a command makes of one of its own options: nothing when `option` is not one of them, else
// an empty text, or what is wrong with `value` (empty for an option without a value).
using OwnLineCommandOption = std::function<std::optional<QString>(const QString &option, const QString &value)>;

struct LineCommandSyntax {
  const char *synopsis; // printed with a refused command line
  QStringList flags;    // the command's own options that take no value
  OwnLineCommandOption ownOption;
  // Once every option is taken: what is missing or contradicts, or an empty text.
  std::function<QString()> check;
};

struct LineCommandSettings {
  OutputFormat format = OutputFormat::Table;
  TCounterData meter; // the line: an M-Bus line (8E1 at 9600 baud) as the line options change it
  TModemConfig modem;
  QStringList linesNamed; // the options that named the line (--tcp, --serial, --modem) as given
};

// Takes every option of `args` into `settings` and the command's own ones, then starts the trace.
// The exit status to leave with when the command cannot run (after saying why, with the usage
// for a refused command line), else nothing.
std::optional<int> PrepareLineCommand(const QStringList &args, const LineCommandSyntax &syntax,
                                      LineCommandSettings &settings);
