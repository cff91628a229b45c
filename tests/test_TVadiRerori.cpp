// The collector reader against zrv2sim's collector over a pseudo-terminal: the block exchange
// with its acknowledgements, the answers that end a read, and the write run.

#include "SimProcess.h"
#include "TLogThread.h"
#include "TVadiRerori.h"
#include "TestSupport.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct CollectorRun {
  bool delivered = false;
  QByteArray dump;
  bool failed = false;
  TDumpEnd end = TDumpEnd::Whole;
  QStringList log;
  QStringList commands; // what the collector received
};

class VadiReroriTest : public ::testing::Test {
protected:
  QString dumpFile(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype k = 0; k < size; ++k)
      bytes[k] = char((k * 7 + 3) % 251);
    const QString path = dir.filePath(QStringLiteral("dump.bin"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
  }
  QStringList simArgs(const QStringList &extra) {
    return QStringList{QStringLiteral("collector"), QStringLiteral("--pty"), QStringLiteral("--log"), logFile} + extra;
  }
  // Runs the reader to its end; `write` makes it a write run with the depth and erase flag.
  CollectorRun run(const QString &port, bool write = false, int days = 0, bool clear = false) {
    CollectorRun result;
    TCounterData collector;
    collector.name = QStringLiteral("Сборщик");
    collector.comport = port;
    test::LogCapture capture;
    auto *reader = new TVadiRerori;
    reader->SetCData(&collector);
    reader->SetDaysRead(days);
    reader->SetClearData(clear);
    reader->SetDumpTimeLimitMs(timeLimitMs);
    reader->SetAddDataCallBack([&](const QByteArray &dump, TDumpEnd end) {
      result.delivered = true;
      result.dump = dump;
      result.end = end;
    });
    QEventLoop loop;
    reader->SetOnTerminate([&](TAbstructCounter *finished) {
      result.failed = finished->Status() == TLinkStatus::Refused;
      EXPECT_FALSE(finished->Status() == TLinkStatus::Failed);
      loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (write)
      reader->WriteInfo();
    else
      reader->ReadAllData();
    loop.exec();
    LogThread->WaitUntilShown();
    result.log = capture.lines();
    QFile file(logFile);
    file.open(QIODevice::ReadOnly);
    result.commands = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return result;
  }

  QTemporaryDir dir;
  QString logFile = dir.filePath(QStringLiteral("commands.log"));
  int timeLimitMs = TVadiRerori::DumpTimeLimitMs;
};

TEST_F(VadiReroriTest, ReadsTheDumpInBlocksAndAcknowledgesEach) {
  // 1000 bytes: a full block and a short one. 1024 bytes: two full blocks, then the read time-out
  // of the line gives an empty third block (the one slow case).
  const struct {
    qsizetype size;
    int acknowledgements;
  } cases[] = {{1000, 2}, {1024, 3}, {11000, 22}};
  for (const auto &c : cases) {
    QFile::remove(logFile);
    const QString dump = dumpFile(c.size);
    test::SimProcess sim(simArgs({QStringLiteral("--dump"), dump}));
    const CollectorRun result = run(sim.address());
    QFile expected(dump);
    expected.open(QIODevice::ReadOnly);
    EXPECT_TRUE(result.delivered) << c.size;
    EXPECT_EQ(result.dump, expected.readAll()) << c.size;
    EXPECT_FALSE(result.failed) << c.size;
    EXPECT_EQ(result.end, TDumpEnd::Whole) << c.size;
    EXPECT_EQ(result.commands,
              QStringList{QStringLiteral("rov+dump")} + QStringList(c.acknowledgements, QStringLiteral("E5")))
        << c.size;
    EXPECT_EQ(result.log.filter(QStringLiteral("Всего прочитано байт: ")),
              QStringList{QStringLiteral("Всего прочитано байт: %1").arg(c.size)})
        << c.size;
    // Progress after every 20th block.
    EXPECT_EQ(result.log.filter(QStringLiteral("Прочитано байт: 10240")).size(), c.size > 10240 ? 1 : 0) << c.size;
    EXPECT_FALSE(result.log.contains(QStringLiteral("Чтение завершилось ошибкой."))) << c.size;
    EXPECT_TRUE(result.log.contains(QStringLiteral("Окончено чтение данных по прибору \"Сборщик\"."))) << c.size;
  }
}

TEST_F(VadiReroriTest, ACollectorThatAnswersBadlyFailsButHandsOverWhatCame) {
  const QString dump = dumpFile(1000);
  // A pause inside the second block looks like its end; the bytes after it are no closing answer.
  const struct {
    QStringList options;
    qsizetype delivered;
    const char *says;
  } cases[] = {
      {{QStringLiteral("--no-answer")}, 0, "Чтение завершилось ошибкой."},
      {{QStringLiteral("--error-end")}, 1000, "Чтение завершилось ошибкой."},
      {{QStringLiteral("--pause-at"), QStringLiteral("700")},
       700,
       "Сборщик прервал передачу: дамп прочитан не полностью."},
  };
  for (const auto &c : cases) {
    const std::string name = c.options.join(QLatin1Char(' ')).toStdString();
    test::SimProcess sim(simArgs(QStringList{QStringLiteral("--dump"), dump} + c.options));
    const CollectorRun result = run(sim.address());
    EXPECT_TRUE(result.delivered) << name;
    EXPECT_EQ(result.dump.size(), c.delivered) << name;
    EXPECT_TRUE(result.failed) << name;
    EXPECT_EQ(result.end, TDumpEnd::BrokenOff) << name;
    EXPECT_EQ(result.log.count(QString::fromUtf8(c.says)), 1) << name;
  }
}

// A collector that never ends its dump, and one too slow for the time limit: the dump is cut at
// the collector's memory size (or where the time ran out), nothing beyond it is kept, and the read
// fails as too long. (The endless case moves the whole memory over the line: the slow one here.)
TEST_F(VadiReroriTest, ADumpIsCutAtTheCollectorsMemoryAndAtTheTimeLimit) {
  const QString dump = dumpFile(1000);
  QFile file(dump);
  file.open(QIODevice::ReadOnly);
  const QByteArray memory = file.readAll();
  // 9600 baud: the first block alone takes half a second.
  const struct {
    const char *name;
    QStringList options;
    int timeLimitMs;
    qsizetype delivered;
  } cases[] = {
      {"endless", {QStringLiteral("--endless")}, TVadiRerori::DumpTimeLimitMs, TVadiRerori::MemorySize},
      {"slow",
       {QStringLiteral("--endless"), QStringLiteral("--baud"), QStringLiteral("9600")},
       300,
       TVadiRerori::BlockSize},
  };
  for (const auto &c : cases) {
    timeLimitMs = c.timeLimitMs;
    test::SimProcess sim(simArgs(QStringList{QStringLiteral("--dump"), dump} + c.options));
    const CollectorRun result = run(sim.address());
    ASSERT_TRUE(result.delivered) << c.name;
    EXPECT_EQ(result.end, TDumpEnd::TooLong) << c.name;
    EXPECT_TRUE(result.failed) << c.name;
    QByteArray expected;
    while (expected.size() < c.delivered)
      expected += memory;
    expected.truncate(c.delivered);
    EXPECT_EQ(result.dump.size(), c.delivered) << c.name;
    EXPECT_TRUE(result.dump == expected) << c.name;
    EXPECT_EQ(
        result.log.count(QStringLiteral("Дамп слишком длинный: передача превысила объём памяти сборщика или время "
                                        "его чтения; чтение прервано.")),
        1)
        << c.name;
  }
}

TEST_F(VadiReroriTest, TheWriteRunSendsDepthAndErase) {
  const struct {
    int days;
    bool clear;
    const char *option;
    QStringList commands;
    QStringList answers;
    bool failed;
  } cases[] = {
      {6,
       true,
       nullptr,
       {QStringLiteral("rov+init=6"), QStringLiteral("rov+fmt")},
       {QStringLiteral("Задать глубину чтения в днях: 6"), QStringLiteral("Успешно."),
        QStringLiteral("Стереть данные в приборе"), QStringLiteral("Успешно.")},
       false},
      {0, false, nullptr, {}, {}, false},
      {3,
       false,
       "--no-answer",
       {QStringLiteral("rov+init=3")},
       {QStringLiteral("Задать глубину чтения в днях: 3"), QStringLiteral("Ошибка записи VadiRerori.")},
       true},
  };
  for (const auto &c : cases) {
    QFile::remove(logFile);
    test::SimProcess sim(simArgs(c.option ? QStringList{QLatin1String(c.option)} : QStringList{}));
    const CollectorRun result = run(sim.address(), true, c.days, c.clear);
    EXPECT_FALSE(result.delivered);
    EXPECT_EQ(result.commands, c.commands) << c.days;
    EXPECT_EQ(result.log, c.answers) << c.days;
    EXPECT_EQ(result.failed, c.failed) << c.days;
  }
}

} // namespace
