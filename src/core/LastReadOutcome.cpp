/*
 * Stores how a meter's last read ended as name and value rows in CPARAM, and turns them into the
 * mark and tooltip of its tree node. Both loaders share one SELECT and feed its rows to takeRow,
 * which puts an outcome together piece by piece. The mark also depends on the meter's LastRead, so
 * a failure and the date of older good data can be shown together.
 */
#include "LastReadOutcome.h"

#include "Enumerations.h"
#include "MeterParameterRows.h"
#include "SqlText.h"
#include "TCounterDB.h"
#include "TCounterData.h"
#include "TIBSQL.h"
#include "TLanguageManager.h"

#include <QStringBuilder>

namespace {

const QString StateName = QStringLiteral("LASTREADSTATE");
const QString ErrorName = QStringLiteral("LASTREADERROR");
const QString FailedValue = QStringLiteral("FAILED");
// PVALUE is VARCHAR(250).
constexpr int ReasonLength = 250;

// Left without a terminator so that a caller can narrow it to one meter before adding the
// semicolon. The loaders read the columns by position: 0 the meter, 1 the name, 2 the value.
QString outcomeSelect() {
  return QStringLiteral("SELECT CPARAM.CID, CPARAM.PNAME, CPARAM.PVALUE FROM CPARAM WHERE CPARAM.PNAME IN (") %
         SqlQuote(StateName) % QStringLiteral(", ") % SqlQuote(ErrorName) % QStringLiteral(")");
}

// The two rows may come in either order. Only the state row sets Known, so a reason alone never
// counts as a failure. The else branch relies on outcomeSelect letting through just these two
// names.
void takeRow(TLastReadOutcome &outcome, const QString &name, const QString &value) {
  if (name == StateName) {
    outcome.Known = true;
    outcome.Failed = value == FailedValue;
  } else {
    outcome.Reason = value;
  }
}

// An empty LASTREAD loads as the zero date.
bool everRead(const TCounterData &meter) {
  return meter.LastRead.isValid() && meter.LastRead.date() > ZeroDateTime().date();
}

// Both dates as zone-free wall-clock values, as the meters' stamps are kept.
QDateTime wallClock(const QDateTime &value) {
  // The clock reading is relabelled, not converted: 14:00 local becomes 14:00 UTC. Adding days is
  // then free of daylight saving shifts.
  return QDateTime(value.date(), value.time(), Qt::UTC);
}

} // namespace

void StoreLastReadOutcome(TCounterDB &db, int64_t meterId, bool failed, const QString &reason) {
  db.UpdateAllOrNothing(ReplaceMeterParameterStatements(
      meterId, {{StateName, failed ? FailedValue : QStringLiteral("OK")},
                {ErrorName, failed ? std::optional(reason.left(ReasonLength)) : std::nullopt}}));
}

// The first row of a meter creates its entry and the second fills in the same one. A meter without
// stored rows is absent from the result, which matches a default outcome with Known false.
QHash<int64_t, TLastReadOutcome> LoadLastReadOutcomes(TCounterDB &db) {
  QHash<int64_t, TLastReadOutcome> outcomes;
  SelectCursor q = db.Select(outcomeSelect() % QStringLiteral(";"));
  for (; !q->Eof(); q->Next())
    takeRow(outcomes[q->Field(0).AsInt64()], q->Field(1).AsTrimString(), q->Field(2).AsTrimString());
  q.Close();
  return outcomes;
}

TLastReadOutcome LoadLastReadOutcome(TCounterDB &db, int64_t meterId) {
  TLastReadOutcome outcome;
  SelectCursor q = db.Select(outcomeSelect() % QStringLiteral(" and CPARAM.CID=") % QString::number(meterId) %
                             QStringLiteral(";"));
  for (; !q->Eof(); q->Next())
    takeRow(outcome, q->Field(1).AsTrimString(), q->Field(2).AsTrimString());
  q.Close();
  return outcome;
}

// The order of the checks decides: a failed read is reported even for a meter that has no data
// yet. With overdueDays 3 and a last record of 1 March 10:00, the meter is still ReadOk at 4 March
// 10:00 exactly and Overdue after it.
TMeterMark MeterMarkOf(const TCounterData &meter, const TLastReadOutcome &outcome, const QDateTime &now,
                       int overdueDays) {
  if (meter.ctype != ctHeatCalculator)
    return TMeterMark::None;
  if (outcome.Known && outcome.Failed)
    return TMeterMark::ReadFailed;
  if (!everRead(meter))
    return TMeterMark::NeverRead;
  if (wallClock(meter.LastRead).addDays(overdueDays) < wallClock(now))
    return TMeterMark::Overdue;
  return TMeterMark::ReadOk;
}

QString MeterMarkToolTip(const TCounterData &meter, const TLastReadOutcome &outcome, TMeterMark mark) {
  TLanguageManager &lang = LanguageManager();
  QStringList lines;
  switch (mark) {
  case TMeterMark::None: return {};
  case TMeterMark::NeverRead:
    lines << lang.Get(QStringLiteral("hmMarkNever"), QStringLiteral("Прибор ещё не читался"));
    break;
  case TMeterMark::ReadOk:
    lines << lang.Get(QStringLiteral("hmMarkOk"), QStringLiteral("Последнее чтение успешно"));
    break;
  case TMeterMark::ReadFailed:
    lines << lang.Get(QStringLiteral("hmMarkFailed"), QStringLiteral("Последнее чтение не удалось"));
    break;
  case TMeterMark::Overdue:
    lines << lang.Get(QStringLiteral("hmMarkOverdue"), QStringLiteral("Прибор давно не читался"));
    break;
  }
  // Added for every mark that gets this far, so a failed meter still shows how recent its data is.
  if (everRead(meter))
    lines << lang.Get(QStringLiteral("hmMarkLastRead"), QStringLiteral("Последние данные: %1"))
                 .arg(DisplayDateTime(meter.LastRead));
  if (mark == TMeterMark::ReadFailed && !outcome.Reason.isEmpty())
    lines << lang.Get(QStringLiteral("hmMarkReason"), QStringLiteral("Причина: %1")).arg(outcome.Reason);
  return lines.join(QLatin1Char('\n'));
}
