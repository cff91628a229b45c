// zrv2cli report as a program on a database filled as a read fills it: the statement in every
// format, each file opened and read back, and its datasets printed as text.

#include "Options.h"
#include "StoredMeter.h"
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
  // zrv2cli report in an English locale, where the numbers read 4,321.
  int report(const QDate &from, const QDate &to, const QString &file, QString *err = nullptr) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_GB.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(test::programPath(QStringLiteral("zrv2cli")),
                  {QStringLiteral("--database"), m_temp.settings().path, QStringLiteral("report"),
                   QString::number(m_meter.meter.ID), QStringLiteral("--from"), from.toString(Qt::ISODate),
                   QStringLiteral("--to"), to.toString(Qt::ISODate), QStringLiteral("--out"), path(file)});
    process.waitForFinished(60000);
    if (err)
      *err = QString::fromUtf8(process.readAllStandardError());
    return process.exitCode();
  }

  // zrv2cli report with these arguments in a day.month.year locale; its exit code, its output
  // in `out`.
  int cli(const QStringList &arguments, QString &out) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(test::programPath(QStringLiteral("zrv2cli")),
                  QStringList{QStringLiteral("--database"), m_temp.settings().path, QStringLiteral("report")} + arguments);
    process.waitForFinished(60000);
    out = QString::fromUtf8(process.readAllStandardOutput());
    return process.exitCode();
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
  const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path(QStringLiteral("r.pdf")), QStringLiteral("-")});
  EXPECT_TRUE(text.contains(m_meter.meter.name)) << text.left(600).toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("4,321")));
  EXPECT_TRUE(text.contains(QStringLiteral("- система 1")));   // no configuration stored

  ASSERT_EQ(report(from, to, QStringLiteral("r.xlsx")), 0);
  const QString sheet = run(QStringLiteral("unzip"), {QStringLiteral("-p"), path(QStringLiteral("r.xlsx")),
                                                       QStringLiteral("xl/worksheets/sheet1.xml")});
  EXPECT_TRUE(sheet.contains(QStringLiteral("<v>4321</v>"))) << sheet.left(600).toStdString();

  for (const QString &file : {QStringLiteral("r.html"), QStringLiteral("r.rtf")}) {
    ASSERT_EQ(report(from, to, file), 0);
    const QString content = readText(file);
    EXPECT_TRUE(content.contains(QStringLiteral("4,321"))) << file.toStdString();
    EXPECT_GE(content.count(QStringLiteral("4,321")), 39) << file.toStdString();   // one per row
  }

  ASSERT_EQ(report(from, to, QStringLiteral("r.jpg")), 0);
  EXPECT_TRUE(QFile::exists(path(QStringLiteral("r.jpg"))));
  EXPECT_TRUE(QFile::exists(path(QStringLiteral("r_2.jpg"))));
}

TEST_F(ReportCommandTest, WithoutStoredDaysTheStatementStillRenders) {
  m_meter.store(tblCurrent, stamp(2026, 4, 1, 10), {{"E1", 5}});
  QString err;
  ASSERT_EQ(report(QDate(2026, 3, 1), QDate(2026, 3, 31), QStringLiteral("empty.pdf"), &err), 0) << err.toStdString();
  const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path(QStringLiteral("empty.pdf")), QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("744"))) << text.left(600).toStdString();   // 31 days in hours
}

TEST_F(ReportCommandTest, DatasetsPrintWhatTheTemplateReceives) {
  const TOpt saved = Opt;
  Opt.fTruncall = 2;
  SaveOptions(m_temp.db());
  Opt = saved;
  m_meter.store(tblCurrent, stamp(2026, 4, 1, 10), {{"E1", 999999}, {"V1", 1}});
  // Stored days 3..20 of a requested March; the energy grows by 4321.125 a day, a half that the
  // rounding takes to the even neighbour.
  for (int day = 3; day <= 20; ++day)
    m_meter.store(tblDays, stamp(2026, 3, day), {{"E1", 10000 + 4321.125 * day}, {"V1", 2.0 * day}});
  const QString id = QString::number(m_meter.meter.ID);

  QString out;
  ASSERT_EQ(cli({QStringLiteral("--datasets"), id, QStringLiteral("--from"), QStringLiteral("2026-03-01"),
                 QStringLiteral("--to"), QStringLiteral("2026-03-31")},
                out),
            0);
  QStringList lines = out.split(QLatin1Char('\n'));
  ASSERT_EQ(lines.takeLast(), QString());
  const qsizetype rowHeader = lines.indexOf(QStringLiteral(
      "DT\tONLYDT\tE1\tE2\tV1\tV2\tV1V2\tV3\tV4\tV3V4\tV5\tT1\tT2\tT1T2\tT3\tT4\tT5\tT3T4\t"
      "PP1\tPP2\tPP3\tPP4\tPP5\tTRUN1\tTRUN2\tTON"));
  ASSERT_EQ(rowHeader, 66) << out.toStdString();   // every declared header field, REALRTON too
  QStringList names;
  QMap<QString, QString> header;
  for (const QString &line : lines.first(rowHeader)) {
    const QStringList field = line.split(QLatin1Char('\t'));
    ASSERT_EQ(field.size(), 2) << line.toStdString();
    names << field[0];
    header.insert(field[0], field[1]);
  }
  EXPECT_EQ(names.first(4), (QStringList{QStringLiteral("S"), QStringLiteral("PO"), QStringLiteral("SREAL"),
                                         QStringLiteral("POREAL")}));
  EXPECT_EQ(names.last(), QStringLiteral("TWO_CANAL_NAME"));
  const std::pair<const char *, const char *> expected[] = {
      {"S", "03.03.2026"},      {"PO", "19.03.2026"},     {"BEFORES", "20.03.2026"},
      {"SREAL", "01.03.2026"},  {"POREAL", "31.03.2026"}, {"DAYS", "408"},
      {"BEFOREE1", "22963.38"},   // 22963.375
      {"AFTERE1", "96422.5"},     // the last stored day, known only after the rows
      {"REALRE1", "999999"},    {"REALRV1", "1"},         {"LASTDATE", "2026-04-01T10:00:00Z"},
      {"TYPE", "ЗРВ-2К"},       {"CONFIG", "- система 1"}, {"T5", "false"},
      {"ABONENT_NAME", ""},
  };
  for (const auto &[name, value] : expected)
    EXPECT_EQ(header.value(QLatin1String(name)), QString::fromUtf8(value)) << name;
  EXPECT_EQ(header.value(QStringLiteral("NAME")), m_meter.meter.name);

  const QStringList rows = lines.mid(rowHeader + 1);
  ASSERT_EQ(rows.size(), 17);
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const QStringList cells = rows[i].split(QLatin1Char('\t'));
    ASSERT_EQ(cells.size(), 26) << rows[i].toStdString();
    const QDate day(2026, 3, int(3 + i));
    EXPECT_EQ(cells[0], day.toString(QStringLiteral("dd-")) + day.addDays(1).toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(cells[1], day.toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(cells[2], QStringLiteral("4321.12")) << i;   // E1
    EXPECT_EQ(cells[4], QStringLiteral("2")) << i;         // V1
    EXPECT_EQ(cells[11], QStringLiteral("0")) << i;        // T1, not a channel of this meter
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
