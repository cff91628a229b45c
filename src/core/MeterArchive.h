#pragma once
// What the stored archives of a heat calculator say about the next read, and removing old rows.

#include <QDate>
#include <QDateTime>
#include <cstdint>

class TCounterDB;

// How far back the next read has to go so that gaps in the stored archives are filled. Each
// archive is scanned in its own step (a day for the daily, an hour for the hourly archive): its
// point is the older end of the oldest gap among its newest DayLimit + 1 rows, or its newest row
// when there is no gap. The earlier point of the two wins. Invalid (read everything) when nothing
// is stored.
QDateTime ResumeDate(TCounterDB &db, int64_t meterId);

// Deletes the meter's current, hourly, daily and error rows stamped before the day `delDate`.
void DelData(TCounterDB &db, int64_t meterId, const QDate &delDate);
