/*
 * Fills a temporary database with meters, collectors and places, loads it into the tree model and
 * compares the result with short texts. Each test opens its own database, so generated IDs start
 * again at 1 and can be used as parent numbers before the rows exist. Rows go in through addRow or
 * the program's own insert functions, LoadCounterTree builds the tree from them, and shape turns
 * it into one line. Further tests cover finding or creating a meter by its number, the key
 * reported for a new row while a second connection inserts, and the marks and tooltips that show
 * the last read.
 */
#include "CounterRows.h"
#include "InsertedKey.h"
#include "ModemRows.h"
#include "QStringPrinting.h"
#include "SqlText.h"
#include "TMeterTreeModel.h"
#include "TestSupport.h"

#include <QItemSelectionModel>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Inserts a COUNTER row whose parent may not exist yet (IDs come from the generator: 1, 2, ...).
int64_t addRow(TCounterDB &db, const QString &name, int64_t node, int type) {
  // Each row gets number 7 and address 3, which the tests rely on when they expect "[3: 7]" after
  // a device name. The returned ID is the key of the new row.
  return InsertReturningId(
      db, QStringLiteral("INSERT INTO COUNTER (NAME, NODE, NUMBER, ADDRESS, TYPE) VALUES (%1, %2, '7', 3, %3)")
              .arg(SqlQuote(name))
              .arg(node)
              .arg(type));
}

// The tree as "name(child,child)" text, for whole-shape comparisons.
QString shape(const TMeterTreeModel &tree, const QModelIndex &parent = {}) {
  QStringList parts;
  for (int row = 0; row < tree.rowCount(parent); ++row) {
    const QModelIndex index = tree.index(row, 0, parent);
    const QString children = shape(tree, index);
    // The name is taken from the record, not from the display text, so shapes stay free of the
    // address and number that devices show.
    parts << tree.Record(index)->name +
                 (children.isEmpty() ? QString() : QLatin1Char('(') + children + QLatin1Char(')'));
  }
  return parts.join(QLatin1Char(','));
}

TEST(TMeterTreeModel, DevicesAndPlacesFindTheirParents) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  addRow(db, QStringLiteral("P1"), 0, ctPlace);           // 1
  addRow(db, QStringLiteral("M2"), 5, ctHeatCalculator);  // 2, under place 5 (not loaded yet)
  addRow(db, QStringLiteral("P3"), 4, ctPlace);           // 3, under place 4 (higher ID): stays on top
  addRow(db, QStringLiteral("P4"), 0, ctPlace);           // 4
  addRow(db, QStringLiteral("P5"), 1, ctPlace);           // 5, under place 1
  addRow(db, QStringLiteral("M6"), 5, ctCollector);       // 6
  addRow(db, QStringLiteral("M7"), 99, ctHeatCalculator); // 7, parent unknown: top level
  addRow(db, QStringLiteral("M8"), 0, ctHeatCalculator);  // 8

  TMeterTreeModel tree;
  tree.LoadCounterTree(db, TMeterTreeModel::lmAll);
  // A device may wait for a place that comes later: M2 is met before P5 and still ends up under
  // it. A place finds only a parent with a lower ID, so P3 stays on top although its parent, 4, is
  // loaded after it.
  EXPECT_EQ(shape(tree), QStringLiteral("P1(P5(M2,M6)),P3,P4,M7,M8"));
  EXPECT_EQ(CounterPathName(tree, 2), QStringLiteral("P1, P5, M2"));
  EXPECT_EQ(CounterPathName(tree, 42), QString());
  EXPECT_EQ(tree.Record(tree.FindNodeByID(2))->address, 3); // devices carry their whole row

  TMeterTreeModel places;
  places.LoadCounterTree(db, TMeterTreeModel::lmPlaces);
  EXPECT_EQ(shape(places), QStringLiteral("P1(P5),P3,P4"));

  // Devices under the focused place of another tree; with nothing focused, the top-level devices.
  TMeterTreeModel devices;
  QItemSelectionModel focus(&places);
  devices.LoadCounterTree(db, TMeterTreeModel::lmDevicesUnderFocus, &focus);
  // M7 also stands on top of the full tree, but its stored parent is 99. Only M8, whose parent is
  // 0, belongs to the list shown when nothing is focused.
  EXPECT_EQ(shape(devices), QStringLiteral("M8"));
  FocusNodeByID(focus, 5);
  devices.LoadCounterTree(db, TMeterTreeModel::lmDevicesUnderFocus, &focus);
  EXPECT_EQ(shape(devices), QStringLiteral("M2,M6"));
  // No node has ID 77, so the earlier focus on place 5 must be cleared, not kept.
  FocusNodeByID(focus, 77);
  EXPECT_FALSE(focus.currentIndex().isValid());
}

TEST(TMeterTreeModel, SortsByBinaryNameAndShowsDevicesWithAddressAndNumber) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  for (const char *name : {"b", "A", "a"})
    addRow(db, QString::fromLatin1(name), 0, ctPlace);
  // The name is stored with a blank on either side; the expected texts below have none, so the
  // blanks must be gone once the row is loaded.
  addRow(db, QStringLiteral(" Узел "), 0, ctHeatCalculator);
  TMeterTreeModel tree;
  tree.LoadCounterTree(db, TMeterTreeModel::lmAll);
  tree.SortByName();
  // Comparison is by character code: A (0x41) comes before a (0x61) and b, and Cyrillic letters
  // come after all Latin ones. Sorting by language rules could place A and a differently.
  EXPECT_EQ(shape(tree), QStringLiteral("A,a,b,Узел"));
  EXPECT_EQ(tree.index(3, 0).data().toString(), QStringLiteral("Узел [3: 7]"));
  EXPECT_EQ(tree.index(0, 0).data().toString(), QStringLiteral("A"));
}

// Devices met before their place go in front of its children, the last met first; after loading
// and after sorting, every node's index leads back to the node and its ID finds it.
TEST(TMeterTreeModel, DevicesBeforeTheirPlaceGoFirstAndEveryIndexStaysTrue) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  addRow(db, QStringLiteral("d1"), 4, ctHeatCalculator); // 1
  addRow(db, QStringLiteral("c2"), 4, ctCollector);      // 2
  addRow(db, QStringLiteral("z3"), 0, ctPlace);          // 3
  addRow(db, QStringLiteral("P4"), 3, ctPlace);          // 4
  addRow(db, QStringLiteral("a5"), 4, ctHeatCalculator); // 5
  addRow(db, QStringLiteral("b6"), 0, ctHeatCalculator); // 6

  TMeterTreeModel tree;
  // Moving or sorting nodes changes their rows. Asking the parent for the child at the stored row,
  // and the lookup for the ID, catches a row number or an entry left from before the move.
  const auto expectConsistent = [&tree] {
    for (const QModelIndex &index : tree.NodesInTreeOrder()) {
      EXPECT_EQ(tree.index(index.row(), 0, index.parent()), index);
      EXPECT_EQ(tree.FindNodeByID(tree.Record(index)->ID), index);
    }
  };
  tree.LoadCounterTree(db, TMeterTreeModel::lmAll);
  // When P4 arrives, d1 and c2 are already waiting and are put in front one by one, which reverses
  // them to c2, d1. By the time a5 is read its place exists, so it is simply added at the end.
  EXPECT_EQ(shape(tree), QStringLiteral("z3(P4(c2,d1,a5)),b6"));
  expectConsistent();
  tree.SortByName();
  // Places and devices are sorted together by name alone, which is why device b6 now stands before
  // place z3.
  EXPECT_EQ(shape(tree), QStringLiteral("b6,z3(P4(a5,c2,d1))"));
  expectConsistent();
  tree.Clear();
  // Clearing must empty the lookup by ID too, or it would still lead to a node that no longer
  // exists.
  EXPECT_FALSE(tree.FindNodeByID(4).isValid());
}

// A page hands back its meter's stored row: the node shows it where it is, views hear of the
// change, and a record of no node changes nothing.
TEST(TMeterTreeModel, ANodeTakesTheRecordOfItsIdWhereItStands) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  const int64_t place = addRow(db, QStringLiteral("P1"), 0, ctPlace);
  const int64_t meter = addRow(db, QStringLiteral("M2"), place, ctHeatCalculator);
  TMeterTreeModel tree;
  tree.LoadCounterTree(db, TMeterTreeModel::lmAll);
  QList<QModelIndex> changed;
  // Qt lets the receiver take fewer arguments than the signal sends; only the first index of the
  // changed range is recorded here.
  QObject::connect(&tree, &TMeterTreeModel::dataChanged, [&](const QModelIndex &from) { changed << from; });

  TCounterData stored;
  ASSERT_TRUE(LoadCounterRow(db, meter, stored));
  stored.number = QStringLiteral("0012345678");
  stored.address = 5;
  const QModelIndex node = tree.UpdateRecord(stored);
  ASSERT_TRUE(node.isValid());
  EXPECT_EQ(node, tree.FindNodeByID(meter));
  EXPECT_EQ(node.data().toString(), QStringLiteral("M2 [5: 0012345678]"));
  EXPECT_EQ(shape(tree), QStringLiteral("P1(M2)"));
  // Exactly one signal, and for this node alone: the tree is not reloaded and the place above it
  // is not reported.
  EXPECT_EQ(changed, QList<QModelIndex>{node});

  stored.ID = 42;
  // An ID without a node gives an invalid index, and the unchanged count of signals shows that
  // views hear nothing.
  EXPECT_FALSE(tree.UpdateRecord(stored).isValid());
  EXPECT_EQ(changed.size(), 1);
  EXPECT_EQ(tree.FindNodeByID(meter).data().toString(), QStringLiteral("M2 [5: 0012345678]"));
}

// A meter a collector's dump brings in is made once, without a line, in a place named after the
// collector beside it; the next new meter of that collector joins the same place.
TEST(FindCounterByNumber, CreatesTheMeterOnceInTheCollectorsPlaceWithoutALine) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  const int64_t site = InsertPlace(db, QStringLiteral("Site"), 0);
  TCounterData collector;
  // The whole row of the collector is needed, because its name and its parent decide what the new
  // place is called and where it is put.
  ASSERT_TRUE(LoadCounterRow(db, InsertNewCounter(db, ctCollector, QStringLiteral("0"), site, QStringLiteral("Boiler")),
                             collector));
  TCounterData first;
  first.number = QStringLiteral("0012345678");
  EXPECT_TRUE(FindCounterByNumber(first, db, collector));
  TCounterData second;
  second.number = QStringLiteral("0012345678");
  // Only the number was set in second. The call returns false for a meter that already exists and
  // fills in the rest from the stored row, as the checks below show.
  EXPECT_FALSE(FindCounterByNumber(second, db, collector));
  EXPECT_EQ(first.ID, second.ID);
  EXPECT_EQ(second.ctype, ctHeatCalculator);
  EXPECT_EQ(second.address, 1);
  EXPECT_FALSE(HasLine(second));
  TCounterData other;
  other.number = QStringLiteral("0012345679");
  EXPECT_TRUE(FindCounterByNumber(other, db, collector));

  TCounterData place;
  ASSERT_TRUE(LoadCounterRow(db, second.node, place));
  EXPECT_EQ(place.ctype, ctPlace);
  EXPECT_EQ(place.name, QStringLiteral("Boiler"));
  EXPECT_EQ(place.node, site);
  // Sharing the parent of the earlier meter shows that the place was found again and not made a
  // second time.
  EXPECT_EQ(other.node, second.node);
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT COUNT(*) AS N FROM COUNTER;"));
  EXPECT_EQ(q->FieldByName(QStringLiteral("N")).AsInteger(), 5); // site, collector, its place, two meters
  db.StopQuery();
}

// Another process inserting into the same table right after each of our inserts has committed,
// before anything else of ours runs.
class RivalInserts : public TCounterDB {
public:
  // Only references are kept, so both databases must outlive this object.
  RivalInserts(TCounterDB &own, TCounterDB &rival) : m_own(own), m_rival(rival) {}
  void UpdateIBQuery(const QString &query) override {
    m_own.UpdateIBQuery(query);
    rivalFollows(query);
  }
  void UpdateIBQueryParam(const QString &query, QIODevice &param) override { m_own.UpdateIBQueryParam(query, param); }
  void UpdateListQuery(const QStringList &query) override { m_own.UpdateListQuery(query); }
  void UpdateAllOrNothing(const QStringList &statements) override { m_own.UpdateAllOrNothing(statements); }
  TIBSQL *SelectIBQuery(const QString &query) override {
    // An insert that returns its key is run like a select. Its text is kept until StopQuery,
    // because the rival may step in only after our statement has ended.
    m_lastSelect = query;
    return m_own.SelectIBQuery(query);
  }
  void StopQuery() override {
    // Our own query must be finished first; the rival row is then the newest in the table, which
    // is what would mislead code that asks for the highest key.
    m_own.StopQuery();
    rivalFollows(m_lastSelect);
  }
  void UpdatePrepared(const QString &query, const QVariantList &values) override {
    m_own.UpdatePrepared(query, values);
  }
  TIBSQL *SelectPrepared(const QString &query, const QVariantList &values) override {
    return m_own.SelectPrepared(query, values);
  }
  void BeginBatch() override { m_own.BeginBatch(); }
  void CommitBatch() override { m_own.CommitBatch(); }
  bool InBatch() const override { return m_own.InBatch(); }

private:
  // The rival writes through its own connection and not through this object, so its insert does
  // not set off another one. Statements are recognised by how their text begins, so an insert
  // worded differently would go without a rival.
  void rivalFollows(const QString &query) {
    if (query.startsWith(QLatin1String("INSERT INTO COUNTER")))
      m_rival.UpdateIBQuery(
          QStringLiteral("INSERT INTO COUNTER (NAME, NODE, NUMBER, ADDRESS, TYPE) VALUES ('rival', 0, '9', 0, 0);"));
    else if (query.startsWith(QLatin1String("INSERT INTO MODEMS")))
      m_rival.UpdateIBQuery(QStringLiteral("INSERT INTO MODEMS (NAME) VALUES ('rival');"));
  }
  TCounterDB &m_own;
  TCounterDB &m_rival;
  QString m_lastSelect;
};

TEST(NewRows, KnowTheirOwnKeyWhenAnotherProcessInsertsAtTheSameMoment) {
  struct Case {
    const char *table;
    // Each insert takes the base class, so the same functions the program uses can be run against
    // RivalInserts.
    std::function<int64_t(TCounterDB &)> insert;
    QString name;
  };
  const Case cases[] = {
      {"COUNTER", [](TCounterDB &db) { return InsertNewCounter(db, ctHeatCalculator, QStringLiteral("1"), 0); },
       NewCounterName},
      {"COUNTER", [](TCounterDB &db) { return InsertPlace(db, QStringLiteral("Place"), 0); }, QStringLiteral("Place")},
      {"MODEMS", [](TCounterDB &db) { return InsertModem(db, QStringLiteral("Modem")); }, QStringLiteral("Modem")},
  };
  test::TempDatabase temp;
  TInterbaseDB rival(temp.settings());
  RivalInserts db(temp.db(), rival);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const int64_t id = c.insert(db);
    // The check reads through the plain database and not through the wrapper, so it sets off no
    // further rival insert. Had a function returned the key of the other row, the name found would
    // be 'rival'.
    TIBSQL *q = temp.db().SelectIBQuery(
        QStringLiteral("SELECT NAME FROM %1 WHERE ID = %2;").arg(QLatin1String(c.table)).arg(id));
    // If no row has the key, the text is empty and the comparison fails, without a field being
    // read past the end.
    EXPECT_EQ((q->Eof() ? QString() : q->FieldByName(QStringLiteral("NAME")).AsTrimString()).toStdString(),
              c.name.toStdString());
    temp.db().StopQuery();
  }
}

TEST(FindCounterByNumber, ComparesDigitsAsNumbers) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  const int64_t typed = InsertNewCounter(db, ctHeatCalculator, QStringLiteral("10000001"), 0);
  const int64_t named = InsertNewCounter(db, ctHeatCalculator, QStringLiteral("A-7"), 0);
  const struct {
    const char *number;
    // An id of 0 means that no stored meter matches and a new one must be created. Leading zeros
    // do not matter for numbers made of digits, so 0010000001 finds 10000001; other texts must
    // match exactly, and a-7 is not A-7.
    int64_t id;
  } cases[] = {{"0010000001", typed}, {"10000001", typed}, {"A-7", named}, {"0010000002", 0}, {"a-7", 0}};
  for (const auto &c : cases) {
    TCounterData data;
    data.number = QString::fromLatin1(c.number);
    const bool created = FindCounterByNumber(data, db, TCounterData());
    EXPECT_EQ(created, c.id == 0) << c.number;
    if (c.id != 0) {
      EXPECT_EQ(data.ID, c.id) << c.number;
    }
  }
}

} // namespace

namespace {

// Each heat calculator's mark and tooltip come from its last stored record and its stored outcome,
// loaded with the tree; the overdue measure is the tree's setting.
TEST(TMeterTreeModel, MarksAndTooltipsShowEachMetersLastRead) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  // The time is taken once, and the ages of 1 and 72 hours lie far from the limit of two days, so
  // the running time of the test cannot change a mark.
  const QDateTime now = QDateTime::currentDateTime();
  const struct {
    const char *name;
    int hoursAgo; // of its last stored current record; < 0: none
    int outcome;  // 0 none stored, 1 ok, 2 failed
    TMeterMark mark;
    QStringList tip;
  } cases[] = {
      {"never", -1, 0, TMeterMark::NeverRead, {QStringLiteral("Прибор ещё не читался")}},
      {"fresh",
       1,
       1,
       TMeterMark::ReadOk,
       {QStringLiteral("Последнее чтение успешно"), QStringLiteral("Последние данные: ")}},
      {"old",
       24 * 3,
       1,
       TMeterMark::Overdue,
       {QStringLiteral("Прибор давно не читался"), QStringLiteral("Последние данные: ")}},
      // A failure wins over a fresh record of an earlier read.
      {"failed",
       1,
       2,
       TMeterMark::ReadFailed,
       {QStringLiteral("Последнее чтение не удалось"), QStringLiteral("Последние данные: "),
        QStringLiteral("Причина: нет ответа от прибора по адресу 1")}},
      {"failed, never read",
       -1,
       2,
       TMeterMark::ReadFailed,
       {QStringLiteral("Последнее чтение не удалось"), QStringLiteral("Причина: нет ответа от прибора по адресу 1")}},
  };
  const int64_t place = addRow(db, QStringLiteral("P"), 0, ctPlace);
  std::vector<int64_t> ids;
  for (const auto &c : cases) {
    const int64_t id = addRow(db, QString::fromUtf8(c.name), place, ctHeatCalculator);
    ids.push_back(id);
    // For a meter never read, LASTREAD is left as the insert made it, and the tooltip then has no
    // line for the last data.
    if (c.hoursAgo >= 0)
      db.UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET LASTREAD=%1 WHERE ID=%2;")
                           .arg(SqlDateTime(now.addSecs(-3600 * c.hoursAgo)))
                           .arg(id));
    // An older outcome is replaced, never added to.
    if (c.outcome != 0)
      StoreLastReadOutcome(db, id, true, QStringLiteral("earlier"));
    // This second call must overwrite "earlier". The reason is passed for successful reads as
    // well, and the expected tooltips show that it appears only after a failure.
    if (c.outcome != 0)
      StoreLastReadOutcome(db, id, c.outcome == 2, QStringLiteral("нет ответа от прибора по адресу 1"));
  }
  TMeterTreeModel tree;
  tree.LoadCounterTree(db, TMeterTreeModel::lmAll);
  EXPECT_EQ(tree.OverdueDays(), 2);
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].name);
    const QModelIndex node = tree.FindNodeByID(ids[k]);
    EXPECT_EQ(TMeterMark(node.data(TMeterTreeModel::MarkRole).toInt()), cases[k].mark);
    const QStringList tip = node.data(Qt::ToolTipRole).toString().split(QLatin1Char('\n'));
    // The number of lines is checked first, so that a missing line cannot lead to reading past the
    // end and an extra one, such as a reason after a good read, does not go unnoticed.
    ASSERT_EQ(tip.size(), cases[k].tip.size()) << tip.join(QLatin1Char('|')).toStdString();
    // Only the start of each line is compared, because the line for the last data ends with a time
    // that differs on each run.
    for (qsizetype line = 0; line < tip.size(); ++line)
      EXPECT_TRUE(tip[line].startsWith(cases[k].tip[line])) << tip[line].toStdString();
  }
  // A place is not read itself, so it has neither a mark nor a tooltip, even with a failed meter
  // below it.
  EXPECT_EQ(TMeterMark(tree.FindNodeByID(place).data(TMeterTreeModel::MarkRole).toInt()), TMeterMark::None);
  EXPECT_FALSE(tree.FindNodeByID(place).data(Qt::ToolTipRole).isValid());

  // A longer measure makes the old meter fresh; an outcome set after a read shows at once.
  tree.SetOverdueDays(4);
  EXPECT_EQ(TMeterMark(tree.FindNodeByID(ids[2]).data(TMeterTreeModel::MarkRole).toInt()), TMeterMark::ReadOk);
  // This meter has a record one hour old that the stored failure had outweighed. Once the failure
  // is replaced, that record makes it count as read.
  tree.SetLastReadOutcome(ids[3], {true, false, QString()});
  EXPECT_EQ(TMeterMark(tree.FindNodeByID(ids[3]).data(TMeterTreeModel::MarkRole).toInt()), TMeterMark::ReadOk);
}

} // namespace
