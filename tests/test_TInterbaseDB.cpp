/*
 * Runs the database layer against real Firebird files and checks what a caller can rely on:
 * statements, cursors, batches, value round trips, file creation and lock folders. Most tests take
 * a fresh database from test::TempDatabase, write through one connection and read the rows back. A
 * TIBSQL pointer from SelectIBQuery or SelectPrepared belongs to an open query, so its fields are
 * read before StopQuery; a SelectCursor closes with its scope instead. Where commits or sharing
 * matter, a second connection or a zrv2cli process works on the same file. The last test needs no
 * database and checks how a script is cut into statements.
 */
#include "DatabaseCreation.h"
#include "DatabaseError.h"
#include "Options.h"
#include "SqlText.h"
#include "TCounterData.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace {

// A step of 0 reads the generator without advancing it, so calling this between inserts does not
// use up a key. In a database where nothing was inserted it gives 0.
int64_t lastCounterId(TCounterDB &db) {
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT GEN_ID(GEN_COUNTER_ID, 0) from RDB$DATABASE;"));
  const int64_t id = q->FieldByName(QStringLiteral("GEN_ID")).AsInt64();
  db.StopQuery();
  return id;
}

// Both inserts leave ID out, so the keys come from the generator and the second is one above the
// first. The second row also leaves out the columns checked at the end, and its TYPE 5 must read
// back as ctHeatCalculator.
TEST(TInterbaseDB, InsertTakesItsKeyFromTheGeneratorAndNullsReadAsZeros) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  db.UpdateIBQuery(
      QStringLiteral("INSERT INTO COUNTER (NAME, NODE, NUMBER, ADDRESS, TYPE) VALUES ('A', 0, '1', 0, 0);"));
  const int64_t first = lastCounterId(db);
  db.UpdateIBQuery(
      QStringLiteral("INSERT INTO COUNTER (NAME, NODE, NUMBER, ADDRESS, TYPE) VALUES ('B', 0, '2', 0, 5);"));
  const int64_t second = lastCounterId(db);
  EXPECT_EQ(second, first + 1);

  TIBSQL *row = db.SelectIBQuery(QStringLiteral("SELECT * FROM COUNTER WHERE ID = %1;").arg(second));
  ASSERT_FALSE(row->Eof());
  TCounterData data;
  // ReadCounterData takes its values from the open row, so it has to run before StopQuery.
  ReadCounterData(data, *row);
  db.StopQuery();
  EXPECT_EQ(data.ID, second);
  EXPECT_EQ(data.ctype, ctHeatCalculator);
  EXPECT_EQ(data.EType, 0);
  EXPECT_EQ(data.ReadInterval, 0);
  EXPECT_EQ(data.LineID, 0);
  EXPECT_EQ(data.TCPIPPort, 0);
  EXPECT_TRUE(data.phone.isEmpty());
  EXPECT_TRUE(data.TCPIP.isEmpty());
  // A null time stamp becomes the value of ZeroDateTime(), which callers can compare against.
  EXPECT_EQ(data.LastRead, ZeroDateTime());
}

// Column lookup works on a result without rows. FieldIndex counts from 0 and answers -1 for a
// column the select does not name, where FieldByName raises.
TEST(TInterbaseDB, SelectWithoutRowsAndAbsentColumns) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT ID, NAME FROM COUNTER;"));
  EXPECT_TRUE(q->Eof());
  EXPECT_EQ(q->FieldIndex(QStringLiteral("NAME")), 1);
  EXPECT_EQ(q->FieldIndex(QStringLiteral("ETYPE")), -1);
  EXPECT_THROW(q->FieldByName(QStringLiteral("ETYPE")), DatabaseError);
  db.StopQuery();
}

TEST(TInterbaseDB, FailedStatementsRaiseTheServerMessageAndTheNextOneWorks) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  // The message is checked as well as the type: it has to carry the server's text, here the name
  // of the missing table.
  try {
    db.UpdateIBQuery(QStringLiteral("UPDATE NO_SUCH_TABLE SET X = 1;"));
    FAIL() << "no error raised";
  } catch (const DatabaseError &error) {
    EXPECT_TRUE(error.message().contains(QLatin1String("NO_SUCH_TABLE"))) << error.message().toStdString();
  }
  // Two further kinds of failure: a column that does not exist, and a text the server cannot
  // convert to a number.
  EXPECT_THROW(db.SelectIBQuery(QStringLiteral("SELECT NOPE FROM COUNTER;")), DatabaseError);
  EXPECT_THROW(db.UpdateIBQuery(QStringLiteral("INSERT INTO COUNTER (ADDRESS) VALUES ('not a number');")),
               DatabaseError);

  // Three statements have failed on this connection by now; a write and a read on it must still go
  // through.
  db.UpdateIBQuery(QStringLiteral("UPDATE INFO SET VER = '002';"));
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT VER FROM INFO;"));
  EXPECT_EQ(q->FieldByName(QStringLiteral("VER")).AsTrimString(), QStringLiteral("002"));
  db.StopQuery();
}

// Places with NODE 1, 2, 3: "1/(2-NODE)" is computed for the first row and fails for the second.
void addThreePlaces(TCounterDB &db) {
  for (int node = 1; node <= 3; ++node)
    db.UpdateIBQuery(QStringLiteral("INSERT INTO COUNTER (NAME, NODE, TYPE) VALUES ('p', %1, 0);").arg(node));
}

// The cursor is held by the scope, so it closes even if reading the count raises. Tests also call
// this after a failure to show that the connection still runs queries.
int placeCount(TCounterDB &db) {
  const SelectCursor q = db.Select(QStringLiteral("SELECT COUNT(*) FROM COUNTER;"));
  return q->Field(0).AsInteger();
}

// A row the server cannot compute raises its message, whether it is the first row (the select
// fails and holds no cursor) or a later one (Next raises, the cursor stays the caller's to close);
// the same inside a batch, whose earlier statements then still commit.
TEST(TInterbaseDB, ARowThatCannotBeFetchedRaisesTheServerMessage) {
  test::TempDatabase temp;
  TInterbaseDB &db = temp.db();
  addThreePlaces(db);
  // The number put in for %1 picks the failing row, and ORDER BY NODE fixes the order. With 1 the
  // first row is 1/(1-1) and fails at once; with 2 the first row is 1/(2-1) = 1 and the second is
  // 1/(2-2).
  const QString divide = QStringLiteral("SELECT 1/(%1-NODE) AS X FROM COUNTER ORDER BY NODE;");
  // Runs the action and expects the server's own division message. An exception of another type is
  // not caught here and fails the test.
  const auto expectDivideByZero = [](const std::function<void()> &run) {
    try {
      run();
      ADD_FAILURE() << "no error raised";
    } catch (const DatabaseError &error) {
      EXPECT_TRUE(error.message().contains(QLatin1String("divide by zero"), Qt::CaseInsensitive))
          << error.message().toStdString();
    }
  };
  for (const bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "in a batch" : "alone");
    if (batch) {
      db.BeginBatch();
      // Work done before the failing select, to be found again after CommitBatch. Its NODE 9 sorts
      // last, so the rows that divide by zero stay the same.
      db.UpdateIBQuery(QStringLiteral("INSERT INTO COUNTER (NAME, NODE, TYPE) VALUES ('batch', 9, 0);"));
    }
    // Inside a batch the select goes through the prepared path with an empty parameter list,
    // outside it through the plain one; both hand back the same kind of cursor.
    const auto select = [&](int minuend) {
      return batch ? db.SelectPrepared(divide.arg(minuend), {}) : db.SelectIBQuery(divide.arg(minuend));
    };
    // No StopQuery follows: the failed select left nothing open, and the next select starts
    // straight away.
    expectDivideByZero([&] { select(1); });

    TIBSQL *q = select(2);
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName(QStringLiteral("X")).AsInteger(), 1);
    expectDivideByZero([&] { q->Next(); });
    // After the failed fetch the cursor reports its end, so a loop testing Eof stops. StopQuery is
    // still due, and in a batch it comes before the commit.
    EXPECT_TRUE(q->Eof());
    db.StopQuery();
    if (batch)
      db.CommitBatch();
    // Three places from the set-up; the batch round adds the one with NODE 9, which makes 4.
    EXPECT_EQ(placeCount(db), batch ? 4 : 3);
  }
}

// Whatever is raised between a select and its end, the cursor closes with the scope and the
// next statement works.
TEST(TInterbaseDB, AnExceptionInsideASelectLeavesNoTransactionOpen) {
  test::TempDatabase temp;
  TInterbaseDB &db = temp.db();
  addThreePlaces(db);
  // The three cases raise from different places: the field lookup, the server during Next, and
  // code that has nothing to do with the database. The last throws a std::runtime_error, which is
  // why the handler below catches std::exception and not DatabaseError.
  const struct {
    const char *raises;
    std::function<void(TIBSQL &)> read;
  } cases[] = {
      {"a column the select does not name", [](TIBSQL &q) { q.FieldByName(QStringLiteral("ETYPE")); }},
      {"a row that cannot be fetched",
       [](TIBSQL &q) {
         // The first row gives 1/(2-1) and is read normally; Next then reaches 1/(2-2) and raises
         // out of the loop.
         for (; !q.Eof(); q.Next()) {
         }
       }},
      {"the caller's own error", [](TIBSQL &) { throw std::runtime_error("caller"); }},
  };
  for (const bool batch : {false, true})
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(c.raises) + (batch ? " in a batch" : ""));
      if (batch)
        db.BeginBatch();
      try {
        // The cursor is declared inside the try block so that unwinding destroys it before the
        // update below runs. Moving it out would keep the select open during that update and
        // defeat the test.
        const SelectCursor q = batch
                                   ? db.Select(QStringLiteral("SELECT 1/(2-NODE) AS X FROM COUNTER ORDER BY NODE;"), {})
                                   : db.Select(QStringLiteral("SELECT 1/(2-NODE) AS X FROM COUNTER ORDER BY NODE;"));
        c.read(*q);
        ADD_FAILURE() << "no error raised";
      } catch (const std::exception &) {
      }
      // Writes to the table the broken select was reading, in the same batch if there is one. It
      // changes a name and adds no row, so the count stays 3.
      db.UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET NAME = 'after' WHERE NODE = 3;"));
      if (batch)
        db.CommitBatch();
      EXPECT_EQ(placeCount(db), 3);
    }
}

// Options read from a database whose OPT lacks a column: the error reaches the caller and the
// database stays usable.
TEST(TInterbaseDB, AReaderThatFailsMidSelectLeavesTheDatabaseUsable) {
  test::TempDatabase temp;
  TInterbaseDB &db = temp.db();
  db.UpdateIBQuery(QStringLiteral("ALTER TABLE OPT DROP LANG;"));
  EXPECT_THROW(LoadOptions(db), DatabaseError);
  // The database is fresh, so 0 is the right count; what matters is that the query runs at all
  // after the failed load.
  EXPECT_EQ(placeCount(db), 0);
}

// The same two inserts run twice: followed by a failing statement they leave 0 rows, alone they
// leave 2. The second run shows that the inserts themselves were valid. They can be identical
// because the generator gives them different keys.
TEST(TInterbaseDB, AllOrNothingUndoesTheEarlierStatementsWhenOneFails) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  const auto places = [&db] {
    TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT COUNT(*) AS N FROM COUNTER;"));
    const int n = q->FieldByName(QStringLiteral("N")).AsInteger();
    db.StopQuery();
    return n;
  };
  const QString insert = QStringLiteral("INSERT INTO COUNTER (NAME, NODE, TYPE) VALUES ('a', 0, 0);");
  EXPECT_THROW(db.UpdateAllOrNothing({insert, insert, QStringLiteral("DELETE FROM NO_SUCH_TABLE;")}), DatabaseError);
  EXPECT_EQ(places(), 0);
  db.UpdateAllOrNothing({insert, insert});
  EXPECT_EQ(places(), 2);
}

TEST(TInterbaseDB, TextsWithQuotesAndCyrillicSurviveTheRoundTrip) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  // Holds single quotes inside and a doubled one at the end. The pair must come back as two
  // characters, so quoting has to double both and not take them for an already escaped quote.
  const QString name = QStringLiteral("Котельная №1 'Север' d'Artagnan''");
  db.UpdateIBQuery(QStringLiteral("INSERT INTO COUNTER (NAME, NODE, TYPE) VALUES (") + SqlQuote(name) +
                   QStringLiteral(", 0, 0);"));
  // The quoted name is used as a search value too, so the stored text and the literal must also
  // match on the server.
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT NAME FROM COUNTER WHERE NAME = ") + SqlQuote(name) +
                               QStringLiteral(";"));
  ASSERT_FALSE(q->Eof());
  EXPECT_EQ(q->FieldByName(QStringLiteral("NAME")).AsString(), name);
  db.StopQuery();
}

TEST(TInterbaseDB, BlobParameterWritesTheWholeStreamWhateverItsPosition) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  // 70000 bytes do not fit a 16-bit length, so the blob cannot go over in one segment. Since 7 and
  // 256 share no factor, char(i * 7) runs through all 256 byte values, zero included, and data
  // handled as text would show.
  QByteArray bytes;
  for (int i = 0; i < 70000; ++i)
    bytes.append(char(i * 7));
  QBuffer stream(&bytes);
  stream.open(QIODevice::ReadOnly);
  // Leaves the stream at its end, where nothing remains to be read; a write from the current
  // position would store an empty blob.
  stream.seek(stream.size());
  db.UpdateIBQueryParam(QStringLiteral("INSERT INTO BIGDATA (CID, TYPE, BID, ALLINFO, BDATA) "
                                       "VALUES (1, 2, 1, 'x', :PARAM);"),
                        stream);
  // The length is computed by the server, which tells a short write from a short read.
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT CHAR_LENGTH(BDATA) AS LEN, BDATA FROM BIGDATA WHERE CID = 1;"));
  EXPECT_EQ(q->FieldByName(QStringLiteral("LEN")).AsInteger(), bytes.size());
  EXPECT_EQ(q->FieldByName(QStringLiteral("BDATA")).AsBytes(), bytes);
  db.StopQuery();
}

// Meter time stamps are wall-clock times: a time inside the local zone's spring-forward gap
// (the tests run with TZ=Europe/Berlin) must come back as it was stored.
TEST(TInterbaseDB, TimeStampsComeBackWithoutZoneShifts) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  // In Berlin the clock jumps from 02:00 to 03:00 on this day, so 02:30 does not exist as local
  // time and a conversion through it would move the value. Qt::UTC merely carries the wall-clock
  // digits unchanged.
  const QDateTime gap(QDate(2026, 3, 29), QTime(2, 30), Qt::UTC);
  // The day the clocks go back, and a time of exactly midnight, where a shift by an hour could
  // also change the date.
  const QDateTime midnight(QDate(2026, 10, 25), QTime(0, 0), Qt::UTC);
  for (const QDateTime &dt : {gap, midnight})
    db.UpdateIBQuery(QStringLiteral("INSERT INTO ZRV2HOURSDATA (CID, DT) VALUES (7, ") + SqlDateTime(dt) +
                     QStringLiteral(");"));
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT DT FROM ZRV2HOURSDATA WHERE CID = 7 ORDER BY DT;"));
  EXPECT_EQ(q->FieldByName(QStringLiteral("DT")).AsDateTime(), gap);
  q->Next();
  EXPECT_EQ(q->FieldByName(QStringLiteral("DT")).AsDateTime(), midnight);
  q->Next();
  EXPECT_TRUE(q->Eof());
  db.StopQuery();
}

// A batch is one transaction: another connection sees nothing of it before CommitBatch, a
// statement (or an all-or-nothing list) that fails inside it leaves the others, and its prepared
// statements run again and again, in this batch and the next.
TEST(TInterbaseDB, ABatchCommitsItsStatementsTogether) {
  test::TempDatabase temp;
  TInterbaseDB &db = temp.db();
  // A second connection to the same file sees committed rows and nothing else, so it tells what
  // the batch has really published.
  TInterbaseDB other(temp.settings());
  const auto count = [](TCounterDB &base) {
    TIBSQL *q = base.SelectIBQuery(QStringLiteral("SELECT COUNT(*) FROM CLINFO;"));
    const int n = q->Field(0).AsInteger();
    base.StopQuery();
    return n;
  };
  // Values are bound to the placeholders, so the quotes in the texts below need no SqlQuote.
  const QString insert = QStringLiteral("INSERT INTO CLINFO (CID, BID, ALLINFO) VALUES (?, ?, ?);");
  const QString select = QStringLiteral("SELECT ALLINFO FROM CLINFO WHERE CID = ? AND BID = ?;");
  // The second round runs the same statement texts in a new batch, so a prepared statement has to
  // survive the commit of the first.
  for (int batch = 1; batch <= 2; ++batch) {
    db.BeginBatch();
    EXPECT_TRUE(db.InBatch());
    // Batches do not nest. The refused call must leave the running batch as it was, since the
    // statements below still belong to it.
    EXPECT_THROW(db.BeginBatch(), DatabaseError);
    for (int k = 1; k <= 3; ++k) {
      db.UpdatePrepared(insert, {batch, k, QStringLiteral("запись '%1'").arg(k)});
      // The batch reads back its own row before it is committed. Each select is closed before the
      // next statement is run.
      TIBSQL *q = db.SelectPrepared(select, {batch, k});
      ASSERT_FALSE(q->Eof());
      EXPECT_EQ(q->Field(0).AsString(), QStringLiteral("запись '%1'").arg(k));
      db.StopQuery();
    }
    EXPECT_THROW(db.UpdateIBQuery(QStringLiteral("INSERT INTO NOSUCHTABLE VALUES (1);")), DatabaseError);
    // The list is undone on its own: its first insert, BID 8, disappears with the failing delete,
    // while the three rows written earlier in the batch stay.
    EXPECT_THROW(db.UpdateAllOrNothing(
                     {QStringLiteral("INSERT INTO CLINFO (CID, BID, ALLINFO) VALUES (%1, 8, 'undone');").arg(batch),
                      QStringLiteral("DELETE FROM NOSUCHTABLE;")}),
                 DatabaseError);
    db.UpdateIBQuery(QStringLiteral("INSERT INTO CLINFO (CID, BID, ALLINFO) VALUES (%1, 9, 'plain');").arg(batch));
    // Each round keeps three prepared rows and the plain one, so 4. In round 2 this connection
    // counts 8 while the other still counts 4, until the commit brings it to 8.
    EXPECT_EQ(count(db), 4 * batch);
    EXPECT_EQ(count(other), 4 * (batch - 1));
    db.CommitBatch();
    EXPECT_FALSE(db.InBatch());
    EXPECT_EQ(count(other), 4 * batch);
  }
  // Outside a batch a prepared statement is a transaction of its own.
  db.UpdatePrepared(insert, {3, 1, QStringLiteral("alone")});
  // The two batches left 8 rows; the single prepared insert is visible to the other connection
  // without any CommitBatch, which makes 9.
  EXPECT_EQ(count(other), 9);
}

// A batch not committed when the connection goes is lost whole.
TEST(TInterbaseDB, AnUncommittedBatchIsLost) {
  test::TempDatabase temp;
  {
    // This connection ends with the inner scope while its batch is still open. The count is then
    // taken over the connection that temp holds.
    TInterbaseDB db(temp.settings());
    db.BeginBatch();
    db.UpdatePrepared(QStringLiteral("INSERT INTO CLINFO (CID, BID, ALLINFO) VALUES (?, ?, ?);"),
                      {1, 1, QStringLiteral("x")});
  }
  TIBSQL *q = temp.db().SelectIBQuery(QStringLiteral("SELECT COUNT(*) FROM CLINFO;"));
  EXPECT_EQ(q->Field(0).AsInteger(), 0);
  temp.db().StopQuery();
}

TEST(TInterbaseDB, OpeningAMissingFileFails) {
  // Opening must not create the file as a side effect; creation is left to CreateDatabase.
  QTemporaryDir dir;
  EXPECT_THROW(TInterbaseDB(DatabaseSettingsFor(dir.filePath(QStringLiteral("none.hdb")))), DatabaseError);
}

TEST(TInterbaseDB, CreateRefusesAnExistingFile) {
  test::TempDatabase temp;
  // The script is the real one, so the file already present is the reason for the refusal.
  EXPECT_THROW(CreateDatabase(temp.settings(), test::sourceDir() + QStringLiteral("/resources/create_database.sql")),
               DatabaseError);
}

// The default database stays beside the program for portable use and in a build tree; an installed
// program keeps it in the user's data folder, which the first creation makes, even when the
// program's folder is writable (root, or a prefix in the user's home).
TEST(TInterbaseDB, TheDefaultDatabaseIsBesideAPortableOrBuiltProgramOrInTheUsersDataFolder) {
  QTemporaryDir dir;
  const QString portable = dir.filePath(QStringLiteral("portable"));
  const QString built = dir.filePath(QStringLiteral("build/bin"));
  const QString installed = dir.filePath(QStringLiteral("prefix/bin"));
  const QString data = dir.filePath(QStringLiteral("data/zrv2"));
  // The three layouts differ in one mark each: the portable folder gets a database file, the built
  // one a language subfolder, the installed one neither. The data folder is deliberately not made
  // here.
  ASSERT_TRUE(QDir().mkpath(portable) && QDir().mkpath(built + QStringLiteral("/language")) &&
              QDir().mkpath(installed));
  QFile portableFile(QDir(portable).filePath(QStringLiteral("PLINT.HDB")));
  // An empty file is enough: DefaultDatabasePath goes by its presence, not its content.
  ASSERT_TRUE(portableFile.open(QIODevice::WriteOnly));
  portableFile.close();
  // Makes sure the installed case is not decided by missing write permission.
  ASSERT_TRUE(QFileInfo(installed).isWritable());
  const struct {
    QString folder;
    QString expected;
  } cases[] = {
      {portable, portableFile.fileName()},
      {built, QDir(built).filePath(QStringLiteral("PLINT.HDB"))},
      {installed, QDir(data).filePath(QStringLiteral("PLINT.HDB"))},
  };
  for (const auto &c : cases)
    EXPECT_EQ(DefaultDatabasePath(c.folder, data), c.expected) << c.folder.toStdString();

  // The data/zrv2 folder does not exist yet, so this creation has to make it before the database
  // can be opened.
  const QString inDataFolder = DefaultDatabasePath(installed, data);
  CreateDatabase(DatabaseSettingsFor(inDataFolder),
                 test::sourceDir() + QStringLiteral("/resources/create_database.sql"));
  TInterbaseDB opened(DatabaseSettingsFor(inDataFolder));
  EXPECT_EQ(lastCounterId(opened), 0);

  // The environment belongs to the whole process, so the old value is kept and put back for the
  // tests that follow. Without the variable the folder falls back to .local/share in the home
  // folder.
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("xdg")).toLocal8Bit());
  EXPECT_EQ(UserDataFolder(), dir.filePath(QStringLiteral("xdg/zrv2")));
  qunsetenv("XDG_DATA_HOME");
  EXPECT_EQ(UserDataFolder(), QDir::home().filePath(QStringLiteral(".local/share/zrv2")));
  if (!dataHome.isEmpty())
    qputenv("XDG_DATA_HOME", dataHome);
}

// A creation that fails half way, or is stopped, leaves no file behind that would open as a
// half-made database.
TEST(TInterbaseDB, CreateLeavesNothingWhenItFailsOrIsStopped) {
  QTemporaryDir dir;
  const QString brokenScript = dir.filePath(QStringLiteral("broken.sql"));
  QFile script(brokenScript);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // The first statement succeeds and the second fails, so the creation breaks off when the
  // database already has a table.
  script.write("CREATE TABLE INFO (VER CHAR(3));\nINSERT INTO NO_SUCH_TABLE VALUES (1);\n");
  script.close();
  const QString goodScript = test::sourceDir() + QStringLiteral("/resources/create_database.sql");
  int statements = 0;
  const struct {
    QString script;
    std::function<bool()> stop;
    const char *says;
  } cases[] = {
      {brokenScript, {}, "NO_SUCH_TABLE"},
      {goodScript, [&statements] { return ++statements > 3; }, "interrupted"},
  };
  for (const auto &c : cases) {
    const QString target = dir.filePath(QStringLiteral("new.hdb"));
    try {
      CreateDatabase(DatabaseSettingsFor(target), c.script, c.stop);
      ADD_FAILURE() << "created from " << c.script.toStdString();
    } catch (const DatabaseError &error) {
      EXPECT_TRUE(error.message().startsWith(QStringLiteral("cannot create the database ") + target))
          << error.message().toStdString();
      EXPECT_TRUE(error.message().contains(QLatin1String(c.says))) << error.message().toStdString();
    }
    // The script is the one file left. Both cases use the same target name, so a leftover of the
    // first would also get in the way of the second.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("broken.sql")});
  }
}

// The engine's default lock folder is shared by every user and belongs to whoever made it first;
// each user gets one of their own, the same whatever the TMPDIR of the session, and a lock folder
// that cannot be used says what to do.
TEST(TInterbaseDB, EachUserHasALockFolderOfTheirOwn) {
  QTemporaryDir temp;
  // A QTemporaryDir is open to its owner alone. The last run below uses another user id without
  // groups, which falls under the permissions for others and must be able to work in here.
  QFile::setPermissions(temp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                         QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
  const auto lockOf = [](uid_t user) { return QStringLiteral("/tmp/zrv2-firebird-%1/lock").arg(user); };
  // Runs "zrv2cli init" for a database of the given name and returns its exit code and error text.
  // An empty lockVariable leaves FIREBIRD_LOCK unset, so the program picks its own folder; asUser
  // starts it under another user and group id.
  const auto init = [&](const QString &name, const QString &lockVariable, std::optional<uid_t> asUser = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Settings of the session running the tests would otherwise decide the lock folder. TMPDIR is
    // pointed at the test folder to show that it has no influence.
    environment.remove(QStringLiteral("FIREBIRD"));
    environment.remove(QStringLiteral("FIREBIRD_LOCK"));
    environment.insert(QStringLiteral("TMPDIR"), temp.path());
    if (!lockVariable.isEmpty())
      environment.insert(QStringLiteral("FIREBIRD_LOCK"), lockVariable);
    QProcess cli;
    cli.setProcessEnvironment(environment);
    const QStringList args = {QStringLiteral("--database"), temp.filePath(name), QStringLiteral("init")};
    if (asUser)
      cli.start(QStringLiteral("setpriv"),
                QStringList{QStringLiteral("--reuid=%1").arg(*asUser), QStringLiteral("--regid=%1").arg(*asUser),
                            QStringLiteral("--clear-groups"), test::programPath(QStringLiteral("zrv2cli"))} +
                    args);
    else
      cli.start(test::programPath(QStringLiteral("zrv2cli")), args);
    EXPECT_TRUE(cli.waitForFinished(60000));
    return std::pair(cli.exitCode(), QString::fromLocal8Bit(cli.readAllStandardError()));
  };
  // An unusable lock folder must end in a non-zero exit code and a single line that names the
  // folder and the variable to set, with no database file left behind.
  const auto expectUnusable = [&](const std::pair<int, QString> &run, const QString &lock) {
    const auto &[exitCode, err] = run;
    EXPECT_NE(exitCode, 0);
    EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("lock folder ") + lock)) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("set FIREBIRD_LOCK"))) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral("b.hdb"))));
  };

  const auto [created, createdErr] = init(QStringLiteral("a.hdb"), {});
  EXPECT_EQ(created, 0) << createdErr.toStdString();
  EXPECT_FALSE(QDir(lockOf(getuid())).entryList(QDir::Files | QDir::Hidden).isEmpty())
      << "no lock files in " << lockOf(getuid()).toStdString();
  // The database is the one entry here: had the lock folder followed TMPDIR, it would show up
  // beside it.
  EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("a.hdb")});

  // Whoever runs as root cannot be shut out by permissions, so a plain file stands in for a
  // folder that belongs to someone else.
  const QString notAFolder = temp.filePath(QStringLiteral("not-a-folder"));
  QFile(notAFolder).open(QIODevice::WriteOnly);
  expectUnusable(init(QStringLiteral("b.hdb"), notAFolder), notAFolder);

  // The user's own folder broken: a user of its own, so that no other program loses its folder.
  if (geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
    return;
  // Adding the process id keeps test runs at the same time apart. The sum still fits an unsigned
  // 32-bit id.
  const uid_t stranger = 3000000000u + uid_t(getpid());
  const QString root = QFileInfo(lockOf(stranger)).path();
  // Set before anything is created, so the folder in /tmp goes away even when an ASSERT below
  // leaves the test early.
  const auto removeRoot = qScopeGuard([&] { QDir(root).removeRecursively(); });
  ASSERT_TRUE(QDir().mkpath(root));
  // Puts a plain file where the lock folder belongs. Both it and its parent are then handed to the
  // stranger, so ownership is not what makes the run fail.
  ASSERT_TRUE(QFile::copy(notAFolder, lockOf(stranger)));
  for (const QString &path : {root, lockOf(stranger)})
    ASSERT_EQ(chown(QFile::encodeName(path).constData(), stranger, stranger), 0);
  expectUnusable(init(QStringLiteral("b.hdb"), {}, stranger), lockOf(stranger));
}

// The windows and a scheduled zrv2cli use one file at the same time: while this process holds
// its connection and writes, a second process opens the same file and writes too.
TEST(TInterbaseDB, TwoProcessesOpenAndWriteTheSameDatabase) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  // Written and committed before the other process starts, while this connection stays open
  // throughout.
  db.UpdateIBQuery(QStringLiteral("UPDATE ZRV2INFO SET DAYLIMIT = 10;"));

  QProcess other;
  other.start(
      test::programPath(QStringLiteral("zrv2cli")),
      {QStringLiteral("--database"), temp.settings().path, QStringLiteral("options"), QStringLiteral("hour-limit=77")});
  // The time limit turns a second process that waits for the first one's connection into a failure
  // instead of a hang.
  ASSERT_TRUE(other.waitForFinished(30000));
  EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();

  db.UpdateIBQuery(QStringLiteral("UPDATE ZRV2INFO SET READS = 3;"));
  // The three values come from three moments: 10 before the other process ran, 77 from that
  // process, 3 after it. Finding all of them shows that neither side wrote back old values over
  // the other's.
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT DAYLIMIT, HOURLIMIT, READS FROM ZRV2INFO;"));
  EXPECT_EQ(q->FieldByName(QStringLiteral("DAYLIMIT")).AsInteger(), 10);
  EXPECT_EQ(q->FieldByName(QStringLiteral("HOURLIMIT")).AsInteger(), 77);
  EXPECT_EQ(q->FieldByName(QStringLiteral("READS")).AsInteger(), 3);
  db.StopQuery();
}

// The comment line and the SET TERM lines yield no statements, which leaves three. While ^ is the
// terminator, the semicolon in the trigger body is plain text, and so is the one inside quotes in
// the last insert. Statements come back without their terminator and keep their inner line breaks.
TEST(SplitSqlScript, HonoursTerminatorChangesAndSkipsComments) {
  const QString script = QStringLiteral("-- a comment\n"
                                        "CREATE TABLE A (X INTEGER);\n\n"
                                        "SET TERM ^ ;\n"
                                        "CREATE TRIGGER T FOR A BEFORE INSERT AS\nBEGIN\n  NEW.X = 1;\nEND^\n"
                                        "SET TERM ; ^\n"
                                        "INSERT INTO A VALUES (';');\n");
  const QStringList statements = SplitSqlScript(script);
  ASSERT_EQ(statements.size(), 3);
  EXPECT_EQ(statements[0], QStringLiteral("CREATE TABLE A (X INTEGER)"));
  EXPECT_TRUE(statements[1].endsWith(QLatin1String("NEW.X = 1;\nEND")));
  EXPECT_EQ(statements[2], QStringLiteral("INSERT INTO A VALUES (';')"));
}

} // namespace
