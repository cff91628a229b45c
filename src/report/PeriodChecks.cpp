#include "PeriodChecks.h"

#include "MeterArchive.h"
#include "SqlText.h"
#include "TCounterDB.h"
#include "TLanguageManager.h"
#include "TReadingView.h"

#include <QStringBuilder>

namespace {

QString dayText(const QDate &day) {
  return DisplayDateTime(QDateTime(day, QTime(0, 0), Qt::UTC));
}

bool anyDailyRecord(TCounterDB &db, int64_t meterId) {
  SelectCursor q = db.Select(QStringLiteral("SELECT FIRST 1 ZRV2DAYSDATA.DT FROM ZRV2DAYSDATA WHERE ZRV2DAYSDATA.CID=") %
                             QString::number(meterId));
  return !q->Eof();
}

// The missing days as runs of consecutive days: "03.03.2026", "05.03.2026 - 07.03.2026".
QStringList missingRuns(const QList<QDate> &days) {
  QStringList runs;
  for (qsizetype i = 0; i < days.size();) {
    qsizetype j = i;
    while (j + 1 < days.size() && days[j + 1] == days[j].addDays(1))
      ++j;
    runs << (i == j ? dayText(days[i]) : dayText(days[i]) % QStringLiteral(" - ") % dayText(days[j]));
    i = j + 1;
  }
  return runs;
}

// The daily records of the period with an error word set, one problem per word.
void addErrorWords(TCounterDB &db, int64_t meterId, const QDate &from, const QDate &to, QList<PeriodProblem> &problems) {
  const QString t = QStringLiteral("ZRV2DAYSDATA.");
  SelectCursor q = db.Select(
      QStringLiteral("SELECT %1DT, %1ERROR1, %1ERROR2, %1ERROR3 FROM ZRV2DAYSDATA WHERE %1CID=%2 and %1DT>=%3 and "
                     "%1DT<%4 and (%1ERROR1<>0 or %1ERROR2<>0 or %1ERROR3<>0) ORDER BY %1DT")
          .arg(t, QString::number(meterId), SqlDateTime(QDateTime(from, QTime(0, 0), Qt::UTC)),
               SqlDateTime(QDateTime(to.addDays(1), QTime(0, 0), Qt::UTC))));
  const QString text = LanguageManager().Get(QStringLiteral("clCheckErrorWord"), QStringLiteral("%1: %2 = %3"));
  for (; !q->Eof(); q->Next()) {
    const QDate day = q->Field(0).AsDateTime().date();
    for (int word = 1; word <= 3; ++word)
      if (const int32_t bits = q->Field(word).AsInteger(); bits != 0)
        problems.append({QStringLiteral("error_word"), day,
                         text.arg(dayText(day), QStringLiteral("ERROR%1").arg(word), TReadingView::ErrorBits(uint16_t(bits)))});
  }
}

} // namespace

QList<PeriodProblem> CheckMeterPeriod(TCounterDB &db, const MeterConsumption &consumption, const QDate &from,
                                      const QDate &to) {
  const TLanguageManager &language = LanguageManager();
  const int64_t id = consumption.meter.ID;
  QList<PeriodProblem> problems;
  if (!anyDailyRecord(db, id)) {
    problems.append({QStringLiteral("never_read"), {},
                     language.Get(QStringLiteral("clCheckNeverRead"), QStringLiteral("ни одной суточной записи: прибор не читали"))});
    return problems;
  }
  if (!consumption.missingDays.isEmpty())
    problems.append({QStringLiteral("missing_days"), consumption.missingDays.first(),
                     language.Get(QStringLiteral("clCheckMissingDays"), QStringLiteral("нет суточных записей за %1 сут.: %2"))
                         .arg(consumption.missingDays.size())
                         .arg(missingRuns(consumption.missingDays).join(QStringLiteral(", ")))});
  addErrorWords(db, id, from, to, problems);
  for (const FlaggedRow &row : consumption.flaggedRows)
    problems.append({QStringLiteral("counter_step"), {}, row.label % QStringLiteral(": ") % row.note});
  if (const QDateTime ahead = NewestStampAhead(db, id, WallClockNow()); ahead.isValid())
    problems.append({QStringLiteral("clock_ahead"), ahead.date(),
                     language.Get(QStringLiteral("clCheckClockAhead"),
                                  QStringLiteral("часы прибора спешат: запись от %1 позже текущего времени"))
                         .arg(DisplayDateTime(ahead))});
  return problems;
}
