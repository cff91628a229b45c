#pragma once
// The locale the programs show dates and numbers in. The system's own when it names a real one;
// under the bare C/POSIX locale of services and cron jobs, the locale the interface language
// declares (its "locale" entry; Russian, the built-in language, by default), so that dates and
// numbers never come out in a different language than the texts beside them.

#include <QLocale>
#include <QString>

QLocale DisplayLocale(const QLocale &system, const QString &languageLocale);

// The locale the interface language in use declares ("ru_RU" for the built-in Russian).
QString LanguageLocaleName();

// Makes DisplayLocale of the running system and the loaded language the default of every
// QLocale() the programs create; run at start-up and after each change of language.
void ApplyDisplayLocale();
