#pragma once
// Making an empty database from the script that ships beside the programs.

#include "DatabaseSettings.h"

#include <QString>
#include <QStringList>
#include <functional>

// The statements of a script, split at the terminator; "SET TERM x ;" changes the terminator
// (trigger bodies contain semicolons). Comments and blank statements are left out.
QStringList SplitSqlScript(const QString &script);

// Path of create_database.sql in the program's data folder.
QString DatabaseScriptPath();

// Creates the database file (character set UTF8), and its folder when missing, and runs the script
// in it. Refuses an existing file. `stopRequested`, when given, is asked between statements; a stop ends the creation.
// Raises DatabaseError naming what failed; a local file exists only when the whole script has run.
// A local creation first removes the working files ("NAME.creating-PID") that creations killed in
// that folder left behind: those whose process has ended or is no program of ours.
void CreateDatabase(const DatabaseSettings &settings, const QString &scriptPath = DatabaseScriptPath(),
                    const std::function<bool()> &stopRequested = {});
