#pragma once
// Changing the hierarchy in COUNTER: names, the place of a meter, and removing meters and whole
// branches of places together with every row that belongs to them.

#include <QString>
#include <cstdint>
#include <vector>

class TCounterDB;

// Places nest at most this deep (1 is the top level).
constexpr int MaxPlaceLevel = 5;

// Gives the row a new name. False, and nothing written, when it has that name already or there
// is no such row.
bool RenameCounter(TCounterDB &db, int64_t id, const QString &name);

// Puts a meter under a place (0: no place). Places are never moved this way.
void MoveCounter(TCounterDB &db, int64_t meterId, int64_t placeId);

// The level of a place: 1 at the top level, one more under each place above it; 0 for ID 0.
int PlaceLevel(TCounterDB &db, int64_t placeId);

// One row of a branch.
struct TBranchRow {
  int64_t id = 0;
  int16_t type = 0;
  QString name;
};

// The place and everything below it, in the order they are removed: for each place its
// sub-places' branches first, then its meters, then the place itself (which comes last).
// Empty when the ID names no place.
std::vector<TBranchRow> BranchRows(TCounterDB &db, int64_t placeId);

// How many rows the tables of readings, columns, dumps and subscriber texts hold for these IDs.
int64_t CountStoredRecords(TCounterDB &db, const std::vector<int64_t> &ids);

// Removes one COUNTER row with everything stored for it, in one transaction.
void DeleteCounter(TCounterDB &db, int64_t id);

// Removes a place with its whole branch (BranchRows) in one transaction: a failure leaves
// nothing of the branch removed.
void DeleteBranch(TCounterDB &db, int64_t placeId);
