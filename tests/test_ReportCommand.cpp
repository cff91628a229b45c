// zrv2cli report as a program on a database filled as a read fills it: the statement in every
// format, each file opened and read back, and its datasets printed as text.

#include "StoredMeter.h"
#include "SubscriberRows.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using test::stamp;

class ReportCommandTest : public ::testing::Test {
protected:
  // zrv2cli report writing `file`, in Russian and a day.month.year locale when `russian`, else in
  // English and a locale where the numbers read 4,321; its exit code.
  int report(const QDate &from, const QDate &to, const QString &file, QString *err = nullptr,
             const QStringList &extra = {}, bool russian = false) {
    // Not in Russian, the tests' own language.
    const test::ProgramRun run = test::runCli(
        m_temp.settings().path,
        QStringList{QStringLiteral("report"), QString::number(m_meter.meter.ID), QStringLiteral("--from"),
                    from.toString(Qt::ISODate), QStringLiteral("--to"), to.toString(Qt::ISODate),
                    QStringLiteral("--out"), path(file)} +
            extra,
        russian ? QStringLiteral("Русский") : qEnvironmentVariable("ZRV2_LANGUAGE"),
        russian ? QStringLiteral("ru_RU.UTF-8") : QStringLiteral("en_GB.UTF-8"));
    if (err)
      *err = run.err;
    return run.exitCode;
  }

  // zrv2cli report with these arguments in `language` (Russian by default) and a day.month.year
  // locale; its exit code, its output in `out`.
  int cli(const QStringList &arguments, QString &out, const QString &language = QStringLiteral("Русский")) {
    const test::ProgramRun run = test::runCli(m_temp.settings().path, QStringList{QStringLiteral("report")} + arguments,
                                              language, QStringLiteral("ru_RU.UTF-8"));
    out = run.out;
    return run.exitCode;
  }

  // The rows' fields: DT, ONLYDT, the 24 values, NOTE, FLAG, GAPDAYS.
  static constexpr qsizetype kRowFields = 29;
  static constexpr qsizetype kNote = 26, kFlag = 27, kGapDays = 28;

  // What `zrv2cli report --datasets` prints for the period: the header's fields in their order
  // and the rows' cells, each row as many cells as the row header names.
  struct Datasets {
    QStringList names;
    QMap<QString, QString> header;
    QList<QStringList> rows;
  };
  Datasets datasets(const QDate &from, const QDate &to, const QString &language = QStringLiteral("Русский")) {
    Datasets result;
    QString out;
    EXPECT_EQ(cli({QStringLiteral("--datasets"), QString::number(m_meter.meter.ID), QStringLiteral("--from"),
                   from.toString(Qt::ISODate), QStringLiteral("--to"), to.toString(Qt::ISODate)},
                  out, language),
              0);
    QStringList lines = out.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.takeLast(), QString());
    const qsizetype rowHeader = lines.indexOf(
        QStringLiteral("DT\tONLYDT\tE1\tE2\tV1\tV2\tV1V2\tV3\tV4\tV3V4\tV5\tT1\tT2\tT1T2\tT3\tT4\tT5\tT3T4\t"
                       "PP1\tPP2\tPP3\tPP4\tPP5\tTRUN1\tTRUN2\tTON\tNOTE\tFLAG\tGAPDAYS"));
    EXPECT_GE(rowHeader, 0) << out.toStdString();
    for (const QString &line : lines.first(std::max<qsizetype>(rowHeader, 0))) {
      const QStringList field = line.split(QLatin1Char('\t'));
      EXPECT_EQ(field.size(), 2) << line.toStdString();
      result.names << field[0];
      result.header.insert(field[0], field.value(1));
    }
    for (const QString &line : lines.mid(rowHeader + 1)) {
      result.rows << line.split(QLatin1Char('\t'));
      EXPECT_EQ(result.rows.last().size(), kRowFields) << line.toStdString();
    }
    return result;
  }

  QString path(const QString &file) const { return QDir(m_temp.folder()).filePath(file); }

  static QString run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).replace(QChar(0xA0), QLatin1Char(' '));
  }

  QString readText(const QString &file) const {
    QFile f(path(file));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return QString::fromUtf8(f.readAll());
  }

  test::TempDatabase m_temp;
  test::StoredMeter m_meter{m_temp.db()};
};

TEST_F(ReportCommandTest, WritesTheStatementInEveryFormat) {
  m_meter.store(tblCurrent, stamp(2026, 4, 1, 10), {{"E1", 999999}, {"V1", 1}});
  // Forty days fill more than one page; the energy grows by 4321 a day.
  for (int day = 0; day < 40; ++day)
    m_meter.store(tblDays, stamp(2026, 3, 1).addDays(day), {{"E1", 10000.0 + 4321 * day}, {"V1", 2.0 * day}});
  const QDate from(2026, 3, 1), to(2026, 4, 9);

  QString err;
  ASSERT_EQ(report(from, to, QStringLiteral("r.pdf"), &err), 0) << err.toStdString();
  const QString info = run(QStringLiteral("pdfinfo"), {path(QStringLiteral("r.pdf"))});
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b")))) << info.toStdString();
  const QString text = run(QStringLiteral("pdftotext"),
                           {QStringLiteral("-layout"), path(QStringLiteral("r.pdf")), QStringLiteral("-")});
  EXPECT_TRUE(text.contains(m_meter.meter.name)) << text.left(600).toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("4,321")));
  // no configuration stored, no scheme named
  EXPECT_FALSE(text.contains(QStringLiteral("система")) || text.contains(QStringLiteral("system")));

  ASSERT_EQ(report(from, to, QStringLiteral("r.xlsx")), 0);
  const QString sheet = run(QStringLiteral("unzip"), {QStringLiteral("-p"), path(QStringLiteral("r.xlsx")),
                                                      QStringLiteral("xl/worksheets/sheet1.xml")});
  EXPECT_TRUE(sheet.contains(QStringLiteral("<v>4321</v>"))) << sheet.left(600).toStdString();

  for (const QString &file : {QStringLiteral("r.html"), QStringLiteral("r.rtf")}) {
    ASSERT_EQ(report(from, to, file), 0);
    const QString content = readText(file);
    EXPECT_TRUE(content.contains(QStringLiteral("4,321"))) << file.toStdString();
    EXPECT_GE(content.count(QStringLiteral("4,321")), 39) << file.toStdString(); // one per row
  }

  ASSERT_EQ(report(from, to, QStringLiteral("r.jpg")), 0);
  EXPECT_TRUE(QFile::exists(path(QStringLiteral("r.jpg"))));
  EXPECT_TRUE(QFile::exists(path(QStringLiteral("r_2.jpg"))));
}

// A meter read every day of March, in April with a day left out and none after the 20th, once in
// May and never in June.
class StatementPeriodsTest : public ReportCommandTest {
protected:
  void SetUp() override {
    m_meter.store(tblCurrent, stamp(2026, 6, 10, 12), {{"E1", 5000}, {"V1", 900}});
    const QDate march(2026, 3, 1);
    for (QDate day = march; day <= QDate(2026, 4, 20); day = day.addDays(1))
      if (day != QDate(2026, 4, 3))
        m_meter.store(tblDays, day.startOfDay(Qt::UTC), {{"E1", 1000.0 + 10 * march.daysTo(day)}});
    m_meter.store(tblDays, stamp(2026, 5, 15), {{"E1", 2000}});
  }

  QString pdfText(const QString &file) {
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path(file), QStringLiteral("-")});
  }
};

TEST_F(StatementPeriodsTest, HeaderAndRowsSayWhatTheArchiveHolds) {
  struct Case {
    const char *name;
    QDate from, to;
    const char *archive, *befores, *days, *beforeE1, *afterE1;
    int rows, noDataRows, missing;
  };
  const Case cases[] = {
      {"full month",
       {2026, 3, 1},
       {2026, 3, 31},
       "с 01.03.2026 по 01.04.2026, 744 ч",
       "01.04.2026",
       "744",
       "1000",
       "1310",
       31,
       0,
       0},
      // 18 steps, one of them over 3 April, and the days after the 20th.
      {"gaps",
       {2026, 4, 1},
       {2026, 4, 30},
       "с 01.04.2026 по 20.04.2026, 456 ч; нет данных за 11 сут.",
       "20.04.2026",
       "456",
       "1310",
       "1500",
       18 + 1,
       1,
       11},
      // The one reading is the period's start and end; the days before and after it are a row each.
      {"one reading",
       {2026, 5, 1},
       {2026, 5, 31},
       "одно показание за период, 15.05.2026; нет данных за 30 сут.",
       "15.05.2026",
       "0",
       "2000",
       "2000",
       2,
       2,
       30},
      // Nothing to read off: no readings rather than zeros, and one row that says so.
      {"none", {2026, 6, 1}, {2026, 6, 30}, "нет архивных данных за период", "01.07.2026", "0", "", "", 1, 1, 30},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Datasets printed = datasets(c.from, c.to);
    EXPECT_EQ(printed.header.value(QStringLiteral("ARCHIVE")), QString::fromUtf8(c.archive));
    EXPECT_EQ(printed.header.value(QStringLiteral("BEFORES")), QString::fromUtf8(c.befores));
    EXPECT_EQ(printed.header.value(QStringLiteral("DAYS")), QString::fromUtf8(c.days));
    EXPECT_EQ(printed.header.value(QStringLiteral("BEFOREE1")), QString::fromUtf8(c.beforeE1));
    EXPECT_EQ(printed.header.value(QStringLiteral("AFTERE1")), QString::fromUtf8(c.afterE1));
    EXPECT_EQ(printed.header.value(QStringLiteral("REALRE1")), QStringLiteral("5000"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Сформировано \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d, "
                                                  "программа версии \\d+(\\.\\d+)+$"))
                    .match(printed.header.value(QStringLiteral("MADE")))
                    .hasMatch())
        << printed.header.value(QStringLiteral("MADE")).toStdString();
    ASSERT_EQ(printed.rows.size(), c.rows);
    int noDataRows = 0, missing = 0;
    for (const QStringList &row : printed.rows) {
      // Every day without a reading is counted once, by the row that covers it.
      missing += row[kGapDays].toInt();
      if (row[kFlag] != QStringLiteral("nodata"))
        continue;
      ++noDataRows;
      EXPECT_EQ(row[0], row[1]);
      EXPECT_TRUE(row[kNote].startsWith(QStringLiteral("нет данных "))) << row[kNote].toStdString();
      EXPECT_EQ(row.mid(2, 24), QStringList(24, QString())) << row[0].toStdString(); // no zeros to add up
    }
    EXPECT_EQ(noDataRows, c.noDataRows);
    EXPECT_EQ(missing, c.missing);
    // In date order.
    for (qsizetype i = 1; i < printed.rows.size(); ++i)
      EXPECT_LT(QDate::fromString(printed.rows[i - 1][1], QStringLiteral("dd.MM.yyyy")),
                QDate::fromString(printed.rows[i][1], QStringLiteral("dd.MM.yyyy")));
  }

  // The step over the missing 3 April is labelled with its span and says it covers the day; no
  // row of its own says the day is missing.
  const QList<QStringList> april = datasets(QDate(2026, 4, 1), QDate(2026, 4, 30)).rows;
  ASSERT_EQ(april.size(), 19);
  const auto cells = [](const QStringList &row) {
    return QStringList{row[0], row[1], row[2], row[kNote], row[kFlag], row[kGapDays]};
  };
  EXPECT_EQ(cells(april[0]), (QStringList{"01-02.04.2026", "01.04.2026", "10", "", "", "0"}));
  EXPECT_EQ(cells(april[1]),
            (QStringList{"02-04.04.2026", "02.04.2026", "20", "включает 1 сут. без показаний", "gap", "1"}));
  EXPECT_EQ(cells(april[2]), (QStringList{"04-05.04.2026", "04.04.2026", "10", "", "", "0"}));
  EXPECT_EQ(cells(april[18]),
            (QStringList{"21.04.2026", "21.04.2026", "", "нет данных с 21.04.2026 по 30.04.2026", "nodata", "10"}));
}

TEST_F(StatementPeriodsTest, APeriodWithoutArchiveDataWritesNoStatementUnlessForced) {
  QString err;
  EXPECT_EQ(report(QDate(2026, 6, 1), QDate(2026, 6, 30), QStringLiteral("june.pdf"), &err, {}, true), 1);
  EXPECT_TRUE(err.contains(QStringLiteral("нет архивных данных за период"))) << err.toStdString();
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("june.pdf"))));

  ASSERT_EQ(report(QDate(2026, 6, 1), QDate(2026, 6, 30), QStringLiteral("june.pdf"), &err, {QStringLiteral("--force")},
                   true),
            0)
      << err.toStdString();
  const QString june = pdfText(QStringLiteral("june.pdf"));
  EXPECT_TRUE(june.contains(QRegularExpression(QStringLiteral("Архивные данные:\\s+нет архивных данных за период"))))
      << june.toStdString();
  EXPECT_TRUE(june.contains(QStringLiteral("программа версии")));

  ASSERT_EQ(report(QDate(2026, 4, 1), QDate(2026, 4, 30), QStringLiteral("april.pdf"), &err, {}, true), 0)
      << err.toStdString();
  const QString april = pdfText(QStringLiteral("april.pdf"));
  EXPECT_TRUE(april.contains(QStringLiteral("нет данных за 11 сут."))) << april.toStdString();
  // The step over 3 April says so in its note (wrapped in its cell), as do the days after the 20th.
  EXPECT_TRUE(april.contains(QRegularExpression(QStringLiteral("02-04\\.04\\.2026\\s+20,00")))) << april.toStdString();
  EXPECT_TRUE(april.contains(QRegularExpression(QStringLiteral("включает 1[\\s\\S]{0,200}сут\\. без"))))
      << april.toStdString();
  EXPECT_TRUE(april.contains(QStringLiteral("нет данных с")));
  EXPECT_TRUE(april.contains(QRegularExpression(QStringLiteral("\\n\\s*21\\.04\\.2026\\s"))));
  EXPECT_FALSE(april.contains(QRegularExpression(QStringLiteral("\\n\\s*03\\.04\\.2026\\s"))));

  ASSERT_EQ(report(QDate(2026, 5, 1), QDate(2026, 5, 31), QStringLiteral("may.pdf"), &err, {}, true), 0);
  const QString may = pdfText(QStringLiteral("may.pdf"));
  EXPECT_TRUE(may.contains(QStringLiteral("одно показание за период, 15.05.2026"))) << may.toStdString();
  EXPECT_TRUE(may.contains(QRegularExpression(QStringLiteral("на конец: 15\\.05\\.2026\\s+2 000"))));
}

TEST_F(ReportCommandTest, DatasetsPrintWhatTheTemplateReceives) {
  m_temp.db().UpdateIBQuery(QStringLiteral("UPDATE OPT SET FTRUNC = 2;"));
  m_meter.store(tblCurrent, stamp(2026, 4, 1, 10), {{"E1", 999999}, {"V1", 1}});
  // Stored days 3..20 of a requested March; the energy grows by 4321.125 a day, a half that the
  // rounding takes to the even neighbour.
  for (int day = 3; day <= 20; ++day)
    m_meter.store(tblDays, stamp(2026, 3, day), {{"E1", 10000 + 4321.125 * day}, {"V1", 2.0 * day}});
  TSubscriber subscriber;
  subscriber.Name = QStringLiteral("ООО \"Тепло\"");
  subscriber.Phone = QStringLiteral("555-01");
  subscriber.RashodDogovor = QStringLiteral("№ 17");
  SaveSubscriber(m_temp.db(), m_meter.meter.ID, subscriber);
  const Datasets printed = datasets(QDate(2026, 3, 1), QDate(2026, 3, 31));
  // Every declared header field, REALRTON too, and the statement's own three after them.
  ASSERT_EQ(printed.names.size(), 69);
  EXPECT_EQ(printed.names.first(4), (QStringList{QStringLiteral("S"), QStringLiteral("PO"), QStringLiteral("SREAL"),
                                                 QStringLiteral("POREAL")}));
  EXPECT_EQ(printed.names.last(4), (QStringList{QStringLiteral("TWO_CANAL_NAME"), QStringLiteral("ABONENT"),
                                                QStringLiteral("ARCHIVE"), QStringLiteral("MADE")}));
  const std::pair<const char *, const char *> expected[] = {
      {"S", "03.03.2026"},
      {"PO", "19.03.2026"},
      {"BEFORES", "20.03.2026"},
      {"SREAL", "01.03.2026"},
      {"POREAL", "31.03.2026"},
      {"DAYS", "408"},
      {"BEFOREE1", "22963.38"}, // 22963.375
      {"AFTERE1", "96422.5"},   // the last stored day, known only after the rows
      {"REALRE1", "999999"},
      {"REALRV1", "1"},
      {"LASTDATE", "2026-04-01T10:00:00"},
      {"TYPE", "ЗРВ-2К"},
      {"CONFIG", ""},
      {"T5", "false"},
      {"ABONENT_NAME", "ООО \"Тепло\""},
      {"ABONENT_PHONE", "555-01"},
      {"ABONENT_ADRESS", ""},
      {"ABONENT", "ООО \"Тепло\", тел. 555-01; договор № 17"},
  };
  for (const auto &[name, value] : expected)
    EXPECT_EQ(printed.header.value(QLatin1String(name)), QString::fromUtf8(value)) << name;
  EXPECT_EQ(printed.header.value(QStringLiteral("NAME")), m_meter.meter.name);

  // The days before the first and after the last stored day are a row each that says so.
  const QList<QStringList> rows = printed.rows.mid(1, 17);
  ASSERT_EQ(printed.rows.size(), 1 + 17 + 1);
  EXPECT_EQ(printed.rows.first()[kNote], QStringLiteral("нет данных с 01.03.2026 по 02.03.2026"));
  EXPECT_EQ(printed.rows.last()[kNote], QStringLiteral("нет данных с 21.03.2026 по 31.03.2026"));
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const QStringList &cells = rows[i];
    const QDate day(2026, 3, int(3 + i));
    EXPECT_EQ(cells[0], day.toString(QStringLiteral("dd-")) + day.addDays(1).toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(cells[1], day.toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(cells[2], QStringLiteral("4321.12")) << i; // E1
    EXPECT_EQ(cells[4], QStringLiteral("2")) << i;       // V1
    EXPECT_EQ(cells[11], QStringLiteral("0")) << i;      // T1, not a channel of this meter
  }
}

// A counter that went back is not billed as the whole counter; the rows say what happened in the
// interface language and flag it with tokens that stay the same in every language.
TEST_F(ReportCommandTest, DatasetsFlagCountersThatRolledOverRestartedOrWentBack) {
  m_meter.store(tblCurrent, stamp(2026, 3, 9, 12), {{"E1", 1}});
  const double e1[] = {412862.4, 412862.3, 999990, 12, 5000, 3};
  for (int day = 0; day < 6; ++day)
    m_meter.store(tblDays, stamp(2026, 3, 1 + day), {{"E1", e1[day]}});
  const struct {
    const char *language;
    QStringList notes;
  } languages[] = {
      {"Русский", {"Q1: счётчик уменьшился на 0,10", "", "Q1: переход через ноль", "", "Q1: счётчик начат заново"}},
      {"English", {"Q1: counter went back by 0,10", "", "Q1: roll-over", "", "Q1: counter restarted"}},
  };
  for (const auto &language : languages) {
    SCOPED_TRACE(language.language);
    const QList<QStringList> rows =
        datasets(QDate(2026, 3, 1), QDate(2026, 3, 5), QString::fromUtf8(language.language)).rows;
    ASSERT_EQ(rows.size(), 5);
    QStringList e1Steps, notes, flags;
    for (const QStringList &row : rows) {
      e1Steps << row[2];
      notes << row[kNote];
      flags << row[kFlag];
    }
    EXPECT_EQ(e1Steps, (QStringList{"0", "587127.7", "22", "4988", "3"}));
    EXPECT_EQ(notes, language.notes);
    EXPECT_EQ(flags, (QStringList{"E1:decrease", "", "E1:rollover", "", "E1:restart"}));
  }
}

TEST_F(ReportCommandTest, DatasetsTakeAPeriodAndNoFile) {
  const QString id = QString::number(m_meter.meter.ID);
  const QString from = QStringLiteral("--from"), to = QStringLiteral("--to"), datasets = QStringLiteral("--datasets");
  const QStringList refused[] = {
      {id, datasets, from, QStringLiteral("2026-03-01"), to, QStringLiteral("2026-03-31"), QStringLiteral("--out"),
       path(QStringLiteral("r.pdf"))},
      {datasets, id, from, QStringLiteral("2026-03-01")},
      {datasets, QStringLiteral("999999"), from, QStringLiteral("2026-03-01"), to, QStringLiteral("2026-03-31")},
  };
  for (const QStringList &arguments : refused) {
    QString out;
    EXPECT_EQ(cli(arguments, out), 2) << arguments.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(out.isEmpty()) << out.toStdString();
  }
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("r.pdf"))));
}

TEST_F(ReportCommandTest, RefusesAStatementItCannotWrite) {
  EXPECT_EQ(report(QDate(2026, 3, 5), QDate(2026, 3, 1), QStringLiteral("r.pdf")), 2);
  EXPECT_EQ(report(QDate(2026, 3, 1), QDate(2026, 3, 5), QStringLiteral("r.doc")), 2);
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("r.pdf"))));
}

} // namespace
