#pragma once
// How the last read of each meter ended, kept in CPARAM (LASTREADSTATE 'OK' or 'FAILED',
// LASTREADERROR the reason), so that the tree can show a failure after a restart; and the mark the
// tree shows for a meter from that outcome and its last stored current record.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <cstdint>

class TCounterDB;
struct TCounterData;

struct TLastReadOutcome {
  bool Known = false; // a read has ended since outcomes are kept
  bool Failed = false;
  QString Reason; // why it failed; may be empty
};

// Replaces the meter's stored outcome in one step.
void StoreLastReadOutcome(TCounterDB &db, int64_t meterId, bool failed, const QString &reason);
// Every meter's outcome, by meter ID, in one query.
QHash<int64_t, TLastReadOutcome> LoadLastReadOutcomes(TCounterDB &db);
// One meter's outcome.
TLastReadOutcome LoadLastReadOutcome(TCounterDB &db, int64_t meterId);

enum class TMeterMark { None, NeverRead, ReadOk, ReadFailed, Overdue };

// A failed last read wins over age; a meter with no stored current record was never read; one whose
// last record is more than `overdueDays` days before `now` is overdue. Places and collectors: None.
TMeterMark MeterMarkOf(const TCounterData &meter, const TLastReadOutcome &outcome, const QDateTime &now,
                       int overdueDays);
// The tooltip of a meter's node: its state, the time of its last stored record and a failure's reason.
QString MeterMarkToolTip(const TCounterData &meter, const TLastReadOutcome &outcome, TMeterMark mark);
