#pragma once
// A heat calculator in a database of its own in a temporary folder, with as many records of a
// table type as a benchmark needs, one hour or one day apart from 1 January 2016.

#include "DatabaseCreation.h"
#include "DatabaseSettings.h"
#include "FieldCatalogue.h"
#include "RecordStore.h"
#include "SqlText.h"
#include "TCounterData.h"
#include "TInterbaseDB.h"

#include <QDir>
#include <QStringBuilder>
#include <QTemporaryDir>
#include <array>
#include <memory>

namespace bench {

// The channels a typical meter delivers (the simulator's default set).
inline const std::array<const char *, 14> kChannels = {"E1", "E2", "V1", "V2", "T1", "T2", "T3", "T4",
                                                       "Q1", "P1", "ERROR1", "TON", "TRUN", "TQMAX1"};
inline const QDateTime kStart(QDate(2016, 1, 1), QTime(0, 0), Qt::UTC);

class MeterDatabase {
public:
  MeterDatabase() {
    settings = DatabaseSettingsFor(QDir(dir.path()).filePath(QStringLiteral("PLINT.HDB")));
    CreateDatabase(settings, QStringLiteral(ZRV2_SOURCE_DIR "/resources/create_database.sql"));
    db = std::make_unique<TInterbaseDB>(settings);
    db->UpdateIBQuery(QStringLiteral("INSERT INTO COUNTER (NAME, NODE, NUMBER, ADDRESS, TYPE) VALUES ('Bench', 0, '1', 1, 5)"));
    TIBSQL *q = db->SelectIBQuery(QStringLiteral("SELECT MAX(ID) FROM COUNTER"));
    meter.ID = q->Field(0).AsInt64();
    db->StopQuery();
    meter.name = QStringLiteral("Bench");
    meter.number = QStringLiteral("1");
    meter.ctype = ctHeatCalculator;
  }

  QTemporaryDir dir;
  DatabaseSettings settings;
  std::unique_ptr<TInterbaseDB> db;
  TCounterData meter;

protected:
  // The first record goes through the store (it makes the meter's columns), the others in
  // batches, since storing them one by one would take minutes.
  void fill(uint16_t tableType, int count, int daysPerStep) {
    std::array<uint8_t, FieldCount> units;
    units.fill(2);
    uint64_t mask = 1;
    for (const char *name : kChannels)
      for (int k = 0; k < FieldCount; ++k)
        if (FieldCatalogue[size_t(k)].column == name)
          mask |= FieldCatalogue[size_t(k)].mask;
    const auto stamp = [&](int i) { return daysPerStep ? kStart.addDays(i) : kStart.addSecs(3600LL * i); };
    TZRV2KRealRec first;
    first.DandT = stamp(0);
    first.Number = meter.number.text();
    StoreRecord(*db, meter, first, tableType, units, TFieldInfoCollection(), mask);

    const QString table = StoreTableName(tableType);
    QStringList batch;
    for (int i = 1; i < count; ++i) {
      batch << QStringLiteral("INSERT INTO ") % table %
                   QStringLiteral(" (CID,DT,E1,E2,V1,V2,T1,T2,T3,T4,Q1,P1,ERROR1,TON,TRUN,TQMAX1) VALUES (") %
                   QString::number(meter.ID) % QLatin1Char(',') % SqlDateTime(stamp(i)) %
                   QStringLiteral(",%1,%2,%3,%4,70.5,50.25,60,45,1.5,20,0,%5,%6,0);")
                       .arg(1000 + 43.2 * i)
                       .arg(300 + 12.9 * i)
                       .arg(5000 + 516 * i)
                       .arg(4990 + 513.4 * i)
                       .arg(3600 * i)
                       .arg(3500 * i);
      if (batch.size() == 150 || i == count - 1) {
        db->UpdateListQuery(QStringList{QStringLiteral("EXECUTE BLOCK AS BEGIN")} + batch + QStringList{QStringLiteral("END")});
        batch.clear();
      }
    }
  }
};

} // namespace bench
