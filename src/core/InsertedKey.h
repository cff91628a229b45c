#pragma once
// New rows learn their key from the insert itself: reading the generator afterwards could see the
// key of another process's row inserted in between.

#include <QString>
#include <cstdint>

class TCounterDB;

// Runs `insert` (an INSERT statement without its terminator) with "RETURNING ID" and gives the
// key the new row took.
int64_t InsertReturningId(TCounterDB &db, const QString &insert);
