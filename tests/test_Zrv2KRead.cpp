// Full reads of a simulated heat calculator by the reader thread, over a pseudo-terminal, loopback
// TCP and a simulated modem.

#include "AnsweringMeter.h"
#include "Options.h"
#include "SimProcess.h"
#include "TZrv2K.h"
#include "TestSupport.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Delivered {
  uint16_t table;
  QDateTime stamp;
};

struct ReadRun {
  std::vector<Delivered> records;
  bool error = false;
  QString reason;
  int count(uint16_t table) const {
    return int(std::count_if(records.begin(), records.end(), [table](const Delivered &d) { return d.table == table; }));
  }
};

// Runs the reader to its end on the event loop, stopping a pass when the meter comes round to
// the pass's first record again (as the storing side does).
ReadRun runReader(TCounterData &meter, const TModemConfig &modem = {}, const QDateTime &lastDate = {},
                  double timeScale = 0.05, uint8_t reads = rkCurrent | rkDays | rkHours, int recordsPerHandover = 1) {
  ReadRun run;
  auto *reader = new TZrv2K(TAbstructCounter::LineKindFor(meter.LineType));
  reader->SetCData(&meter);
  reader->SetRecordsPerHandover(recordsPerHandover);
  reader->SetReads(reads);
  reader->SetMData(modem);
  reader->SetLastDate(lastDate);
  reader->SetTimeScale(timeScale);
  std::map<uint16_t, QDateTime> first;
  reader->SetAddDataCallBack(
      [&](TZRV2KRealRec &record, uint64_t, uint16_t table, std::span<const uint8_t, FieldCount>, uint8_t) {
        if (first.count(table) && first[table] == record.DandT) {
          reader->SetStopLoop(true);
          return;
        }
        first.emplace(table, record.DandT);
        run.records.push_back({table, record.DandT});
      });
  QEventLoop loop;
  reader->SetOnTerminate([&](TAbstructCounter *finished) {
    run.error = finished->Status() != TLinkStatus::Ok;
    run.reason = finished->FailureReason();
    loop.quit();
  });
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  reader->ReadAllData();
  loop.exec();
  return run;
}

QStringList requestLog(const QString &path) {
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class ReadTest : public ::testing::Test {
protected:
  TCounterData serialMeter(const QString &port) {
    TCounterData meter;
    meter.name = QStringLiteral("Котельная");
    meter.LineType = ltRS232;
    meter.comport = port;
    meter.parity = prNone; // pseudo-terminals refuse even parity
    meter.databits = dbEight;
    meter.boudrate = br9600;
    meter.address = 5;
    return meter;
  }
  QStringList meterArgs(const QStringList &extra) {
    return QStringList{QStringLiteral("meter"),
                       QStringLiteral("--address"),
                       QStringLiteral("5"),
                       QStringLiteral("--number"),
                       QStringLiteral("12345678"),
                       QStringLiteral("--days"),
                       QStringLiteral("3"),
                       QStringLiteral("--hours"),
                       QStringLiteral("4"),
                       QStringLiteral("--start"),
                       QStringLiteral("2026-03-10T12:00"),
                       QStringLiteral("--log"),
                       logFile} +
           extra;
  }
  QTemporaryDir dir;
  QString logFile = dir.filePath(QStringLiteral("requests.log"));
};

TEST_F(ReadTest, FullReadOverAPseudoTerminalSendsTheExactWireSequence) {
  test::SimProcess sim(meterArgs({QStringLiteral("--pty")}));
  TCounterData meter = serialMeter(sim.address());
  const ReadRun run = runReader(meter);
  EXPECT_FALSE(run.error);
  ASSERT_EQ(run.records.size(), 8u);
  EXPECT_EQ(run.count(tblCurrent), 1);
  EXPECT_EQ(run.count(tblDays), 3);
  EXPECT_EQ(run.count(tblHours), 4);
  EXPECT_EQ(run.records[1].stamp, QDateTime(QDate(2026, 3, 10), QTime(0, 0), Qt::UTC));
  EXPECT_EQ(run.records[3].stamp, QDateTime(QDate(2026, 3, 8), QTime(0, 0), Qt::UTC));

  // Each reset starts the frame count with FCB set; every answered request toggles it.
  const QString reqUd2[] = {QStringLiteral("10 7B 05 80 16"), QStringLiteral("10 5B 05 60 16")};
  QStringList expected = {QStringLiteral("10 40 05 45 16"), QStringLiteral("68 04 04 68 53 05 50 10 B8 16"), reqUd2[0],
                          QStringLiteral("68 04 04 68 53 05 50 13 BB 16")};
  for (int i = 0; i < 4; ++i) // three records and the repeat of the first
    expected << reqUd2[i % 2];
  expected << QStringLiteral("68 04 04 68 53 05 50 14 BC 16");
  for (int i = 0; i < 5; ++i)
    expected << reqUd2[i % 2];
  EXPECT_EQ(requestLog(logFile), expected);
}

// A live meter is asked for its next record only once the owner has had the last one, whatever
// batch size a replay would use: the owner's stop at the repeated first record ends the pass there.
TEST_F(ReadTest, ALiveLineHandsEachRecordOverBeforeTheNextRequest) {
  QStringList requests[2];
  std::vector<QDateTime> stamps[2];
  const int perHandover[2] = {1, 50};
  for (int k = 0; k < 2; ++k) {
    QFile::remove(logFile);
    test::SimProcess sim(meterArgs({QStringLiteral("--pty")}));
    TCounterData meter = serialMeter(sim.address());
    const ReadRun run = runReader(meter, {}, {}, 0.05, rkCurrent | rkDays | rkHours, perHandover[k]);
    EXPECT_FALSE(run.error) << perHandover[k];
    for (const Delivered &d : run.records)
      stamps[k].push_back(d.stamp);
    requests[k] = requestLog(logFile);
  }
  EXPECT_EQ(stamps[1], stamps[0]);
  EXPECT_EQ(requests[1], requests[0]);
  EXPECT_EQ(requests[0].size(), 14);
}

TEST_F(ReadTest, TcpReadStopsAtTheLastDate) {
  test::SimProcess sim(meterArgs({QStringLiteral("--tcp"), QStringLiteral("0")}));
  TCounterData meter;
  meter.LineType = ltTCPIP;
  meter.TCPIP = QStringLiteral("127.0.0.1");
  meter.TCPIPPort = sim.tcpPort();
  meter.address = 5;
  // The newest daily record is already stored: the daily pass delivers nothing after one request.
  const ReadRun run = runReader(meter, {}, QDateTime(QDate(2026, 3, 10), QTime(0, 0), Qt::UTC));
  EXPECT_FALSE(run.error);
  EXPECT_EQ(run.count(tblCurrent), 1);
  EXPECT_EQ(run.count(tblDays), 0);
  EXPECT_EQ(run.count(tblHours), 4);
}

TEST_F(ReadTest, ArchivesOnlyWhenCurrentValuesAreNotWanted) {
  test::SimProcess sim(meterArgs({QStringLiteral("--pty")}));
  TCounterData meter = serialMeter(sim.address());
  test::LogCapture log;
  const ReadRun run = runReader(meter, {}, {}, 0.05, rkDays | rkHours);
  EXPECT_EQ(run.count(tblCurrent), 0);
  EXPECT_EQ(run.count(tblDays), 3);
  const QStringList requests = requestLog(logFile);
  ASSERT_FALSE(requests.isEmpty());
  EXPECT_EQ(requests.first(), QStringLiteral("68 04 04 68 53 05 50 13 BB 16"));
  EXPECT_TRUE(log.lines().contains(QStringLiteral("Чтение текущих данных окончено.")));
}

// Each request waits the receive limit on the clock, on a TCP line as on a serial one.
TEST_F(ReadTest, ASilentMeterFailsWithoutArchives) {
  for (const bool tcp : {false, true}) {
    const char *line = tcp ? "tcp" : "pty";
    test::SimProcess sim(
        meterArgs(tcp ? QStringList{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--silent")}
                      : QStringList{QStringLiteral("--pty"), QStringLiteral("--silent")}));
    TCounterData meter = serialMeter(sim.address());
    if (tcp) {
      meter.LineType = ltTCPIP;
      meter.TCPIP = QStringLiteral("127.0.0.1");
      meter.TCPIPPort = sim.tcpPort();
    }
    test::LogCapture log;
    const ReadRun run = runReader(meter, {}, {}, 0.05);
    EXPECT_TRUE(run.error) << line;
    EXPECT_TRUE(run.records.empty()) << line;
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Ошибка чтения текущих данных."))) << line;
    EXPECT_EQ(run.reason, QStringLiteral("нет ответа от прибора по адресу 5")) << line;
    EXPECT_EQ(requestLog(logFile), QStringList(5, QStringLiteral("10 40 05 45 16"))) << line;
    QFile::remove(logFile);
  }
}

// A meter that took the link reset but gives no record to store for the current values fails the
// run with the reason, and no archive is asked for.
TEST_F(ReadTest, ACurrentRequestWithoutAUsableAnswerFailsTheRun) {
  const QByteArray energy = QByteArray::fromHex("040610000000");
  QByteArray damaged = test::MeterAnswer(QByteArray::fromHex("046D000A2A03") + energy);
  damaged[damaged.size() - 2] = char(damaged[damaged.size() - 2] ^ 0x01); // the checksum
  const struct {
    const char *name;
    QByteArray answer;
    const char *reason;
  } cases[] = {
      {"silent", QByteArray(), "Прибор не ответил на запрос текущих данных."},
      {"damaged", damaged, "Ответ на запрос текущих данных пришёл неполным или искажённым."},
      {"undated", test::MeterAnswer(energy),
       "В ответе на запрос текущих данных нет записи с допустимой меткой времени."},
      {"no day and month", test::MeterAnswer(QByteArray::fromHex("046D00000000") + energy),
       "В ответе на запрос текущих данных нет записи с допустимой меткой времени."},
      {"acknowledgement", QByteArray(1, char(0xE5)),
       "В ответе на запрос текущих данных нет записи с допустимой меткой времени."},
  };
  for (const auto &c : cases) {
    test::AnsweringMeter device(c.answer);
    TCounterData meter;
    meter.LineType = ltTCPIP;
    meter.TCPIP = QStringLiteral("127.0.0.1");
    meter.TCPIPPort = device.port();
    meter.address = 5;
    test::LogCapture log;
    const ReadRun run = runReader(meter, {}, {}, 0.02);
    EXPECT_TRUE(run.error) << c.name;
    EXPECT_TRUE(run.records.empty()) << c.name;
    EXPECT_EQ(run.reason, QString::fromUtf8(c.reason)) << c.name;
    const QStringList lines = log.lines();
    EXPECT_TRUE(lines.contains(QString::fromUtf8(c.reason))) << c.name;
    EXPECT_FALSE(lines.contains(QStringLiteral("Чтение дневных данных."))) << c.name;
  }
}

// A meter answers every request, so silence mid-archive means the older records were not read.
TEST_F(ReadTest, ALineCutMidArchiveFailsTheRun) {
  // Link reset, reset, current, reset, two daily records; then the line goes dead.
  test::SimProcess sim(meterArgs({QStringLiteral("--pty"), QStringLiteral("--drop-after"), QStringLiteral("6")}));
  TCounterData meter = serialMeter(sim.address());
  test::LogCapture log;
  const ReadRun run = runReader(meter, {}, {}, 0.05);
  EXPECT_TRUE(run.error);
  EXPECT_EQ(run.count(tblCurrent), 1);
  EXPECT_EQ(run.count(tblDays), 2);
  EXPECT_EQ(run.count(tblHours), 0);
  EXPECT_TRUE(log.lines().contains(QStringLiteral("Прибор перестал отвечать, архив прочитан не полностью.")));
  EXPECT_EQ(run.reason, QStringLiteral("Прибор перестал отвечать, архив прочитан не полностью."));
  EXPECT_FALSE(log.lines().contains(QStringLiteral("Чтение почасовых данных.")));
}

// A record whose stamp names no real time is left out and named in the log; the archive goes on,
// and a broken newest record still lets the pass end when the meter comes round.
TEST_F(ReadTest, ARecordWithAnImpossibleDateIsSkippedAndTheArchiveGoesOn) {
  const struct {
    const char *broken;
    const char *logged;
    std::vector<int> days;
  } cases[] = {
      {"2026-03-09T00:00", "2026-13-09 00:00", {10, 8}},
      {"2026-03-10T00:00", "2026-13-10 00:00", {9, 8}},
  };
  for (const auto &c : cases) {
    test::SimProcess sim(
        meterArgs({QStringLiteral("--pty"), QStringLiteral("--impossible-date"), QLatin1String(c.broken)}));
    TCounterData meter = serialMeter(sim.address());
    test::LogCapture log;
    const ReadRun run = runReader(meter);
    EXPECT_FALSE(run.error) << c.broken;
    std::vector<int> days;
    for (const Delivered &d : run.records)
      if (d.table == tblDays)
        days.push_back(d.stamp.date().day());
    EXPECT_EQ(days, c.days) << c.broken;
    EXPECT_EQ(run.count(tblHours), 4) << c.broken;
    EXPECT_TRUE(
        log.lines().contains(QStringLiteral("Запись с недопустимой датой не сохранена: ") + QLatin1String(c.logged)))
        << c.broken;
  }
}

// One byte in a few hundred damaged: a request whose answer came broken is sent again with the
// same frame count bit, and the meter repeats its record, so the read walks both archives whole
// without losing or doubling a record.
TEST_F(ReadTest, ANoisyLineRepeatsBrokenAnswersAndLosesNoRecord) {
  test::SimProcess sim(meterArgs({QStringLiteral("--pty"), QStringLiteral("--days"), QStringLiteral("20"),
                                  QStringLiteral("--hours"), QStringLiteral("30"), QStringLiteral("--noise"),
                                  QStringLiteral("0.003"), QStringLiteral("--seed"), QStringLiteral("3")}));
  TCounterData meter = serialMeter(sim.address());
  const ReadRun run = runReader(meter);
  EXPECT_FALSE(run.error) << run.reason.toStdString();
  std::map<uint16_t, std::vector<QDateTime>> stamps;
  for (const Delivered &d : run.records)
    stamps[d.table].push_back(d.stamp);
  EXPECT_EQ(stamps[tblCurrent].size(), 1u);
  const std::vector<QDateTime> &days = stamps[tblDays], &hours = stamps[tblHours];
  ASSERT_EQ(days.size(), 20u);
  ASSERT_EQ(hours.size(), 30u);
  for (size_t k = 1; k < days.size(); ++k)
    EXPECT_EQ(days[k], days[k - 1].addDays(-1)) << k;
  for (size_t k = 1; k < hours.size(); ++k)
    EXPECT_EQ(hours[k], hours[k - 1].addSecs(-3600)) << k;
  // The noise did hit: some request went out twice in a row with the same frame count bit.
  const QStringList requests = requestLog(logFile);
  int repeats = 0;
  for (qsizetype k = 1; k < requests.size(); ++k)
    repeats += requests[k] == requests[k - 1] && requests[k].startsWith(QLatin1String("10 ")) &&
               requests[k].mid(3, 2) != QLatin1String("40");
  EXPECT_GT(repeats, 0);
}

// Bytes on a line that never parse whole are no answer, and the request that met them is tried
// again a few times only before the pass is given up.
TEST_F(ReadTest, ARequestIsRepeatedAFewTimesOnlyBeforeThePassIsCut) {
  // Link reset, reset, current, reset, one daily record; then the meter falls silent.
  test::SimProcess sim(meterArgs({QStringLiteral("--pty"), QStringLiteral("--drop-after"), QStringLiteral("5")}));
  TCounterData meter = serialMeter(sim.address());
  const ReadRun run = runReader(meter, {}, {}, 0.02);
  EXPECT_TRUE(run.error);
  EXPECT_EQ(run.count(tblDays), 1);
  const QStringList requests = requestLog(logFile);
  EXPECT_EQ(requests.mid(5), QStringList(1 + TZrv2K::RequestRepeats, QStringLiteral("10 5B 05 60 16")));
}

TEST_F(ReadTest, AnUnopenedPortEndsTheRunWithAnError) {
  TCounterData meter = serialMeter(QStringLiteral("ttyNOPE7"));
  const ReadRun run = runReader(meter);
  EXPECT_TRUE(run.error);
  EXPECT_TRUE(run.records.empty());
  // The summary names the port that did not open.
  EXPECT_TRUE(run.reason.contains(QLatin1String("ttyNOPE7"))) << run.reason.toStdString();
}

class ModemTest : public ReadTest {
protected:
  TCounterData modemMeter() {
    TCounterData meter = serialMeter(QString());
    meter.LineType = ltModem;
    meter.phone = QStringLiteral(" 5551234 ");
    return meter;
  }
  TModemConfig modem(const QString &port) {
    TModemConfig config;
    config.comport = port;
    config.boudrate = br9600;
    return config;
  }
};

TEST_F(ModemTest, DialsReadsAndHangsUp) {
  test::SimProcess sim(
      meterArgs({QStringLiteral("--pty")}).replaceInStrings(QStringLiteral("meter"), QStringLiteral("modem")));
  TCounterData meter = modemMeter();
  test::LogCapture log;
  // Real time: the escape sequence needs its guard time.
  const ReadRun run = runReader(meter, modem(sim.address()), {}, 1.0);
  EXPECT_FALSE(run.error);
  EXPECT_EQ(run.count(tblCurrent), 1);
  EXPECT_EQ(run.count(tblDays), 3);
  EXPECT_EQ(run.count(tblHours), 4);
  const QStringList requests = requestLog(logFile);
  EXPECT_TRUE(requests.contains(QStringLiteral("ATDT5551234")));
  const qsizetype escape = requests.indexOf(QStringLiteral("+++"));
  ASSERT_GE(escape, 0);
  EXPECT_EQ(requests.mid(escape + 1, 4),
            (QStringList{QStringLiteral("ATH0"), QStringLiteral("AT"), QStringLiteral("ATZ"), QStringLiteral("AT")}));
}

// A modem that cannot connect fails the run without reading; after a dial the line is hung up,
// so that a late connection does not stay online.
TEST_F(ModemTest, AFailedDialOrDeadModemFailsTheRunWithoutReading) {
  const struct {
    const char *option;
    const char *logged;
    bool dialled;
    const char *reason;
  } cases[] = {
      {"--busy", "Нет связи", true, "модем ответил BUSY"},
      {"--no-carrier", "Нет связи", true, "модем ответил NO CARRIER"},
      {"--no-dialtone", "Нет связи", true, "модем ответил NO DIALTONE"},
      {"--dead", "Ошибка подключения к модему.", false, "модем не отвечает на команды"},
      // Noise where CONNECT should be: the dial has failed, and the reason shows what came.
      {"--garbage", "Нет связи", true, "модем ответил \\x87\\xF3~L\\xAC!\\xC3"},
  };
  for (const auto &c : cases) {
    test::SimProcess sim(meterArgs({QStringLiteral("--pty"), QLatin1String(c.option)})
                             .replaceInStrings(QStringLiteral("meter"), QStringLiteral("modem")));
    TCounterData meter = modemMeter();
    test::LogCapture log;
    const ReadRun run = runReader(meter, modem(sim.address()), {}, 0.02);
    EXPECT_TRUE(run.error) << c.option;
    EXPECT_TRUE(run.records.empty()) << c.option;
    EXPECT_TRUE(log.lines().contains(QString::fromUtf8(c.logged))) << c.option;
    EXPECT_EQ(run.reason, QString::fromUtf8(c.reason)) << c.option;
    EXPECT_FALSE(log.lines().contains(QStringLiteral("Чтение текущих данных."))) << c.option;
    const QStringList requests = requestLog(logFile);
    const qsizetype dial = requests.indexOf(QStringLiteral("ATDT5551234"));
    EXPECT_EQ(dial >= 0, c.dialled) << c.option;
    // In command mode the escape runs into the next command line, which the modem still takes.
    const QStringList afterDial = dial >= 0 ? requests.mid(dial + 1) : QStringList();
    EXPECT_EQ(afterDial.isEmpty() ? QString() : afterDial.first(), c.dialled ? QStringLiteral("+++ATH0") : QString())
        << c.option;
    QFile::remove(logFile);
  }
}

} // namespace
