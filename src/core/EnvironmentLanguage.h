#pragma once
// Which language the command-line programs speak: ZRV2_LANGUAGE when a script sets it (so that
// their output does not change with what an operator chose in the windows), else the language
// stored in the database's options once it is open, else Russian.

#include <QString>

// Takes ZRV2_LANGUAGE when it is set. Returns a warning when it names no shipped language: the
// command then speaks as if it were unset.
QString UseLanguageOfEnvironment();

// Takes the stored language unless ZRV2_LANGUAGE chose one already.
void UseStoredLanguage(const QString &storedLanguage);
