/*
 * Builds a database with one meter, fills its current, daily and hourly tables, and reads the
 * hourly rows back. The steps depend on each other: the meter's ID is read from its new row, each
 * fill writes records under that ID, and the tree is loaded last. Callers of readingFixture share
 * one object, so a change made to it by one benchmark is seen by the next.
 */
#include "ReadingFixture.h"

#include "DatabaseCreation.h"
#include "FieldCatalogue.h"
#include "RecordStore.h"
#include "SqlText.h"

#include <QDir>
#include <QStringBuilder>
#include <QVariant>
#include <array>

namespace {

// The channels a typical meter delivers (the simulator's default set).
const std::array<const char *, 14> kChannels = {"E1", "E2", "V1", "V2",     "T1",  "T2",   "T3",
                                                "T4", "Q1", "P1", "ERROR1", "TON", "TRUN", "TQMAX1"};

} // namespace

ReadingFixture::ReadingFixture() {
  settings = DatabaseSettingsFor(QDir(dir.path()).filePath(QStringLiteral("PLINT.HDB")));
  CreateDatabase(settings, QStringLiteral(ZRV2_SOURCE_DIR "/resources/create_database.sql"));
  db = std::make_unique<TInterbaseDB>(settings);
  db->UpdateIBQuery(
      QStringLiteral("INSERT INTO COUNTER (NAME, NODE, NUMBER, ADDRESS, TYPE) VALUES ('Bench', 0, '1', 1, 5)"));
  SelectCursor q = db->Select(QStringLiteral("SELECT MAX(ID) FROM COUNTER"));
  meter.ID = q->Field(0).AsInt64();
  q.Close();
  meter.name = QStringLiteral("Bench");
  meter.number = QStringLiteral("1");
  meter.ctype = ctHeatCalculator;
  // A count of 1 stores just the first record; the insert loop in fill then has nothing to do.
  fill(tblCurrent, 1, 0);
  fill(tblDays, Days, 1);
  fill(tblHours, Hours, 0);
  tree.LoadCounterTree(*db, TMeterTreeModel::lmAll);
}

// The first record goes through the store (it makes the meter's columns), the others through one
// prepared insert in one transaction, since storing them one by one would take minutes.
void ReadingFixture::fill(uint16_t tableType, int count, int daysPerStep) {
  std::array<uint8_t, FieldCount> units;
  units.fill(2);
  // Bit 0 stands for the record's time stamp; the loops add the bit of each catalogue column named
  // in kChannels.
  uint64_t mask = 1;
  for (const char *name : kChannels)
    for (int k = 0; k < FieldCount; ++k)
      if (FieldCatalogue[size_t(k)].column == name)
        mask |= FieldCatalogue[size_t(k)].mask;
  // A step of 0 means hourly. The last of 87,600 hourly records has i = 87,599, which is 3,649
  // days and 23 hours after Start.
  const auto stamp = [&](int i) { return daysPerStep ? Start.addDays(i) : Start.addSecs(3600LL * i); };
  TZRV2KRealRec first;
  first.DandT = stamp(0);
  first.Number = meter.number.text();
  StoreRecord(*db, meter, first, tableType, units, TFieldInfoCollection(), mask);

  // The eight placeholders are CID, DT, E1, E2, V1, V2, TON and TRUN, and the values below must be
  // bound in that order. The other columns hold constants.
  const QString insert = QStringLiteral("INSERT INTO ") % StoreTableName(tableType) %
                         QStringLiteral(" (CID,DT,E1,E2,V1,V2,T1,T2,T3,T4,Q1,P1,ERROR1,TON,TRUN,TQMAX1) "
                                        "VALUES (?,?,?,?,?,?,70.5,50.25,60,45,1.5,20,0,?,?,0)");
  db->BeginBatch();
  // Starts at 1 because record 0 is already stored; its stamp would otherwise be written twice.
  for (int i = 1; i < count; ++i)
    db->UpdatePrepared(insert, {QVariant::fromValue(meter.ID), SqlDateTimeValue(stamp(i)), 1000 + 43.2 * i,
                                300 + 12.9 * i, 5000 + 516.0 * i, 4990 + 513.4 * i, 3600 * i, 3500 * i});
  db->CommitBatch();
}

ReadingFixture &readingFixture() {
  // Built on the first call, so a program pays for the fill only if something asks for the data.
  static ReadingFixture data;
  return data;
}

QString HourlySelect(const ReadingFixture &fixture) {
  return QStringLiteral("SELECT * FROM ZRV2HOURSDATA where ZRV2HOURSDATA.CID=") % QString::number(fixture.meter.ID) %
         QStringLiteral(" ORDER BY ZRV2HOURSDATA.DT;");
}

double FetchHourlyValues(ReadingFixture &fixture) {
  TCounterDB &db = *fixture.db;
  double sum = 0;
  SelectCursor q = db.Select(HourlySelect(fixture));
  const int columns = q->FieldCount();
  // The end is tested before the first row is read, so a meter without hourly rows gives 0. CID
  // and DT are converted and summed too.
  for (; !q->Eof(); q->Next())
    for (int c = 0; c < columns; ++c)
      sum += q->Field(c).AsDouble();
  q.Close();
  return sum;
}
