// zrv2cli report as a program on a database filled as a read fills it: the statement in every
// format, each file opened and read back.

#include "StoredMeter.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using test::stamp;

class ReportCommandTest : public ::testing::Test {
protected:
  int report(const QDate &from, const QDate &to, const QString &file, QString *err = nullptr) {
    QProcess process;
    process.start(test::programPath(QStringLiteral("zrv2cli")),
                  {QStringLiteral("--database"), m_temp.settings().path, QStringLiteral("report"),
                   QString::number(m_meter.meter.ID), QStringLiteral("--from"), from.toString(Qt::ISODate),
                   QStringLiteral("--to"), to.toString(Qt::ISODate), QStringLiteral("--out"), path(file)});
    process.waitForFinished(60000);
    if (err)
      *err = QString::fromUtf8(process.readAllStandardError());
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

TEST_F(ReportCommandTest, RefusesAStatementItCannotWrite) {
  EXPECT_EQ(report(QDate(2026, 3, 5), QDate(2026, 3, 1), QStringLiteral("r.pdf")), 2);
  EXPECT_EQ(report(QDate(2026, 3, 1), QDate(2026, 3, 5), QStringLiteral("r.doc")), 2);
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("r.pdf"))));
}

} // namespace
