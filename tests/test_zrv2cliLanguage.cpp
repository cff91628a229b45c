// zrv2cli's own messages (summaries, refusals, usage lines) speak the interface language: in
// Russian no English prose is left outside the command words and options, in English no Cyrillic.

#include "CounterRows.h"
#include "SimProcess.h"
#include "TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// The program's stdout and stderr together, run with ZRV2_LANGUAGE=`language`.
QString outputIn(const QString &language, const QStringList &args, const QString &program = QStringLiteral("zrv2cli")) {
  const QByteArray testLanguage = qgetenv("ZRV2_LANGUAGE");
  const auto restoreLanguage = qScopeGuard([&] { qputenv("ZRV2_LANGUAGE", testLanguage); });
  qputenv("ZRV2_LANGUAGE", language.toUtf8());
  const test::ProgramRun run = test::runProgram(program, args);
  return run.out + run.err;
}

// The text without what is typed as it stands: the synopsis and "zrv2cli tree" hints, options.
QString withoutTypedTokens(QString text) {
  static const QRegularExpression commandLine(QStringLiteral("zrv2cli [^\\n]*"));
  static const QRegularExpression option(QStringLiteral("--[a-z-]+"));
  return text.remove(commandLine).remove(option);
}

// Words of the English texts that a Russian line must not carry.
const QRegularExpression englishWord(
    QStringLiteral("\\b(meters?|records|stored|failed|usage|unknown|needs|takes|skipped|written|found|holds|"
                   "cannot|missing|the|no|ok|stopped|dump|bytes|address|line|place|database|new)\\b"),
    QRegularExpression::CaseInsensitiveOption);
const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));

TEST(zrv2cliLanguage, SummariesRefusalsAndUsageLinesSpeakOneLanguage) {
  test::TempDatabase temp;
  const QStringList base = {QStringLiteral("--database"), temp.settings().path};
  const int64_t boiler = InsertPlace(temp.db(), QStringLiteral("Boiler"), 0);
  const int64_t empty = InsertPlace(temp.db(), QStringLiteral("Yard"), 0);
  const int64_t north = InsertNewCounter(temp.db(), ctHeatCalculator, QStringLiteral("12345678"), boiler,
                                         QStringLiteral("North"));
  const int64_t south = InsertNewCounter(temp.db(), ctHeatCalculator, QStringLiteral("2"), boiler,
                                         QStringLiteral("South"));
  temp.db().UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET LINETYPE=0, COMPORT='' WHERE ID=%1").arg(south));
  const int64_t collector = InsertNewCounter(temp.db(), ctCollector, QStringLiteral("0"), 0, QStringLiteral("Field"));
  test::SimProcess sim({"meter", "--tcp", "0", "--address", "5", "--number", "12345678", "--days", "1", "--hours", "1",
                        "--start", "2026-03-10T12:00"});
  ASSERT_EQ(test::runProgram(QStringLiteral("zrv2cli"),
                             base + QStringList{"meter", "set", QString::number(north), "line=tcp", "ip=127.0.0.1",
                                                "tcpport=" + QString::number(sim.tcpPort()), "address=5"})
                .exitCode,
            0);
  const QString dump = temp.folder() + QStringLiteral("/field.dump");
  ASSERT_EQ(test::runProgram(QStringLiteral("zrv2sim"), {"make-dump", "--meters", "1", "--days", "1", "--hours", "1",
                                                         "--start", "2026-03-10T12:00", "--out", dump})
                .exitCode,
            0);
  const QString noise = temp.folder() + QStringLiteral("/noise.bin");
  {
    QFile file(noise);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(300, char(0x55)));
  }
  quint16 closedPort = 0;
  {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    closedPort = server.serverPort();
  }

  const QString meter = QString::number(north);
  const QStringList withDatabase[] = {
      {"read", "--place", QString::number(boiler)}, // one read, one meter skipped
      {"read", "--place", QString::number(empty)},
      {"read"},
      {"show", meter, "--table", "weekly"},
      {"show", QString::number(south)},
      {"report", meter, "--from", "2026-02-01", "--to", "2026-01-01", "--out", temp.folder() + "/r.pdf"},
      {"scan", "--tcp", "127.0.0.1:" + QString::number(closedPort), "--to", "0"},
      {"collector-setup", QString::number(collector), "--depth", "0"},
      {"import-dump", QString::number(collector), dump},
      {"dumps", QString::number(collector), "--format", "xml"},
  };
  QList<QStringList> commands;
  for (const QStringList &args : withDatabase)
    commands << base + args;
  commands << QStringList{"probe", "--tcp", "127.0.0.1:1"}
           << QStringList{"decode", "--brief", "10 5B 05 60 16 10 5B 05 60 17"}
           << QStringList{"decode", "--dump", noise};

  for (const QStringList &args : commands) {
    SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
    const QString russian = outputIn(QStringLiteral("Русский"), args);
    EXPECT_TRUE(russian.contains(cyrillic)) << russian.toStdString();
    const QRegularExpressionMatch english = englishWord.match(withoutTypedTokens(russian));
    EXPECT_FALSE(english.hasMatch()) << english.captured().toStdString() << " in\n" << russian.toStdString();
    // A new meter of a dump is named as the windows name it, in Russian.
    const QString inEnglish = outputIn(QStringLiteral("English"), args).remove(NewCounterName);
    EXPECT_FALSE(inEnglish.contains(cyrillic)) << inEnglish.toStdString();
  }
}

} // namespace

namespace {

// A script may name a language by its file's name or its code, in any letter case; the
// simulators' help follows it as zrv2cli's does.
TEST(zrv2cliLanguage, TheEnvironmentNamesALanguageByItsNameFileOrCode) {
  const struct {
    const char *name;
    bool russian;
  } cases[] = {{"English", false}, {"english", false}, {"en", false}, {"EN", false},
               {"Русский", true},  {"Russian", true},  {"ru", true}};
  for (const QString &program : {QStringLiteral("zrv2cli"), QStringLiteral("zrv2sim")})
    for (const auto &c : cases) {
      SCOPED_TRACE(program.toStdString() + " " + c.name);
      const QString help = outputIn(QString::fromUtf8(c.name), {QStringLiteral("--help")}, program);
      EXPECT_EQ(help.contains(cyrillic), c.russian) << help.toStdString();
      EXPECT_FALSE(help.contains(QStringLiteral("ZRV2_LANGUAGE:"))) << help.toStdString(); // no warning
    }
}

} // namespace
