/*
 * Exercises the column lists and titles of the reading tables. The list tests insert raw FIELDINFO
 * rows into a temporary database, let LoadFieldInfo build a list from them, and compare names,
 * widths and visibility, often after saving a change and loading again. Computed columns such as
 * dE1 are never inserted by the tests; they appear in the loaded list and keep their settings in
 * AUTOFIELDINFO. The title tests need no database, but they depend on the global Opt, which they
 * set first and put back to its defaults at the end.
 */
#include "ColumnModel.h"
#include "FieldCatalogue.h"
#include "Options.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Stores one plain column for a meter and table. The catalogue index k supplies mask and name, and
// NUM becomes k + 1, so columns are numbered in catalogue order. Every row starts with width 70
// and visible, which lets a test tell a stored plain width from the 80 a computed column starts
// with.
void addField(TCounterDB &db, int64_t meter, uint16_t table, int k, int unitCode) {
  db.UpdateIBQuery(QStringLiteral("INSERT INTO FIELDINFO (CID, FTYPE, NAME, NUM, WIDTH, VISIBLE, TABLETYPE, RAZR) "
                                  "VALUES (%1, %2, '%3', %4, 70, 1, %5, %6);")
                       .arg(meter)
                       .arg(qlonglong(FieldCatalogue[size_t(k)].mask))
                       .arg(QLatin1String(FieldCatalogue[size_t(k)].column.data()))
                       .arg(k + 1)
                       .arg(table)
                       .arg(unitCode));
}

QStringList names(const TFieldInfoCollection &list) {
  QStringList result;
  for (const TFieldInfo &item : list)
    result << item.FName;
  return result;
}

TEST(LoadFieldInfo, DailyListsGetTheirComputedColumnsByVolumeOrMass) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  // V1 alone gets unit code 27, the others 20; that code is what turns its computed column into a
  // mass one.
  for (int k : {1, 2, 4, 6}) // E1, E2, V1, SUBV2
    addField(db, 7, tblDays, k, k == 4 ? 27 : 20);
  for (int k : {1, 4})
    addField(db, 7, tblCurrent, k, 20);

  TFieldInfoCollection days;
  TUnitCodes units;
  LoadFieldInfo(&units, 7, db, tblDays, days);
  // Computed columns follow the plain ones they derive from: E1 brings dE1, E1 + E2 comes after
  // both energies, and SUBV2 brings two columns. V1 with code 27 yields dM1.
  EXPECT_EQ(names(days), (QStringList{"E1", "dE1", "E2", "dE2", "E1 + E2", "V1", "dM1", "SUBV2", "dV12+", "dV12-"}));
  // Index 6 is dM1, which takes its unit code 27 from V1.
  EXPECT_EQ(days[6].FAutoType, 10);
  EXPECT_EQ(days[6].FRazr, 27);
  EXPECT_EQ(days[6].fType, 2u);
  EXPECT_EQ(units.FV1Razr, 27);

  TFieldInfoCollection current;
  // The unit codes are optional, so null is passed here. The current values get no computed
  // columns: two rows in, two names out.
  LoadFieldInfo(nullptr, 7, db, tblCurrent, current);
  EXPECT_EQ(names(current), (QStringList{"E1", "V1"}));

  // A loaded list is left alone.
  LoadFieldInfo(nullptr, 7, db, tblDays, current);
  EXPECT_EQ(names(current), (QStringList{"E1", "V1"}));
}

TEST(LoadFieldInfo, ComputedColumnsKeepTheirStoredWidthAndVisibility) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  addField(db, 3, tblHours, 1, 6);
  TFieldInfoCollection first;
  LoadFieldInfo(nullptr, 3, db, tblHours, first);
  ASSERT_EQ(first.Count(), 2);
  EXPECT_EQ(first[1].FWidth, 80);
  first[1].FWidth = 123;
  first[1].FVisible = 0;
  SaveColumnWidth(db, 3, tblHours, first[1]);
  SaveColumnVisibility(db, 3, tblHours, first[1]);
  first[0].FWidth = 55;
  // first[0] is the plain E1, so this width must not add a row to AUTOFIELDINFO; the count of 1
  // below covers dE1 alone, though it was saved twice.
  SaveColumnWidth(db, 3, tblHours, first[0]);

  TFieldInfoCollection again;
  // A fresh list is needed, because loading into a filled one changes nothing.
  LoadFieldInfo(nullptr, 3, db, tblHours, again);
  EXPECT_EQ(again[0].FWidth, 55);
  EXPECT_EQ(again[1].FWidth, 123);
  EXPECT_EQ(again[1].FVisible, 0);
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT COUNT(*) AS N FROM AUTOFIELDINFO;"));
  EXPECT_EQ(q->FieldByName(QStringLiteral("N")).AsInteger(), 1);
  db.StopQuery();
}

// Another program creates a computed column's row between this one's look-up and its insert (a
// trigger stands in for it, storing and committing width 81 first): the list is built all the same and the row
// stays the other program's.
TEST(LoadFieldInfo, AComputedColumnStoredByAnotherProgramMeanwhileIsNotStoredAgain) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  // The trigger's own insert fires the trigger again, but with width 81, so the test for 80 stops
  // it from recursing.
  db.UpdateIBQuery(
      QStringLiteral("CREATE TRIGGER OTHER_PROGRAM FOR AUTOFIELDINFO BEFORE INSERT AS BEGIN "
                     "IF (NEW.WIDTH = 80) THEN IN AUTONOMOUS TRANSACTION DO INSERT INTO AUTOFIELDINFO (CID, "
                     "TABLETYPE, FIELDTYPE, WIDTH, VISIBLE) VALUES (NEW.CID, NEW.TABLETYPE, NEW.FIELDTYPE, 81, 1); "
                     "END"));
  addField(db, 3, tblDays, 1, 6);
  TFieldInfoCollection list;
  ASSERT_NO_THROW(LoadFieldInfo(nullptr, 3, db, tblDays, list));
  EXPECT_EQ(names(list), (QStringList{"E1", "dE1"}));
  // One row with a maximum width of 81 shows that the row of width 80 was not stored beside or
  // over the other.
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT COUNT(*), MAX(WIDTH) FROM AUTOFIELDINFO;"));
  EXPECT_EQ(q->Field(0).AsInteger(), 1);
  EXPECT_EQ(q->Field(1).AsInteger(), 81);
  db.StopQuery();
}

TEST(SaveColumnVisibilities, WritesEveryItemWithAGridColumn) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  for (uint16_t table : {tblCurrent, tblDays})
    for (int k : {1, 34, 36}) // E1, TRUN2, TSUM1
      addField(db, 5, table, k, 20);
  // Both tables hold the same three plain columns, so only the table type can account for TRUN2
  // differing.
  for (uint16_t table : {tblCurrent, tblDays}) {
    TFieldInfoCollection list;
    LoadFieldInfo(nullptr, 5, db, table, list);
    for (int i = 0; i < list.Count(); ++i)
      list[i].FVisible = 0;
    SaveColumnVisibilities(db, 5, table, list);

    TFieldInfoCollection again;
    LoadFieldInfo(nullptr, 5, db, table, again);
    for (const TFieldInfo &item : again) {
      // The current values show no TRUN2, so nothing was chosen for it there.
      const bool untouched = table == tblCurrent && item.FName == QStringLiteral("TRUN2");
      EXPECT_EQ(item.FVisible, untouched ? 1 : 0) << table << ' ' << item.FName.toStdString();
    }
  }
}

TEST(ColumnTitle, TitlesAndUnitSuffixes) {
  // Time columns take their unit word from this global: ttDay gives "День" in the TRUN cases.
  Opt.TType = ttDay;
  const auto mask = [](int k) { return FieldCatalogue[size_t(k)].mask; };
  // Pairs of rows differ in one input: V1 turns into M1 when the unit code goes from 20 to 27, and
  // TRUN is H1 in the current table but H in the daily one. Code 2 adds no suffix to T5, while
  // code 0 gives "N/A" for DT.
  const struct {
    uint8_t unit;
    const char *name;
    uint16_t table;
    uint8_t energy;
    uint64_t mask;
    const char *title;
  } cases[] = {
      {6, "E1", tblDays, etGj, mask(1), "E1, ГДж"},
      {20, "V1", tblDays, 0, mask(4), "V1 под.к1, m3"},
      {27, "V1", tblDays, 0, mask(4), "M1 под.к1, т"},
      {36, "TRUN", tblCurrent, 0, mask(32), "H1 Вр.к1, День"},
      {36, "TRUN", tblDays, 0, mask(32), "H Вр.общ., День"},
      {89, "T1", tblHours, 0, mask(18), "T1, C"},
      {104, "PP1", tblHours, 0, mask(23), "p1 давл.под., кПа"},
      {2, "T5", tblHours, 0, mask(22), "T5"},
      {6, "dE1", tblDays, etGk, 2, "dE1, Гкал"},
      {0, "DT", tblDays, 0, mask(0), "ДАТА, N/A"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ColumnTitle(c.unit, QLatin1String(c.name), c.table, false, c.energy, c.mask), QString::fromUtf8(c.title))
        << c.name;
  // With the fourth argument true the unit suffix is dropped, yet code 27 still turns V2 into M2.
  EXPECT_EQ(ColumnTitle(27, QStringLiteral("V2"), tblDays, true, 0, mask(5)), QStringLiteral("M2 обр.к1"));
  // Opt outlives the test, so it is reset to keep ttDay from reaching later ones.
  Opt = TOpt();
}

// Under English no title keeps a Russian word: the grid, the chart legend, the colour list and the
// column-visibility dialog all take their titles from here.
TEST(ColumnTitle, EnglishTitlesAndUnitSuffixes) {
  // A named object lives until the end of the test, so it spans every title built below.
  const test::InLanguage english(QStringLiteral("English"));
  Opt.TType = ttHour;
  const auto mask = [](int k) { return FieldCatalogue[size_t(k)].mask; };
  const struct {
    uint8_t unit;
    const char *name;
    uint16_t table;
    uint64_t mask;
    const char *title;
  } cases[] = {
      {20, "V1", tblDays, mask(4), "V1 supply c1, m3"},
      {27, "V1", tblDays, mask(4), "M1 supply c1, t"},
      {20, "V2", tblDays, mask(5), "V2 return c1, m3"},
      {20, "V3", tblCurrent, mask(7), "V3 supply c2, m3"},
      {27, "V4", tblCurrent, mask(8), "M4 return c2, t"},
      {104, "PP1", tblHours, mask(23), "p1 supply press., kPa"},
      {104, "PP4", tblHours, mask(26), "p4 return press., kPa"},
      {36, "TON", tblDays, mask(31), "H3 powered, Hour"},
      {36, "TRUN", tblCurrent, mask(32), "H1 time c1, Hour"},
      {36, "TRUN", tblDays, mask(32), "H total time, Hour"},
      {36, "TRUN1", tblDays, mask(33), "H1 time c1, Hour"},
      {36, "TSUM2", tblDays, mask(37), "H5 fault time c2, Hour"},
      {36, "T34MIN", tblDays, mask(47), "H7 time t3t4 min., Hour"},
      {0, "DT", tblDays, mask(0), "DATE, N/A"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ColumnTitle(c.unit, QLatin1String(c.name), c.table, false, 0, c.mask), QString::fromUtf8(c.title))
        << c.name;
  Opt = TOpt();
}

} // namespace
