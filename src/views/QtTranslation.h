#pragma once
// Qt's own texts (the file, print, page set-up and colour dialogs, the standard buttons of every
// question) in the interface language: Qt's catalogue for the language file's locale, taken from
// Qt's translations folder and swapped with each change of language. A language Qt has no
// catalogue for (English) leaves Qt's built-in English.

#include <QString>

// Installs the catalogue of `languageLocale` ("ru_RU", "en_GB"), dropping the one installed before;
// false when Qt has none for it.
bool UseQtTranslation(const QString &languageLocale);
