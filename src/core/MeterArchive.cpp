#include "MeterArchive.h"

#include "FieldCatalogue.h"
#include "MeterParameterRows.h"
#include "Options.h"
#include "SqlText.h"
#include "TCounterDB.h"

#include <QStringBuilder>
#include <cstdlib>
#include <optional>

namespace {

constexpr qint64 SecondsPerDay = 86400;
constexpr qint64 SecondsPerHour = 3600;
const QString UnfinishedFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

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

// One newest-first scan of an archive, up to `limit`; a gap is more than one whole step between
// two rows.
TResumePoint scanArchive(TCounterDB &db, int64_t meterId, const QString &table, qint64 stepSeconds,
                         const QDateTime &limit) {
  SelectCursor q = db.Select(QStringLiteral("SELECT ") % table % QStringLiteral(".DT FROM ") % table %
                             QStringLiteral(" WHERE ") % table % QStringLiteral(".CID=") % QString::number(meterId) %
                             QStringLiteral(" and ") % table % QStringLiteral(".DT<=") % SqlDateTime(limit) %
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
  q.Close();
  return result;
}

QString unfinishedName(uint16_t tableType) {
  return tableType == tblHours ? QStringLiteral("UNREADHOURSFROM") : QStringLiteral("UNREADDAYSFROM");
}

QString unfinishedWhere(int64_t meterId, uint16_t tableType) {
  return QStringLiteral(" WHERE CPARAM.CID=") % QString::number(meterId) % QStringLiteral(" and CPARAM.PNAME=") %
         SqlQuote(unfinishedName(tableType));
}

TResumePoint unfinishedArchive(TCounterDB &db, int64_t meterId, uint16_t tableType, const QDateTime &limit) {
  SelectCursor q = db.Select(QStringLiteral("SELECT CPARAM.PVALUE FROM CPARAM") % unfinishedWhere(meterId, tableType) %
                             QStringLiteral(";"));
  TResumePoint result;
  if (!q->Eof()) {
    // An empty value (or one that does not read back) asks for the whole archive.
    const QDateTime stored = QDateTime::fromString(q->FieldByName(QStringLiteral("PVALUE")).AsTrimString(),
                                                   UnfinishedFormat);
    const QDateTime wantedFrom = stored.isValid() ? QDateTime(stored.date(), stored.time(), Qt::UTC) : QDateTime();
    // Marked while the meter's clock ran ahead: the rows of that read are ahead as well.
    if (!wantedFrom.isValid() || wantedFrom <= limit)
      result = wantedFrom;
  }
  q.Close();
  return result;
}

} // namespace

QDateTime ResumeDate(TCounterDB &db, int64_t meterId, const QDateTime &now) {
  const QDateTime limit = ClockAheadLimit(now);
  const TResumePoint daily = earlier(scanArchive(db, meterId, QStringLiteral("ZRV2DAYSDATA"), SecondsPerDay, limit),
                                     unfinishedArchive(db, meterId, tblDays, limit));
  const TResumePoint hourly = earlier(scanArchive(db, meterId, QStringLiteral("ZRV2HOURSDATA"), SecondsPerHour, limit),
                                      unfinishedArchive(db, meterId, tblHours, limit));
  return earlier(daily, hourly).value_or(QDateTime());
}

QDateTime ResumeDate(TCounterDB &db, int64_t meterId) {
  return ResumeDate(db, meterId, WallClockNow());
}

QDateTime WallClockNow() {
  const QDateTime now = QDateTime::currentDateTime();
  return QDateTime(now.date(), now.time(), Qt::UTC);
}

// A day: a meter's clock a few hours off (another zone, daylight saving) still counts.
QDateTime ClockAheadLimit(const QDateTime &now) {
  return now.addSecs(SecondsPerDay);
}

QDateTime NewestStampAhead(TCounterDB &db, int64_t meterId, const QDateTime &now) {
  QDateTime newest;
  for (const QString &table : {QStringLiteral("ZRV2DAYSDATA"), QStringLiteral("ZRV2HOURSDATA")}) {
    SelectCursor q = db.Select(QStringLiteral("SELECT MAX(") % table % QStringLiteral(".DT) FROM ") % table %
                               QStringLiteral(" WHERE ") % table % QStringLiteral(".CID=") % QString::number(meterId) %
                               QStringLiteral(" and ") % table % QStringLiteral(".DT>") %
                               SqlDateTime(ClockAheadLimit(now)) % QStringLiteral(";"));
    if (!q->Eof() && !q->Field(0).IsNull()) {
      const QDateTime stamp = q->Field(0).AsDateTime();
      if (!newest.isValid() || stamp > newest)
        newest = stamp;
    }
    q.Close();
  }
  return newest;
}

namespace {

QString forgetStatement(int64_t meterId, uint16_t tableType) {
  return QStringLiteral("DELETE FROM CPARAM") % unfinishedWhere(meterId, tableType) % QStringLiteral(";");
}

} // namespace

void RememberUnfinishedArchive(TCounterDB &db, int64_t meterId, uint16_t tableType, const QDateTime &wantedFrom) {
  // The read starts from the resume date, which already went back to any earlier mark, so this
  // mark replaces it; in one step, so that dying in between cannot leave neither.
  db.UpdateAllOrNothing(ReplaceMeterParameterStatements(
      meterId,
      {{unfinishedName(tableType), wantedFrom.isValid() ? wantedFrom.toString(UnfinishedFormat) : QString()}}));
}

void ForgetUnfinishedArchive(TCounterDB &db, int64_t meterId, uint16_t tableType) {
  db.UpdateIBQuery(forgetStatement(meterId, tableType));
}

void DelData(TCounterDB &db, int64_t meterId, const QDate &delDate) {
  const QString cutOff = SqlDateTime(QDateTime(delDate, QTime(0, 0), Qt::UTC));
  for (const char *table : {"ZRV2REALDATA", "ZRV2HOURSERRORS", "ZRV2HOURSDATA", "ZRV2DAYSDATA", "ZRV2DATEERRORS"}) {
    const QString name = QLatin1String(table);
    db.UpdateIBQuery(QStringLiteral("DELETE FROM ") % name % QStringLiteral(" WHERE ") % name %
                     QStringLiteral(".CID=") % QString::number(meterId) % QStringLiteral(" and ") % name %
                     QStringLiteral(".DT<") % cutOff % QStringLiteral(";"));
  }
}
