#pragma once
// The rows of a data collector's stored dumps: the dump itself (BIGDATA, TYPE 2, its bytes in
// BDATA and its description in ALLINFO) and the one summary per heat calculator found in it
// (CLINFO).

#include <QByteArray>
#include <QString>
#include <cstdint>

class TCounterDB;

// The number the collector's next dump gets: one above its highest BID, 1 for the first.
int64_t NextDumpNumber(TCounterDB &db, int64_t collectorId);

// Stores a dump under (collectorId, bid) with its description.
void InsertDump(TCounterDB &db, int64_t collectorId, int64_t bid, const QString &allInfo, const QByteArray &bytes);

// The BID of a stored dump of the collector with exactly these bytes; 0 when there is none.
int64_t FindStoredDump(TCounterDB &db, int64_t collectorId, const QByteArray &bytes);

// Adds a heat calculator's summary to a dump.
void InsertDumpSummary(TCounterDB &db, int64_t collectorId, int64_t bid, const QString &summary);

// Removes the summaries of a dump (before it is replayed again, which writes them anew).
void DeleteDumpSummaries(TCounterDB &db, int64_t collectorId, int64_t bid);
