// zrv2cli: the heat-meter reader without windows, over the same core as the desktop program.

#include "CliApplication.h"
#include "DisplayLocale.h"
#include "CliContext.h"
#include "CollectCommand.h"
#include "CollectorSetupCommand.h"
#include "DatabaseError.h"
#include "DecodeCommand.h"
#include "DumpsCommand.h"
#include "ImportDumpCommand.h"
#include "InitCommand.h"
#include "MeterCommand.h"
#include "ModemCommand.h"
#include "OptionsCommand.h"
#include "PlaceCommand.h"
#include "ProbeCommand.h"
#include "ReadCommand.h"
#include "ReportCommand.h"
#include "ShowCommand.h"
#include "TreeCommand.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>

namespace {

const char *const kUsage =
    "usage: zrv2cli [--database PATH] COMMAND [ARGUMENTS]\n"
    "\n"
    "  init                      create an empty database (refuses an existing file)\n"
    "  options [KEY=VALUE...]    print the options, or change and save them\n"
    "  decode [--brief] HEX-OR-FILE...\n"
    "                            parse and dump M-Bus telegrams given as hex text or files of it\n"
    "  probe --tcp HOST:PORT | --serial DEVICE | --modem DEVICE --phone P --address A\n"
    "                            read a heat calculator without a database and print its records\n"
    "  read ID | --all           read heat calculators into the database (Ctrl-C stops cleanly)\n"
    "  collect ID                read a data collector, store its dump and replay it (Ctrl-C stops)\n"
    "  import-dump ID FILE       store a collector dump taken earlier and replay it\n"
    "  dumps ID                  list a collector's stored dumps with their heat calculators\n"
    "  collector-setup ID [--depth N] [--erase]  set a collector's reading depth, erase its memory\n"
    "  tree                      print the hierarchy: ID, kind and text of every node\n"
    "  place add NAME [--parent ID]  add a place and print its ID\n"
    "  meter add|set|show ...    add a meter, change its line parameters, print its fields\n"
    "  modem add|set|list ...    add a modem, change its port, speed, dialling or name, list them\n"
    "  show ID [--table current|daily|hourly] [--from DATE] [--to DATE] [--format table|csv]\n"
    "                            print a meter's stored readings as its table shows them\n"
    "  report ID --from DATE --to DATE --out FILE\n"
    "                            write the heat-consumption statement (.pdf .html .xlsx .rtf .jpg)\n"
    "  report --datasets ID --from DATE --to DATE\n"
    "                            print the statement's header fields and rows as tab-separated text\n"
    "\n"
    "--database PATH names the database file (default: PLINT.HDB beside the program), or\n"
    "host:/path on a Firebird server. ZRV2_DB_USER and ZRV2_DB_PASSWORD set the login.\n";

using Command = std::function<int(CliContext &, const QStringList &)>;

const std::map<QString, Command> &commands() {
  static const std::map<QString, Command> table = {
      {QStringLiteral("init"), runInitCommand},
      {QStringLiteral("options"), runOptionsCommand},
      {QStringLiteral("probe"), runProbeCommand},
      {QStringLiteral("read"), runReadCommand},
      {QStringLiteral("collect"), runCollectCommand},
      {QStringLiteral("import-dump"), runImportDumpCommand},
      {QStringLiteral("dumps"), runDumpsCommand},
      {QStringLiteral("collector-setup"), runCollectorSetupCommand},
      {QStringLiteral("tree"), runTreeCommand},
      {QStringLiteral("place"), runPlaceCommand},
      {QStringLiteral("meter"), runMeterCommand},
      {QStringLiteral("modem"), runModemCommand},
      {QStringLiteral("show"), runShowCommand},
      {QStringLiteral("report"), runReportCommand},
      {QStringLiteral("decode"), [](CliContext &, const QStringList &args) { return runDecodeCommand(args); }},
  };
  return table;
}

} // namespace

int main(int argc, char *argv[]) {
  const auto app = CreateCliApplication(argc, argv);
  ApplyDisplayLocale();
  QStringList args = app->arguments().mid(1);

  QString databasePath;
  while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
    const QString option = args.takeFirst();
    if (option == QLatin1String("--database") && !args.isEmpty()) {
      databasePath = args.takeFirst();
    } else if (option == QLatin1String("--help")) {
      std::fputs(kUsage, stdout);
      return ExitOk;
    } else {
      std::fprintf(stderr, "zrv2cli: unknown option %s\n%s", option.toLocal8Bit().constData(), kUsage);
      return ExitUsage;
    }
  }
  if (args.isEmpty()) {
    std::fputs(kUsage, stderr);
    return ExitUsage;
  }
  const QString name = args.takeFirst();
  const auto command = commands().find(name);
  if (command == commands().end()) {
    std::fprintf(stderr, "zrv2cli: unknown command %s\n%s", name.toLocal8Bit().constData(), kUsage);
    return ExitUsage;
  }

  CliContext context(databasePath);
  try {
    return command->second(context, args);
  } catch (const DatabaseError &error) {
    CliContext::fail(error.message());
    return ExitDatabase;
  } catch (const std::exception &error) {
    CliContext::fail(QString::fromLocal8Bit(error.what()));
  }
  return ExitFailure;
}
