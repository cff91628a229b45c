#pragma once
// What the stored archives of a heat calculator say about the next read, and removing old rows.

#include <QDate>
#include <QDateTime>
#include <cstdint>

class TCounterDB;

// How far back the next read has to go so that gaps in the stored archives are filled. Each
// archive is scanned in its own step (a day for the daily, an hour for the hourly archive): its
// point is the older end of the oldest gap among its newest DayLimit + 1 rows, or its newest row
// when there is no gap, or the start of a read of it that was cut short. The earlier point of the
// two wins. Invalid (read everything) when nothing is stored, or when a cut read had wanted
// everything.
QDateTime ResumeDate(TCounterDB &db, int64_t meterId);

// A read of the archive (table type 2 daily, 3 hourly) that wanted records after `wantedFrom`
// (invalid: all of them) ended before the meter came round: the next reads go back to there until
// one of them reads that archive to its end (ForgetUnfinishedArchive).
void RememberUnfinishedArchive(TCounterDB &db, int64_t meterId, uint16_t tableType, const QDateTime &wantedFrom);
void ForgetUnfinishedArchive(TCounterDB &db, int64_t meterId, uint16_t tableType);

// Deletes the meter's current, hourly, daily and error rows stamped before the day `delDate`.
void DelData(TCounterDB &db, int64_t meterId, const QDate &delDate);
