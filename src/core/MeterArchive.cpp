#include "MeterArchive.h"

#include "Options.h"
#include "SqlText.h"
#include "TCounterDB.h"

#include <QStringBuilder>
#include <cstdlib>
#include <optional>

namespace {

constexpr qint64 SecondsPerDay = 86400;
constexpr qint64 SecondsPerHour = 3600;

// Where a read has to start for one archive: nullopt asks for nothing, an invalid value for
// everything.
using TResumePoint = std::optional<QDateTime>;

TResumePoint earlier(const TResumePoint &a, const TResumePoint &b) {
  if (!a || !b)
    return a ? a : b;
  if (!a->isValid() || !b->isValid())
    return QDateTime();
  return qMin(*a, *b);
}

// One newest-first scan of an archive; a gap is more than one whole step between two rows.
TResumePoint scanArchive(TCounterDB &db, int64_t meterId, const QString &table, qint64 stepSeconds) {
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT ") % table % QStringLiteral(".DT FROM ") % table %
                               QStringLiteral(" WHERE ") % table % QStringLiteral(".CID=") % QString::number(meterId) %
                               QStringLiteral(" order by ") % table % QStringLiteral(".DT descending;"));
  TResumePoint result;
  // The previous row starts at the zero date, so the first row always counts as after a gap.
  QDateTime previous = ZeroDateTime();
  int rows = 0;
  for (; !q->Eof(); q->Next()) {
    const QDateTime current = q->FieldByName(QStringLiteral("DT")).AsDateTime();
    if (!result || std::llabs(previous.secsTo(current)) / stepSeconds > 1)
      result = current;
    previous = current;
    if (++rows > ZRV2Opt.DayLimit)
      break;
  }
  db.StopQuery();
  return result;
}

} // namespace

QDateTime ResumeDate(TCounterDB &db, int64_t meterId) {
  const TResumePoint daily = scanArchive(db, meterId, QStringLiteral("ZRV2DAYSDATA"), SecondsPerDay);
  const TResumePoint hourly = scanArchive(db, meterId, QStringLiteral("ZRV2HOURSDATA"), SecondsPerHour);
  return earlier(daily, hourly).value_or(QDateTime());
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
