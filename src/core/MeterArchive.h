#pragma once
// What the stored archives of a heat calculator say about the next read, and removing old rows.

#include <QDate>
#include <QDateTime>
#include <cstdint>

class TCounterDB;

// How far back the next read has to go so that gaps in the stored archives are filled. Each
// archive is scanned in its own step (a day for the daily, an hour for the hourly archive): its
// point is the older end of the oldest gap among its newest DayLimit + 1 rows, or its newest row
// when there is no gap, or the start of a read of it that was not finished. The earlier point of
// the two wins. Invalid (read everything) when nothing is stored, or when an unfinished read had
// wanted everything. Rows and marks dated later than ClockAheadLimit(now) count for nothing: they
// come from a meter whose clock ran ahead, and would keep every later read from storing anything.
QDateTime ResumeDate(TCounterDB &db, int64_t meterId, const QDateTime &now);
// The same on the operator's wall clock.
QDateTime ResumeDate(TCounterDB &db, int64_t meterId);

// The operator's wall-clock time as a zone-free value, comparable with the meter's time stamps.
QDateTime WallClockNow();
// How far a time stamp may lie after `now` before it counts as made by a clock running ahead.
QDateTime ClockAheadLimit(const QDateTime &now);
// The newest archive row of the meter dated after ClockAheadLimit(now); invalid when there is none.
QDateTime NewestStampAhead(TCounterDB &db, int64_t meterId, const QDateTime &now);

// A read of the archive (table type 2 daily, 3 hourly) that wants records after `wantedFrom`
// (invalid: all of them) has not come round to its end yet: until ForgetUnfinishedArchive, the next
// reads go back to there. A read marks its archives before it asks for the first record, so a
// read that dies on the way leaves the mark.
void RememberUnfinishedArchive(TCounterDB &db, int64_t meterId, uint16_t tableType, const QDateTime &wantedFrom);
void ForgetUnfinishedArchive(TCounterDB &db, int64_t meterId, uint16_t tableType);

// Deletes the meter's current, hourly, daily and error rows stamped before the day `delDate`.
void DelData(TCounterDB &db, int64_t meterId, const QDate &delDate);
