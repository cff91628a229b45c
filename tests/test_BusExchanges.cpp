// Exchanges on real lines against the simulator: answers in several telegrams, echoing
// converters, slow answers, converters that drop the connection, and a scan's waits and
// collisions.
#include "CounterRows.h"
#include "SimProcess.h"
#include "TBusScan.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using CliRun = test::ProgramRun;
CliRun zrv2cli(const QStringList &args) {
  return test::runProgram(QStringLiteral("zrv2cli"), args);
}

QJsonObject jsonOf(const CliRun &run) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
  return document.object();
}

QStringList logLines(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

const QStringList DefaultChannels = {"E1", "E2", "V1", "V2",     "T1",  "T2",   "T3",
                                     "T4", "Q1", "P1", "ERROR1", "TON", "TRUN", "TQMAX1"};

// The values of the first record of a probe in JSON.
QStringList firstRecordFields(const CliRun &probe) {
  const QJsonArray records = jsonOf(probe).value("records").toArray();
  return records.isEmpty() ? QStringList() : records.first().toObject().value("values").toObject().keys();
}

} // namespace

// A reading in three telegrams comes back as one record holding every channel; the follow-ups
// are asked with the FCB toggled each time, and the archive's records after it keep counting on.
TEST(BusExchanges, AMeterAnsweringInThreeTelegramsIsProbedWhole) {
  QTemporaryDir dir;
  const QString log = dir.filePath(QStringLiteral("requests.log"));
  test::SimProcess sim({"meter", "--pty", "--address", "5", "--number", "123", "--telegrams", "3", "--days", "2",
                        "--hours", "0", "--start", "2026-03-10T12:00", "--log", log});
  const CliRun probe = zrv2cli({"probe", "--serial", sim.address(), "--parity", "none", "--address", "5", "--reads",
                                "current+daily", "--format", "json"});
  ASSERT_EQ(probe.exitCode, 0) << probe.err.toStdString() << probe.out.toStdString();
  QStringList expected = DefaultChannels;
  expected.sort();
  QStringList fields = firstRecordFields(probe);
  fields.sort();
  EXPECT_EQ(fields, expected);
  EXPECT_EQ(jsonOf(probe).value("current").toInt(), 1);
  EXPECT_EQ(jsonOf(probe).value("daily").toInt(), 2);
  // Link reset, application reset, then the current reading's three REQ_UD2: FCB set, clear, set.
  const QStringList requests = logLines(log);
  ASSERT_GE(requests.size(), 5);
  EXPECT_EQ(requests.mid(2, 3), QStringList({"10 7B 05 80 16", "10 5B 05 60 16", "10 7B 05 80 16"}));
}

TEST(BusExchanges, AScanJoinsTheTelegramsOfALongAnswer) {
  test::SimProcess sim({"meter", "--pty", "--address", "2", "--number", "77", "--telegrams", "3"});
  const CliRun scan = zrv2cli(
      {"scan", "--serial", sim.address(), "--parity", "none", "--from", "2", "--to", "2", "--format", "json"});
  ASSERT_EQ(scan.exitCode, 0) << scan.err.toStdString();
  const QJsonArray meters = jsonOf(scan).value("meters").toArray();
  ASSERT_EQ(meters.size(), 1);
  // The date record and every channel.
  EXPECT_EQ(meters.first().toObject().value("records").toInt(), 1 + DefaultChannels.size());
}

TEST(BusExchanges, ASilentAddressIsWaitedForWhatTheLineNeeds) {
  struct Case {
    int16_t lineType;
    TBaudRate baud;
    int waitMs;
  };
  // 330 bit times rounded up, 50 ms, and the link's own latency.
  const Case cases[] = {{ltRS232, br2400, 138 + 50 + 50},
                        {ltRS232, br300, 1100 + 50 + 50},
                        {ltTCPIP, br9600, 35 + 50 + 250},
                        {ltRS232, brCustom, 1100 + 50 + 50}};
  for (const Case &c : cases) {
    TCounterData line;
    line.LineType = c.lineType;
    line.boudrate = c.baud;
    EXPECT_EQ(TBusScan::SilenceWaitMs(line), c.waitMs) << c.lineType << " " << int(c.baud);
  }
}

// Sixteen addresses at 2400 baud, three of them answering: each silent one is asked once and
// waited for the line's answer time, so the scan takes seconds, not a minute and more.
TEST(BusExchanges, AScanAt2400BaudAsksEachSilentAddressOnce) {
  QTemporaryDir dir;
  const QString log = dir.filePath(QStringLiteral("requests.log"));
  test::SimProcess sim({"meter", "--pty", "--bus", "2,7,12", "--number", "500", "--baud", "2400", "--log", log});
  QElapsedTimer took;
  took.start();
  const CliRun scan = zrv2cli({"scan", "--serial", sim.address(), "--parity", "none", "--baud", "2400", "--from", "0",
                               "--to", "15", "--format", "json"});
  const qint64 elapsed = took.elapsed();
  ASSERT_EQ(scan.exitCode, 0) << scan.err.toStdString();
  EXPECT_EQ(jsonOf(scan).value("meters").toArray().size(), 3);
  const QStringList requests = logLines(log);
  EXPECT_EQ(requests.filter(QRegularExpression("^10 40 ")).size(), 16) << requests.join('\n').toStdString();
  EXPECT_EQ(requests.filter(QRegularExpression("^10 5B ")).size(), 3);
  std::printf("scan of 0-15 at 2400 baud, 13 silent: %lld ms\n", elapsed);
}

// Two meters at one address acknowledge alike, but their data answers overlap into noise. (The
// clock is fixed: an overlay that happened to sum right would pass for a frame.)
TEST(BusExchanges, AGarbledAnswerInAScanIsACollision) {
  const QStringList simArgs{"meter", "--pty", "--bus", "3,4,4", "--number", "900", "--start", "2026-03-10T12:00"};
  {
    test::SimProcess sim(simArgs);
    const CliRun scan = zrv2cli(
        {"scan", "--serial", sim.address(), "--parity", "none", "--from", "3", "--to", "5", "--format", "json"});
    ASSERT_EQ(scan.exitCode, 0) << scan.err.toStdString();
    const QJsonObject json = jsonOf(scan);
    EXPECT_EQ(json.value("collisions").toArray(), QJsonArray({4}));
    ASSERT_EQ(json.value("meters").toArray().size(), 1);
    EXPECT_EQ(json.value("meters").toArray().first().toObject().value("address").toInt(), 3);
  }
  test::SimProcess sim(simArgs);
  const CliRun shown = zrv2cli({"scan", "--serial", sim.address(), "--parity", "none", "--from", "4", "--to", "4"});
  EXPECT_TRUE(shown.out.contains(QLatin1String("address   4  answers collided"))) << shown.out.toStdString();
}

// Three meters at the factory address 0: the secondary search descends through their shared
// digits to tell them apart, --add keeps each one's secondary address, and each is then read by
// it alone (selected, then asked at 253), never by the primary address they share.
TEST(BusExchanges, MetersSharingAddressZeroAreFoundAndReadBySecondaryAddress) {
  QTemporaryDir dir;
  const QString log = dir.filePath(QStringLiteral("requests.log"));
  test::TempDatabase temp;
  const QStringList base = {QStringLiteral("--database"), temp.settings().path};
  const int64_t place = InsertPlace(temp.db(), QStringLiteral("Bus"), 0);
  test::SimProcess sim(
      {"meter", "--pty", "--bus", "0,0,0", "--number", "20000000", "--days", "1", "--hours", "1", "--log", log});
  const QStringList line{"--serial", sim.address(), "--parity", "none"};

  const CliRun scan = zrv2cli(
      base + QStringList{"scan"} + line +
      QStringList{"--secondary", "--format", "json", "--add", "--parent", QString::number(place)});
  ASSERT_EQ(scan.exitCode, 0) << scan.err.toStdString();
  const QJsonObject json = jsonOf(scan);
  EXPECT_EQ(json.value("collisions").toArray(), QJsonArray());
  QStringList found;
  QList<qint64> ids;
  for (const QJsonValue &meter : json.value("meters").toArray()) {
    const QJsonObject m = meter.toObject();
    found << QStringLiteral("%1 %2").arg(m.value("address").toInt()).arg(m.value("secondary").toString());
    ids << m.value("id").toInteger();
  }
  EXPECT_EQ(found, QStringList({"0 20000000-ZRV-01-04", "0 20000001-ZRV-01-04", "0 20000002-ZRV-01-04"}))
      << found.join(',').toStdString();

  const qsizetype scanRequests = logLines(log).size();
  for (int k = 0; k < ids.size(); ++k) {
    const CliRun shown = zrv2cli(base + QStringList{"meter", "show", QString::number(ids[k]), "--format", "json"});
    EXPECT_EQ(jsonOf(shown).value("secondary").toString(), found[k].section(' ', 1)) << k;
    const CliRun read = zrv2cli(base + QStringList{"read", QString::number(ids[k])});
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_TRUE(read.out.contains(QLatin1String("1 current, 1 daily, 1 hourly records stored; ok")))
        << read.out.toStdString();
  }
  const QStringList requests = logLines(log).mid(scanRequests);
  // Each read opens with its meter's selection; nothing goes to address 0.
  EXPECT_EQ(requests.filter(QRegularExpression("^68 0B 0B 68 53 FD 52 0[0-2] 00 00 20 56 6A 01 04 ")).size(), 3)
      << requests.join('\n').toStdString();
  EXPECT_TRUE(requests.filter(QRegularExpression("^10 .. 00 |^68 .. .. 68 .. 00 ")).isEmpty())
      << requests.join('\n').toStdString();
  EXPECT_EQ(requests.filter(QRegularExpression("^10 [57]B FD ")).size(), 15);
}

// A line whose answers crawl: the wait is counted from each byte, so the answer comes whole.
TEST(BusExchanges, AnAnswerSpreadOverSixSecondsIsReadWhole) {
  test::SimProcess sim({"meter", "--tcp", "0", "--address", "5", "--number", "42", "--slow-answer", "6000"});
  const CliRun probe = zrv2cli(
      {"probe", "--tcp", sim.address().section(' ', 1), "--address", "5", "--reads", "current", "--format", "json"});
  ASSERT_EQ(probe.exitCode, 0) << probe.err.toStdString() << probe.out.toStdString();
  EXPECT_EQ(jsonOf(probe).value("current").toInt(), 1);
  EXPECT_EQ(firstRecordFields(probe).size(), DefaultChannels.size());
}

TEST(BusExchanges, AnEchoingConverterIsReadAsIfItWereSilentAboutTheRequest) {
  for (const char *line : {"--pty", "--tcp"}) {
    QStringList simArgs{"meter", line, "--address", "6", "--number", "64", "--days", "2", "--hours", "1", "--echo"};
    if (QLatin1String(line) == QLatin1String("--tcp"))
      simArgs.insert(2, "0");
    test::SimProcess sim(simArgs);
    const QStringList lineArgs = QLatin1String(line) == QLatin1String("--tcp")
                                     ? QStringList{"--tcp", sim.address().section(' ', 1)}
                                     : QStringList{"--serial", sim.address(), "--parity", "none"};
    const CliRun probe = zrv2cli(QStringList{"probe"} + lineArgs + QStringList{"--address", "6", "--format", "json"});
    ASSERT_EQ(probe.exitCode, 0) << line << probe.err.toStdString() << probe.out.toStdString();
    const QJsonObject json = jsonOf(probe);
    EXPECT_EQ(json.value("current").toInt(), 1) << line;
    EXPECT_EQ(json.value("daily").toInt(), 2) << line;
    EXPECT_EQ(json.value("hourly").toInt(), 1) << line;
  }
}

// zrv2cli read takes the meter's echo mode: told there is none, it takes the echoing converter's
// echo for the answer and fails; told there is one, it reads.
TEST(BusExchanges, AReadOfAnEchoingConverterFollowsTheMetersEchoMode) {
  test::TempDatabase temp;
  const QStringList base = {QStringLiteral("--database"), temp.settings().path};
  const QString id = zrv2cli(base + QStringList{"meter", "add"}).out.trimmed();
  test::SimProcess sim({"meter", "--pty", "--address", "6", "--number", "64", "--days", "1", "--hours", "1", "--echo"});
  ASSERT_EQ(zrv2cli(base + QStringList{"meter", "set", id, "line=serial", "port=" + sim.address(), "parity=none",
                                       "address=6", "number=64", "echo=off"})
                .exitCode,
            0);
  const CliRun refused = zrv2cli(base + QStringList{"read", id});
  EXPECT_EQ(refused.exitCode, 1) << refused.out.toStdString();
  ASSERT_EQ(zrv2cli(base + QStringList{"meter", "set", id, "echo=on"}).exitCode, 0);
  const CliRun read = zrv2cli(base + QStringList{"read", id});
  EXPECT_EQ(read.exitCode, 0) << read.err.toStdString() << read.out.toStdString();
  EXPECT_TRUE(read.out.contains(QLatin1String("1 current, 1 daily, 1 hourly records stored; ok")))
      << read.out.toStdString();
}

// The converter drops the link halfway through the second answer: the read fails there and
// then, naming why, instead of waiting out every repeat as for a silent meter.
TEST(BusExchanges, APeerClosingMidAnswerFailsTheReadAtOnce) {
  test::SimProcess sim({"meter", "--tcp", "0", "--address", "5", "--number", "42", "--days", "3", "--hours", "0",
                        "--close-in-answer", "2"});
  QElapsedTimer took;
  took.start();
  const CliRun probe = zrv2cli(
      {"probe", "--tcp", sim.address().section(' ', 1), "--address", "5", "--reads", "current+daily"});
  EXPECT_LT(took.elapsed(), 4000);
  EXPECT_EQ(probe.exitCode, 1);
  EXPECT_TRUE(probe.out.contains(QLatin1String("The converter closed the connection"))) << probe.out.toStdString();
}
