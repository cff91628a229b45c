// zrv2cli show as a program on a database filled as a read fills it: the table as the view shows
// it, as aligned text, as CSV and JSON, and refused arguments.

#include "StoredMeter.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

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
  }

  // zrv2cli show in the system locale `locale` (LC_ALL) and in Russian, the interface language
  // whose column titles these tests expect; its group separators read as blanks.
  CliRun run(const QStringList &args, const QString &locale = QStringLiteral("en_GB.UTF-8")) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), locale);
    environment.insert(QStringLiteral("ZRV2_LANGUAGE"), QStringLiteral("Русский"));
    process.setProcessEnvironment(environment);
    process.start(test::programPath(QStringLiteral("zrv2cli")),
                  QStringList{QStringLiteral("--database"), m_temp.settings().path, QStringLiteral("show"), id()} + args);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).replace(QChar(0xA0), QLatin1Char(' ')),
            QString::fromUtf8(process.readAllStandardError())};
  }

  QString id() const { return QString::number(m_meter.meter.ID); }

  test::TempDatabase m_temp;
  test::StoredMeter m_meter{m_temp.db()};
};

TEST_F(ShowCommandTest, PrintsTheTableAsTheViewShowsIt) {
  CliRun r = run({QStringLiteral("--table"), QStringLiteral("daily"), QStringLiteral("--from"), QStringLiteral("2026-03-02")});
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
  EXPECT_EQ(lines[1].size(), lines[2].size());   // right-aligned columns
}

// What other programs read does not change with the locale: plain numbers rounded as the table
// shows them, ISO 8601 times, and in JSON numbers as numbers with their units beside them.
TEST_F(ShowCommandTest, CsvAndJsonCarryTheTableValuesInEveryLocale) {
  const QStringList daily = {QStringLiteral("--table"), QStringLiteral("daily"), QStringLiteral("--format")};
  for (const char *locale : {"de_DE.UTF-8", "C"}) {
    CliRun r = run(daily + QStringList{QStringLiteral("csv")}, QString::fromLatin1(locale));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << locale;
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("ДАТА,\"E1, "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(",flag"))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("2026-03-01T00:00:00,990.00,0.00,0.00,0000000000000101,")) << locale;
    EXPECT_EQ(lines[3], QStringLiteral("2026-03-03T00:00:00,2020.00,1015.00,2.00,0000000000000000,")) << locale;

    r = run(daily + QStringList{QStringLiteral("json")}, QString::fromLatin1(locale));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QJsonParseError error;
    const QJsonObject document = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(document[QStringLiteral("meter")].toInteger(), m_meter.meter.ID);
    EXPECT_EQ(document[QStringLiteral("table")].toString(), QStringLiteral("daily"));
    const QJsonArray columns = document[QStringLiteral("columns")].toArray();
    ASSERT_EQ(columns.size(), 6);
    EXPECT_EQ(columns[5].toObject(), (QJsonObject{{"name", "flag"}, {"unit", QJsonValue()}}));
    EXPECT_EQ(columns[0].toObject()[QStringLiteral("name")].toString(), QStringLiteral("ДАТА"));
    EXPECT_TRUE(columns[0].toObject()[QStringLiteral("unit")].isNull());
    EXPECT_EQ(columns[1].toObject()[QStringLiteral("name")].toString(), QStringLiteral("E1"));
    EXPECT_FALSE(columns[1].toObject()[QStringLiteral("unit")].toString().isEmpty());
    EXPECT_EQ(columns[3].toObject()[QStringLiteral("unit")].toString(), QStringLiteral("m3"));
    const QJsonArray rows = document[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].toArray(), (QJsonArray{QStringLiteral("2026-03-03T00:00:00"), 2020, 1015, 2,
                                             QStringLiteral("0000000000000000"), QString()}))
        << QJsonDocument(rows[2].toArray()).toJson().toStdString();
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
  const Row rows[] = {{"0.00", "", ""},   // the first row of the period has no step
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
    ASSERT_EQ(fields.size(), 6);
    EXPECT_EQ(fields[2], QString::fromUtf8(rows[row].dE1));
    EXPECT_EQ(fields[5], QString::fromUtf8(rows[row].flag));
    EXPECT_EQ(jsonRows[row].toArray().last().toString(), QString::fromUtf8(rows[row].flag));
    EXPECT_TRUE(tableLines[row + 1].trimmed().endsWith(QString::fromUtf8(rows[row].note))) << tableLines[row + 1].toStdString();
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

TEST_F(ShowCommandTest, RefusesWhatItCannotShow) {
  for (const QStringList &args : {QStringList{QStringLiteral("--table"), QStringLiteral("weekly")},
                                  QStringList{QStringLiteral("--from"), QStringLiteral("02.03.2026")},
                                  QStringList{QStringLiteral("--from"), QStringLiteral("2026-03-05"), QStringLiteral("--to"),
                                              QStringLiteral("2026-03-01")},
                                  QStringList{QStringLiteral("--format"), QStringLiteral("xml")},
                                  QStringList{QStringLiteral("--to")}}) {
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
