/*
 * Runs the edits of the tree of places and meters, each test on a temporary database of its own.
 * Places and meters are both rows of COUNTER, tied to their parent by NODE, where 0 means the top;
 * what belongs to a meter lies in other tables under its ID as CID. meterWithData fills those
 * tables and rowsOf counts what is there, so a test takes its counts before an edit and compares
 * them afterwards.
 */
#include "HierarchyEdits.h"

#include "CounterRows.h"
#include "DatabaseError.h"
#include "StoredMeter.h"
#include "SubscriberRows.h"
#include "TestSupport.h"

#include <QStringBuilder>
#include <gtest/gtest.h>

namespace {

// The tables that keep rows of a meter under its CID.
const char *const kTables[] = {"ZRV2REALDATA",   "ZRV2HOURSERRORS", "ZRV2HOURSDATA", "ZRV2DAYSDATA",
                               "ZRV2DATEERRORS", "FIELDINFO",       "AUTOFIELDINFO", "CPARAM",
                               "CLINFO",         "BIGDATA",         "REPORTSFORM2",  "SUBSCRIBER"};

// Both table and where go into the statement as they are, without quoting, so pass only fixed text
// and numbers.
int64_t rows(TCounterDB &db, const QString &table, const QString &where) {
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT COUNT(*) AS N FROM ") % table % QStringLiteral(" WHERE ") %
                               where % QLatin1Char(';'));
  // N is read while the select is still open; StopQuery then ends it, so that the next statement
  // does not meet an open query.
  const int64_t n = q->FieldByName(QStringLiteral("N")).AsInt64();
  db.StopQuery();
  return n;
}

// Counts the COUNTER row itself plus the rows under its CID: a place without data gives 1, a fully
// deleted meter 0. A new table with a CID has to be added to kTables and filled in meterWithData,
// or rows left behind in it go unnoticed.
int64_t rowsOf(TCounterDB &db, int64_t id) {
  int64_t n = rows(db, QStringLiteral("COUNTER"), QStringLiteral("ID=%1").arg(id));
  for (const char *table : kTables)
    n += rows(db, QLatin1String(table), QStringLiteral("CID=%1").arg(id));
  return n;
}

// A heat calculator with a row in every table that keeps meter rows.
int64_t meterWithData(TCounterDB &db, int64_t place) {
  test::StoredMeter meter(db, place);
  meter.store(tblCurrent, test::stamp(2026, 3, 1, 12), {{"E1", 1.5}});
  meter.store(tblDays, test::stamp(2026, 3, 1), {{"E1", 1.0}, {"V1", 2.0}});
  meter.store(tblHours, test::stamp(2026, 3, 1, 5), {{"T1", 70.0}});
  const QString id = QString::number(meter.meter.ID);
  // A bare CID is enough in these tables, since the tests only count rows by it and never read the
  // other columns.
  for (const char *table : {"ZRV2HOURSERRORS", "ZRV2DATEERRORS", "CPARAM", "CLINFO", "BIGDATA", "REPORTSFORM2"})
    db.UpdateIBQuery(QStringLiteral("INSERT INTO ") % QLatin1String(table) % QStringLiteral(" (CID) VALUES (") % id %
                     QStringLiteral(");"));
  db.UpdateIBQuery(QStringLiteral("INSERT INTO AUTOFIELDINFO (CID, TABLETYPE, FIELDTYPE) VALUES (") % id %
                   QStringLiteral(", 2, 1);"));
  TSubscriber subscriber;
  subscriber.Name = QStringLiteral("Абонент");
  SaveSubscriber(db, meter.meter.ID, subscriber);
  return meter.meter.ID;
}

} // namespace

// The branch is site with north (one meter), south (two meters) and one meter directly under site;
// other and otherPlace stand outside it at the top.
TEST(HierarchyEdits, DeletingABranchRemovesEveryRowOfItsPlacesAndMetersAndNothingElse) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  const int64_t site = InsertPlace(db, QStringLiteral("site"), 0);
  const int64_t north = InsertPlace(db, QStringLiteral("north"), site);
  const int64_t south = InsertPlace(db, QStringLiteral("south"), site);
  const int64_t northMeter = meterWithData(db, north);
  const int64_t southMeters[] = {meterWithData(db, south), meterWithData(db, south)};
  const int64_t siteMeter = meterWithData(db, site);
  const int64_t other = meterWithData(db, 0);
  const int64_t otherPlace = InsertPlace(db, QStringLiteral("other"), 0);
  const int64_t otherRows = rowsOf(db, other);
  ASSERT_GT(rows(db, QStringLiteral("ZRV2DAYSDATA"), QStringLiteral("CID=%1").arg(northMeter)), 0);
  // The COUNTER row and one row in each of the 12 tables make at least 13, hence "greater than"
  // the size of kTables.
  ASSERT_GT(otherRows, int64_t(std::size(kTables))); // a row in every table

  // Sub-places' branches first, each place's meters before the place, the place itself last.
  std::vector<int64_t> order;
  for (const TBranchRow &row : BranchRows(db, site))
    order.push_back(row.id);
  EXPECT_EQ(order, (std::vector<int64_t>{northMeter, north, southMeters[0], southMeters[1], south, siteMeter, site}));
  // The branch has four meters, so the bound is 4 * 12 = 48 records.
  EXPECT_GT(CountStoredRecords(db, order), 4 * int64_t(std::size(kTables)));

  DeleteBranch(db, site);
  // Uses the IDs gathered before the delete, since the branch can no longer be listed from the
  // database.
  for (int64_t id : order)
    EXPECT_EQ(rowsOf(db, id), 0) << "ID " << id;
  EXPECT_EQ(rowsOf(db, other), otherRows);
  // The condition 1=1 counts the whole table: only other and otherPlace may remain.
  EXPECT_EQ(rows(db, QStringLiteral("COUNTER"), QStringLiteral("1=1")), 2);
  EXPECT_EQ(rows(db, QStringLiteral("COUNTER"), QStringLiteral("ID=%1").arg(otherPlace)), 1);
  EXPECT_TRUE(BranchRows(db, other).empty()); // a meter is no branch
}

TEST(HierarchyEdits, AFailedDeleteLeavesTheWholeBranch) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  const int64_t site = InsertPlace(db, QStringLiteral("site"), 0);
  const int64_t meter = meterWithData(db, InsertPlace(db, QStringLiteral("sub"), site));
  const int64_t stored = rowsOf(db, meter);
  // Its last statement fails once every other row of the branch is deleted.
  db.UpdateIBQuery(QStringLiteral("CREATE EXCEPTION KEPT 'kept';"));
  // The trigger refuses only the row of site, which is deleted last, so the failure comes when the
  // meter's rows and "sub" are already gone.
  db.UpdateIBQuery(QStringLiteral("CREATE TRIGGER COUNTER_BD FOR COUNTER BEFORE DELETE AS "
                                  "BEGIN IF (OLD.ID = %1) THEN EXCEPTION KEPT; END")
                       .arg(site));
  EXPECT_THROW(DeleteBranch(db, site), DatabaseError);
  // An unchanged count shows that the deletes made before the failure were undone together with
  // it.
  EXPECT_EQ(rowsOf(db, meter), stored);
  // The three rows are the meter, "sub" and site.
  EXPECT_EQ(BranchRows(db, site).size(), 3u);
}

TEST(HierarchyEdits, DeletingOneMeterLeavesItsPlaceAndNeighbours) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  const int64_t place = InsertPlace(db, QStringLiteral("p"), 0);
  const int64_t gone = meterWithData(db, place);
  const int64_t kept = meterWithData(db, place);
  const int64_t keptRows = rowsOf(db, kept);
  DeleteCounter(db, gone);
  EXPECT_EQ(rowsOf(db, gone), 0);
  EXPECT_EQ(rowsOf(db, kept), keptRows);
  // The place has no rows under its CID, so 1 is its own COUNTER row.
  EXPECT_EQ(rowsOf(db, place), 1);
}

TEST(HierarchyEdits, RenameWritesOnlyANewName) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  const int64_t place = InsertPlace(db, QStringLiteral("Котельная 'A'"), 0);
  // A trigger counts the writes, so that "nothing written" is seen and not assumed.
  db.UpdateIBQuery(QStringLiteral("CREATE GENERATOR GEN_NAME_WRITES;"));
  // A generator keeps its value even when a transaction is rolled back, so a write that was later
  // undone would be counted too.
  db.UpdateIBQuery(QStringLiteral("CREATE TRIGGER COUNTER_BU FOR COUNTER BEFORE UPDATE AS "
                                  "DECLARE X BIGINT; BEGIN X = GEN_ID(GEN_NAME_WRITES, 1); END"));
  const auto writes = [&db] {
    // A step of 0 reads the generator without advancing it, and RDB$DATABASE has exactly one row,
    // so the select gives one value.
    TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT GEN_ID(GEN_NAME_WRITES, 0) AS N FROM RDB$DATABASE;"));
    const int64_t n = q->FieldByName(QStringLiteral("N")).AsInt64();
    db.StopQuery();
    return n;
  };
  // The result tells whether a name was written: the same name gives false and no update. The
  // apostrophes also check that a name cannot break the statement.
  EXPECT_FALSE(RenameCounter(db, place, QStringLiteral("Котельная 'A'")));
  EXPECT_EQ(writes(), 0);
  EXPECT_TRUE(RenameCounter(db, place, QStringLiteral("Котельная 'B'")));
  EXPECT_EQ(writes(), 1);
  TCounterData row;
  ASSERT_TRUE(LoadCounterRow(db, place, row));
  EXPECT_EQ(row.name, QStringLiteral("Котельная 'B'"));
  // An ID without a row gives false, not an exception.
  EXPECT_FALSE(RenameCounter(db, 999, QStringLiteral("x")));
}

TEST(HierarchyEdits, MovingAMeterKeepsItsReadingsAndNeverMovesAPlace) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  const int64_t from = InsertPlace(db, QStringLiteral("from"), 0);
  const int64_t to = InsertPlace(db, QStringLiteral("to"), from);
  const int64_t meter = meterWithData(db, from);
  const int64_t stored = rowsOf(db, meter);
  // The target may lie deeper in the tree: "to" is itself a place under "from".
  MoveCounter(db, meter, to);
  TCounterData row;
  ASSERT_TRUE(LoadCounterRow(db, meter, row));
  EXPECT_EQ(row.node, to);
  EXPECT_EQ(rowsOf(db, meter), stored);
  MoveCounter(db, meter, 0);
  ASSERT_TRUE(LoadCounterRow(db, meter, row));
  EXPECT_EQ(row.node, 0);
  // Moving a place is ignored without an error: "to" stays under "from".
  MoveCounter(db, to, 0);
  ASSERT_TRUE(LoadCounterRow(db, to, row));
  EXPECT_EQ(row.node, from);
}

TEST(HierarchyEdits, PlaceLevelsCountFromTheTop) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  EXPECT_EQ(PlaceLevel(db, 0), 0);
  int64_t parent = 0;
  // Each place goes under the one before it, so the walk is checked at every depth from 1 to
  // MaxPlaceLevel.
  for (int level = 1; level <= MaxPlaceLevel; ++level) {
    parent = InsertPlace(db, QStringLiteral("level %1").arg(level), parent);
    EXPECT_EQ(PlaceLevel(db, parent), level);
  }
  // Rows that point at each other end the walk instead of looping.
  const int64_t a = InsertPlace(db, QStringLiteral("a"), 0);
  const int64_t b = InsertPlace(db, QStringLiteral("b"), a);
  // Written directly, since MoveCounter leaves places where they are. Now a lies under b and b
  // under a: the walk counts a, then b, and ends with 2 on coming back to a.
  db.UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET NODE=%1 WHERE ID=%2;").arg(b).arg(a));
  EXPECT_EQ(PlaceLevel(db, a), 2);
}
