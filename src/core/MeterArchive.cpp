#include "MeterArchive.h"

#include "Options.h"
#include "SqlText.h"
#include "TCounterDB.h"

#include <QStringBuilder>
#include <cstdlib>

namespace {

// One newest-first scan of an archive; `result` carries over from the previous scan.
void scanArchive(TCounterDB &db, int64_t meterId, const QString &table, QDateTime &result) {
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT ") % table % QStringLiteral(".DT FROM ") % table %
                               QStringLiteral(" WHERE ") % table % QStringLiteral(".CID=") % QString::number(meterId) %
                               QStringLiteral(" order by ") % table % QStringLiteral(".DT descending;"));
  // The previous row starts at the zero date, so the first row always counts as after a gap.
  QDateTime previous = ZeroDateTime();
  int rows = 0;
  for (; !q->Eof(); q->Next()) {
    const QDateTime current = q->FieldByName(QStringLiteral("DT")).AsDateTime();
    if (!result.isValid())
      result = current;
    const qint64 wholeDays = std::llabs(previous.secsTo(current)) / 86400;
    if (wholeDays > 1)
      result = current;
    previous = current;
    if (++rows > ZRV2Opt.DayLimit)
      break;
  }
  db.StopQuery();
}

} // namespace

QDateTime ResumeDate(TCounterDB &db, int64_t meterId) {
  QDateTime result;
  scanArchive(db, meterId, QStringLiteral("ZRV2DAYSDATA"), result);
  scanArchive(db, meterId, QStringLiteral("ZRV2HOURSDATA"), result);
  return result;
}

void DelData(TCounterDB &db, int64_t meterId, const QDate &delDate) {
  const QString cutOff = SqlDateTime(QDateTime(delDate, QTime(0, 0), Qt::UTC));
  for (const char *table : {"ZRV2REALDATA", "ZRV2HOURSERRORS", "ZRV2HOURSDATA", "ZRV2DAYSDATA", "ZRV2DATEERRORS"}) {
    const QString name = QLatin1String(table);
    db.UpdateIBQuery(QStringLiteral("DELETE FROM ") % name % QStringLiteral(" WHERE ") % name % QStringLiteral(".CID=") %
                     QString::number(meterId) % QStringLiteral(" and ") % name % QStringLiteral(".DT<") % cutOff %
                     QStringLiteral(";"));
  }
}
