// zrv2cli consumption and check over a place of real stored meters: the billing rows carry the
// numbers of each meter's statement, and the check names each problem of the period.

#include "CounterRows.h"
#include "LastReadOutcome.h"
#include "SqlText.h"
#include "StoredMeter.h"
#include "TestSupport.h"

#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

using test::stamp;

// Runs the command-line program against a temporary database and compares its output with readings
// whose differences are known beforehand. The constructor fills four meters in two places: one
// without records, one with a day missing, one whose E1 counter falls, and one in another place
// that a test completes when it needs a faultless case. Tests build arguments with period, run
// them through cli, and judge the exit code together with the text. The consumption test also runs
// the report command through statement, so that two commands are checked against each other.
// Changes made by a test go to the same database that the next run of the program opens.
class PlacePeriodCommandsTest : public ::testing::Test {
protected:
  PlacePeriodCommandsTest() {
    // Names in the order the tree sorts them: never read, a day missing, a counter that went back.
    rename(m_neverRead, "A never read");
    // The checks address output rows by number, so these names fix which meter is row 1, 2 or 3.
    rename(m_gap, "B gap");
    rename(m_back, "C back");
    // A read stores the current values first; their columns describe the channels to the statement.
    for (test::StoredMeter *meter : {&m_gap, &m_back, &m_elsewhere}) {
      // m_neverRead is left out of this loop, which leaves it without a current record. The E1 of
      // 2000 lies far from the daily readings, so a consumption taken from it by mistake would not
      // match the expected totals.
      meter->store(tblCurrent, stamp(2026, 3, 6, 10), {{"E1", 2000}, {"V1", 20}, {"ERROR1", 0}});
      // Stored when the computer's clock said what the meter's did.
      setLastRead(*meter, stamp(2026, 3, 6, 10));
    }
    // Days 1..5 of March without the 3rd: the period 1..4 ends with the record of the 5th.
    for (int day : {1, 2, 4, 5})
      m_gap.store(tblDays, stamp(2026, 3, day), {{"E1", 1000.0 + 10 * day}, {"V1", 2.0 * day}});
    // E1 falls from 110 to 105 between the 2nd and the 3rd. The daily steps are 10, -5, 15 and 10;
    // the expected consumption of 35 is the sum of the rising ones, not the plain difference 130 -
    // 100 = 30.
    const double energies[] = {100, 110, 105, 120, 130};
    // ERROR1 is nonzero on the 2nd alone, inside the period, so the check has one error word to
    // report besides the fall of the counter.
    for (int day = 1; day <= 5; ++day)
      m_back.store(tblDays, stamp(2026, 3, day),
                   {{"E1", energies[day - 1]}, {"V1", 3.0 * day}, {"ERROR1", day == 2 ? 4.0 : 0.0}});
  }

  // The name is placed between the quotes of the statement as it stands, so it must hold no
  // apostrophe, and Latin-1 characters only.
  void rename(test::StoredMeter &meter, const char *name) {
    m_temp.db().UpdateIBQuery(
        QStringLiteral("UPDATE COUNTER SET NAME='%1' WHERE ID=%2").arg(QLatin1String(name)).arg(meter.meter.ID));
  }

  // LASTREAD is the computer's time of the read. The check compares it with the meter's own time
  // in the last stored current record: a record of 10:00 with a LASTREAD of 9:35 means the meter
  // is 25 minutes fast.
  void setLastRead(test::StoredMeter &meter, const QDateTime &when) {
    m_temp.db().UpdateIBQuery(
        QStringLiteral("UPDATE COUNTER SET LASTREAD=%1 WHERE ID=%2").arg(SqlDateTime(when)).arg(meter.meter.ID));
  }

  // Returns the program's exit code and replaces out on each call, so results needed later must be
  // split or copied first. The language is set to Russian because the tests look for Russian
  // texts, while the locale is an English one.
  int cli(const QStringList &arguments, QString &out, QString *err = nullptr) {
    const test::ProgramRun run = test::runCli(m_temp.settings().path, arguments, QStringLiteral("Русский"),
                                              QStringLiteral("en_GB.UTF-8"));
    out = run.out;
    if (err)
      *err = run.err;
    return run.exitCode;
  }

  // Both dates belong to the period, which makes four days. Callers append further options, such
  // as the format, to the returned list.
  QStringList period(const char *command, int64_t place) const {
    return {QLatin1String(command),      QStringLiteral("--place"),    QString::number(place),
            QStringLiteral("--from"),    QStringLiteral("2026-03-01"), QStringLiteral("--to"),
            QStringLiteral("2026-03-04")};
  }

  // What the meter's statement says: its header fields and the totals of its rows' E1 and V1.
  QMap<QString, QString> statement(const test::StoredMeter &meter) {
    QString out;
    EXPECT_EQ(cli({QStringLiteral("report"), QStringLiteral("--datasets"), QString::number(meter.meter.ID),
                   QStringLiteral("--from"), QStringLiteral("2026-03-01"), QStringLiteral("--to"),
                   QStringLiteral("2026-03-04")},
                  out),
              0);
    QMap<QString, QString> fields;
    double e1 = 0, v1 = 0;
    bool rows = false;
    // The output has two parts: lines of a key, a tab and a value, then a line starting with DT
    // that heads the table. Everything after that line is a table row, with E1 in cell 2 and V1 in
    // cell 4. A header line without a tab is kept with an empty value.
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const QStringList cells = line.split(QLatin1Char('\t'));
      if (cells.first() == QLatin1String("DT")) {
        rows = true;
      } else if (rows) {
        e1 += cells[2].toDouble();
        v1 += cells[4].toDouble();
      } else {
        fields.insert(cells[0], cells.value(1));
      }
    }
    // The totals join the header fields under keys of their own. They are compared as numbers
    // later, so "40" here agrees with "40.00" in the CSV.
    fields.insert(QStringLiteral("SUM_E1"), QString::number(e1));
    fields.insert(QStringLiteral("SUM_V1"), QString::number(v1));
    return fields;
  }

  // Members are built in the order of declaration: the places need the database, and the meters
  // need both the database and their place's identifier. Keep this order when adding one.
  test::TempDatabase m_temp;
  int64_t m_place = InsertPlace(m_temp.db(), QStringLiteral("Квартал"), 0);
  int64_t m_otherPlace = InsertPlace(m_temp.db(), QStringLiteral("Другое"), 0);
  test::StoredMeter m_neverRead{m_temp.db(), m_place};
  test::StoredMeter m_gap{m_temp.db(), m_place};
  test::StoredMeter m_back{m_temp.db(), m_place};
  test::StoredMeter m_elsewhere{m_temp.db(), m_otherPlace};
};

TEST_F(PlacePeriodCommandsTest, ConsumptionRowsCarryTheStatementsNumbers) {
  QString out, err;
  // One meter without readings is enough for exit code 1, yet the table must still be printed
  // whole. The meter is named on the error stream, apart from the CSV.
  ASSERT_EQ(cli(period("consumption", m_place) << QStringLiteral("--format") << QStringLiteral("csv"), out, &err), 1)
      << err.toStdString();
  EXPECT_TRUE(err.contains(QString::number(m_neverRead.meter.ID))) << err.toStdString();
  const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4) << out.toStdString(); // the header and one row per meter of the place
  const QStringList header = lines[0].split(QLatin1Char(','));
  // Splitting at plain commas works because the fixture's texts hold none. A column absent from
  // the header gives index -1, so ask for existing names only.
  const auto cell = [&](int line, const char *name) {
    return lines[line].split(QLatin1Char(','))[header.indexOf(QLatin1String(name))];
  };
  for (const char *name : {"id", "name", "number", "subscriber", "E1_start", "E1_end", "dE1", "E1_unit", "V1_start",
                           "dV1", "missing_days", "flag"})
    EXPECT_TRUE(header.contains(QLatin1String(name))) << name;

  EXPECT_EQ(cell(1, "id"), QString::number(m_neverRead.meter.ID));
  // Without readings the cells stay empty; a 0 would look like a real reading or a real
  // consumption of nothing.
  EXPECT_EQ(cell(1, "E1_start"), QString());
  EXPECT_EQ(cell(1, "dE1"), QString());
  // The count is of the period's days, 1 to 4, although five daily records are needed to close the
  // period.
  EXPECT_EQ(cell(1, "missing_days"), QStringLiteral("4"));
  EXPECT_EQ(cell(1, "flag"), QStringLiteral("nodata"));

  // Each meter's row against its own statement.
  const struct {
    int line;
    const test::StoredMeter &meter;
    // For m_gap this is 1050 - 1010 = 40: the counter accumulates, so the energy of the missing
    // 3rd is still inside the step from the 2nd to the 4th.
    const char *dE1;
    const char *missing;
    const char *flag;
  } cases[] = {{2, m_gap, "40.00", "1", "gap"}, {3, m_back, "35.00", "0", "E1:decrease"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    // A separate run of the report command for the same dates. It writes to its own local string,
    // so the CSV lines being compared stay as they are.
    const QMap<QString, QString> report = statement(c.meter);
    EXPECT_EQ(cell(c.line, "id"), QString::number(c.meter.meter.ID));
    EXPECT_EQ(cell(c.line, "E1_start").toDouble(), report.value(QStringLiteral("BEFOREE1")).toDouble());
    EXPECT_EQ(cell(c.line, "E1_end").toDouble(), report.value(QStringLiteral("AFTERE1")).toDouble());
    EXPECT_EQ(cell(c.line, "dE1").toDouble(), report.value(QStringLiteral("SUM_E1")).toDouble());
    EXPECT_EQ(cell(c.line, "dV1").toDouble(), report.value(QStringLiteral("SUM_V1")).toDouble());
    // The comparisons above ignore formatting; this one also fixes the two decimals of the text.
    EXPECT_EQ(cell(c.line, "dE1"), QLatin1String(c.dE1));
    EXPECT_EQ(cell(c.line, "missing_days"), QLatin1String(c.missing));
    EXPECT_EQ(cell(c.line, "flag"), QLatin1String(c.flag));
  }

  // JSON holds the same numbers.
  ASSERT_EQ(cli(period("consumption", m_place) << QStringLiteral("--format=json"), out), 1);
  EXPECT_TRUE(out.contains(QStringLiteral("\"consumption\": 40"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("\"flag\": \"E1:decrease\""))) << out.toStdString();
}

TEST_F(PlacePeriodCommandsTest, ConsumptionOfACompletePlaceExitsZero) {
  // Five records close the four days without a gap, and E1 rises steadily. V1 is absent from them,
  // which must not count as a problem.
  for (int day = 1; day <= 5; ++day)
    m_elsewhere.store(tblDays, stamp(2026, 3, day), {{"E1", 50.0 * day}});
  QString out, err;
  EXPECT_EQ(cli(period("consumption", m_otherPlace), out, &err), 0) << err.toStdString();
  // The header and one row: the meters of the first place must not show up here.
  EXPECT_EQ(out.count(QLatin1Char('\n')), 2) << out.toStdString();
  EXPECT_EQ(cli(period("check", m_otherPlace), out), 0);
  // The check prints nothing at all when it finds no problem, so empty output goes with exit code
  // 0.
  EXPECT_EQ(out, QString());
}

TEST_F(PlacePeriodCommandsTest, CheckNamesEveryProblem) {
  QString out;
  ASSERT_EQ(cli(period("check", m_place), out), 1);
  const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // The space after the identifier keeps meter 1 from matching the lines of meter 10. Any line may
  // match, since one meter can have several problems.
  const auto lineOf = [&](const test::StoredMeter &meter, const QString &text) {
    return std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) {
      return line.startsWith(QStringLiteral("прибор %1 ").arg(meter.meter.ID)) && line.contains(text);
    });
  };
  EXPECT_TRUE(lineOf(m_neverRead, QStringLiteral("не читали"))) << out.toStdString();
  EXPECT_TRUE(lineOf(m_gap, QStringLiteral("нет суточных записей за 1 сут.: 03/03/2026"))) << out.toStdString();
  EXPECT_TRUE(lineOf(m_back, QStringLiteral("ERROR1"))) << out.toStdString();
  EXPECT_TRUE(lineOf(m_back, QStringLiteral("уменьшился"))) << out.toStdString();
  // One line each for m_neverRead and m_gap, two for m_back. The never read meter is thus not
  // listed again for its missing days, and no clock is reported, since LASTREAD equals the time of
  // the current record.
  EXPECT_EQ(lines.size(), 4) << out.toStdString();

  ASSERT_EQ(cli(period("check", m_place) << QStringLiteral("--format") << QStringLiteral("json"), out), 1);
  for (const char *kind : {"never_read", "missing_days", "error_word", "counter_step"})
    EXPECT_TRUE(out.contains(QStringLiteral("\"kind\": \"%1\"").arg(QLatin1String(kind)))) << kind;
}

// The state of the last read: a failure with its reason, even of a meter never read whole, and a
// clock off by more than the tolerance when the last current record was stored, that record being
// the one stored last, not the one of the latest date.
TEST_F(PlacePeriodCommandsTest, CheckNamesAFailedLastReadAndAClockOffBeyondTheTolerance) {
  // The third argument tells whether the read failed. The next call records a success for m_gap,
  // which must add no line.
  StoreLastReadOutcome(m_temp.db(), m_neverRead.meter.ID, true, QStringLiteral("нет ответа от прибора по адресу 5"));
  StoreLastReadOutcome(m_temp.db(), m_gap.meter.ID, false, QString());
  // 25 minutes fast.
  setLastRead(m_gap, stamp(2026, 3, 6, 9, 35));
  // Set back after the 10:00 record, then 12 minutes slow.
  m_back.store(tblCurrent, stamp(2026, 3, 6, 9, 0), {{"E1", 2001}, {"V1", 20}, {"ERROR1", 0}});
  // Against the record stored last, 9:00, the meter is 12 minutes slow. Against the 10:00 record,
  // the latest by date, it would seem 48 minutes fast, so the expected text shows which record was
  // used.
  setLastRead(m_back, stamp(2026, 3, 6, 9, 12));

  const struct {
    const char *tolerance; // null: the default
    // The limit itself is still tolerated: 12 minutes pass at a tolerance of 12, and 25 at 25. The
    // default of 10 lists both meters.
    bool gapListed, backListed;
  } cases[] = {{nullptr, true, true}, {"12", true, false}, {"25", false, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.tolerance ? c.tolerance : "default");
    QString out, err;
    // The option stays in force for later runs of the program, so the case that relies on the
    // default has to come first.
    if (c.tolerance) {
      ASSERT_EQ(
          cli({QStringLiteral("options"), QStringLiteral("clock-tolerance=") + QLatin1String(c.tolerance)}, out, &err),
          0)
          << err.toStdString();
    }
    // Even with both clocks tolerated the exit code stays 1, because the failed read and the
    // problems of the daily records remain.
    ASSERT_EQ(cli(period("check", m_place), out), 1);
    const QString tolerance = QLatin1String(c.tolerance ? c.tolerance : "10");
    EXPECT_TRUE(out.contains(
        QStringLiteral("прибор %1 \"A never read\": последнее чтение не удалось: нет ответа от прибора по адресу 5\n")
            .arg(m_neverRead.meter.ID)))
        << out.toStdString();
    // Comparing with a bool tests both directions: the line must be there when listed and absent
    // when tolerated.
    EXPECT_EQ(
        out.contains(
            QStringLiteral(
                "прибор %1 \"B gap\": часы прибора спешат на 25 мин (чтение 06/03/2026 09:35:00, допуск %2 мин)\n")
                .arg(m_gap.meter.ID)
                .arg(tolerance)),
        c.gapListed)
        << out.toStdString();
    EXPECT_EQ(
        out.contains(
            QStringLiteral(
                "прибор %1 \"C back\": часы прибора отстают на 12 мин (чтение 06/03/2026 09:12:00, допуск %2 мин)\n")
                .arg(m_back.meter.ID)
                .arg(tolerance)),
        c.backListed)
        << out.toStdString();
    EXPECT_EQ(out.count(QStringLiteral("последнее чтение")), 1) << out.toStdString();
    // Counting the phrase catches clock lines of other meters, which the two exact texts above
    // would miss.
    EXPECT_EQ(out.count(QStringLiteral("часы прибора")), int(c.gapListed) + int(c.backListed)) << out.toStdString();
  }

  QString out;
  // The loop ended at 25, where no clock is reported; 0 brings the offsets back for the JSON
  // check.
  ASSERT_EQ(cli({QStringLiteral("options"), QStringLiteral("clock-tolerance=0")}, out), 0);
  ASSERT_EQ(cli(period("check", m_place) << QStringLiteral("--format=json"), out), 1);
  for (const char *kind : {"last_read_failed", "clock_offset"})
    EXPECT_TRUE(out.contains(QStringLiteral("\"kind\": \"%1\"").arg(QLatin1String(kind)))) << kind;
  EXPECT_TRUE(out.contains(QStringLiteral("\"date\": \"2026-03-06\""))) << out.toStdString();
}

TEST_F(PlacePeriodCommandsTest, RefusesWhatItCannotDo) {
  QString out, err;
  // The requests refused are an unknown place, a missing place, a format that consumption does not
  // accept, and a period that starts after its end.
  const struct {
    QStringList args;
  } cases[] = {
      {{QStringLiteral("consumption"), QStringLiteral("--place"), QStringLiteral("999"), QStringLiteral("--from"),
        QStringLiteral("2026-03-01"), QStringLiteral("--to"), QStringLiteral("2026-03-04")}},
      {{QStringLiteral("check"), QStringLiteral("--from"), QStringLiteral("2026-03-01"), QStringLiteral("--to"),
        QStringLiteral("2026-03-04")}},
      {period("consumption", 1) << QStringLiteral("--format") << QStringLiteral("table")},
      {{QStringLiteral("check"), QStringLiteral("--place"), QStringLiteral("1"), QStringLiteral("--from"),
        QStringLiteral("2026-03-05"), QStringLiteral("--to"), QStringLiteral("2026-03-04")}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
    // Exit code 2 means the request was refused, as distinct from 1, where the command ran and
    // found problems. Nothing may reach standard output, so a script cannot take a partial table
    // for a result.
    EXPECT_EQ(cli(c.args, out, &err), 2);
    EXPECT_EQ(out, QString());
  }
}

} // namespace
