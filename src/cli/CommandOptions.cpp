/*
 * Keeps one table of the options each command word accepts and uses it to find an argument the
 * command does not have. The table is built once and lives until the program ends, so lookups can
 * hand out references into it. Only option names are checked; whether an option fits a
 * sub-command, or its value is in range, is left to the command's own parser.
 */
#include "CommandOptions.h"

#include <algorithm>
#include <map>

namespace {

// A new option of a command has to be entered here as well, since FirstUnknownOption reports what
// the table lacks. The flag must match the parser: with a wrong true the next argument goes
// unchecked, with a wrong false a value starting with -- is taken for an option.
const std::map<QString, std::vector<CommandOption>> &optionTable() {
  static const std::map<QString, std::vector<CommandOption>> table = {
      {QStringLiteral("colors"), {{"--format", true}, {"--color", true}, {"--width", true}}},
      {QStringLiteral("decode"), {{"--brief", false}, {"--format", true}, {"--dump", false}}},
      {QStringLiteral("probe"),
       {{"--tcp", true},
        {"--serial", true},
        {"--modem", true},
        {"--baud", true},
        {"--parity", true},
        {"--pulse", false},
        {"--phone", true},
        {"--address", true},
        {"--reads", true},
        {"--since", true},
        {"--trace", true},
        {"--format", true}}},
      {QStringLiteral("scan"),
       {{"--tcp", true},
        {"--serial", true},
        {"--baud", true},
        {"--parity", true},
        {"--from", true},
        {"--to", true},
        {"--format", true},
        {"--add", false},
        {"--secondary", false},
        {"--parent", true},
        {"--trace", true}}},
      {QStringLiteral("read"), {{"--all", false}, {"--place", true}, {"--jobs", true}, {"--trace", true}}},
      {QStringLiteral("dumps"), {{"--format", true}}},
      {QStringLiteral("collector-setup"), {{"--depth", true}, {"--erase", false}}},
      {QStringLiteral("tree"), {{"--format", true}}},
      {QStringLiteral("place"), {{"--parent", true}, {"--yes", false}}},
      {QStringLiteral("meter"),
       {{"--type", true},
        {"--parent", true},
        {"--name", true},
        {"--format", true},
        {"--place", true},
        {"--yes", false}}},
      {QStringLiteral("modem"),
       {{"--name", true}, {"--port", true}, {"--baud", true}, {"--pulse", true}, {"--yes", false}}},
      {QStringLiteral("show"), {{"--table", true}, {"--from", true}, {"--to", true}, {"--format", true}}},
      {QStringLiteral("report"),
       {{"--from", true},
        {"--to", true},
        {"--out", true},
        {"--force", false},
        {"--datasets", false},
        {"--place", true}}},
      {QStringLiteral("consumption"), {{"--place", true}, {"--from", true}, {"--to", true}, {"--format", true}}},
      {QStringLiteral("check"), {{"--place", true}, {"--from", true}, {"--to", true}, {"--format", true}}},
  };
  return table;
}

} // namespace

const std::vector<CommandOption> &OptionsOfCommand(const QString &command) {
  // Static because a reference to it is returned, which would dangle with a local.
  static const std::vector<CommandOption> none;
  const auto found = optionTable().find(command);
  return found == optionTable().end() ? none : found->second;
}

QString FirstUnknownOption(const QString &command, const QStringList &args) {
  const std::vector<CommandOption> &options = OptionsOfCommand(command);
  for (qsizetype i = 0; i < args.size(); ++i) {
    // Plain words, single-dash arguments and a bare -- are not options here.
    if (!args[i].startsWith(QLatin1String("--")) || args[i].size() == 2)
      continue;
    const auto option = std::find_if(options.begin(), options.end(),
                                     [&](const CommandOption &o) { return args[i] == QLatin1String(o.name); });
    if (option == options.end())
      return args[i];
    // Steps over the value: in "show --from --x --y" the --x counts as a value and --y is examined
    // next. At the end of the list this just ends the loop, so a missing value is not reported
    // here.
    if (option->takesValue)
      ++i;
  }
  return {};
}
