// zrv2cli: the heat-meter reader without windows, over the same core as the desktop program.

#include "CheckCommand.h"
#include "CliApplication.h"
#include "CliContext.h"
#include "CliValues.h"
#include "CollectCommand.h"
#include "CollectorSetupCommand.h"
#include "ColorsCommand.h"
#include "CommandLine.h"
#include "CommandOptions.h"
#include "ConsoleLogSink.h"
#include "ConsumptionCommand.h"
#include "DatabaseError.h"
#include "DecodeCommand.h"
#include "DisplayLocale.h"
#include "DumpsCommand.h"
#include "EnvironmentLanguage.h"
#include "ImportDumpCommand.h"
#include "InitCommand.h"
#include "LocalTimeZone.h"
#include "MeterCommand.h"
#include "ModemCommand.h"
#include "OptionsCommand.h"
#include "OutputCheck.h"
#include "PlaceCommand.h"
#include "ProbeCommand.h"
#include "QtMessageFilter.h"
#include "ReadCommand.h"
#include "ReportCommand.h"
#include "ScanCommand.h"
#include "ShowCommand.h"
#include "TLanguageManager.h"
#include "TraceOption.h"
#include "TreeCommand.h"
#include "UsageText.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <vector>

namespace {

using Command = std::function<int(CliContext &, const QStringList &)>;

// The overview's columns: descriptions begin in the one and end before the other.
constexpr int kDescriptionColumn = 28;
// Leaves 66 columns for a description that begins in column 28. The paragraphs under the command
// list wrap at the same width but begin in column 0.
constexpr int kLineWidth = 94;

// One row of the command table: findCommand compares the name, the help functions print the texts
// and runCli calls the command. A usage text has to begin with two blanks and end with a line
// break, because the callers cut the first two characters and append the next text directly.
struct CommandEntry {
  const char *name;
  // Its lines of the overview, also what "COMMAND --help" prints; built when printed, so that they
  // speak the language chosen by then.
  std::function<QString()> usage;
  // Gets the arguments without the command's name and returns the exit status of the program. It
  // may throw: runCli turns a DatabaseError or a std::exception into a message and a status.
  Command run;
  // What "COMMAND --help" adds under its lines: the keys the command takes with their values.
  std::function<QString()> keys = nullptr;
};

// A synopsis (command words and options as typed) with its description: on the synopsis's own line
// when the synopsis ends without a line break, else on the lines under it.
QString usageLines(const char *synopsis, const QString &description) {
  // The synopsis is read as Latin-1, so words that need translation belong in the description.
  QString lines = QString::fromLatin1(synopsis);
  // After a line break, 28 blanks put the description under the synopsis. Otherwise the synopsis
  // is padded: "  init" has 6 characters and grows to 28, while "  place add NAME [--parent ID]"
  // has 30 and grows to 32, so that two blanks still part it from its description.
  if (lines.endsWith(QLatin1Char('\n')))
    lines += QString(kDescriptionColumn, QLatin1Char(' '));
  else
    lines = lines.leftJustified(std::max<qsizetype>(kDescriptionColumn, lines.size() + 2));
  // Goes on from the column reached above, so the padding has to be there first; further lines
  // begin in column 28. The line break it ends with lets the callers join several blocks without a
  // separator.
  AppendWrapped(lines, description, kDescriptionColumn, kLineWidth);
  return lines;
}

// In the order the overview lists them.
const std::vector<CommandEntry> &commands() {
  // Built once, on the first call, and never changed, so pointers to its entries stay valid until
  // the program ends. The texts are not part of it: each lambda asks LanguageManager again
  // whenever it is called.
  static const std::vector<CommandEntry> table = {
      {"init",
       []() -> QString {
         // Without a line break at its end the synopsis shares its line with the description,
         // which suits a short form such as this.
         return usageLines(
             "  init",
             LanguageManager().Get(QStringLiteral("clUsageInit"),
                                   QStringLiteral("создать пустую базу данных (существующий файл не трогается)")));
       },
       runInitCommand},
      {"options",
       []() -> QString {
         return usageLines("  options [KEY=VALUE...]",
                           LanguageManager().Get(QStringLiteral("clUsageOptions"),
                                                 QStringLiteral("показать настройки или изменить и сохранить их")));
       },
       runOptionsCommand, OptionKeysHelp},
      {"colors",
       []() -> QString {
         // The line break at the end puts the description on the next line, since this synopsis
         // reaches far past column 28. The quotes around '#RRGGBB' are for the shell, where a word
         // that begins with # starts a comment.
         return usageLines(
             "  colors [--format table|json] | colors set FID FTYPE [--color '#RRGGBB'] [--width 1..5]\n",
             LanguageManager().Get(
                 QStringLiteral("clUsageColors"),
                 QStringLiteral("показать цвета и толщину (1-5) линий графиков или изменить одну из них")));
       },
       runColorsCommand},
      {"decode",
       []() -> QString {
         return usageLines(
             "  decode [--brief] [--format table|json] [HEX-OR-FILE... | -] | --dump FILE...\n",
             LanguageManager().Get(QStringLiteral("clUsageDecode"),
                                   QStringLiteral("разобрать и показать телеграммы M-Bus из шестнадцатеричного текста, "
                                                  "файлов с ним или трасс кадров (- или ничего: со стандартного "
                                                  "ввода); --dump разбирает файл дампа накопителя")));
       },
       [](CliContext &, const QStringList &args) { return runDecodeCommand(args); }},
      {"probe",
       []() -> QString {
         // usageLines looks only at the last line break; those inside belong to the synopsis.
         // Nothing wraps a synopsis, so a new option has to be placed on one of these lines by
         // hand, with the blanks that align it.
         return usageLines(
             "  probe --tcp HOST:PORT | --serial DEVICE [--baud B] [--parity none|odd|even] |\n"
             "        --modem DEVICE --phone NUMBER [--baud B] [--pulse]\n"
             "        --address A [--reads current+daily+hourly] [--since DATETIME] [--trace FILE]\n"
             "        [--format table|json]\n",
             LanguageManager().Get(QStringLiteral("clUsageProbe"),
                                   QStringLiteral("прочитать прибор без базы данных и показать его записи")));
       },
       runProbeCommand},
      {"scan",
       []() -> QString {
         return usageLines(
             "  scan --tcp HOST:PORT | --serial DEVICE [--baud B] [--parity none|odd|even] [--from A]\n"
             "       [--to A | --secondary] [--format table|json] [--add --parent ID] [--trace FILE]\n",
             LanguageManager().Get(QStringLiteral("clUsageScan"),
                                   QStringLiteral("показать приборы, которые отвечают на линии по первичному адресу "
                                                  "(--secondary: по вторичному); --add добавляет новые в место ID")));
       },
       runScanCommand},
      {"read",
       []() -> QString {
         return usageLines(
             "  read ID | --all | --place ID [--jobs N] [--trace FILE]\n",
             LanguageManager().Get(
                 QStringLiteral("clUsageRead"),
                 QStringLiteral("прочитать приборы в базу данных (Ctrl-C останавливает чтение без потерь); "
                                "--jobs N читает до N приборов на разных линиях одновременно; "
                                "после каждого чтения запускается программа настройки after-read, "
                                "и команда ждёт её")));
       },
       runReadCommand},
      {"collect",
       []() -> QString {
         // These 12 characters are padded to 28, so the description begins in the common column.
         return usageLines("  collect ID",
                           LanguageManager().Get(QStringLiteral("clUsageCollect"),
                                                 QStringLiteral("прочитать накопитель, сохранить его дамп и обработать "
                                                                "его (Ctrl-C останавливает)")));
       },
       runCollectCommand},
      {"import-dump",
       []() -> QString {
         return usageLines(
             "  import-dump ID FILE",
             LanguageManager().Get(QStringLiteral("clUsageImportDump"),
                                   QStringLiteral("сохранить снятый ранее дамп накопителя и обработать его")));
       },
       runImportDumpCommand},
      {"dumps",
       []() -> QString {
         return usageLines(
             "  dumps ID [--format table|json]\n",
             LanguageManager().Get(QStringLiteral("clUsageDumps"),
                                   QStringLiteral("показать сохранённые дампы накопителя с их приборами")));
       },
       runDumpsCommand},
      {"collector-setup",
       []() -> QString {
         // At 42 characters this synopsis is already past the description column, so its
         // description begins in column 44 and its further lines in column 28.
         return usageLines(
             "  collector-setup ID [--depth N] [--erase]",
             LanguageManager().Get(QStringLiteral("clUsageCollectorSetup"),
                                   QStringLiteral("задать глубину чтения накопителя, стереть его память")));
       },
       runCollectorSetupCommand},
      {"tree",
       []() -> QString {
         return usageLines("  tree [--format table|json]\n",
                           LanguageManager().Get(QStringLiteral("clUsageTree"),
                                                 QStringLiteral("показать иерархию: ID, вид и текст каждого узла")));
       },
       runTreeCommand},
      {"place",
       []() -> QString {
         // Two forms with a description each. The first block ends with a line break, so the
         // second can simply be added. In the command's own help only the first form loses its two
         // leading blanks.
         return usageLines("  place add NAME [--parent ID]",
                           LanguageManager().Get(QStringLiteral("clUsagePlaceAdd"),
                                                 QStringLiteral("добавить место и вывести его ID"))) +
                usageLines(
                    "  place rename ID NAME | delete ID [--yes]\n",
                    LanguageManager().Get(QStringLiteral("clUsagePlaceEdit"),
                                          QStringLiteral("переименовать место, удалить его со всей веткой (без --yes: "
                                                         "только показать ветку)")));
       },
       runPlaceCommand},
      {"meter",
       []() -> QString {
         // The second line of the synopsis carries its own indent, which stays when the help of
         // this command cuts the two blanks at the very start.
         return usageLines("  meter add [--type heat|collector] [--parent ID] [--name N] | set ID KEY=VALUE... |\n"
                           "        show ID [--format table|json]\n",
                           LanguageManager().Get(
                               QStringLiteral("clUsageMeterAdd"),
                               QStringLiteral("добавить прибор, изменить параметры его линии, показать его поля"))) +
                usageLines(
                    "  meter rename ID NAME | move ID --place PLACE_ID | delete ID [--yes]\n",
                    LanguageManager().Get(QStringLiteral("clUsageMeterEdit"),
                                          QStringLiteral("переименовать прибор, перенести его в место (0: ни в какое), "
                                                         "удалить его")));
       },
       runMeterCommand, MeterKeysHelp},
      {"modem",
       []() -> QString {
         return usageLines(
             "  modem add [--name N] [--port P] [--baud B] [--pulse 0|1] | set ID KEY=VALUE... | list |\n"
             "        delete ID [--yes]\n",
             LanguageManager().Get(QStringLiteral("clUsageModem"),
                                   QStringLiteral("добавить модем, изменить его порт, скорость, набор или название, "
                                                  "показать их список, удалить модем (modem delete ID --yes)")));
       },
       runModemCommand, ModemKeysHelp},
      {"show",
       []() -> QString {
         // This synopsis is 92 characters wide, two less than kLineWidth, so one more option would
         // need a second line.
         return usageLines(
             "  show ID [--table current|daily|hourly] [--from DATE] [--to DATE] [--format table|csv|json]\n",
             LanguageManager().Get(QStringLiteral("clUsageShow"),
                                   QStringLiteral("показать сохранённые показания прибора так, как их показывает "
                                                  "его таблица")));
       },
       runShowCommand},
      {"report",
       []() -> QString {
         // Three blocks, one for each way to call the command, so that each description stands
         // under the options it speaks of.
         return usageLines(
                    "  report ID --from DATE --to DATE --out FILE [--force]\n",
                    LanguageManager().Get(
                        QStringLiteral("clUsageReport"),
                        QStringLiteral("записать ведомость теплопотребления (.pdf .html .xlsx .rtf .jpg); --force "
                                       "записывает её и за период без архивных данных"))) +
                usageLines("  report --datasets ID --from DATE --to DATE\n",
                           LanguageManager().Get(QStringLiteral("clUsageReportDatasets"),
                                                 QStringLiteral("вывести поля заголовка и строки ведомости текстом, "
                                                                "разделённым табуляцией"))) +
                usageLines(
                    "  report --place ID --from DATE --to DATE --out FILE [--force]\n",
                    LanguageManager().Get(QStringLiteral("clUsageReportPlace"),
                                          QStringLiteral("сводка по тепловычислителям места и ведомость каждого, у "
                                                         "которого есть данные за период (.xlsx: лист на каждую)")));
       },
       runReportCommand},
      {"consumption",
       []() -> QString {
         // The description tells what status 1 means here, so it has to change together with what
         // runConsumptionCommand returns.
         return usageLines(
             "  consumption --place ID --from DATE --to DATE [--format csv|json|xlsx]\n",
             LanguageManager().Get(QStringLiteral("clUsageConsumption"),
                                   QStringLiteral("показания на начало и конец периода и потребление каждого "
                                                  "прибора места, как в его ведомости; xlsx — книга на stdout "
                                                  "(код 1: нет показаний на одном из концов)")));
       },
       runConsumptionCommand},
      {"check",
       []() -> QString {
         return usageLines(
             "  check --place ID --from DATE --to DATE [--format table|json]\n",
             LanguageManager().Get(QStringLiteral("clUsageCheck"),
                                   QStringLiteral("перечислить неполадки данных приборов места за период: "
                                                  "неудачное последнее чтение, пропуски, слова ошибок, скачки "
                                                  "счётчиков, часы прибора вне допуска clock-tolerance "
                                                  "(код 1, если они есть)")));
       },
       runCheckCommand},
  };
  return table;
}

// What every command's help ends with: what its exit status says.
QString exitStatusText() {
  // Starts empty, so the paragraph is wrapped from column 0. The overview and the help of a single
  // command both end with this text and so cannot differ.
  QString text;
  AppendWrapped(
      text,
      LanguageManager().Get(QStringLiteral("clUsageExitStatus"),
                            QStringLiteral("Код завершения: 0 — сделано; 1 — не удалось (в том числе вывод не "
                                           "записан: полный диск, закрытый канал); 2 — ошибка в вызове или в базе "
                                           "данных, а также delete без --yes, который ничего не удаляет; 130 и 143 — "
                                           "чтение, опрос линии (scan) или чтение накопителя остановлены Ctrl-C "
                                           "или SIGTERM, сохранённое остаётся.")),
      0, kLineWidth);
  return text;
}

// Puts the overview together: the general call, the lines of each command in table order, then the
// notes on the global options and the exit status. It is built anew on each call, in the language
// chosen by then.
QString usage() {
  QString text = UsageWord() + QStringLiteral(" zrv2cli [--database PATH] [--quiet|--verbose] COMMAND [ARGUMENTS]\n\n");
  for (const CommandEntry &entry : commands())
    text += entry.usage();
  // The last command's text already ended its line, so this break leaves a blank line before the
  // notes.
  text += QLatin1Char('\n');
  AppendWrapped(
      text,
      LanguageManager().Get(QStringLiteral("clUsageDatabase"),
                            QStringLiteral("--database PATH задаёт файл базы данных (по умолчанию PLINT.HDB рядом с "
                                           "программой, если в эту папку можно писать или файл уже в ней, иначе "
                                           "~/.local/share/zrv2/PLINT.HDB) или host:/path на сервере Firebird. "
                                           "ZRV2_DB_USER и ZRV2_DB_PASSWORD задают имя пользователя и пароль.")),
      0, kLineWidth);
  // The note before it ended with a line break, so this one begins in column 0 on the very next
  // line.
  AppendWrapped(
      text,
      LanguageManager().Get(QStringLiteral("clUsageVerbosity"),
                            QStringLiteral("--quiet убирает строки журнала со стандартного потока ошибок (сообщение "
                                           "о неудаче остаётся), --verbose добавляет к ним кадры обмена с прибором. "
                                           "ZRV2_LANGUAGE=en (или English, ru, Русский) задаёт язык сообщений.")),
      0, kLineWidth);
  AppendWrapped(
      text,
      LanguageManager().Get(QStringLiteral("clUsageCommandHelp"),
                            QStringLiteral("zrv2cli COMMAND --help показывает вызов одной команды, zrv2cli --version — "
                                           "версию программы.")),
      0, kLineWidth);
  return text + exitStatusText();
}

// Compares whole names with case, so "Show" or "sho" finds nothing and gives null. The pointer
// leads into the static table and must not be deleted.
const CommandEntry *findCommand(const QString &name) {
  for (const CommandEntry &entry : commands())
    if (name == QLatin1String(entry.name))
      return &entry;
  return nullptr;
}

// Serves both the options before the command and, as a predicate, the arguments after it, so the
// two places accept the same spellings.
bool isHelpRequest(const QString &arg) {
  return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

// Hands exitCode back unchanged, so that a caller can print and leave in one statement: help that
// was asked for goes to stdout with ExitOk, a wrong call to stderr with ExitUsage. The temporary
// byte array lives until fputs returns, which keeps constData() valid.
int printUsage(FILE *stream, int exitCode) {
  std::fputs(usage().toLocal8Bit().constData(), stream);
  return exitCode;
}

int printCommandUsage(const CommandEntry &entry) {
  // The two blanks that indent the synopsis in the overview are cut, as the text before it already
  // ends with one: "  init" becomes "zrv2cli [--database PATH] init".
  QString text = UsageWord() + QStringLiteral(" zrv2cli [--database PATH] ") + entry.usage().mid(2);
  // Calling an empty std::function would throw, and commands without keys leave this one empty.
  if (entry.keys)
    text += QLatin1Char('\n') + entry.keys();
  text += QLatin1Char('\n') + exitStatusText();
  std::fputs(text.toLocal8Bit().constData(), stdout);
  return ExitOk;
}

// Everything but the check that the output was written.
int runCli(const QStringList &arguments) {
  // Comes first because the messages below are fetched in the language chosen here. A warning is
  // printed but does not stop the run.
  const QString languageWarning = UseLanguageOfEnvironment();
  if (!languageWarning.isEmpty())
    CliContext::fail(languageWarning);
  // The steps below search and shorten this list, so the splitting has to come before the first of
  // them.
  QStringList args = SplitOptionValues(arguments);

  QString databasePath;
  // Has to be taken out before the loop below, which would refuse it as an unknown option.
  if (!TakeDatabaseOption(args, databasePath)) {
    CliContext::fail(
        LanguageManager().Get(QStringLiteral("clUsageDatabaseNeedsPath"), QStringLiteral("для --database нужен путь")));
    return printUsage(stderr, ExitUsage);
  }
  // Both flags are also taken before the loop, for the same reason. They are only remembered here
  // and take effect once the command and its options have been accepted.
  const bool quiet = TakeFlag(args, "--quiet");
  const bool verbose = TakeFlag(args, "--verbose");
  // Each branch returns, so the first option still standing before the command settles the
  // outcome: "--version --help" prints the version alone.
  while (!args.isEmpty() && args.first().startsWith(QLatin1Char('-'))) {
    const QString option = args.takeFirst();
    if (isHelpRequest(option)) {
      return printUsage(stdout, ExitOk);
    } else if (option == QLatin1String("--version")) {
      // The two literals are joined at compile time, so ZRV2_VERSION has to expand to a string
      // literal.
      std::puts("zrv2cli " ZRV2_VERSION);
      return ExitOk;
    } else {
      CliContext::fail(LanguageManager()
                           .Get(QStringLiteral("clUsageUnknownOption"), QStringLiteral("неизвестный ключ %1"))
                           .arg(option));
      return printUsage(stderr, ExitUsage);
    }
  }
  // A call without a command is an error: the overview goes to stderr with ExitUsage, whereas
  // "help" prints the same text to stdout and succeeds.
  if (args.isEmpty())
    return printUsage(stderr, ExitUsage);
  QString name = args.takeFirst();
  // "help" alone is the overview, "help COMMAND" that command's usage.
  const bool helpWord = name == QLatin1String("help");
  if (helpWord) {
    if (args.isEmpty())
      return printUsage(stdout, ExitOk);
    // "help show" goes on as if "show" had been named, and helpWord leads to its usage below.
    // Words after the command's name are ignored then.
    name = args.takeFirst();
  }
  const CommandEntry *command = findCommand(name);
  // Checked before the request for help, so an unknown name followed by --help is still an error.
  if (!command) {
    CliContext::fail(LanguageManager()
                         .Get(QStringLiteral("clUsageUnknownCommand"), QStringLiteral("неизвестная команда %1"))
                         .arg(name));
    return printUsage(stderr, ExitUsage);
  }
  // Help may stand anywhere among the arguments and wins over unknown options. It is answered
  // before a CliContext exists, so it needs no database.
  if (helpWord || std::any_of(args.cbegin(), args.cend(), isHelpRequest))
    return printCommandUsage(*command);
  const QString unknownOption = FirstUnknownOption(name, args);
  if (!unknownOption.isEmpty()) {
    // Shows only the usage of this command, not the whole overview. mid(2) cuts the indent at the
    // start and trimmed() the line break at the end.
    CliContext::fail(LanguageManager()
                         .Get(QStringLiteral("clUsageUnknownOption"), QStringLiteral("неизвестный ключ %1"))
                         .arg(unknownOption) +
                     QLatin1Char('\n') + UsageWord() + QStringLiteral(" zrv2cli ") + command->usage().mid(2).trimmed());
    return ExitUsage;
  }

  // Set before the context is made and the command runs, so that it holds for what they log.
  CliContext::console().SetQuiet(quiet);
  // Created only after the arguments have passed the checks above. It is declared outside the try
  // block and so still exists while the handlers below report an error.
  CliContext context(databasePath);
  // Frames go where a trace file goes; a command's own --trace FILE takes them from stderr.
  if (verbose && !StartTrace(QStringLiteral("/dev/stderr")))
    return ExitFailure;
  try {
    // The command's own status is passed on unchanged, including those for a run that was stopped.
    return command->run(context, args);
  } catch (const DatabaseError &error) {
    // Has its own handler because a database failure ends with ExitDatabase, while other
    // exceptions end with ExitFailure.
    CliContext::fail(error.message());
    return ExitDatabase;
  } catch (const std::exception &error) {
    // what() gives bytes, which are read in the local encoding. There is no return here: control
    // goes on to the last line of the function.
    CliContext::fail(QString::fromLocal8Bit(error.what()));
  }
  return ExitFailure;
}

} // namespace

// The order of the calls matters: the message filter is installed before the application object is
// made, so that it is there for what Qt reports while starting. The locale is applied before
// runCli prints anything, and the output is checked last.
int main(int argc, char *argv[]) {
  ReadLocalTimeZoneOnce();
  InstallQtMessageFilter();
  ReportClosedPipes();
  const auto app = CreateCliApplication(argc, argv);
  ApplyDisplayLocale();
  // The first argument is the program's own name and is dropped. The context and the command's
  // objects are gone when this call returns.
  const int exitCode = runCli(app->arguments().mid(1));
  // Asked after the run, when the command has printed all it had to. A failed write replaces
  // whatever status the command gave, so a listing cut short by a full disk ends with ExitFailure
  // instead of ExitOk.
  return StandardOutputWritten() ? exitCode : ExitFailure;
}
