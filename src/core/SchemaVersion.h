#pragma once
// The schema version check that runs right after the database is opened.

class TCounterDB;

// Adds the tables a database made by an earlier program lacks (SUBSCRIBER), and upgrades a version
// "009" database to "002" (adds COUNTER.ETYPE); the version of any other is left alone.
void CheckDataBaseVersion(TCounterDB &db);
