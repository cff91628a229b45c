#pragma once
// The schema version check that runs right after the database is opened.

class TCounterDB;

// Upgrades a version "009" database to "002" (adds COUNTER.ETYPE); any other version is left alone.
void CheckDataBaseVersion(TCounterDB &db);
