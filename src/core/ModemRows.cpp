/*
 * Reads and changes the modem table with SQL text put together on the spot, quoting texts with
 * SqlQuote. LoadModems returns a snapshot; the setters each update one column of one row in the
 * database and do not touch a list loaded earlier. Meters refer to a modem through COUNTER.LINEID,
 * which MetersUsingModem searches and DeleteModem resets before the modem's row goes.
 */
#include "ModemRows.h"

#include "InsertedKey.h"
#include "SqlText.h"
#include "TCounterDB.h"
#include "TLanguageManager.h"

#include <QStringBuilder>

namespace {

// Closes the statement with its semicolon, so it has to be the last piece. An ID that no modem has
// matches no row, and the update then changes nothing.
QString whereId(int64_t id) {
  return QStringLiteral(" WHERE MODEMS.ID=") % QString::number(id) % QStringLiteral(";");
}

} // namespace

std::vector<TModemRow> LoadModems(TCounterDB &db) {
  std::vector<TModemRow> modems;
  SelectCursor q = db.Select(QStringLiteral(
      "SELECT MODEMS.ID, MODEMS.NAME, MODEMS.BOUDRATE, MODEMS.COMPORT, MODEMS.PULSE FROM MODEMS ORDER BY MODEMS.ID;"));
  for (; !q->Eof(); q->Next()) {
    TModemRow row;
    row.ID = q->FieldByName(QStringLiteral("ID")).AsInt64();
    // Wraps above 65535: key 65537 becomes 1 here. The setters and DeleteModem therefore need
    // row.ID, not config.ID.
    row.config.ID = static_cast<uint16_t>(row.ID);
    row.config.name = q->FieldByName(QStringLiteral("NAME")).AsTrimString();
    row.config.boudrate = static_cast<TBaudRate>(q->FieldByName(QStringLiteral("BOUDRATE")).AsShort());
    row.config.comport = q->FieldByName(QStringLiteral("COMPORT")).AsString();
    // Only a stored 1 means on; any other number reads as off.
    row.config.pulse = q->FieldByName(QStringLiteral("PULSE")).AsShort() == 1;
    modems.push_back(std::move(row));
  }
  q.Close();
  return modems;
}

QString NewModemName() {
  return LanguageManager().Get(QStringLiteral("cmNewModem"), QStringLiteral("Модем mc35i"));
}

int64_t InsertModem(TCounterDB &db, const QString &name) {
  // PULSE is not listed, so a new modem starts with whatever default the column has. The baud rate
  // is stored as the number behind the enumeration value, which LoadModems casts back.
  return InsertReturningId(db, QStringLiteral("INSERT INTO MODEMS (NAME, BOUDRATE, COMPORT) VALUES (") %
                                   SqlQuote(name) % QStringLiteral(", ") % QString::number(ZRV2Opt.BoudRate) %
                                   QStringLiteral(", ") % SqlQuote(ZRV2Opt.COMPort) % QStringLiteral(")"));
}

void SetModemBaudRate(TCounterDB &db, int64_t id, TBaudRate baudRate) {
  db.UpdateIBQuery(QStringLiteral("UPDATE MODEMS SET MODEMS.BOUDRATE=") % QString::number(baudRate) % whereId(id));
}

void SetModemPort(TCounterDB &db, int64_t id, const QString &port) {
  db.UpdateIBQuery(QStringLiteral("UPDATE MODEMS SET MODEMS.COMPORT=") % SqlQuote(port) % whereId(id));
}

void SetModemPulse(TCounterDB &db, int64_t id, bool pulse) {
  db.UpdateIBQuery((pulse ? QStringLiteral("UPDATE MODEMS SET MODEMS.PULSE=1")
                          : QStringLiteral("UPDATE MODEMS SET MODEMS.PULSE=0")) %
                   whereId(id));
}

void SetModemName(TCounterDB &db, int64_t id, const QString &name) {
  db.UpdateIBQuery(QStringLiteral("UPDATE MODEMS SET MODEMS.NAME=") % SqlQuote(name) % whereId(id));
}

std::vector<TModemUser> MetersUsingModem(TCounterDB &db, int64_t id) {
  std::vector<TModemUser> users;
  SelectCursor q = db.Select(QStringLiteral("SELECT COUNTER.ID, COUNTER.NAME FROM COUNTER WHERE COUNTER.LINEID=") %
                             QString::number(id) % QStringLiteral(" ORDER BY COUNTER.ID;"));
  for (; !q->Eof(); q->Next())
    users.push_back(
        {q->FieldByName(QStringLiteral("ID")).AsInt64(), q->FieldByName(QStringLiteral("NAME")).AsTrimString()});
  q.Close();
  return users;
}

// With id 7, each meter whose LINEID is 7 gets 0, then modem 7 is deleted. The test looks at
// LINEID alone, so meters that now use another kind of line lose the reference as well.
void DeleteModem(TCounterDB &db, int64_t id) {
  const QString key = QString::number(id);
  // One statement, so that the meters are never left pointing at a deleted modem.
  db.UpdateIBQuery(QStringLiteral("EXECUTE BLOCK AS BEGIN UPDATE COUNTER SET COUNTER.LINEID=0 WHERE COUNTER.LINEID=") %
                   key % QStringLiteral("; DELETE FROM MODEMS WHERE MODEMS.ID=") % key % QStringLiteral("; END"));
}
