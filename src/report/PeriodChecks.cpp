/*
 * Gathers what could make a meter's readings for a period doubtful and returns it as a list of
 * problems, each with a fixed code, a date where one applies and a text for the operator.
 * CheckMeterPeriod runs the checks in a set order and appends to one list; the helpers query the
 * database, while missing days and flagged rows come ready in the consumption passed in. A meter
 * without a daily record gets a short list, as the later checks are then skipped. The clock offset
 * can also be asked for on its own.
 */
#include "PeriodChecks.h"

#include "LastReadOutcome.h"
#include "MeterArchive.h"
#include "SqlText.h"
#include "TCounterDB.h"
#include "TLanguageManager.h"
#include "TReadingView.h"

#include <QStringBuilder>
#include <optional>

namespace {

// Midnight is taken in UTC because it exists there on every date, whereas a local zone may skip it
// when the clocks change.
QString dayText(const QDate &day) {
  return DisplayDateTime(QDateTime(day, QTime(0, 0), Qt::UTC));
}

bool anyDailyRecord(TCounterDB &db, int64_t meterId) {
  SelectCursor q = db.Select(
      QStringLiteral("SELECT FIRST 1 ZRV2DAYSDATA.DT FROM ZRV2DAYSDATA WHERE ZRV2DAYSDATA.CID=") %
      QString::number(meterId));
  return !q->Eof();
}

// The missing days as runs of consecutive days: "03.03.2026", "05.03.2026 - 07.03.2026".
QStringList missingRuns(const QList<QDate> &days) {
  QStringList runs;
  // The header has no increment: each pass ends by moving i just past the run it wrote.
  for (qsizetype i = 0; i < days.size();) {
    qsizetype j = i;
    // This relies on days in ascending order without repeats. For the 3rd, 5th, 6th and 7th, the
    // first run ends at once since the 4th is absent, and the second grows from the 5th to the
    // 7th.
    while (j + 1 < days.size() && days[j + 1] == days[j].addDays(1))
      ++j;
    runs << (i == j ? dayText(days[i]) : dayText(days[i]) % QStringLiteral(" - ") % dayText(days[j]));
    i = j + 1;
  }
  return runs;
}

// The daily records of the period with an error word set, one problem per word.
void addErrorWords(TCounterDB &db, int64_t meterId, const QDate &from, const QDate &to,
                   QList<PeriodProblem> &problems) {
  const QString t = QStringLiteral("ZRV2DAYSDATA.");
  // The upper bound is midnight after the last day and is excluded, so a record stamped at any
  // hour of that day still counts.
  SelectCursor q = db.Select(
      QStringLiteral("SELECT %1DT, %1ERROR1, %1ERROR2, %1ERROR3 FROM ZRV2DAYSDATA WHERE %1CID=%2 and %1DT>=%3 and "
                     "%1DT<%4 and (%1ERROR1<>0 or %1ERROR2<>0 or %1ERROR3<>0) ORDER BY %1DT")
          .arg(t, QString::number(meterId), SqlDateTime(QDateTime(from, QTime(0, 0), Qt::UTC)),
               SqlDateTime(QDateTime(to.addDays(1), QTime(0, 0), Qt::UTC))));
  const QString text = LanguageManager().Get(QStringLiteral("clCheckErrorWord"), QStringLiteral("%1: %2 = %3"));
  for (; !q->Eof(); q->Next()) {
    const QDate day = q->Field(0).AsDateTime().date();
    // The word number doubles as the field index, since DT is field 0; changing the order of the
    // selected columns would break this. A record with words 0, 4 and 1 gives two problems with
    // the same date.
    for (int word = 1; word <= 3; ++word)
      if (const int32_t bits = q->Field(word).AsInteger(); bits != 0)
        problems.append(
            {QStringLiteral("error_word"), day,
             text.arg(dayText(day), QStringLiteral("ERROR%1").arg(word), TReadingView::ErrorBits(uint16_t(bits)))});
  }
}

void addLastReadFailed(TCounterDB &db, int64_t meterId, QList<PeriodProblem> &problems) {
  const TLastReadOutcome outcome = LoadLastReadOutcome(db, meterId);
  // An outcome that isn't known adds nothing, so it is not taken for a failure.
  if (!outcome.Known || !outcome.Failed)
    return;
  const TLanguageManager &language = LanguageManager();
  problems.append(
      {QStringLiteral("last_read_failed"),
       {},
       outcome.Reason.isEmpty()
           ? language.Get(QStringLiteral("clCheckLastReadFailed"), QStringLiteral("последнее чтение не удалось"))
           : language.Get(QStringLiteral("clCheckLastReadFailedWhy"), QStringLiteral("последнее чтение не удалось: %1"))
                 .arg(outcome.Reason)});
}

// The tolerance is inclusive: with 5 minutes allowed, an offset of 5 or -5 passes and 6 is
// reported.
void addClockOffset(TCounterDB &db, int64_t meterId, int toleranceMinutes, QList<PeriodProblem> &problems) {
  const std::optional<TClockOffset> offset = ClockOffsetAtLastRead(db, meterId);
  if (!offset || qAbs(offset->minutes) <= toleranceMinutes)
    return;
  const TLanguageManager &language = LanguageManager();
  const QString text = offset->minutes > 0
                           ? language.Get(QStringLiteral("clCheckClockFast"),
                                          QStringLiteral("часы прибора спешат на %1 мин (чтение %2, допуск %3 мин)"))
                           : language.Get(QStringLiteral("clCheckClockSlow"),
                                          QStringLiteral("часы прибора отстают на %1 мин (чтение %2, допуск %3 мин)"));
  // The sign is dropped because the chosen text already says whether the clock is fast or slow.
  problems.append({QStringLiteral("clock_offset"), offset->readAt.date(),
                   text.arg(qAbs(offset->minutes)).arg(DisplayDateTime(offset->readAt)).arg(toleranceMinutes)});
}

} // namespace

// Takes the current record with the highest NPP; rows without one sort last. The result is empty
// when the meter has no such record or its LASTREAD is null.
std::optional<TClockOffset> ClockOffsetAtLastRead(TCounterDB &db, int64_t meterId) {
  SelectCursor q = db.Select(
      QStringLiteral("SELECT FIRST 1 ZRV2REALDATA.DT, COUNTER.LASTREAD FROM ZRV2REALDATA JOIN COUNTER ON "
                     "COUNTER.ID = ZRV2REALDATA.CID WHERE ZRV2REALDATA.CID=") %
      QString::number(meterId) %
      QStringLiteral(" and COUNTER.LASTREAD IS NOT NULL ORDER BY ZRV2REALDATA.NPP DESC NULLS LAST"));
  if (q->Eof())
    return std::nullopt;
  const QDateTime meterTime = q->Field(0).AsDateTime();
  // The offset is positive when the meter is ahead. Division drops the remainder towards zero: a
  // meter at 12:05:00 read at 12:02:30 is 150 seconds ahead, which gives 2.
  const QDateTime readAt = q->Field(1).AsDateTime();
  // The meter stamps its records to the minute: less than a minute off is no offset.
  return TClockOffset{readAt, readAt.secsTo(meterTime) / 60};
}

QList<PeriodProblem> CheckMeterPeriod(TCounterDB &db, const MeterConsumption &consumption, const QDate &from,
                                      const QDate &to, int clockToleranceMinutes) {
  const TLanguageManager &language = LanguageManager();
  const int64_t id = consumption.meter.ID;
  QList<PeriodProblem> problems;
  // Said even of a meter never read whole: a meter whose reads keep failing is one.
  addLastReadFailed(db, id, problems);
  // The failed-read problem, if there was one, stays in the list ahead of this one.
  if (!anyDailyRecord(db, id)) {
    problems.append({QStringLiteral("never_read"),
                     {},
                     language.Get(QStringLiteral("clCheckNeverRead"),
                                  QStringLiteral("ни одной суточной записи: прибор не читали"))});
    return problems;
  }
  // The problem is dated by the first missing day, which exists only when the list is not empty.
  if (!consumption.missingDays.isEmpty())
    problems.append(
        {QStringLiteral("missing_days"), consumption.missingDays.first(),
         language.Get(QStringLiteral("clCheckMissingDays"), QStringLiteral("нет суточных записей за %1 сут.: %2"))
             .arg(consumption.missingDays.size())
             .arg(missingRuns(consumption.missingDays).join(QStringLiteral(", ")))});
  addErrorWords(db, id, from, to, problems);
  for (const FlaggedRow &row : consumption.flaggedRows)
    problems.append({QStringLiteral("counter_step"), {}, row.label % QStringLiteral(": ") % row.note});
  // This check compares stored stamps with the present time and has no tolerance setting, unlike
  // the offset check after it, so one fast clock can yield both problems.
  if (const QDateTime ahead = NewestStampAhead(db, id, WallClockNow()); ahead.isValid())
    problems.append({QStringLiteral("clock_ahead"), ahead.date(),
                     language
                         .Get(QStringLiteral("clCheckClockAhead"),
                              QStringLiteral("часы прибора спешат: запись от %1 позже текущего времени"))
                         .arg(DisplayDateTime(ahead))});
  addClockOffset(db, id, clockToleranceMinutes, problems);
  return problems;
}
