#include "TLogThread.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(TLogThread, FlattensLineBreaksKeepingTheLength) {
  EXPECT_EQ(FlattenLogLine(QStringLiteral("a\r\nb")), QStringLiteral("a..b"));
  test::LogCapture log;
  LogAdd(QStringLiteral("a\r\nb"));
  LogAdd(QString());
  EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("a..b"), QString()}));
}

TEST(TLogThread, EntriesCarryTheTimeStampOfDisplay) {
  const QDateTime moment(QDate(2026, 3, 7), QTime(9, 5, 0));
  EXPECT_EQ(TimeStampText(moment), QStringLiteral("2026.03.07  09:05:00"));
  EXPECT_EQ(LogEntryText(QString(), moment), QStringLiteral("[2026.03.07  09:05:00]  "));
}

// Producers on several threads: every line appears exactly once, and each producer's lines keep
// their order.
TEST(TLogThread, NoLineIsLostOrDuplicatedAcrossThreads) {
  test::LogCapture log;
  constexpr int kThreads = 4, kLines = 500;
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t)
    producers.emplace_back([t] {
      for (int i = 0; i < kLines; ++i)
        LogAdd(QStringLiteral("%1:%2").arg(t).arg(i));
    });
  for (auto &p : producers)
    p.join();
  const QStringList lines = log.lines();
  ASSERT_EQ(lines.size(), kThreads * kLines);
  std::vector<int> next(kThreads, 0);
  for (const QString &line : lines) {
    const int t = line.section(QLatin1Char(':'), 0, 0).toInt();
    EXPECT_EQ(line.section(QLatin1Char(':'), 1).toInt(), next[size_t(t)]++);
  }
}

// Producers keep adding while the log is created, taken away and freed again and again: a line
// reaches the log it found or none, and nothing is inside a log once it has been taken away (a
// fault here shows as a crash, or under the thread sanitizer as a race on the log's pointer).
TEST(TLogThread, ALogTakenAwayWhileLinesAreAddedIsNoLongerReached) {
  std::atomic<bool> done{false};
  std::atomic<int> added{0};
  std::vector<std::thread> producers;
  for (int t = 0; t < 2; ++t)
    producers.emplace_back([&] {
      while (!done) {
        LogAdd(QStringLiteral("line"));
        ++added;
      }
    });
  qsizetype shown = 0;
  for (int round = 0; round < 50; ++round) {
    test::LogCapture log;
    shown += log.lines().size();
  }
  done = true;
  for (auto &p : producers)
    p.join();
  EXPECT_LE(shown, added.load());
  LogAdd(QStringLiteral("no log: nothing happens"));
}

// A display that must be called on the main thread: the log thread waits while the main thread
// shows the entry, and nothing blocks the producers.
class MainThreadSink : public LogSink {
public:
  void ShowEntry(const QString &entry) override {
    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    entries << entry;
  }
  QStringList entries;
};

TEST(TLogThread, ShowsOnTheMainThreadWhenTheDisplayAsksForIt) {
  MainThreadSink sink;
  QObject context;
  TLogThread *log = TLogThread::Create(&sink, &context);
  std::thread producer([log] { log->Add(QStringLiteral("from a reader")); });
  producer.join();
  log->Add(QStringLiteral("from main"));
  QElapsedTimer waited;
  waited.start();
  while (sink.entries.size() < 2 && waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  ASSERT_EQ(sink.entries.size(), 2);
  EXPECT_TRUE(sink.entries[0].endsWith(QLatin1String("]  from a reader")));
  log->RequestStop();
  log->wait();
  delete log;
}

} // namespace
