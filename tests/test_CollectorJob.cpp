// The collector job on real database files: dumps stored and replayed meter by meter through the
// same store as direct reads, collector reads and writes against zrv2sim's collector, damaged
// dumps, and a job destroyed while its replay runs.

#include "CounterRows.h"
#include "Options.h"
#include "SimProcess.h"
#include "TCollectorJob.h"
#include "THeatCalculatorRead.h"
#include "TLogThread.h"
#include "TVadiRerori.h"
#include "TestSupport.h"

#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The simulators' clock is set to this moment so that the dates in the expectations can be written
// out: three days of archive ending here run from 8 to 10 May 2026.
const QString Start = QStringLiteral("2026-05-10T12:00");

// Runs the simulator to its end and returns the file it wrote. The bytes are read before returning
// because the temporary directory, and the dump in it, goes away with `dir`. With one set of
// options the fixed start gives the dates the tests count on.
QByteArray makeDump(const QStringList &options) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("dump.bin"));
  QProcess sim;
  sim.start(test::programPath(QStringLiteral("zrv2sim")),
            QStringList{QStringLiteral("make-dump"), QStringLiteral("--start"), Start, QStringLiteral("--out"), path} +
                options);
  sim.waitForFinished();
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

// Gathers the first field of every row as trimmed text, so a query for several columns has to join
// them into one. An empty result gives an empty list. StopQuery ends the query before the caller
// opens another on the same database.
QStringList column(TCounterDB &db, const QString &select) {
  QStringList values;
  for (TIBSQL *q = db.SelectIBQuery(select); !q->Eof(); q->Next())
    values << q->Field(0).AsTrimString();
  db.StopQuery();
  return values;
}

// The query must yield at least one row, as COUNT(*) does even over an empty table, since first()
// may not be called on an empty list.
int count(TCounterDB &db, const QString &select) {
  return column(db, select).first().toInt();
}

// What the job's signals said during one run. `finished` stays false when the start was refused or
// the time ran out, so a test can tell a run that ended in failure from one that never ended.
struct Outcome {
  bool finished = false;
  bool failed = false;
  bool treeChanged = false;
  QStringList summaries;
};

// Runs `start` and the event loop until the job reports the end of its read.
Outcome follow(TCollectorJob &job, const std::function<bool()> &start) {
  // Declared before the loop, because the connected lambdas write into it by reference. The loop
  // is the context of those connections, so they are gone once it is destroyed on return.
  Outcome outcome;
  QEventLoop loop;
  QObject::connect(&job, &TCollectorJob::meterFinished, &loop,
                   [&](const QString &summary) { outcome.summaries << summary; });
  QObject::connect(&job, &TCollectorJob::meterTreeChanged, &loop, [&] { outcome.treeChanged = true; });
  QObject::connect(&job, &TCollectorJob::readFinished, &loop, [&](bool failed) {
    outcome.finished = true;
    outcome.failed = failed;
    loop.quit();
  });
  // A job that never reports its end stops the wait after a minute; `finished` is then still false
  // and the test fails instead of hanging.
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  // The job may report its end from inside start(), while the loop is not yet running and quit()
  // has no effect. Without the look at `finished` the loop would then sit out the whole minute.
  if (start() && !outcome.finished)
    loop.exec();
  return outcome;
}

// gtest builds a new fixture for each test, so each starts with its own database holding a single
// collector. The read options and the flag of a running read are global, though, and have to be
// put back or checked between tests.
class CollectorJobTest : public ::testing::Test {
protected:
  void SetUp() override {
    // All three kinds of record are read unless a test narrows this before it starts a job.
    ZRV2ReadOpt.Reads = rkCurrent | rkDays | rkHours;
    collector = newCollector(database);
  }
  void TearDown() override {
    // The options outlive the fixture: without this reset, one test's choice of archives would
    // carry over into whatever runs next in the same process.
    ZRV2ReadOpt = TZRV2Opt();
    // Whatever happened to the read, failures and early destruction included, the program must be
    // free for another one when the test is over.
    EXPECT_FALSE(ReadingActive);
  }
  // Takes the database as a parameter because several tests need a second collector in a base of
  // their own. The apostrophes in the name would end an SQL text literal if they went in as they
  // are; the dump tree test looks for the name unchanged.
  static TCounterData newCollector(test::TempDatabase &base) {
    TCounterData data;
    const int64_t id = InsertNewCounter(base.db(), ctCollector, QStringLiteral("0"), 0,
                                        QStringLiteral("Сборщик 'Север'"));
    LoadCounterRow(base.db(), id, data);
    return data;
  }
  // Puts the collector on `port` in its COUNTER row, which each run reads when it starts.
  void onPort(TCounterData &data, const QString &port) {
    db().UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET COMPORT='%1' WHERE ID=%2;").arg(port).arg(data.ID));
    // The copy in memory is kept equal to the row, so that it makes no difference which of the two
    // a job looks at.
    data.comport = port;
  }
  // The job lives just for this call: ImportDump starts the replay, follow() runs the event loop
  // until its end, and the job is destroyed on return. What tests check afterwards comes from the
  // outcome and the database.
  Outcome import(const QByteArray &dump, test::TempDatabase &base, TCounterData &owner, bool paced = false) {
    TCollectorJob job(base.db(), &owner);
    job.SetReplayPaced(paced);
    return follow(job, [&] { return job.ImportDump(dump); });
  }
  TInterbaseDB &db() { return database.db(); }
  // Counts a meter's records in one table through the owning COUNTER row. The number is compared
  // as text, so it has to be written just as that row holds it, leading zeros or their absence
  // included.
  int rows(const QString &table, const QString &number) {
    return count(db(), QStringLiteral("SELECT COUNT(*) FROM ") + table +
                           QStringLiteral(" t JOIN COUNTER c ON c.ID = t.CID WHERE c.NUMBER = '") + number +
                           QStringLiteral("'"));
  }

  test::TempDatabase database;
  TCounterData collector;
};

TEST_F(CollectorJobTest, EachHeatCalculatorOfADumpIsStoredOnceAndSummarised) {
  // Current values have no frames of their own here: two meters with 3 daily and 4 hourly frames
  // make 14 frames, yet 8 rows are expected for each meter, one current, three daily and four
  // hourly.
  const QByteArray dump = makeDump({QStringLiteral("--meters"), QStringLiteral("2"), QStringLiteral("--days"),
                                    QStringLiteral("3"), QStringLiteral("--hours"), QStringLiteral("4")});
  const Outcome first = import(dump, database, collector);
  ASSERT_TRUE(first.finished);
  EXPECT_FALSE(first.failed);
  EXPECT_TRUE(first.treeChanged);
  // From the earliest daily record to the current values.
  const QString earliest = QLocale().toString(QDate(2026, 5, 8), QLocale::ShortFormat);
  // Formatted with the default locale's short form, as the summaries are, so the comparison does
  // not depend on the machine's language settings.
  const QString latest = QLocale().toString(QDate(2026, 5, 10), QLocale::ShortFormat);
  const QStringList summaries = {QStringLiteral("0010000001 (%1 - %2)").arg(earliest, latest),
                                 QStringLiteral("0010000002 (%1 - %2)").arg(earliest, latest)};
  EXPECT_EQ(first.summaries, summaries);
  EXPECT_EQ(column(db(), QStringLiteral("SELECT ALLINFO FROM CLINFO WHERE BID = 1 ORDER BY ALLINFO")), summaries);
  for (const QString &number : {QStringLiteral("0010000001"), QStringLiteral("0010000002")}) {
    // The second meter's first frame ends the first run and is stored only by the second.
    EXPECT_EQ(rows(QStringLiteral("ZRV2REALDATA"), number), 1) << number.toStdString();
    EXPECT_EQ(rows(QStringLiteral("ZRV2DAYSDATA"), number), 3) << number.toStdString();
    EXPECT_EQ(rows(QStringLiteral("ZRV2HOURSDATA"), number), 4) << number.toStdString();
  }

  // The same bytes imported again (as after an import that was killed): replayed from the stored
  // copy, with one summary per meter still, and the same heat calculators.
  const Outcome second = import(dump, database, collector);
  EXPECT_FALSE(second.failed);
  // Both meters were added to the tree by the first import; finding them again must not announce a
  // change.
  EXPECT_FALSE(second.treeChanged);
  EXPECT_EQ(second.summaries, summaries);
  EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM COUNTER WHERE TYPE = 5")), 2);
  EXPECT_EQ(column(db(), QStringLiteral("SELECT BID FROM BIGDATA WHERE TYPE = 2 ORDER BY BID")),
            QStringList{QStringLiteral("1")});
  EXPECT_EQ(column(db(), QStringLiteral("SELECT ALLINFO FROM CLINFO ORDER BY ALLINFO")), summaries);

  // A different dump gets the next BID, and the first keeps its bytes.
  const Outcome other = import(dump.left(dump.size() / 2), database, collector);
  // Half of this dump is 7 of its 14 frames, which is exactly the first meter's share. No frame is
  // cut, so the import succeeds although the bytes differ from those stored before.
  EXPECT_FALSE(other.failed);
  EXPECT_EQ(column(db(), QStringLiteral("SELECT BID FROM BIGDATA WHERE TYPE = 2 ORDER BY BID")),
            (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
  TIBSQL *q = db().SelectIBQuery(QStringLiteral("SELECT BDATA FROM BIGDATA WHERE BID = 1 AND TYPE = 2"));
  EXPECT_EQ(q->Field(0).AsBytes(), dump);
  db().StopQuery();
  // The half dump holds nothing of the second meter, whose rows from the earlier imports must stay
  // as they were.
  EXPECT_EQ(rows(QStringLiteral("ZRV2DAYSDATA"), QStringLiteral("0010000002")), 3);

  // This job reads nothing from a line or a file; it fills the tree from the dumps already in the
  // database.
  TCollectorJob job(db(), &collector);
  job.BuildDumpTree();
  TDumpTreeModel &tree = job.DumpTree();
  // Newest first.
  ASSERT_EQ(tree.rowCount(), 2);
  EXPECT_EQ(tree.data(tree.index(0, 0), TDumpTreeModel::BidRole).toLongLong(), 2);
  // With the newest dump in row 0, the first one, BID 1, is in row 1. Its children are the meters'
  // summaries in the order they were delivered.
  const QModelIndex dumpNode = tree.index(1, 0);
  EXPECT_TRUE(tree.data(dumpNode).toString().startsWith(QStringLiteral("Обработка данных прибора Сборщик 'Север' ")));
  EXPECT_EQ(tree.data(dumpNode, TDumpTreeModel::BidRole).toLongLong(), 1);
  ASSERT_EQ(tree.rowCount(dumpNode), 2);
  EXPECT_EQ(tree.data(tree.index(1, 0, dumpNode)).toString(), summaries[1]);
}

// The archive comes newest first; the summary still reads from the earliest to the latest day.
TEST_F(CollectorJobTest, TheSummaryNamesTheEarliestAndLatestDateDelivered) {
  // With daily records alone, neither end of the date range can come from a current record; both
  // must be found among the archive's dates.
  ZRV2ReadOpt.Reads = rkDays;
  const Outcome outcome = import(
      makeDump({QStringLiteral("--days"), QStringLiteral("3"), QStringLiteral("--hours"), QStringLiteral("0")}),
      database, collector);
  const QLocale locale;
  EXPECT_EQ(outcome.summaries, QStringList{QStringLiteral("0010000001 (%1 - %2)")
                                               .arg(locale.toString(QDate(2026, 5, 8), QLocale::ShortFormat),
                                                    locale.toString(QDate(2026, 5, 10), QLocale::ShortFormat))});
}

// A heat calculator met first in a dump is named so that the operator can find it, takes the energy
// unit its records name, and the end of its replay names it in the log.
TEST_F(CollectorJobTest, AnImportedMeterIsNamedByItsNumberAndTakesItsEnergyUnit) {
  // The simulator's word for the unit, and the unit that must end up in the meter's COUNTER row.
  const struct {
    const char *energy;
    TEnergyType unit;
  } cases[] = {{"gj", etGj}, {"mwh", etMWh}, {"gcal", etGk}};
  for (const auto &c : cases) {
    // Every case imports the same meter number. In a shared database the second case would find
    // the meter made by the first, with its unit already set, and would no longer test a meter met
    // for the first time.
    test::TempDatabase base;
    TCounterData owner = newCollector(base);
    test::LogCapture log;
    const Outcome outcome = import(makeDump({QStringLiteral("--days"), QStringLiteral("1"), QStringLiteral("--hours"),
                                             QStringLiteral("0"), QStringLiteral("--energy"), QLatin1String(c.energy)}),
                                   base, owner);
    ASSERT_TRUE(outcome.finished) << c.energy;
    // Log lines reach the capture by way of the log thread, so they may be looked at only after it
    // has caught up.
    LogThread->WaitUntilShown();
    TCounterData meter;
    meter.number = QStringLiteral("0010000001");
    // False is not a failed search here: it is the answer for a meter that was already there, and
    // the search has filled in the name and ID used below.
    EXPECT_FALSE(FindCounterByNumber(meter, base.db(), owner)) << c.energy;
    EXPECT_EQ(meter.name, QStringLiteral("ЗРВ-2К 0010000001")) << c.energy;
    TCounterData stored;
    LoadCounterRow(base.db(), meter.ID, stored);
    EXPECT_EQ(stored.EType, c.unit) << c.energy;
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Окончено чтение данных по прибору \"ЗРВ-2К 0010000001\".")))
        << log.lines().join('\n').toStdString();
  }
}

TEST_F(CollectorJobTest, DamagedDumpsEndCleanlyWithWhatCouldBeStored) {
  const QByteArray dump = makeDump({QStringLiteral("--meters"), QStringLiteral("2"), QStringLiteral("--days"),
                                    QStringLiteral("2"), QStringLiteral("--hours"), QStringLiteral("2")});
  // Two meters with 2 daily and 2 hourly frames each make 8 frames: 0 to 3 are A's, 4 to 7 are
  // B's.
  const qsizetype frame = dump.size() / 8; // every frame of this dump has the same length
  // A's first daily frame without a date, marked as an hourly frame: a run that starts on it can
  // use nothing and must not start there again.
  QByteArray undated = dump.left(frame);
  undated[0] = char(0x69);
  for (int k = 21; k < 25; ++k)
    undated[k] = 0;
  // The sum is made anew so that the missing date is the frame's sole defect; with the old sum it
  // would be dropped as damaged. It runs modulo 256 from byte 4 up to the checksum's place, so the
  // changed byte 0 does not enter it.
  uint8_t checksum = 0;
  for (qsizetype k = 4; k < frame - 2; ++k)
    checksum = uint8_t(checksum + uint8_t(undated[k]));
  undated[frame - 2] = char(checksum);
  const QByteArray meterA = dump.left(4 * frame);
  const QByteArray meterB = dump.mid(4 * frame);
  QByteArray badChecksum = dump;
  // The checksum is the last byte but one of a frame, so this is the one of frame 1, A's second
  // daily frame. An inverted byte always differs from the original, so the frame cannot still
  // pass.
  badChecksum[2 * frame - 2] = char(~badChecksum[2 * frame - 2]);
  // Stored rows are written as A's plus B's. A whole meter gives 5: one current, two daily, two
  // hourly. The cut dump loses B's last hourly frame, hence 5 + 4; the flipped checksum loses A's
  // second daily frame, hence 4 + 5. An undated frame has a correct checksum, so it adds no row
  // but does not make the import fail.
  const struct {
    const char *name;
    QByteArray dump;
    int bigdataRows;
    int clinfoRows;
    int storedRows;
    bool failed;
    // Null where no particular log line is expected.
    const char *says;
  } cases[] = {
      {"nine bytes", dump.left(9), 0, 0, 0, true, "В файле нет ни одного целого кадра данных: он не сохранён."},
      {"no frames", QByteArray(300, char(0x33)), 0, 0, 0, true,
       "В файле нет ни одного целого кадра данных: он не сохранён."},
      {"cut in B's hourly archive", dump.left(dump.size() - frame / 2), 1, 2, 5 + 4, true,
       "Пропущено повреждённых кадров дампа: 1"},
      // Every other frame is still replayed, B's included.
      {"a checksum flipped in A's second frame", badChecksum, 1, 2, 4 + 5, true,
       "Пропущено повреждённых кадров дампа: 1"},
      {"an undated frame first", undated + dump, 1, 2, 5 + 5, false, nullptr},
      {"an undated frame between the meters", meterA + undated + meterB, 1, 2, 5 + 5, false, nullptr},
  };
  for (const auto &c : cases) {
    // The counts below take in whole tables, so each case needs a database that holds nothing from
    // the others.
    test::TempDatabase base;
    TCounterData owner = newCollector(base);
    test::LogCapture log;
    const Outcome outcome = import(c.dump, base, owner);
    EXPECT_TRUE(outcome.finished) << c.name;
    EXPECT_EQ(outcome.failed, c.failed) << c.name;
    LogThread->WaitUntilShown();
    if (c.says) {
      EXPECT_TRUE(log.lines().contains(QString::fromUtf8(c.says))) << c.name << "\n"
                                                                   << log.lines().join('\n').toStdString();
    }
    EXPECT_EQ(count(base.db(), QStringLiteral("SELECT COUNT(*) FROM BIGDATA")), c.bigdataRows) << c.name;
    EXPECT_EQ(count(base.db(), QStringLiteral("SELECT COUNT(*) FROM CLINFO")), c.clinfoRows) << c.name;
    const int stored = count(base.db(), QStringLiteral("SELECT COUNT(*) FROM ZRV2REALDATA")) +
                       count(base.db(), QStringLiteral("SELECT COUNT(*) FROM ZRV2DAYSDATA")) +
                       count(base.db(), QStringLiteral("SELECT COUNT(*) FROM ZRV2HOURSDATA"));
    EXPECT_EQ(stored, c.storedRows) << c.name;
    EXPECT_FALSE(ReadingActive) << c.name;
  }
}

TEST_F(CollectorJobTest, ArchivesNotReadAreSkippedAndEachMeterIsSummarisedOnce) {
  // `damagedHour`: a byte of meter A's hourly frame of that index (from 0) is flipped. The frame is
  // skipped and counted, and never read as a current record of its own meter or of a new one.
  const struct {
    uint8_t reads;
    int current, daily, hourly;
    // Index -1 leaves the dump whole, so the undamaged cases can omit the field.
    int damagedHour = -1;
  } cases[] = {{rkCurrent, 1, 0, 0},
               {rkCurrent | rkDays, 1, 3, 0},
               {rkCurrent | rkHours, 1, 0, 3},
               {rkHours, 0, 0, 3},
               {rkCurrent | rkDays, 1, 3, 0, 0},
               {rkCurrent | rkDays, 1, 3, 0, 1},
               {rkCurrent | rkDays, 1, 3, 0, 2},
               {rkCurrent, 1, 0, 0, 1}};
  // The cases share one database, so each takes two numbers of its own: 20000001 and 20000002,
  // then 20000003 and 20000004. Otherwise a case could pass on rows stored by an earlier one.
  uint32_t first = 20000001;
  for (const auto &c : cases) {
    ZRV2ReadOpt.Reads = c.reads;
    QByteArray dump = makeDump({QStringLiteral("--meters"), QStringLiteral("2"), QStringLiteral("--days"),
                                QStringLiteral("3"), QStringLiteral("--hours"), QStringLiteral("3"),
                                QStringLiteral("--number"), QString::number(first)});
    // Two meters with 3 daily and 3 hourly frames make 12.
    const qsizetype frame = dump.size() / 12; // every frame of this dump has the same length
    // A's daily frames are 0 to 2, so hourly frame h is frame 3 + h of the dump: for h = 1 the
    // byte in the middle of frame 4 is changed. XOR with a value other than zero always alters the
    // byte.
    if (c.damagedHour >= 0)
      dump[(3 + c.damagedHour) * frame + frame / 2] ^= char(0x5A);
    const Outcome outcome = import(dump, database, collector);
    // Damage counts as a failure even when the hourly archive was not asked for: what was wanted
    // is stored, but the operator still learns that the dump is not whole.
    EXPECT_EQ(outcome.failed, c.damagedHour >= 0) << int(c.reads) << " " << c.damagedHour;
    EXPECT_EQ(outcome.summaries.size(), 2) << int(c.reads) << " " << c.damagedHour;
    for (const uint32_t number : {first, first + 1}) {
      const QString text = SerialToText(int32_t(number));
      EXPECT_EQ(rows(QStringLiteral("ZRV2REALDATA"), text), c.current) << int(c.reads) << " " << c.damagedHour;
      EXPECT_EQ(rows(QStringLiteral("ZRV2DAYSDATA"), text), c.daily) << int(c.reads) << " " << c.damagedHour;
      EXPECT_EQ(rows(QStringLiteral("ZRV2HOURSDATA"), text), c.hourly) << int(c.reads) << " " << c.damagedHour;
    }
    first += 2;
  }
}

TEST_F(CollectorJobTest, AMeterNumberTypedWithoutLeadingZerosIsTheDumpsMeter) {
  // The dump's meter is 0010000001 in the ten-digit form. Matching has to go by the value, or the
  // import would add a second heat calculator beside this one.
  InsertNewCounter(db(), ctHeatCalculator, QStringLiteral("10000001"), 0);
  const Outcome outcome = import(
      makeDump({QStringLiteral("--days"), QStringLiteral("3"), QStringLiteral("--hours"), QStringLiteral("2")}),
      database, collector);
  EXPECT_FALSE(outcome.failed);
  EXPECT_FALSE(outcome.treeChanged);
  EXPECT_EQ(outcome.summaries.size(), 1);
  EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM COUNTER WHERE TYPE = 5")), 1);
  // The records hang on the row as the operator typed it; its number is not rewritten to the long
  // form, so the counts ask for the short one.
  EXPECT_EQ(rows(QStringLiteral("ZRV2REALDATA"), QStringLiteral("10000001")), 1);
  EXPECT_EQ(rows(QStringLiteral("ZRV2DAYSDATA"), QStringLiteral("10000001")), 3);
  EXPECT_EQ(rows(QStringLiteral("ZRV2HOURSDATA"), QStringLiteral("10000001")), 2);
}

TEST_F(CollectorJobTest, ADumpTheCollectorBrokeOffIsStoredMarkedAndTheReadFails) {
  // 108-byte frames, five a meter: the pause falls after B's first frame.
  test::SimProcess sim({QStringLiteral("collector"), QStringLiteral("--pty"), QStringLiteral("--meters"),
                        QStringLiteral("2"), QStringLiteral("--days"), QStringLiteral("3"), QStringLiteral("--hours"),
                        QStringLiteral("2"), QStringLiteral("--pause-at"), QStringLiteral("648")});
  // The simulator's port is known only once it runs, so the collector gets it here, before the job
  // starts.
  onPort(collector, sim.address());
  TCollectorJob job(db(), &collector);
  job.SetTimeScale(0.05);
  const Outcome outcome = follow(job, [&] { return job.ReadData(); });
  EXPECT_TRUE(outcome.failed);
  // B is summarised too, although only one of its frames arrived.
  EXPECT_EQ(outcome.summaries.size(), 2);
  EXPECT_EQ(rows(QStringLiteral("ZRV2DAYSDATA"), QStringLiteral("0010000001")), 3);
  // 648 bytes are 6 frames of 108: all five of A's and B's first daily one, which gives B a single
  // day.
  EXPECT_EQ(rows(QStringLiteral("ZRV2DAYSDATA"), QStringLiteral("0010000002")), 1);
  EXPECT_EQ(column(db(), QStringLiteral("SELECT OCTET_LENGTH(BDATA) FROM BIGDATA")),
            QStringList{QStringLiteral("648")});
  // Built again from the database, so the mark checked below is one that was stored with the dump
  // and not just remembered by the read.
  job.BuildDumpTree();
  ASSERT_EQ(job.DumpTree().rowCount(), 1);
  EXPECT_TRUE(job.DumpTree().data(job.DumpTree().index(0, 0)).toString().endsWith(QStringLiteral(" (неполный)")));
}

// A collector that never ends its dump: what is stored stops at the collector's memory size,
// marked as incomplete, and none of it goes into a meter; the read fails and frees the program.
TEST_F(CollectorJobTest, ADumpLongerThanTheCollectorsMemoryIsStoredCutAndMarkedButNotReplayed) {
  test::SimProcess sim({QStringLiteral("collector"), QStringLiteral("--pty"), QStringLiteral("--days"),
                        QStringLiteral("3"), QStringLiteral("--hours"), QStringLiteral("2"),
                        QStringLiteral("--endless")});
  onPort(collector, sim.address());
  TCollectorJob job(db(), &collector);
  test::LogCapture log;
  const Outcome outcome = follow(job, [&] { return job.ReadData(); });
  ASSERT_TRUE(outcome.finished);
  EXPECT_TRUE(outcome.failed);
  EXPECT_TRUE(job.FailureReason().startsWith(QStringLiteral("Дамп слишком длинный")))
      << job.FailureReason().toStdString();
  // The stored size is exactly the limit: the part received up to there is kept, and the rest is
  // left out.
  EXPECT_EQ(column(db(), QStringLiteral("SELECT OCTET_LENGTH(BDATA) FROM BIGDATA")),
            QStringList{QString::number(TVadiRerori::MemorySize)});
  // Without a replay there is no meter to summarise and no reading to store, unlike a dump that
  // merely broke off, whose whole frames are used.
  EXPECT_TRUE(outcome.summaries.isEmpty());
  EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM ZRV2REALDATA")) +
                count(db(), QStringLiteral("SELECT COUNT(*) FROM ZRV2DAYSDATA")),
            0);
  // The tree is not built by this test: the read itself has put the dump there.
  ASSERT_EQ(job.DumpTree().rowCount(), 1);
  EXPECT_TRUE(job.DumpTree().data(job.DumpTree().index(0, 0)).toString().endsWith(QStringLiteral(" (неполный)")));
  LogThread->WaitUntilShown();
  EXPECT_TRUE(
      log.lines().contains(QStringLiteral("Дамп не обработан; его можно обработать повторно из списка дампов.")));
}

TEST_F(CollectorJobTest, ACollectedDumpStoresTheRowsOfADirectRead) {
  // The operator's collector holds no current values, so both sides read the archives.
  ZRV2ReadOpt.Reads = rkDays | rkHours;
  // Both sides get the same archive lengths and the same clock, so that the single meters and the
  // collector's meters hold the same records and the rows can be compared one for one.
  const QStringList archive = {QStringLiteral("--days"), QStringLiteral("3"),       QStringLiteral("--hours"),
                               QStringLiteral("5"),      QStringLiteral("--start"), Start};
  // The direct reads go into a database of their own, so that they can be set against the
  // collector's rows instead of mixing with them.
  test::TempDatabase direct;
  // These are the numbers the simulated collector gives its first two meters, 0010000001 and
  // 0010000002 in the long form.
  for (const uint32_t number : {10000001u, 10000002u}) {
    test::SimProcess meterSim(QStringList{QStringLiteral("meter"), QStringLiteral("--pty"), QStringLiteral("--address"),
                                          QStringLiteral("5"), QStringLiteral("--number"), QString::number(number)} +
                              archive);
    TCounterData meter;
    const int64_t id = InsertNewCounter(direct.db(), ctHeatCalculator, SerialToText(int32_t(number)), 0);
    LoadCounterRow(direct.db(), id, meter);
    meter.comport = meterSim.address();
    meter.parity = prNone;
    meter.databits = dbEight;
    meter.boudrate = br9600;
    meter.address = 5;
    // The line settings made above exist only in memory until they are written to the meter's row
    // here, ahead of the read that needs them.
    test::storeLine(direct.db(), meter);
    THeatCalculatorRead read(direct.db(), &meter);
    read.SetTimeScale(0.05);
    read.FirstBuild();
    QEventLoop loop;
    QObject::connect(&read, &THeatCalculatorRead::readFinished, &loop, &QEventLoop::quit);
    // This loop has no time limit, so a refused start must leave the test here and not go on to
    // wait for an end that would not come.
    ASSERT_TRUE(read.ReadData());
    loop.exec();
  }

  test::SimProcess collectorSim(QStringList{QStringLiteral("collector"), QStringLiteral("--pty"),
                                            QStringLiteral("--meters"), QStringLiteral("2")} +
                                archive);
  onPort(collector, collectorSim.address());
  TCollectorJob job(db(), &collector);
  job.SetTimeScale(0.05);
  // One transfer brings both meters, so a single dump must be stored, not one for each meter.
  int dumps = 0;
  QObject::connect(&job, &TCollectorJob::dumpStored, [&] { ++dumps; });
  const Outcome outcome = follow(job, [&] { return job.ReadData(); });
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(dumps, 1);
  EXPECT_EQ(outcome.summaries.size(), 2);
  for (const QString &table : {QStringLiteral("ZRV2DAYSDATA"), QStringLiteral("ZRV2HOURSDATA")}) {
    const QStringList expected = test::readingRows(direct.db(), table);
    // Two meters with 3 days make 6 rows, with 5 hours 10. Without this check two empty tables
    // would compare as equal.
    EXPECT_EQ(expected.size(), table == QLatin1String("ZRV2DAYSDATA") ? 6 : 10);
    EXPECT_EQ(test::readingRows(db(), table), expected) << table.toStdString();
  }
  // The three values are joined because column() returns only the first field. The order goes by
  // the meter's number, since IDs need not agree between the two databases.
  const QString columns = QStringLiteral(
      "SELECT f.TABLETYPE || ' ' || f.NUM || ' ' || f.RAZR FROM FIELDINFO f JOIN COUNTER c "
      "ON c.ID = f.CID ORDER BY c.NUMBER, f.TABLETYPE, f.NUM");
  EXPECT_EQ(column(db(), columns), column(direct.db(), columns));
}

TEST_F(CollectorJobTest, PacedAndUnpacedReplaysStoreTheSameRows) {
  const QByteArray dump = makeDump({QStringLiteral("--meters"), QStringLiteral("2"), QStringLiteral("--days"),
                                    QStringLiteral("3"), QStringLiteral("--hours"), QStringLiteral("3")});
  EXPECT_FALSE(import(dump, database, collector, false).failed);
  // The paced replay needs an empty database: in the first one its rows would already be there and
  // the comparison would prove nothing.
  test::TempDatabase paced;
  TCounterData pacedCollector = newCollector(paced);
  EXPECT_FALSE(import(dump, paced, pacedCollector, true).failed);
  for (const QString &table :
       {QStringLiteral("ZRV2REALDATA"), QStringLiteral("ZRV2DAYSDATA"), QStringLiteral("ZRV2HOURSDATA")}) {
    const QStringList unpacedRows = test::readingRows(db(), table);
    // Guards against a comparison of two empty lists, which would pass without either replay
    // having stored anything.
    EXPECT_FALSE(unpacedRows.isEmpty());
    EXPECT_EQ(test::readingRows(paced.db(), table), unpacedRows) << table.toStdString();
  }
}

// An unpaced replay hands its records over in batches; the rows, the progress and the event log
// come as from a replay record by record, in the same order. Without hourly frames the daily pass
// runs on into the next meter's frames, so the stop at the next meter falls inside a batch.
TEST_F(CollectorJobTest, ABatchedReplayDeliversWhatARecordByRecordReplayDelivers) {
  // All that can be observed from outside during one replay, kept in order of arrival so that the
  // two ways of delivery can be compared line by line.
  struct Replay {
    Outcome outcome;
    QStringList progress;
    QStringList log;
  };
  // The log capture is set up before the job so that it takes in the job's first lines too. Apart
  // from `paced`, both replays run with the same settings.
  const auto replay = [&](const QByteArray &dump, test::TempDatabase &base, TCounterData &owner, bool paced) {
    Replay result;
    test::LogCapture log;
    TCollectorJob job(base.db(), &owner);
    job.SetReplayPaced(paced);
    job.SetTimeScale(0.01);
    // One line for each stored record, with meter number, table and time, so a record that is
    // missing, doubled or out of place shows up in the comparison.
    QObject::connect(&job, &TCollectorJob::recordStored,
                     [&](const QString &number, uint16_t table, const QDateTime &stamp) {
                       result.progress << number + QLatin1Char(' ') + QString::number(table) + QLatin1Char(' ') +
                                              stamp.toString(Qt::ISODate);
                     });
    result.outcome = follow(job, [&] { return job.ImportDump(dump); });
    LogThread->WaitUntilShown();
    result.log = log.lines();
    return result;
  };
  // With 70 hours each meter's daily frames are followed by its hourly ones; with 0 the next
  // meter's daily frames follow directly, which is the case where a batch can reach past the meter
  // being read.
  for (const int hours : {70, 0}) {
    const QByteArray dump = makeDump({QStringLiteral("--meters"), QStringLiteral("2"), QStringLiteral("--days"),
                                      QStringLiteral("60"), QStringLiteral("--hours"), QString::number(hours)});
    test::TempDatabase batchedBase, pacedBase;
    TCounterData batchedCollector = newCollector(batchedBase), pacedCollector = newCollector(pacedBase);
    const Replay batched = replay(dump, batchedBase, batchedCollector, false);
    const Replay oneByOne = replay(dump, pacedBase, pacedCollector, true);
    EXPECT_FALSE(batched.outcome.failed) << hours;
    EXPECT_EQ(batched.outcome.summaries, oneByOne.outcome.summaries) << hours;
    // Each of the two meters reports one current record, 60 daily ones and its hourly ones: 262
    // lines with 70 hours, 122 with none. The count also shows that the lists compared below are
    // not empty.
    EXPECT_EQ(batched.progress.size(), 2 * (1 + 60 + hours));
    // Joined, so that a difference shows as text.
    EXPECT_EQ(batched.progress.join('\n').toStdString(), oneByOne.progress.join('\n').toStdString()) << hours;
    EXPECT_EQ(batched.log.join('\n').toStdString(), oneByOne.log.join('\n').toStdString()) << hours;
    for (const QString &table :
         {QStringLiteral("ZRV2REALDATA"), QStringLiteral("ZRV2DAYSDATA"), QStringLiteral("ZRV2HOURSDATA")})
      EXPECT_EQ(test::readingRows(batchedBase.db(), table), test::readingRows(pacedBase.db(), table))
          << table.toStdString() << " " << hours;
  }
}

TEST_F(CollectorJobTest, AJobDestroyedMidReplayLetsItsReaderEndAlone) {
  const QByteArray dump = makeDump({QStringLiteral("--meters"), QStringLiteral("3"), QStringLiteral("--days"),
                                    QStringLiteral("20"), QStringLiteral("--hours"), QStringLiteral("20")});
  // On the heap, so that the test can destroy the job at a chosen moment while its replay is still
  // under way.
  auto job = std::make_unique<TCollectorJob>(db(), &collector);
  QEventLoop loop;
  // The first stored record ends the wait. With three meters of 40 archive frames each, the replay
  // is then far from its end.
  QObject::connect(job.get(), &TCollectorJob::recordStored, &loop, &QEventLoop::quit);
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  ASSERT_TRUE(job->ImportDump(dump));
  loop.exec();
  // The reader outlives the job, so the pointer is taken while the job can still name it. After
  // the job is gone it serves only for the destroyed signal, connected before the reset so that
  // the reader's end cannot be missed.
  const TAbstructCounter *reader = job->RunningReader();
  ASSERT_NE(reader, nullptr);
  bool ended = false;
  QObject::connect(reader, &QObject::destroyed, &loop, [&] {
    ended = true;
    loop.quit();
  });
  job.reset();
  // The program is free as soon as the job is gone, without waiting for the abandoned reader.
  EXPECT_FALSE(ReadingActive);
  // Counted after the destruction and before the loop runs again: any row the reader still stored
  // while ending would make the later count larger.
  const int storedAtDestruction = count(db(), QStringLiteral("SELECT COUNT(*) FROM ZRV2DAYSDATA"));
  // Ends when the reader is destroyed. The 30-second timer started above is still pending if the
  // first wait was short, and bounds this one as well.
  loop.exec();
  EXPECT_TRUE(ended);
  EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM ZRV2DAYSDATA")), storedAtDestruction);
  // Summaries belong to meters read to their end, and the replay was broken off before the first
  // was done.
  EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM CLINFO")), 0);
}

TEST_F(CollectorJobTest, AnUnansweringCollectorStoresNothingAndFreesTheProgram) {
  test::SimProcess sim({QStringLiteral("collector"), QStringLiteral("--pty"), QStringLiteral("--no-answer")});
  onPort(collector, sim.address());
  TCollectorJob job(db(), &collector);
  test::LogCapture log;
  // The second job is tried inside the start function because at that point the first has begun
  // its read and cannot have given up on the silent collector yet. The first job's own answer is
  // returned, so follow() still waits for its end.
  const Outcome outcome = follow(job, [&] {
    const bool started = job.ReadData();
    // Only one read at a time in the whole program.
    TCollectorJob other(db(), &collector);
    EXPECT_FALSE(other.ReadData());
    EXPECT_FALSE(other.WriteInfo(true, 0));
    return started;
  });
  EXPECT_TRUE(outcome.finished);
  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM BIGDATA")), 0);
  EXPECT_EQ(job.State().Picture(), QStringLiteral("ONERROR"));
  LogThread->WaitUntilShown();
  // One line for each refused attempt, the read and the write.
  EXPECT_EQ(log.lines().count(QStringLiteral("Идет чтение другого счетчика.")), 2);
}

TEST_F(CollectorJobTest, TheWriteRunSendsTheDepthPlusOneAndTheErase) {
  QTemporaryDir dir;
  const QString commands = dir.filePath(QStringLiteral("commands.log"));
  test::SimProcess sim({QStringLiteral("collector"), QStringLiteral("--pty"), QStringLiteral("--log"), commands});
  onPort(collector, sim.address());
  TCollectorJob job(db(), &collector);
  QEventLoop loop;
  // Starts as true, so a writeFinished that reports no failure is needed to turn it; a failed
  // write is caught by the check after the loop.
  bool failed = true;
  QObject::connect(&job, &TCollectorJob::writeFinished, &loop, [&](bool writeFailed) {
    failed = writeFailed;
    loop.quit();
  });
  ASSERT_TRUE(job.WriteInfo(true, 5));
  // The state and the global flag change within WriteInfo itself, before the event loop has run,
  // so no other job can slip in between.
  EXPECT_EQ(job.State().FOffOnReal(), TReadingState::acWriting);
  EXPECT_TRUE(ReadingActive);
  loop.exec();
  EXPECT_FALSE(failed);
  QFile file(commands);
  file.open(QIODevice::ReadOnly);
  // A depth of 5 goes out as 6, followed by the erase asked for with `true`. Comparing the whole
  // file also shows the order and that no other command was logged.
  EXPECT_EQ(file.readAll(), QByteArray("rov+init=6\nrov+fmt\n"));
}

} // namespace
