#pragma once
#include <QString>
#include <QStringList>

class CliContext;

// zrv2cli modem add [--name N] [--port P] [--baud B] [--pulse 0|1]: adds a modem with the saved
// port defaults and prints its ID alone.
// zrv2cli modem set ID KEY=VALUE... (port, baud, pulse, name): every value is checked first.
// zrv2cli modem list: one modem per line.
// zrv2cli modem delete ID [--yes]: with --yes deletes the modem and leaves the meters that used it
// without one; without it prints the modem and those meters and deletes nothing (exit status 2).
// The keys of modem set with the values they take, for the command's help.
QString ModemKeysHelp();

int runModemCommand(CliContext &context, const QStringList &args);
