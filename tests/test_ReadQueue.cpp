// Reading a place: three simulated heat calculators on one pseudo-terminal bus (the third address
// has no meter behind it) and one meter without a line, read one after the other into a real
// database file.

#include "CounterRows.h"
#include "Options.h"
#include "ReadQueue.h"
#include "SimProcess.h"
#include "THeatCalculatorRead.h"
#include "TMeterTreeModel.h"
#include "TestSupport.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Records each simulated meter delivers: the current one, 3 daily, 4 hourly.
constexpr int RecordsPerMeter = 1 + 3 + 4;

// Reads simulated meters through a ReadQueue into a temporary database and checks the state of
// each entry, the stored rows and the totals. SetUp describes three meters on one line, of which
// addresses 1 and 2 answer, and loads them into a tree that gives the tests their order. The queue
// asks the fixture's factory for a read job per meter; the work then proceeds in the event loop
// that runToEnd spins. ReadingActive and the option globals are shared with the code under test
// and are reset after each test.
class ReadQueueTest : public ::testing::Test {
protected:
  void SetUp() override {
    LoadOptions(db);
    place = InsertPlace(db, QStringLiteral("Котельная"), 0);
    for (int address : {1, 2, 3}) {
      TCounterData meter;
      // The row has to exist first, since its identifier is needed to load the remaining fields.
      // The line settings are then changed in memory and written back by storeLine.
      meter.ID = InsertNewCounter(db, ctHeatCalculator, QStringLiteral("0"), place);
      LoadCounterRow(db, meter.ID, meter);
      meter.name = QStringLiteral("Узел %1").arg(address);
      meter.LineType = ltRS232;
      meter.comport = sim.address();
      meter.parity = prNone; // pseudo-terminals refuse even parity
      meter.address = uint8_t(address);
      test::storeLine(db, meter);
      db.UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET NAME = '%1' WHERE ID = %2").arg(meter.name).arg(meter.ID));
    }
    // The tree is filled from the database, so it must be loaded after the inserts. Sorting by
    // name puts the meters in the order of their addresses, on which the tests' indexes rely.
    tree.LoadCounterTree(db, TMeterTreeModel::lmAll);
    tree.SortByName();
  }
  void TearDown() override {
    // These globals outlive the fixture; a flag left set by a failed test would keep the next
    // test's queue waiting.
    ReadingActive = false;
    Opt = TOpt();
    ZRV2Opt = ZRV2ReadOpt = TZRV2Opt();
  }

  // Holds the meters known when SetUp loaded the tree. One inserted later by a test has to be
  // added to the list by hand.
  std::vector<TCounterData> placeMeters() const { return HeatCalculatorsBelow(tree, tree.FindNodeByID(place)); }

  // Runs the queue until it reports its end; `during` is called on every change of an entry.
  void runToEnd(const std::function<void(int row)> &during = {}) {
    QEventLoop loop;
    QObject::connect(&queue, &ReadQueue::finished, &loop, &QEventLoop::quit);
    QMetaObject::Connection watch;
    if (during)
      watch = QObject::connect(&queue, &ReadQueue::entryChanged, &loop, during);
    // Keeps a stuck read from hanging the test. Running out of time is no failure in itself; the
    // states checked afterwards reveal it.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // A queue that ended before the connection was made will not signal again, and the loop would
    // then wait out the full minute.
    if (queue.IsBusy())
      loop.exec();
    QObject::disconnect(watch);
  }

  std::vector<ReadQueue::State> states() const {
    std::vector<ReadQueue::State> result;
    for (const auto &entry : queue.Entries())
      result.push_back(entry->Status);
    return result;
  }
  int storedRows(int64_t meterId) {
    // Adds the current, daily and hourly rows of one meter. RDB$DATABASE is a system table with
    // one row, which makes the sum a single result.
    TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT (SELECT COUNT(*) FROM ZRV2REALDATA WHERE CID = %1) + "
                                                "(SELECT COUNT(*) FROM ZRV2DAYSDATA WHERE CID = %1) + "
                                                "(SELECT COUNT(*) FROM ZRV2HOURSDATA WHERE CID = %1) FROM RDB$DATABASE")
                                     .arg(meterId));
    const int n = q->Field(0).AsInteger();
    db.StopQuery();
    return n;
  }

  test::TempDatabase temp;
  TInterbaseDB &db = temp.db();
  // The simulator serves addresses 1 and 2, leaving 3 silent. Its 3 days and 4 hours must agree
  // with RecordsPerMeter: 1 + 3 + 4 = 8.
  test::SimProcess sim{{"meter", "--pty", "--bus", "1,2", "--number", "22000001", "--days", "3", "--hours", "4",
                        "--start", "2026-03-10T12:00"}};
  int64_t place = 0;
  TMeterTreeModel tree;
  // Owns the jobs, while the queue gets plain pointers. Being declared before the queue, it is
  // destroyed after it. Nothing is removed during a test, so its size tells how many reads were
  // prepared.
  std::vector<std::unique_ptr<THeatCalculatorRead>> jobs;
  ReadQueue queue{[this](TCounterData &meter) {
    jobs.push_back(std::make_unique<THeatCalculatorRead>(db, &meter));
    jobs.back()->SetTimeScale(0.05);
    jobs.back()->FirstBuild();
    return jobs.back().get();
  }};
};

TEST_F(ReadQueueTest, APlaceIsReadMeterByMeterWithEachOutcomeAndTheTotals) {
  std::vector<TCounterData> meters = placeMeters();
  ASSERT_EQ(meters.size(), 3u);
  TCounterData lineless;
  lineless.ID = InsertNewCounter(db, ctHeatCalculator, QStringLiteral("0"), place);
  LoadCounterRow(db, lineless.ID, lineless);
  // The line is cleared in this copy alone, which is what the queue receives; the database row is
  // not updated.
  lineless.LineType = 0;
  lineless.comport = QString();
  meters.push_back(lineless);

  // The meters share one bus, so two reads at once would disturb each other. The highest number
  // seen at any change must be 1.
  int mostReading = 0;
  queue.Add(meters);
  runToEnd([&](int) {
    const std::vector<ReadQueue::State> now = states();
    const int reading = int(std::count(now.begin(), now.end(), ReadQueue::Reading));
    mostReading = std::max(mostReading, reading);
  });

  EXPECT_EQ(mostReading, 1);
  EXPECT_EQ(states(),
            (std::vector<ReadQueue::State>{ReadQueue::Done, ReadQueue::Done, ReadQueue::Failed, ReadQueue::Skipped}));
  const auto &entries = queue.Entries();
  EXPECT_EQ(entries[0]->Stored, RecordsPerMeter);
  EXPECT_EQ(entries[1]->Stored, RecordsPerMeter);
  EXPECT_EQ(entries[2]->Stored, 0);
  EXPECT_EQ(entries[2]->Reason, QStringLiteral("нет ответа от прибора по адресу 3"));
  EXPECT_EQ(entries[3]->Reason, QStringLiteral("у прибора нет линии"));
  for (int k : {0, 1})
    EXPECT_EQ(storedRows(entries[size_t(k)]->Meter.ID), RecordsPerMeter);
  const ReadQueue::Totals totals = queue.Count();
  EXPECT_EQ(totals.Pending, 0);
  EXPECT_EQ(totals.Done, 2);
  EXPECT_EQ(totals.Failed, 1);
  EXPECT_EQ(totals.Skipped, 1);
  // Two meters answered with 8 records each, so 16; the failed and the skipped one add nothing.
  EXPECT_EQ(totals.Stored, 2 * RecordsPerMeter);
  EXPECT_FALSE(ReadingActive);
}

TEST_F(ReadQueueTest, StopEndsTheQueueAfterTheMeterBeingRead) {
  queue.Add(placeMeters());
  bool stopped = false;
  runToEnd([&](int row) {
    // Row 0 is already being read when the watch is connected, so this waits for a later change of
    // that entry. The flag is set before Stop, so that a change signalled from within it cannot
    // call it again.
    if (!stopped && row == 0 && queue.Entries()[0]->Status == ReadQueue::Reading) {
      stopped = true;
      queue.Stop();
    }
  });
  EXPECT_EQ(states(), (std::vector<ReadQueue::State>{ReadQueue::Done, ReadQueue::Stopped, ReadQueue::Stopped}));
  EXPECT_EQ(queue.Entries()[0]->Stored, RecordsPerMeter);
  EXPECT_EQ(storedRows(queue.Entries()[1]->Meter.ID), 0);
  // No job may be built for the meters that were stopped while waiting.
  EXPECT_EQ(jobs.size(), 1u);
}

TEST_F(ReadQueueTest, AMeterAddedDuringAReadWaitsForItAndIsNotQueuedTwice) {
  const std::vector<TCounterData> meters = placeMeters();
  queue.Add({meters[0]});
  ASSERT_EQ(states(), std::vector<ReadQueue::State>{ReadQueue::Reading});
  // The meter being read is dropped from this request and the new one is appended, leaving two
  // entries.
  queue.Add({meters[1], meters[0]});
  EXPECT_EQ(states(), (std::vector<ReadQueue::State>{ReadQueue::Reading, ReadQueue::Waiting}));
  runToEnd();
  EXPECT_EQ(states(), (std::vector<ReadQueue::State>{ReadQueue::Done, ReadQueue::Done}));
  EXPECT_EQ(storedRows(meters[1].ID), RecordsPerMeter);

  // A queue that came to its end starts a new list.
  queue.Add({meters[2]});
  runToEnd();
  // A single entry shows that the two finished ones are gone. It fails because nothing answers at
  // address 3.
  EXPECT_EQ(states(), std::vector<ReadQueue::State>{ReadQueue::Failed});
}

TEST_F(ReadQueueTest, AReadOfAnotherOwnerKeepsTheQueueWaitingUntilItEnds) {
  ReadingActive = true; // a collector's page, say
  queue.Add({placeMeters()[0]});
  EXPECT_EQ(states(), std::vector<ReadQueue::State>{ReadQueue::Waiting});
  ReadingActive = false;
  // The flag has to be down before this call, as the queue holds back while it is set.
  queue.StartNext();
  runToEnd();
  EXPECT_EQ(states(), std::vector<ReadQueue::State>{ReadQueue::Done});
}

} // namespace
