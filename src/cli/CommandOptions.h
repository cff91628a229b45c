#pragma once
// The options ("--name") each zrv2cli command takes, its sub-commands' together: what the command
// line is checked against before a command runs, and what every command's help has to name.

#include <QString>
#include <QStringList>
#include <vector>

struct CommandOption {
  const char *name;
  bool takesValue;
};

// The options of the command word `command`; none for a command without options or an unknown word.
const std::vector<CommandOption> &OptionsOfCommand(const QString &command);

// The first argument that looks like an option ("--x") and is none of the command's, the values of
// its options passed over; an empty text when there is none.
QString FirstUnknownOption(const QString &command, const QStringList &args);
