/*
 * Builds the SQL that adds, finds and reads rows of COUNTER, where NODE holds the ID of the parent
 * row. FindCounterByNumber joins most of the steps: it searches by serial number, and when nothing
 * matches it gets the place from CollectorPlace, inserts the meter there and then reads the stored
 * row back. CounterPathName climbs NODE one select at a time, while HierarchyFingerprint walks the
 * whole table in a single pass.
 */
#include "CounterRows.h"

#include "InsertedKey.h"
#include "Options.h"
#include "SerialNumber.h"
#include "SqlText.h"
#include "TCounterDB.h"
#include "TIBSQL.h"

#include <QCryptographicHash>
#include <QStringBuilder>
#include <QStringList>
#include <set>

QString NewCounterName = QStringLiteral("ЗРВ-2К");

int64_t InsertNewCounter(TCounterDB &db, int16_t type, const QString &number, int64_t parentId, const QString &name) {
  // A collector gets 115200 whatever speed is saved; its other port settings still come from
  // ZRV2Opt.
  const int baudRate = type == ctCollector ? br115200 : ZRV2Opt.BoudRate;
  // The values must stay in the order of the column list. The fixed ones are ADDRESS 1, LINETYPE 1
  // and RDLIST 0.
  return InsertReturningId(
      db, QStringLiteral("INSERT INTO COUNTER (NAME, NODE, NUMBER, ADDRESS, TYPE, PARITY, DATABITS, "
                         "STOPBITS, BOUDRATE, DTR, RTS, COMPORT, LINETYPE, RDLIST) VALUES (") %
              SqlQuote(name.isEmpty() ? NewCounterName : name) % QStringLiteral(", ") % SqlNumber(parentId) %
              QStringLiteral(", ") % SqlQuote(number) % QStringLiteral(", 1, ") % SqlNumber(type) %
              QStringLiteral(", ") % SqlNumber(ZRV2Opt.parity) % QStringLiteral(", ") % SqlNumber(ZRV2Opt.DataBits) %
              QStringLiteral(", ") % SqlNumber(ZRV2Opt.StopBits) % QStringLiteral(", ") % SqlNumber(baudRate) %
              QStringLiteral(", ") % SqlNumber(ZRV2Opt.DTR) % QStringLiteral(", ") % SqlNumber(ZRV2Opt.RTS) %
              QStringLiteral(", ") % SqlQuote(ZRV2Opt.COMPort) % QStringLiteral(", 1, 0)"));
}

int64_t InsertPlace(TCounterDB &db, const QString &name, int64_t parentId) {
  // The port columns are not named here, so the table's own defaults fill them.
  return InsertReturningId(db, QStringLiteral("INSERT INTO COUNTER (NAME, NODE, NUMBER, ADDRESS, TYPE) VALUES (") %
                                   SqlQuote(name) % QStringLiteral(", ") % SqlNumber(parentId) %
                                   QStringLiteral(", '0', 0, 0)"));
}

int64_t CollectorPlace(TCounterDB &db, const TCounterData &collector) {
  int64_t id = 0;
  // The name must match exactly and the lowest ID wins among duplicates. Once the collector or its
  // place is renamed, the old place is no longer found and a new one is made unless another
  // already bears the name.
  SelectCursor q = db.Select(QStringLiteral("SELECT a.ID FROM COUNTER a WHERE a.TYPE=") % SqlNumber(ctPlace) %
                             QStringLiteral(" AND a.NODE=") % SqlNumber(collector.node) %
                             QStringLiteral(" AND a.NAME=") % SqlQuote(collector.name) %
                             QStringLiteral(" ORDER BY a.ID;"));
  if (!q->Eof())
    id = q->FieldByName(QStringLiteral("ID")).AsInt64();
  q.Close();
  return id != 0 ? id : InsertPlace(db, collector.name, collector.node);
}

bool FindCounterByNumber(TCounterData &data, TCounterDB &db, const TCounterData &collector) {
  // Matched here rather than in SQL: "10000001" typed by the operator is the meter "0010000001".
  int64_t id = 0;
  // Both selects are prepared: a dump's batch of many meters prepares them once.
  SelectCursor q = db.Select(QStringLiteral("SELECT a.ID, a.NUMBER FROM COUNTER a WHERE a.TYPE=5 ORDER BY a.ID;"), {});
  // Stops at the first match, so of two meters with the same number the one with the lower ID is
  // taken.
  for (; !q->Eof() && id == 0; q->Next())
    if (SameSerialNumber(q->Field(1).AsTrimString(), data.number.text()))
      id = q->Field(0).AsInt64();
  q.Close();
  // Noted now because the insert below overwrites `id`.
  const bool created = id == 0;
  if (created) {
    // CollectorPlace runs as an argument, so the parent row exists before the meter that refers to
    // it. Number 10000001 gives the name "ЗРВ-2К 10000001" while NewCounterName has its start-up
    // value.
    id = InsertNewCounter(db, ctHeatCalculator, data.number, CollectorPlace(db, collector),
                          NewCounterName % QLatin1Char(' ') % data.number.text());
    // No line: the port defaults would send an unattended read to a port the meter is not on.
    db.UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET LINETYPE=0, COMPORT='' WHERE ID=") % SqlNumber(id) %
                     QStringLiteral(";"));
  }
  // Found and new rows are both read back, so `data` also carries the column values set by the
  // insert and the update above.
  q = db.Select(
      QStringLiteral("SELECT a.ID, a.NODE, a.TYPE, a.NAME, a.NUMBER, a.ADDRESS, a.PARITY, a.DATABITS, a.STOPBITS, "
                     "a.BOUDRATE, a.DTR, a.RTS,a.COMPORT, a.RDLIST, a.LASTREAD, a.READINTERVAL, a.LINETYPE, a.LINEID, "
                     "a.PHONE, a.IP4ADRES, a.IP4PORT, a.NAME FROM COUNTER a where a.ID=?;"),
      {qlonglong(id)});
  // Without a row `data` keeps what the caller passed in.
  if (!q->Eof()) {
    ReadCounterData(data, *q);
    data.name = q->FieldByName(QStringLiteral("NAME")).AsTrimString();
  }
  q.Close();
  return created;
}

bool LoadCounterRow(TCounterDB &db, int64_t id, TCounterData &data) {
  SelectCursor q = db.Select(QStringLiteral("SELECT * FROM COUNTER WHERE COUNTER.ID=") % SqlNumber(id) %
                             QStringLiteral(";"));
  const bool found = !q->Eof();
  if (found) {
    ReadCounterData(data, *q);
    data.name = q->FieldByName(QStringLiteral("NAME")).AsTrimString();
  }
  q.Close();
  return found;
}

QString CounterPathName(TCounterDB &db, int64_t id) {
  QStringList names;
  // A NODE loop among devices would otherwise never end.
  std::set<int64_t> visited;
  // Zero is tested before the insert, so the top level ends the climb without being recorded; a
  // second visit to an ID makes insert().second false and ends it too.
  for (int64_t next = id; next != 0 && visited.insert(next).second;) {
    SelectCursor q = db.Select(QStringLiteral("SELECT a.NODE, a.TYPE, a.NAME FROM COUNTER a WHERE a.ID=?;"),
                               {qlonglong(next)});
    // A NODE that points to a missing row ends the path, keeping the names gathered so far.
    if (q->Eof())
      break;
    const int64_t parent = q->Field(0).AsInt64();
    const bool place = q->Field(1).AsShort() == ctPlace;
    names.prepend(q->Field(2).AsTrimString());
    q.Close();
    // Place 7 under NODE 3 goes on to 3, but under NODE 9 it ends the path; a device 7 under NODE
    // 9 goes on to 9. A row that is its own parent ends it in both cases.
    next = (place ? parent < next : parent != next) ? parent : 0;
  }
  return names.join(QStringLiteral(", "));
}

QByteArray HierarchyFingerprint(TCounterDB &db) {
  QCryptographicHash hash(QCryptographicHash::Sha1);
  // The fixed order matters: the same rows in another order would give another hash.
  for (SelectCursor q = db.Select(QStringLiteral("SELECT ID, NODE, TYPE, NAME, NUMBER FROM COUNTER ORDER BY ID;"));
       !q->Eof(); q->Next())
    for (int k = 0; k < 5; ++k) {
      QByteArray field = q->Field(k).AsString().toUtf8();
      // The separator keeps field borders in the hash: without it "1", "23" and "12", "3" would
      // feed the same bytes.
      field.append('\x1f');
      hash.addData(field);
    }
  return hash.result();
}
