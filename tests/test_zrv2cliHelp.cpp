// zrv2cli as a script author meets it: each command's help and the man page name every option
// and key the command takes, decode reads a pipe, --quiet and --verbose, and a stopped scan's
// exit status.

#include "CommandOptions.h"
#include "SimProcess.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using CliRun = test::ProgramRun;

CliRun zrv2cli(const QStringList &args) {
  return test::runProgram(QStringLiteral("zrv2cli"), args);
}

// zrv2cli with `input` on its standard input through a pipe.
CliRun zrv2cliFed(const QStringList &args, const QByteArray &input) {
  QProcess process;
  process.start(test::programPath(QStringLiteral("zrv2cli")), args);
  process.write(input);
  process.closeWriteChannel();
  process.waitForFinished(60000);
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

QString manPage() {
  QFile file(test::sourceDir() + QStringLiteral("/doc/man/zrv2cli.1"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  // Without roff's font changes, and its "\-" as the dash it prints.
  return QString::fromUtf8(file.readAll())
      .replace(QRegularExpression(QStringLiteral("\\\\f[BIRP]")), QStringLiteral(" "))
      .replace(QStringLiteral("\\-"), QStringLiteral("-"));
}

bool namesWord(const QString &text, const QString &word) {
  return text.contains(QRegularExpression(QStringLiteral("(^|[^-\\w])") + QRegularExpression::escape(word) +
                                          QStringLiteral("($|[^-\\w])")));
}

// The help of `command` in Russian, where the values a key takes are the only Latin words and
// the numbers that stand alone (not in an example such as 12345678-ABC-01-04).
QString russianHelp(const char *command) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("ZRV2_LANGUAGE"), QStringLiteral("ru"));
  process.setProcessEnvironment(environment);
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(test::programPath(QStringLiteral("zrv2cli")), {QLatin1String(command), QStringLiteral("--help")});
  process.waitForFinished(60000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The literal values the help gives `key`, on its line and the lines that continue it.
QStringList helpValues(const QString &help, const QString &key) {
  const QRegularExpression entry(QStringLiteral("^  ") + QRegularExpression::escape(key) +
                                     QStringLiteral("= +(.*\\n(?: {4,}\\S.*\\n)*)"),
                                 QRegularExpression::MultilineOption);
  const QRegularExpression literal(QStringLiteral("(?<![\\w.-])([a-z][a-z0-9]*|\\d+(?:\\.\\d+)?)(?![\\w-]|\\.\\d)"));
  QStringList values;
  for (const QRegularExpressionMatch &m : literal.globalMatch(entry.match(help).captured(1)))
    values << m.captured(1);
  return values;
}

// What the man page puts in parentheses after `key` in `section`; empty when nothing.
QString manValues(const QString &section, const QString &key) {
  const QRegularExpression named(QStringLiteral("(^|[^-\\w])") + QRegularExpression::escape(key) +
                                 QStringLiteral("\\s*\\("));
  const QRegularExpressionMatch m = named.match(section);
  if (!m.hasMatch())
    return {};
  int depth = 1;
  for (qsizetype i = m.capturedEnd(); i < section.size(); ++i) {
    depth += section[i] == QLatin1Char('(') ? 1 : section[i] == QLatin1Char(')') ? -1 : 0;
    if (depth == 0)
      return section.mid(m.capturedEnd(), i - m.capturedEnd());
  }
  return {};
}

const char *const kCommands[] = {"init",  "options", "colors",      "decode", "probe",           "scan",
                                 "read",  "collect", "import-dump", "dumps",  "collector-setup", "tree",
                                 "place", "meter",   "modem",       "show",   "report"};

} // namespace

TEST(zrv2cliHelp, EachCommandsHelpAndTheManPageNameEveryOptionItTakes) {
  const QString man = manPage();
  for (const char *command : kCommands) {
    SCOPED_TRACE(command);
    const CliRun help = zrv2cli({command, "--help"});
    ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
    for (const CommandOption &option : OptionsOfCommand(QLatin1String(command))) {
      EXPECT_TRUE(namesWord(help.out, QLatin1String(option.name))) << option.name << "\n" << help.out.toStdString();
      EXPECT_TRUE(namesWord(man, QLatin1String(option.name))) << option.name << " is not in the man page";
    }
  }
}

// The table is what the command line is checked against: an option outside it is refused before
// the command runs, every option in it gets past that check.
TEST(zrv2cliHelp, AnOptionOutsideTheCommandsTableIsRefusedAndOnesInsideAreNot) {
  const QStringList base = {"--database", QStringLiteral("/nonexistent/PLINT.HDB")};
  for (const char *command : kCommands) {
    SCOPED_TRACE(command);
    const CliRun refused = zrv2cli(base + QStringList{command, "--no-such-option", "x"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains(QLatin1String("unknown option --no-such-option"))) << refused.err.toStdString();
    for (const CommandOption &option : OptionsOfCommand(QLatin1String(command))) {
      if (QLatin1String(option.name) == QLatin1String("--serial"))
        continue; // would open a port of that name
      QStringList args = base + QStringList{command, QLatin1String(option.name)};
      if (option.takesValue)
        args << QStringLiteral("x");
      const CliRun run = zrv2cli(args);
      EXPECT_FALSE(run.err.contains(QLatin1String("unknown option"))) << option.name << " " << run.err.toStdString();
    }
  }
}

// The keys a set command takes, as the command itself names them, each in its help with its values
// and in the man page.
TEST(zrv2cliHelp, TheHelpOfOptionsMeterAndModemListsEveryKeyTheyTake) {
  test::TempDatabase temp;
  const QStringList base = {"--database", temp.settings().path};
  const QString meter = zrv2cli(base + QStringList{"meter", "add"}).out.trimmed();
  const QString modem = zrv2cli(base + QStringList{"modem", "add"}).out.trimmed();
  const QRegularExpression keyBeforeEquals(QStringLiteral("([a-z][a-z0-9-]*)(?: *= |=)"));
  const auto keysIn = [&](const QString &text) {
    QStringList keys;
    for (const QRegularExpressionMatch &m : keyBeforeEquals.globalMatch(text))
      keys << m.captured(1);
    return keys;
  };
  const QString refusal = zrv2cli(base + QStringList{"meter", "set", meter, "nosuch=1"}).err;
  // `manSection`: where the man page gives each key the values the help does.
  const struct {
    const char *command;
    QStringList keys;
    const char *manSection;
  } cases[] = {
      {"options", keysIn(zrv2cli(base + QStringList{"options"}).out), nullptr},
      {"modem", keysIn(zrv2cli(base + QStringList{"modem", "list"}).out), nullptr},
      {"meter",
       QRegularExpression(QStringLiteral("(?:keys are|параметры:) ([^;]*)"))
           .match(refusal.trimmed())
           .captured(1)
           .split(QStringLiteral(", ")),
       "\"meter set\" :"},
  };
  const QString man = manPage();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_GE(c.keys.size(), 4) << c.keys.join(' ').toStdString() << refusal.toStdString();
    const QString help = zrv2cli({c.command, "--help"}).out;
    const QString valuesHelp = c.manSection ? russianHelp(c.command) : QString();
    const qsizetype sectionStart = c.manSection ? man.indexOf(QLatin1String(c.manSection)) : -1;
    const QString manSection = sectionStart < 0
                                   ? QString()
                                   : man.mid(sectionStart,
                                             man.indexOf(QStringLiteral("\n.TP"), sectionStart) - sectionStart);
    EXPECT_EQ(c.manSection != nullptr, !manSection.isEmpty());
    for (const QString &key : c.keys) {
      // The key with its values on its line.
      EXPECT_TRUE(help.contains(QRegularExpression(QStringLiteral("^  ") + key + QStringLiteral("= +\\S"),
                                                   QRegularExpression::MultilineOption)))
          << key.toStdString() << "\n"
          << help.toStdString();
      EXPECT_TRUE(namesWord(man, key)) << key.toStdString() << " is not in the man page";
      const QStringList values = helpValues(valuesHelp, key);
      if (values.isEmpty())
        continue;
      const QString manText = manValues(manSection, key);
      for (const QString &value : values)
        EXPECT_TRUE(namesWord(manText, value)) << key.toStdString() << ": the man page's values ("
                                               << manText.toStdString() << ") lack " << value.toStdString();
    }
  }
  EXPECT_FALSE(modem.isEmpty());
}

// Examples of the README and the help as pasted into a shell: "#" unquoted would start a comment.
TEST(zrv2cliHelp, TheExamplesWorkWhenPastedIntoAShell) {
  test::TempDatabase temp;
  const QString cli = test::programPath(QStringLiteral("zrv2cli")) + QStringLiteral(" --database ") +
                      temp.settings().path;
  QFile readme(test::sourceDir() + QStringLiteral("/README.md"));
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(readme.readAll());
  const QRegularExpression colorsExample(QStringLiteral("colors set 16 0 --color \\S+ --width 2"));
  const QString pasted = colorsExample.match(text).captured();
  ASSERT_FALSE(pasted.isEmpty());
  QProcess shell;
  shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), cli + QLatin1Char(' ') + pasted + QStringLiteral(" && ") +
                                                               cli + QStringLiteral(" colors --format json")});
  ASSERT_TRUE(shell.waitForFinished(60000));
  EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
  EXPECT_TRUE(shell.readAllStandardOutput().toUpper().contains("1F77B4")) << pasted.toStdString();
}

TEST(zrv2cliHelp, DecodeReadsAPipeAndNamesAFileItCannotOpen) {
  const QByteArray frame = "10 5B 05 60 16\n";
  for (const QStringList &args : {QStringList{"decode", "-"}, QStringList{"decode"}}) {
    const CliRun decoded = zrv2cliFed(args, frame);
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err.toStdString();
    EXPECT_TRUE(decoded.out.contains(QLatin1String("A = 5"))) << decoded.out.toStdString();
  }
  const CliRun missing = test::runProgram(QStringLiteral("zrv2cli"), {"decode", "/nonexistent/read.trace"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.err.contains(QLatin1String("/nonexistent/read.trace"))) << missing.err.toStdString();
  EXPECT_TRUE(missing.err.contains(QLatin1String("cannot open"))) << missing.err.toStdString();
}

// --quiet leaves the log off stderr; --verbose adds every frame to it.
TEST(zrv2cliHelp, QuietAndVerboseSetWhatTheLogShows) {
  test::SimProcess sim({"meter", "--pty", "--address", "7", "--number", "1", "--days", "1", "--hours", "1"});
  const QStringList probe = {"probe", "--serial", sim.address(), "--parity", "none", "--address", "7"};
  const CliRun plain = zrv2cli(probe);
  const CliRun quiet = zrv2cli(QStringList{"--quiet"} + probe);
  const CliRun verbose = zrv2cli(QStringList{"--verbose"} + probe);
  for (const CliRun *run : {&plain, &quiet, &verbose})
    EXPECT_EQ(run->exitCode, 0) << run->err.toStdString();
  const QRegularExpression sentFrame(QStringLiteral("> 10 7B 07 82 16"));
  EXPECT_FALSE(plain.err.isEmpty());
  EXPECT_FALSE(plain.err.contains(sentFrame));
  EXPECT_TRUE(quiet.err.isEmpty()) << quiet.err.toStdString();
  EXPECT_EQ(quiet.out, plain.out);
  EXPECT_TRUE(verbose.err.contains(sentFrame)) << verbose.err.toStdString();
}

// Ctrl-C or SIGTERM stops a scan as it does a read: the found meters are listed, and the status
// tells the stop from a whole scan.
TEST(zrv2cliHelp, AScanStoppedBySigintOrSigtermExitsWithThatSignalsStatus) {
  const struct { int signalNumber, exitCode; } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.signalNumber);
    test::SimProcess sim({"meter", "--pty", "--address", "0", "--number", "1", "--days", "1", "--hours", "1"});
    QProcess scan;
    scan.setReadChannel(QProcess::StandardError);
    scan.start(test::programPath(QStringLiteral("zrv2cli")),
               {"--verbose", "scan", "--serial", sim.address(), "--parity", "none", "--from", "0", "--to", "250"});
    // The link reset of address 1 comes once address 0 has answered.
    QByteArray err;
    while (!err.contains("> 10 40 01 41 16") && scan.waitForReadyRead(20000))
      err += scan.readAllStandardError();
    ASSERT_TRUE(err.contains("> 10 40 01 41 16")) << err.toStdString();
    ::kill(pid_t(scan.processId()), c.signalNumber);
    ASSERT_TRUE(scan.waitForFinished(30000));
    EXPECT_EQ(scan.exitCode(), c.exitCode);
    EXPECT_TRUE(scan.readAllStandardOutput().contains("address   0")) << err.toStdString();
  }
}
