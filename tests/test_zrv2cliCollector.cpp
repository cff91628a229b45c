// zrv2cli's collector commands as programs against zrv2sim's collector and real database files:
// collect, import-dump, dumps and collector-setup, with their exit codes and Ctrl-C.

#include "CounterRows.h"
#include "SimProcess.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

using CliRun = test::ProgramRun;

// Every row of the select, its values but those of the `skipped` columns joined by "|".
QStringList rowsOf(TCounterDB &db, const QString &select, const QStringList &skipped = {}) {
  QStringList rows;
  TIBSQL *q = db.SelectIBQuery(select);
  QList<int> skippedIndexes;
  // The names are turned into column indexes once, before the loop, so that each row only has to
  // compare numbers.
  for (const QString &name : skipped)
    skippedIndexes << q->FieldIndex(name);
  // The cursor already stands on the first row when the select returns, so Eof is tested before
  // the first Next, and a select without rows gives an empty list.
  for (; !q->Eof(); q->Next()) {
    QStringList values;
    for (int k = 0; k < q->FieldCount(); ++k)
      if (!skippedIndexes.contains(k))
        values << q->Field(k).AsString();
    rows << values.join(QLatin1Char('|'));
  }
  // The query belongs to the database object and q is not used after this call; all values have
  // been copied into the list by now.
  db.StopQuery();
  return rows;
}

// The select must return at least one row, as first() needs one. A plain COUNT(*) does even for an
// empty table, and then the result is 0.
int countOf(TCounterDB &db, const QString &select) {
  return rowsOf(db, select).first().toInt();
}

// What an import leaves in the database, its meters named by number rather than by key (the keys
// of rows lost with a killed transaction are not used again).
QStringList importedState(TCounterDB &db) {
  // One flat list, filled section by section. Two states are compared by position, so every select
  // below carries an ORDER BY that does not depend on row keys.
  QStringList state;
  // t.* brings in every column of the three tables without naming them. CID is left out because it
  // is the meter's key, which may differ between two databases holding the same readings; NUMBER
  // stands in for it.
  for (const char *table : {"ZRV2REALDATA", "ZRV2DAYSDATA", "ZRV2HOURSDATA"})
    state << rowsOf(
        db,
        QStringLiteral("SELECT c.NUMBER, t.* FROM %1 t JOIN COUNTER c ON c.ID = t.CID ORDER BY c.NUMBER, t.DT")
            .arg(QLatin1String(table)),
        {QStringLiteral("CID"), QStringLiteral("NPP")});
  // The parent is compared by its name, again because its key may differ. The inner join drops a
  // meter whose NODE matches no row, so a lost parent shows up as a missing line.
  state << rowsOf(db, QStringLiteral("SELECT c.NUMBER, c.NAME, c.ADDRESS, c.ETYPE, c.LINETYPE, p.NAME FROM COUNTER c "
                                     "JOIN COUNTER p ON p.ID = c.NODE WHERE c.TYPE = 5 ORDER BY c.NUMBER"));
  state << rowsOf(
      db, QStringLiteral("SELECT c.NUMBER, f.TABLETYPE, f.NUM, f.FTYPE, f.NAME, f.WIDTH, f.VISIBLE, f.RAZR "
                         "FROM FIELDINFO f JOIN COUNTER c ON c.ID = f.CID ORDER BY c.NUMBER, f.TABLETYPE, f.NUM"));
  state << rowsOf(db,
                  QStringLiteral("SELECT c.NUMBER, a.TABLETYPE, a.FIELDTYPE, a.WIDTH, a.VISIBLE FROM AUTOFIELDINFO a "
                                 "JOIN COUNTER c ON c.ID = a.CID ORDER BY c.NUMBER, a.TABLETYPE, a.FIELDTYPE"));
  // Here and in the next select CID is compared as it stands, so both databases must give it the
  // same value. Of BDATA only the length is compared, so a change of content at equal length would
  // not show.
  state << rowsOf(db,
                  QStringLiteral("SELECT CID, TYPE, BID, OCTET_LENGTH(BDATA) FROM BIGDATA ORDER BY CID, TYPE, BID"));
  state << rowsOf(db, QStringLiteral("SELECT CID, BID, ALLINFO FROM CLINFO ORDER BY CID, BID, ALLINFO"));
  return state;
}

// GoogleTest builds a new fixture for each test, so each starts with its own database holding one
// collector and its own empty directory. The programs under test run as separate processes and
// share state with the test only through the database file and the files in that directory.
class CollectorCliTest : public ::testing::Test {
protected:
  void SetUp() override { collectorId = InsertNewCounter(database.db(), ctCollector, QStringLiteral("0"), 0); }
  // Points the collector's row at a simulator. It has to run before the command that talks to the
  // device, and after the simulator has started, since the address comes from the running
  // simulator.
  void setPort(const QString &port) {
    database.db().UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET COMPORT='") + port + QStringLiteral("' WHERE ID=") +
                                QString::number(collectorId));
  }
  // Puts the fixture's database in front of the arguments, so args starts with the command name. A
  // test that needs another database calls runProgram itself.
  CliRun zrv2cli(const QStringList &args) {
    return test::runProgram(QStringLiteral("zrv2cli"),
                            QStringList{QStringLiteral("--database"), database.settings().path} + args);
  }
  QString id() const { return QString::number(collectorId); }

  test::TempDatabase database;
  int64_t collectorId = 0;
  QTemporaryDir dir;
};

TEST_F(CollectorCliTest, CollectStoresAndReplaysAndDumpsListsIt) {
  // The simulator must outlive both collect runs. Its arguments set the numbers expected below: 2
  // meters, each with 2 daily and 3 hourly records.
  test::SimProcess sim({QStringLiteral("collector"), QStringLiteral("--pty"), QStringLiteral("--meters"),
                        QStringLiteral("2"), QStringLiteral("--days"), QStringLiteral("2"), QStringLiteral("--hours"),
                        QStringLiteral("3")});
  setPort(sim.address());
  const CliRun collected = zrv2cli({QStringLiteral("collect"), id()});
  ASSERT_EQ(collected.exitCode, 0) << collected.err.toStdString();
  EXPECT_TRUE(collected.out.startsWith(QStringLiteral("dump 1 stored: "))) << collected.out.toStdString();
  EXPECT_TRUE(
      collected.out.contains(QStringLiteral("meter 0010000001 (new): 1 current, 2 daily, 3 hourly records stored")))
      << collected.out.toStdString();
  EXPECT_TRUE(
      collected.out.contains(QStringLiteral("meter 0010000002 (new): 1 current, 2 daily, 3 hourly records stored")));
  EXPECT_TRUE(collected.out.endsWith(QStringLiteral("ok\n")));

  // Reading the device again stores a second dump although the readings are the same; only the
  // records are recognised as already there.
  const CliRun again = zrv2cli({QStringLiteral("collect"), id()});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_TRUE(again.out.startsWith(QStringLiteral("dump 2 stored: ")));
  // The same readings again: the meters are found, and no row is stored twice.
  EXPECT_TRUE(again.out.contains(QStringLiteral("meter 0010000001: 0 current, 0 daily, 0 hourly records stored")))
      << again.out.toStdString();

  const CliRun listed = zrv2cli({QStringLiteral("dumps"), id()});
  EXPECT_EQ(listed.exitCode, 0);
  // Two dumps with one heading and two meter lines each make 6 lines: 0 to 2 for dump 2, 3 to 5
  // for dump 1. Skipping empty parts drops the piece after the last newline.
  const QStringList lines = listed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 6) << listed.out.toStdString();
  // Newest first.
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("2\tData of device ")));
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("1\tData of device ")));
  EXPECT_TRUE(lines[4].startsWith(QStringLiteral("\t0010000001 (")));
  EXPECT_TRUE(lines[5].startsWith(QStringLiteral("\t0010000002 (")));

  const CliRun json = zrv2cli({QStringLiteral("dumps"), id(), QStringLiteral("--format"), QStringLiteral("json")});
  ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
  // Text that is not valid JSON gives an empty array here, so the size check catches it before any
  // element is used.
  const QJsonArray dumps = QJsonDocument::fromJson(json.out.toUtf8()).array();
  ASSERT_EQ(dumps.size(), 2) << json.out.toStdString();
  EXPECT_EQ(dumps[0].toObject()[QStringLiteral("id")], QJsonValue(2));
  // The JSON and text forms are held against each other: the id, a tab and the text must rebuild
  // the heading line, and likewise a tab and the meter's text its line.
  EXPECT_EQ(QStringLiteral("2\t") + dumps[0].toObject()[QStringLiteral("text")].toString(), lines[0]);
  const QJsonArray meters = dumps[1].toObject()[QStringLiteral("meters")].toArray();
  ASSERT_EQ(meters.size(), 2);
  EXPECT_EQ(QStringLiteral("\t") + meters[1].toString(), lines[5]);
}

TEST_F(CollectorCliTest, ImportDumpAndTheExitCodes) {
  const QString dump = dir.filePath(QStringLiteral("dump.bin"));
  QProcess::execute(test::programPath(QStringLiteral("zrv2sim")),
                    {QStringLiteral("make-dump"), QStringLiteral("--days"), QStringLiteral("2"),
                     QStringLiteral("--hours"), QStringLiteral("2"), QStringLiteral("--out"), dump});
  // Returns the full path of the new file. The QFile is closed when the lambda returns, so the
  // bytes are on disk before a command opens it.
  const auto writeFile = [&](const QString &name, const QByteArray &bytes) {
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
  };
  QFile made(dump);
  made.open(QIODevice::ReadOnly);
  QByteArray damagedBytes = made.readAll();
  damagedBytes[20] = char(~damagedBytes[20]); // inside the first frame: its checksum no longer holds
  const QString damaged = writeFile(QStringLiteral("damaged.bin"), damagedBytes);
  QByteArray noise(4000, Qt::Uninitialized);
  // A fixed pattern, the same on each run: 11, 48, 85 and so on, wrapping at 256. As 37 is odd,
  // every byte value occurs once in each 256 bytes.
  for (qsizetype k = 0; k < noise.size(); ++k)
    noise[k] = char((k * 37 + 11) % 256);
  const QString garbage = writeFile(QStringLiteral("garbage.bin"), noise);
  // Answers nothing, which the collect and collector-setup cases depend on. It has to live until
  // the loop over the cases is done.
  test::SimProcess silent({QStringLiteral("collector"), QStringLiteral("--pty"), QStringLiteral("--no-answer")});
  setPort(silent.address());
  // A row that exists but is not a collector, so its case checks the type of the device and not
  // merely an unknown ID.
  const int64_t heat = InsertNewCounter(database.db(), ctHeatCalculator, QStringLiteral("0"), 0);
  // The cases share one database and run in order: the first import must find no meters to report
  // them as new, and the second must find dump 1. In this table 0 is a complete run, 1 a run whose
  // data or device failed, and 2 a request turned down for its arguments, its device or an
  // unreadable file.
  const struct {
    QStringList args;
    int exitCode;
    const char *says;
  } cases[] = {
      {{QStringLiteral("import-dump"), id(), dump},
       0,
       "meter 0010000001 (new): 1 current, 2 daily, 2 hourly records stored"},
      // The same file again is replayed from the dump already stored.
      {{QStringLiteral("import-dump"), id(), dump}, 0, "dump 1 stored"},
      {{QStringLiteral("import-dump"), id(), garbage}, 1, "no dump stored"},
      {{QStringLiteral("import-dump"), id(), damaged}, 1, "1 damaged frames of the dump skipped"},
      {{QStringLiteral("import-dump"), id(), damaged}, 1, "the read failed: Damaged frames of the dump skipped: 1"},
      {{QStringLiteral("import-dump"), id(), dir.filePath(QStringLiteral("none.bin"))}, 2, "cannot read"},
      {{QStringLiteral("import-dump"), QString::number(heat), dump}, 2, "no data collector has the ID"},
      {{QStringLiteral("collect"), id()}, 1, "the read failed: the collector did not answer the read command"},
      {{QStringLiteral("collector-setup"), id(), QStringLiteral("--erase")}, 1, "did not answer"},
      {{QStringLiteral("collector-setup"), id(), QStringLiteral("--depth"), QStringLiteral("0")}, 2, "usage"},
      {{QStringLiteral("collector-setup"), id()}, 2, "usage"},
      {{QStringLiteral("dumps")}, 2, "usage"},
  };
  for (const auto &c : cases) {
    const CliRun run = zrv2cli(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(QLatin1Char(' ')).toStdString() << "\n" << run.err.toStdString();
    // Both streams are searched together, so a case does not fix which of them carries the
    // message.
    EXPECT_TRUE(QString(run.out + run.err).contains(QString::fromUtf8(c.says)))
        << c.args.join(QLatin1Char(' ')).toStdString() << "\n"
        << run.out.toStdString() << run.err.toStdString();
  }
  // The garbage file and the unanswered collect leave no dump behind, and the damaged file is also
  // stored just once for its two imports.
  EXPECT_EQ(zrv2cli({QStringLiteral("dumps"), id()}).out.count(QStringLiteral("Data of device")), 2)
      << "one dump for the file imported twice, one for the damaged copy";
}

// The meters an import brings in sit together in a place named after the collector, and the
// unattended read of every meter passes over them (they have no line) instead of failing.
TEST_F(CollectorCliTest, ImportedMetersGetTheCollectorsPlaceAndReadAllSkipsThem) {
  const QString dump = dir.filePath(QStringLiteral("dump.bin"));
  ASSERT_EQ(QProcess::execute(test::programPath(QStringLiteral("zrv2sim")),
                              {QStringLiteral("make-dump"), QStringLiteral("--meters"), QStringLiteral("2"),
                               QStringLiteral("--days"), QStringLiteral("1"), QStringLiteral("--hours"),
                               QStringLiteral("0"), QStringLiteral("--out"), dump}),
            0);
  // The collector is moved below Site and renamed, so that the place made by the import can be
  // told by its name and by its parent.
  const int64_t site = InsertPlace(database.db(), QStringLiteral("Site"), 0);
  database.db().UpdateIBQuery(
      QStringLiteral("UPDATE COUNTER SET NODE=%1, NAME='Boiler' WHERE ID=%2").arg(site).arg(collectorId));
  const CliRun imported = zrv2cli({QStringLiteral("import-dump"), id(), dump});
  ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();

  // The tree comes as a flat array in which each node names its parent by id, so the hierarchy is
  // checked by matching ids.
  const QJsonArray nodes =
      QJsonDocument::fromJson(
          zrv2cli({QStringLiteral("tree"), QStringLiteral("--format"), QStringLiteral("json")}).out.toUtf8())
          .array();
  QJsonObject place;
  QStringList inPlace;
  for (const QJsonValue &node : nodes)
    if (node[QStringLiteral("kind")] == QStringLiteral("place") &&
        node[QStringLiteral("name")] == QStringLiteral("Boiler"))
      place = node.toObject();
  ASSERT_FALSE(place.isEmpty()) << nodes.size();
  // The place hangs beside the collector, below Site, and not below the collector itself.
  EXPECT_EQ(place[QStringLiteral("parent")].toInteger(), site);
  // This needs the place found above: with an empty object the id would be undefined, and nodes
  // without a parent would match it.
  for (const QJsonValue &node : nodes)
    if (node[QStringLiteral("parent")] == place[QStringLiteral("id")])
      inPlace << node[QStringLiteral("name")].toString();
  EXPECT_EQ(inPlace.size(), 2) << inPlace.join(' ').toStdString();

  const CliRun read = zrv2cli({QStringLiteral("read"), QStringLiteral("--all")});
  EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
  EXPECT_EQ(read.out.count(QStringLiteral("skipped, it has no line")), 2) << read.out.toStdString();
}

// An import killed after some of its records were committed loses at most the batch it had
// open; importing the same file again completes it, without a row twice.
TEST_F(CollectorCliTest, AnImportKilledMidwayIsCompletedByImportingAgain) {
  const QString dump = dir.filePath(QStringLiteral("dump.bin"));
  // 4 meters with 240 hours each give the 960 hourly rows used as the full count below. The size
  // also leaves time to kill the import between its first and last batch.
  ASSERT_EQ(QProcess::execute(test::programPath(QStringLiteral("zrv2sim")),
                              {QStringLiteral("make-dump"), QStringLiteral("--meters"), QStringLiteral("4"),
                               QStringLiteral("--days"), QStringLiteral("60"), QStringLiteral("--hours"),
                               QStringLiteral("240"), QStringLiteral("--out"), dump}),
            0);
  test::TempDatabase whole;
  // The collector must get the same ID in both databases, because id() is passed to both imports
  // and importedState compares some rows by their raw CID.
  ASSERT_EQ(InsertNewCounter(whole.db(), ctCollector, QStringLiteral("0"), 0), collectorId);
  const CliRun uninterrupted = test::runProgram(
      QStringLiteral("zrv2cli"),
      {QStringLiteral("--database"), whole.settings().path, QStringLiteral("import-dump"), id(), dump});
  ASSERT_EQ(uninterrupted.exitCode, 0) << uninterrupted.err.toStdString();
  const QStringList expected = importedState(whole.db());
  const QString allHours = QStringLiteral("SELECT COUNT(*) FROM ZRV2HOURSDATA");
  ASSERT_EQ(countOf(whole.db(), allHours), 960);

  // Started directly because the test has to act while the import is still running, whereas
  // runProgram returns only with the exit code.
  QProcess killed;
  killed.start(test::programPath(QStringLiteral("zrv2cli")),
               {QStringLiteral("--database"), database.settings().path, QStringLiteral("import-dump"), id(), dump});
  ASSERT_TRUE(killed.waitForStarted());
  // Killed as soon as the first batch of records shows. Waiting on the process (not sleeping)
  // lets it notice an import that ended by itself.
  const QDeadlineTimer patience(120000);
  while (countOf(database.db(), allHours) == 0 && !killed.waitForFinished(5) && !patience.hasExpired()) {
  }
  // Besides proving the import was still under way, this guards the kill: processId() is 0 for a
  // process that has ended, and kill with 0 would signal the test's own process group.
  ASSERT_EQ(killed.state(), QProcess::Running)
      << "the import ended by itself: " << killed.readAllStandardError().toStdString();
  ::kill(pid_t(killed.processId()), SIGKILL);
  ASSERT_TRUE(killed.waitForFinished(60000));
  // SIGKILL cannot be caught, so the program had no chance to finish or roll back by itself;
  // CrashExit confirms that the signal ended it.
  ASSERT_EQ(killed.exitStatus(), QProcess::CrashExit);
  const int storedBeforeKill = countOf(database.db(), allHours);
  EXPECT_GT(storedBeforeKill, 0);
  EXPECT_LT(storedBeforeKill, 960) << "the import ended before it was killed";

  const CliRun again = zrv2cli({QStringLiteral("import-dump"), id(), dump});
  ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
  // The message shows that the dump itself had been stored before the kill, so this run takes the
  // path for a known dump and still has to add the missing records.
  EXPECT_TRUE(again.err.contains(QStringLiteral("This dump is stored already"))) << again.err.toStdString();
  EXPECT_EQ(importedState(database.db()), expected);
}

TEST_F(CollectorCliTest, CollectorSetupSendsTheSettings) {
  const QString log = dir.filePath(QStringLiteral("commands.log"));
  test::SimProcess sim({QStringLiteral("collector"), QStringLiteral("--pty"), QStringLiteral("--log"), log});
  setPort(sim.address());
  // Both options go in one call. The log must show the depth first, with 5 sent as 6, and then the
  // command for the erase.
  const CliRun run = zrv2cli({QStringLiteral("collector-setup"), id(), QStringLiteral("--depth"), QStringLiteral("5"),
                              QStringLiteral("--erase")});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  QFile file(log);
  file.open(QIODevice::ReadOnly);
  EXPECT_EQ(file.readAll(), QByteArray("rov+init=6\nrov+fmt\n"));
}

TEST_F(CollectorCliTest, CtrlCEndsTheCollectorReadAndKeepsWhatCame) {
  // The memory is made large so that the read is still going on when the signal arrives.
  test::SimProcess sim({QStringLiteral("collector"), QStringLiteral("--pty"), QStringLiteral("--meters"),
                        QStringLiteral("20"), QStringLiteral("--days"), QStringLiteral("60"), QStringLiteral("--hours"),
                        QStringLiteral("720")});
  setPort(sim.address());
  QProcess process;
  process.start(test::programPath(QStringLiteral("zrv2cli")),
                {QStringLiteral("--database"), database.settings().path, QStringLiteral("collect"), id()});
  // waitForReadyRead reports only on the current read channel, which is standard output by
  // default, while the progress lines come on standard error.
  process.setReadChannel(QProcess::StandardError);
  // Gathered across reads, because one line may arrive in several pieces.
  QByteArray err;
  // The first progress line of the block loop comes after 20 blocks.
  while (!err.contains("Bytes read: ") && process.waitForReadyRead(20000))
    err += process.readAllStandardError();
  // The loop also ends when nothing comes for 20 seconds or the program exits, so the text is
  // checked again before the signal is sent.
  ASSERT_TRUE(err.contains("Bytes read: "));
  ::kill(pid_t(process.processId()), SIGINT);
  // The program handles SIGINT and ends by itself after storing what it has. Its exit code is 128
  // plus the signal number 2, so 130.
  ASSERT_TRUE(process.waitForFinished(60000));
  const QString out = QString::fromUtf8(process.readAllStandardOutput());
  err += process.readAllStandardError();
  // As a shell reports a program that SIGINT ended, so that scripts tell it from a whole read.
  EXPECT_EQ(process.exitCode(), 130) << err.toStdString();
  EXPECT_TRUE(err.contains("Reading stopped by the operator."));
  // Split at spaces, this line has "dump", "1" and "stored:" as fields 0 to 2, so field 3, read
  // further down, is the number of bytes stored.
  EXPECT_TRUE(out.startsWith(QStringLiteral("dump 1 stored: "))) << out.toStdString();
  EXPECT_TRUE(out.endsWith(QStringLiteral("stopped\n"))) << out.toStdString();
  // Stopped well before the end of the 1.6 MB memory.
  EXPECT_LT(out.section(QLatin1Char(' '), 3, 3).toLongLong(), 1600000) << out.toStdString();
  // The dump list does not pass the stopped dump off as whole.
  const CliRun listed = zrv2cli({QStringLiteral("dumps"), id()});
  // Newest first and with a single dump, the first line is the heading of the stopped one.
  EXPECT_TRUE(listed.out.section(QLatin1Char('\n'), 0, 0).endsWith(QStringLiteral(" (incomplete)")))
      << listed.out.toStdString();
}

} // namespace
