// zrv2cli: the heat-meter reader without windows, over the same core as the desktop program.

#include "CliApplication.h"
#include "DisplayLocale.h"
#include "CliContext.h"
#include "CliLanguage.h"
#include "CollectCommand.h"
#include "ColorsCommand.h"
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
#include "ScanCommand.h"
#include "ShowCommand.h"
#include "TreeCommand.h"
#include "QtMessageFilter.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <vector>

namespace {

using Command = std::function<int(CliContext &, const QStringList &)>;

struct CommandEntry {
  const char *name;
  const char *usage;  // its lines of the overview, also what "COMMAND --help" prints
  Command run;
};

// In the order the overview lists them.
const std::vector<CommandEntry> &commands() {
  static const std::vector<CommandEntry> table = {
      {"init", "  init                      create an empty database (refuses an existing file)\n", runInitCommand},
      {"options", "  options [KEY=VALUE...]    print the options, or change and save them\n", runOptionsCommand},
      {"colors", "  colors [--format table|json] | colors set FID FTYPE [--color #RRGGBB] [--width 1..5]\n"
                 "                            list the chart line colours and widths (1-5), or change one\n",
       runColorsCommand},
      {"decode",
       "  decode [--brief] [--format table|json] HEX-OR-FILE... | --dump FILE...\n"
       "                            parse and dump M-Bus telegrams given as hex text, files of it or\n"
       "                            frame traces; --dump decodes a collector dump file\n",
       [](CliContext &, const QStringList &args) { return runDecodeCommand(args); }},
      {"probe",
       "  probe --tcp HOST:PORT | --serial DEVICE | --modem DEVICE --phone P --address A\n"
       "        [--trace FILE] [--format table|json]\n"
       "                            read a heat calculator without a database and print its records\n",
       runProbeCommand},
      {"scan",
       "  scan --tcp HOST:PORT | --serial DEVICE [--from A] [--to A] [--format table|json]\n"
       "       [--add --parent ID] [--trace FILE]\n"
       "                            list the meters answering on a line by primary address; --add puts\n"
       "                            the new ones under place ID\n",
       runScanCommand},
      {"read",
       "  read ID | --all | --place ID [--jobs N] [--trace FILE]\n"
       "                            read heat calculators into the database (Ctrl-C stops cleanly);\n"
       "                            --jobs N reads up to N meters on distinct lines at once\n",
       runReadCommand},
      {"collect", "  collect ID                read a data collector, store its dump and replay it (Ctrl-C stops)\n",
       runCollectCommand},
      {"import-dump", "  import-dump ID FILE       store a collector dump taken earlier and replay it\n",
       runImportDumpCommand},
      {"dumps", "  dumps ID [--format table|json]\n"
       "                            list a collector's stored dumps with their heat calculators\n",
       runDumpsCommand},
      {"collector-setup", "  collector-setup ID [--depth N] [--erase]  set a collector's reading depth, erase its memory\n",
       runCollectorSetupCommand},
      {"tree", "  tree [--format table|json]\n"
               "                            print the hierarchy: ID, kind and text of every node\n", runTreeCommand},
      {"place", "  place add NAME [--parent ID]  add a place and print its ID\n"
       "  place rename ID NAME | delete ID [--yes]\n"
       "                            rename a place, delete it with its branch (without --yes: list it)\n",
       runPlaceCommand},
      {"meter", "  meter add|set|show ...    add a meter, change its line parameters, print its fields\n"
       "                            (meter show ID [--format table|json])\n"
       "  meter rename ID NAME | move ID --place PLACE_ID | delete ID [--yes]\n"
       "                            rename a meter, put it under a place (0: none), delete it\n",
       runMeterCommand},
      {"modem", "  modem add|set|list|delete ...\n"
                "                            add a modem, change its port, speed, dialling or name, list them,\n"
                "                            delete one (modem delete ID --yes)\n",
       runModemCommand},
      {"show",
       "  show ID [--table current|daily|hourly] [--from DATE] [--to DATE] [--format table|csv|json]\n"
       "                            print a meter's stored readings as its table shows them\n",
       runShowCommand},
      {"report",
       "  report ID --from DATE --to DATE --out FILE\n"
       "                            write the heat-consumption statement (.pdf .html .xlsx .rtf .jpg)\n"
       "  report --datasets ID --from DATE --to DATE\n"
       "                            print the statement's header fields and rows as tab-separated text\n",
       runReportCommand},
  };
  return table;
}

const char *const kUsageHead = "usage: zrv2cli [--database PATH] COMMAND [ARGUMENTS]\n\n";
const char *const kUsageTail =
    "\n"
    "--database PATH names the database file (default: PLINT.HDB beside the program when that\n"
    "folder is writable or holds it, else ~/.local/share/zrv2/PLINT.HDB), or host:/path on a\n"
    "Firebird server. ZRV2_DB_USER and ZRV2_DB_PASSWORD set the login.\n"
    "zrv2cli COMMAND --help prints one command's usage; zrv2cli --version the version.\n";

QByteArray usage() {
  QByteArray text = kUsageHead;
  for (const CommandEntry &entry : commands())
    text += entry.usage;
  return text + kUsageTail;
}

const CommandEntry *findCommand(const QString &name) {
  for (const CommandEntry &entry : commands())
    if (name == QLatin1String(entry.name))
      return &entry;
  return nullptr;
}

bool isHelpRequest(const QString &arg) {
  return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

int printUsage(FILE *stream, int exitCode) {
  std::fputs(usage().constData(), stream);
  return exitCode;
}

int printCommandUsage(const CommandEntry &entry) {
  std::printf("usage: zrv2cli [--database PATH] %s", entry.usage + 2);
  return ExitOk;
}

} // namespace

int main(int argc, char *argv[]) {
  InstallQtMessageFilter();
  const auto app = CreateCliApplication(argc, argv);
  ApplyDisplayLocale();
  const QString languageWarning = UseLanguageOfEnvironment();
  if (!languageWarning.isEmpty())
    CliContext::fail(languageWarning);
  QStringList args = app->arguments().mid(1);

  QString databasePath;
  while (!args.isEmpty() && args.first().startsWith(QLatin1Char('-'))) {
    const QString option = args.takeFirst();
    if (option == QLatin1String("--database") && !args.isEmpty()) {
      databasePath = args.takeFirst();
    } else if (isHelpRequest(option)) {
      return printUsage(stdout, ExitOk);
    } else if (option == QLatin1String("--version")) {
      std::puts("zrv2cli " ZRV2_VERSION);
      return ExitOk;
    } else {
      std::fprintf(stderr, "zrv2cli: unknown option %s\n", option.toLocal8Bit().constData());
      return printUsage(stderr, ExitUsage);
    }
  }
  if (args.isEmpty())
    return printUsage(stderr, ExitUsage);
  QString name = args.takeFirst();
  // "help" alone is the overview, "help COMMAND" that command's usage.
  const bool helpWord = name == QLatin1String("help");
  if (helpWord) {
    if (args.isEmpty())
      return printUsage(stdout, ExitOk);
    name = args.takeFirst();
  }
  const CommandEntry *command = findCommand(name);
  if (!command) {
    std::fprintf(stderr, "zrv2cli: unknown command %s\n", name.toLocal8Bit().constData());
    return printUsage(stderr, ExitUsage);
  }
  if (helpWord || std::any_of(args.cbegin(), args.cend(), isHelpRequest))
    return printCommandUsage(*command);

  CliContext context(databasePath);
  try {
    return command->run(context, args);
  } catch (const DatabaseError &error) {
    CliContext::fail(error.message());
    return ExitDatabase;
  } catch (const std::exception &error) {
    CliContext::fail(QString::fromLocal8Bit(error.what()));
  }
  return ExitFailure;
}
