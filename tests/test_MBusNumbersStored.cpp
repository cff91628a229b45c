// Negative readings of every integer width and of BCD, and the bit fields beside them, as
// zrv2cli's decode shows them and as a direct read and a collector replay store them.

#include "AnsweringMeter.h"
#include "CounterRows.h"
#include "QStringPrinting.h"
#include "TestSupport.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Type F: 10 May 2026, 00:00.
constexpr uint32_t Stamp = 0u | 0u << 8 | 10u << 16 | (26u & 7) << 21 | 5u << 24 | (26u >> 3) << 28;

// One RSP_UD of meter 12345678 at address 5 holding the fields under test.
QByteArray meterAnswer() {
  return test::MeterAnswer(QByteArray::fromHex("046D") + QByteArray(reinterpret_cast<const char *>(&Stamp), 4) +
                           QByteArray::fromHex("0259E2FF"      // T1: -30 in 0.01 degC, 2-byte integer
                                               "022EE2FF"      // P1: -30 kW, 2-byte integer
                                               "0A5D18F0"      // T4: -18 in 0.01 degC, 4-digit BCD with the sign digit
                                               "02FD170080")); // ERROR1: bit 15 set, a bit field
}

// The fields as the daily table holds them: temperatures in degC, power in kW, the flags as sent.
const QStringList StoredRow = {QStringLiteral("-0.3|-30|-0.18|32768")};

QStringList storedRows(TCounterDB &db, const QString &table) {
  QStringList rows;
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT T1, P1, T4, ERROR1 FROM %1").arg(table));
  for (; !q->Eof(); q->Next())
    rows << QStringList{q->Field(0).AsString(), q->Field(1).AsString(), q->Field(2).AsString(), q->Field(3).AsString()}
                .join(QLatin1Char('|'));
  db.StopQuery();
  return rows;
}

class NumbersStoredTest : public ::testing::Test {
protected:
  test::ProgramRun zrv2cli(const QStringList &args) {
    return test::runProgram(QStringLiteral("zrv2cli"),
                            QStringList{QStringLiteral("--database"), database.settings().path} + args);
  }
  test::TempDatabase database;
};

TEST_F(NumbersStoredTest, DecodeShowsTheSignedValuesAndTheBitFieldAsSent) {
  const test::ProgramRun run = zrv2cli({"decode", "--format", "json", QString::fromLatin1(meterAnswer().toHex(' '))});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QJsonArray frames = QJsonDocument::fromJson(run.out.toUtf8())["inputs"][0]["frames"].toArray();
  ASSERT_EQ(frames.size(), 1) << run.out.toStdString();
  QStringList values;
  for (const QJsonValue &record : frames[0]["records"].toArray())
    values << record["value"].toVariant().toString();
  EXPECT_EQ(values, (QStringList{"2026-05-10T00:00", "-30", "-30", "-18", "32768"})) << run.out.toStdString();
}

TEST_F(NumbersStoredTest, ADirectReadStoresTheSignedValues) {
  // Each archive pass ends on its first repeat.
  test::AnsweringMeter meter(meterAnswer());
  const int64_t id = InsertNewCounter(database.db(), ctHeatCalculator, QStringLiteral("0"), 0);
  ASSERT_EQ(zrv2cli({"meter", "set", QString::number(id), "line=tcp", "ip=127.0.0.1",
                     "tcpport=" + QString::number(meter.port()), "address=5"})
                .exitCode,
            0);
  // The meter answers from this event loop while the read runs.
  QProcess read;
  QEventLoop loop;
  QObject::connect(&read, &QProcess::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  read.start(test::programPath(QStringLiteral("zrv2cli")),
             {"--database", database.settings().path, "read", QString::number(id)});
  loop.exec();
  ASSERT_EQ(read.exitCode(), 0) << read.readAllStandardError().toStdString();
  for (const char *table : {"ZRV2REALDATA", "ZRV2DAYSDATA", "ZRV2HOURSDATA"})
    EXPECT_EQ(storedRows(database.db(), QLatin1String(table)), StoredRow) << table;
}

TEST_F(NumbersStoredTest, AReplayedDumpStoresTheSignedValues) {
  const int64_t collector = InsertNewCounter(database.db(), ctCollector, QStringLiteral("0"), 0);
  const QString dump = database.folder() + QStringLiteral("/dump.bin");
  QFile file(dump);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(meterAnswer());
  file.close();
  const test::ProgramRun run = zrv2cli({"import-dump", QString::number(collector), dump});
  ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
  for (const char *table : {"ZRV2REALDATA", "ZRV2DAYSDATA"})
    EXPECT_EQ(storedRows(database.db(), QLatin1String(table)), StoredRow) << table;
}

} // namespace
