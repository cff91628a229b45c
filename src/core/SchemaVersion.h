#pragma once
// The schema version check that runs right after the database is opened.

#include <QString>

class TCounterDB;

// The newest schema version this program knows.
inline const QString kNewestSchemaVersion = QStringLiteral("002");

// Refuses, before anything is written, a database of a newer schema than this program knows
// (DatabaseError naming both versions): its tables may mean what this program would misread and
// overwrite. Otherwise adds the tables a database made by an earlier program lacks (SUBSCRIBER),
// keeps one row per column in FIELDINFO and AUTOFIELDINFO (removing the repeated rows an earlier
// program may have stored, then adding the unique constraints), and upgrades a version "009" database to "002" (adds COUNTER.ETYPE); the version of any other
// is left alone.
void CheckDataBaseVersion(TCounterDB &db);
