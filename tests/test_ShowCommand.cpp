// zrv2cli show as a program on a database filled as a read fills it: the table as the view shows
// it, as aligned text, as CSV and JSON, and refused arguments.

#include "QStringPrinting.h"
#include "StoredMeter.h"
#include "TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using test::stamp;

using CliRun = test::ProgramRun;

class ShowCommandTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_meter.store(tblDays, stamp(2026, 3, 1), {{"E1", 990}, {"V1", 5}, {"ERROR1", 5}});
    m_meter.store(tblDays, stamp(2026, 3, 2), {{"E1", 1005}, {"V1", 7}, {"ERROR1", 0}});
    m_meter.store(tblDays, stamp(2026, 3, 3), {{"E1", 2020}, {"V1", 9}, {"ERROR1", 0}});
    m_temp.db().UpdateIBQuery(QStringLiteral("UPDATE FIELDINFO SET VISIBLE=0 WHERE NAME='V1'"));
    // Energy in GJ, whose title reads "ГДж" in Russian.
    m_temp.db().UpdateIBQuery(
        QStringLiteral("UPDATE COUNTER SET ETYPE=%1 WHERE ID=%2").arg(int(etGj)).arg(m_meter.meter.ID));
  }

  // zrv2cli show in the system locale `locale` (LC_ALL) and the interface language `language`
  // (Russian, whose column titles these tests expect); its group separators read as blanks.
  CliRun run(const QStringList &args, const QString &locale = QStringLiteral("en_GB.UTF-8"),
             const QString &language = QStringLiteral("Русский")) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), locale);
    environment.insert(QStringLiteral("ZRV2_LANGUAGE"), language);
    process.setProcessEnvironment(environment);
    process.start(test::programPath(QStringLiteral("zrv2cli")),
                  QStringList{QStringLiteral("--database"), m_temp.settings().path, QStringLiteral("show"), id()} +
                      args);
    process.waitForFinished(60000);
    return {process.exitCode(),
            QString::fromUtf8(process.readAllStandardOutput()).replace(QChar(0xA0), QLatin1Char(' ')),
            QString::fromUtf8(process.readAllStandardError())};
  }

  QString id() const { return QString::number(m_meter.meter.ID); }

  test::TempDatabase m_temp;
  test::StoredMeter m_meter{m_temp.db()};
};

TEST_F(ShowCommandTest, PrintsTheTableAsTheViewShowsIt) {
  CliRun r = run(
      {QStringLiteral("--table"), QStringLiteral("daily"), QStringLiteral("--from"), QStringLiteral("2026-03-02")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3);
  // The hidden V1 is left out (its difference column is shown); the new database rounds to two
  // decimals.
  EXPECT_TRUE(lines[0].simplified().startsWith(QStringLiteral("ДАТА E1, "))) << lines[0].toStdString();
  EXPECT_FALSE(lines[0].contains(QStringLiteral("V1 под.к1")));
  EXPECT_TRUE(lines[0].contains(QStringLiteral("dV1, m3")));
  EXPECT_EQ(lines[1].simplified(), QStringLiteral("02/03/2026 1,005.00 0.00 0.00 0x0000"));
  EXPECT_EQ(lines[2].simplified(), QStringLiteral("03/03/2026 2,020.00 1,015.00 2.00 0x0000"));
  EXPECT_EQ(lines[1].size(), lines[2].size()); // right-aligned columns
}

// What other programs read does not change with the locale nor with the interface language: the
// fields' own names, units of their own, plain numbers rounded as the table shows them, ISO 8601
// times, and in JSON rows keyed by those names.
TEST_F(ShowCommandTest, CsvAndJsonAreTheSameInEveryLocaleAndLanguage) {
  const QStringList daily = {QStringLiteral("--table"), QStringLiteral("daily"), QStringLiteral("--format")};
  const struct {
    const char *locale, *language;
  } settings[] = {{"de_DE.UTF-8", "Русский"}, {"C", "Русский"}, {"C", "English"}, {"en_GB.UTF-8", "en"}};
  const QString csv = QStringLiteral("DT,E1,E1_unit,dE1,dE1_unit,dV1,dV1_unit,ERROR1,flag\n"
                                     "2026-03-01T00:00:00,990.00,GJ,0.00,GJ,0.00,m3,0000000000000101,\n"
                                     "2026-03-02T00:00:00,1005.00,GJ,15.00,GJ,2.00,m3,0000000000000000,\n"
                                     "2026-03-03T00:00:00,2020.00,GJ,1015.00,GJ,2.00,m3,0000000000000000,\n");
  QString firstJson;
  for (const auto &setting : settings) {
    SCOPED_TRACE(std::string(setting.locale) + " " + setting.language);
    const QString locale = QString::fromLatin1(setting.locale), language = QString::fromUtf8(setting.language);
    CliRun r = run(daily + QStringList{QStringLiteral("csv")}, locale, language);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, csv) << r.out.toStdString();

    r = run(daily + QStringList{QStringLiteral("json")}, locale, language);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    if (firstJson.isEmpty())
      firstJson = r.out;
    EXPECT_EQ(r.out, firstJson); // byte for byte
    QJsonParseError error;
    const QJsonObject document = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(document[QStringLiteral("meter")].toInteger(), m_meter.meter.ID);
    EXPECT_EQ(document[QStringLiteral("table")].toString(), QStringLiteral("daily"));
    EXPECT_EQ(
        document[QStringLiteral("columns")].toArray(),
        (QJsonArray{QJsonObject{{"name", "DT"}, {"unit", QJsonValue()}}, QJsonObject{{"name", "E1"}, {"unit", "GJ"}},
                    QJsonObject{{"name", "dE1"}, {"unit", "GJ"}}, QJsonObject{{"name", "dV1"}, {"unit", "m3"}},
                    QJsonObject{{"name", "ERROR1"}, {"unit", QJsonValue()}},
                    QJsonObject{{"name", "flag"}, {"unit", QJsonValue()}}}));
    const QJsonArray rows = document[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].toObject(), (QJsonObject{{"DT", "2026-03-03T00:00:00"},
                                               {"E1", 2020},
                                               {"dE1", 1015},
                                               {"dV1", 2},
                                               {"ERROR1", "0000000000000000"},
                                               {"flag", ""}}))
        << QJsonDocument(rows[2].toObject()).toJson().toStdString();
  }
}

// A counter that dropped: the step a roll-over, a restart or a decrease really counted, flagged
// with a token other programs can read in every language, and noted for the operator.
TEST_F(ShowCommandTest, StepsThatRolledOverRestartedOrWentBackAreFlagged) {
  const double e1[] = {2019.5, 999995, 7, 5000, 3};
  for (int day = 0; day < 5; ++day)
    m_meter.store(tblDays, stamp(2026, 3, 4 + day), {{"E1", e1[day]}, {"V1", 9}, {"ERROR1", 0}});
  const QStringList daily = {QStringLiteral("--table"), QStringLiteral("daily"), QStringLiteral("--from"),
                             QStringLiteral("2026-03-03"), QStringLiteral("--format")};
  struct Row {
    const char *dE1, *flag, *note;
  };
  const Row rows[] = {{"0.00", "", ""}, // the first row of the period has no step
                      {"0.00", "dE1:decrease", "dE1: счётчик уменьшился на 0.50"},
                      {"997975.50", "", ""},
                      {"12.00", "dE1:rollover", "dE1: переход через ноль"},
                      {"4993.00", "", ""},
                      {"3.00", "dE1:restart", "dE1: счётчик начат заново"}};

  const CliRun csv = run(daily + QStringList{QStringLiteral("csv")});
  ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
  const QStringList lines = csv.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1 + 6);
  const CliRun json = run(daily + QStringList{QStringLiteral("json")});
  ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
  const QJsonArray jsonRows = QJsonDocument::fromJson(json.out.toUtf8()).object()[QStringLiteral("rows")].toArray();
  ASSERT_EQ(jsonRows.size(), 6);
  const CliRun table = run(daily.first(4));
  ASSERT_EQ(table.exitCode, 0) << table.err.toStdString();
  const QStringList tableLines = table.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(tableLines.size(), 1 + 6);
  EXPECT_TRUE(tableLines[0].trimmed().endsWith(QStringLiteral("примечание"))) << tableLines[0].toStdString();
  for (int row = 0; row < 6; ++row) {
    SCOPED_TRACE(row);
    const QStringList fields = lines[row + 1].split(QLatin1Char(','));
    ASSERT_EQ(fields.size(), 9); // DT, E1 and dE1 and dV1 each with its unit, ERROR1, flag
    EXPECT_EQ(fields[3], QString::fromUtf8(rows[row].dE1));
    EXPECT_EQ(fields[8], QString::fromUtf8(rows[row].flag));
    EXPECT_EQ(jsonRows[row].toObject().value("flag").toString(), QString::fromUtf8(rows[row].flag));
    EXPECT_TRUE(tableLines[row + 1].trimmed().endsWith(QString::fromUtf8(rows[row].note)))
        << tableLines[row + 1].toStdString();
  }
}

// A service's bare C locale shows dates and numbers as the interface language (Russian here)
// writes them, a real system locale as that locale does.
TEST_F(ShowCommandTest, DatesAndNumbersFollowARealSystemLocaleElseTheInterfaceLanguage) {
  const struct {
    const char *locale, *line;
  } cases[] = {
      {"C", "03.03.2026 2 020,00 1 015,00 2,00 0x0000"},
      {"C.UTF-8", "03.03.2026 2 020,00 1 015,00 2,00 0x0000"},
      {"POSIX", "03.03.2026 2 020,00 1 015,00 2,00 0x0000"},
      {"ru_RU.UTF-8", "03.03.2026 2 020,00 1 015,00 2,00 0x0000"},
      {"en_GB.UTF-8", "03/03/2026 2,020.00 1,015.00 2.00 0x0000"},
      {"de_DE.UTF-8", "03.03.26 2.020,00 1.015,00 2,00 0x0000"},
  };
  for (const auto &c : cases) {
    const CliRun r = run({QStringLiteral("--table"), QStringLiteral("daily")}, QString::fromLatin1(c.locale));
    ASSERT_EQ(r.exitCode, 0) << c.locale << ": " << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << c.locale;
    EXPECT_EQ(lines[3].simplified(), QString::fromUtf8(c.line)) << c.locale;
  }
}

// A table that did not reach its reader is no success for a script: a full device or a pipe whose
// reader has gone ends the command with a message and status 1.
TEST_F(ShowCommandTest, OutputThatCannotBeWrittenFailsTheCommand) {
  int closedPipe[2];
  ASSERT_EQ(::pipe2(closedPipe, O_CLOEXEC), 0);
  ::close(closedPipe[0]);
  const struct {
    const char *name;
    std::function<void(QProcess &)> connect;
  } outputs[] = {
      {"a full device", [](QProcess &p) { p.setStandardOutputFile(QStringLiteral("/dev/full")); }},
      {"a closed pipe", [&](QProcess &p) { p.setChildProcessModifier([&] { ::dup2(closedPipe[1], STDOUT_FILENO); }); }},
  };
  for (const auto &output : outputs) {
    SCOPED_TRACE(output.name);
    for (const char *format : {"table", "csv", "json"}) {
      QProcess process;
      output.connect(process);
      process.start(test::programPath(QStringLiteral("zrv2cli")),
                    {QStringLiteral("--database"), m_temp.settings().path, QStringLiteral("show"), id(),
                     QStringLiteral("--table"), QStringLiteral("daily"), QStringLiteral("--format"),
                     QString::fromLatin1(format)});
      ASSERT_TRUE(process.waitForFinished(60000));
      EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << format;
      EXPECT_EQ(process.exitCode(), 1) << format;
      EXPECT_TRUE(process.readAllStandardError().contains("could not be written")) << format;
    }
  }
  ::close(closedPipe[1]);
}

// The GNU forms: an option's value after "=", the global --database after the command word, and
// an option no command knows called unknown, also where it stands last.
TEST_F(ShowCommandTest, TakesOptionValuesAfterAnEqualsSignAndGlobalOptionsAfterTheCommand) {
  const auto runArgs = [](const QStringList &args) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZRV2_LANGUAGE"), QStringLiteral("en"));
    process.setProcessEnvironment(environment);
    process.start(test::programPath(QStringLiteral("zrv2cli")), args);
    process.waitForFinished(60000);
    return CliRun{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                  QString::fromUtf8(process.readAllStandardError())};
  };
  const QString database = m_temp.settings().path;
  const CliRun spaced = runArgs({"--database", database, "show", id(), "--table", "daily", "--format", "json"});
  ASSERT_EQ(spaced.exitCode, 0) << spaced.err.toStdString();
  for (const QStringList &args :
       {QStringList{"--database=" + database, "show", id(), "--table=daily", "--format=json"},
        QStringList{"show", id(), "--format=json", "--database", database, "--table", "daily"}}) {
    const CliRun r = runArgs(args);
    EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
    EXPECT_EQ(r.out, spaced.out) << args.join(' ').toStdString();
  }
  for (const QStringList &args : {QStringList{"--database", database, "show", id(), "--bogus"},
                                  QStringList{"--database", database, "show", id(), "--bogus", "1"}}) {
    const CliRun r = runArgs(args);
    EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("unknown option --bogus"))) << r.err.toStdString();
  }
}

// Four hundred hourly rows, as every format prints them, byte for byte: a gap of a day and a
// half, energies that grow a digit wider, a counter that went back and one that started again
// (the table's note column), temperatures below zero and error words that come and go.
TEST_F(ShowCommandTest, ALongTableIsPrintedByteForByteInEveryFormat) {
  for (int i = 0; i < 400; ++i) {
    if (i >= 100 && i < 136)
      continue;
    double e1 = i < 350 ? 950 + 1.25 * i : 3 + 1.25 * (i - 350);
    if (i == 200)
      e1 = 950 + 1.25 * 199 - 0.5;
    m_meter.store(tblHours, stamp(2026, 1, 1).addSecs(3600LL * i),
                  {{"E1", e1}, {"V1", 10 + 0.5 * i}, {"T1", -5 + (i % 40) * 0.3}, {"ERROR1", i % 7 == 0 ? 4.0 : 0.0}});
  }
  for (const char *format : {"table", "csv", "json"}) {
    SCOPED_TRACE(format);
    const CliRun r = run(
        {QStringLiteral("--table"), QStringLiteral("hourly"), QStringLiteral("--format"), QString::fromLatin1(format)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile expected(test::sourceDir() + QStringLiteral("/tests/data/show/hourly.") + QString::fromLatin1(format));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << expected.fileName().toStdString();
    EXPECT_EQ(r.out, QString::fromUtf8(expected.readAll()));
  }
  // JSON is written as the whole document would be, also where the period holds no row.
  for (const QString &from : {QStringLiteral("2026-01-01"), QStringLiteral("2027-01-01")}) {
    SCOPED_TRACE(from.toStdString());
    const CliRun r = run({QStringLiteral("--table"), QStringLiteral("hourly"), QStringLiteral("--from"), from,
                          QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonDocument document = QJsonDocument::fromJson(r.out.toUtf8());
    EXPECT_EQ(r.out.toUtf8(), document.toJson(QJsonDocument::Indented));
    EXPECT_EQ(document.object()[QStringLiteral("rows")].toArray().isEmpty(), from.startsWith(QLatin1String("2027")));
  }
}

TEST_F(ShowCommandTest, RefusesWhatItCannotShow) {
  for (const QStringList &args :
       {QStringList{QStringLiteral("--table"), QStringLiteral("weekly")},
        QStringList{QStringLiteral("--from"), QStringLiteral("02.03.2026")},
        QStringList{QStringLiteral("--from"), QStringLiteral("2026-03-05"), QStringLiteral("--to"),
                    QStringLiteral("2026-03-01")},
        QStringList{QStringLiteral("--format"), QStringLiteral("xml")}, QStringList{QStringLiteral("--to")}}) {
    const CliRun r = run(args);
    EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  }
  QProcess process;
  process.start(test::programPath(QStringLiteral("zrv2cli")),
                {QStringLiteral("--database"), m_temp.settings().path, QStringLiteral("show"), QStringLiteral("999")});
  process.waitForFinished(60000);
  EXPECT_EQ(process.exitCode(), 2);
  EXPECT_TRUE(process.readAllStandardError().contains("is not the ID of a heat calculator"));
}

} // namespace
