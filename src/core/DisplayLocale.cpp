/*
 * Chooses the locale from the system first and the loaded language second, so a language has to be
 * loaded before ApplyDisplayLocale reads its entry.
 */
#include "DisplayLocale.h"

#include "TLanguageManager.h"

QLocale DisplayLocale(const QLocale &system, const QString &languageLocale) {
  if (system.language() != QLocale::C)
    return system;
  const QLocale declared(languageLocale);
  // QLocale turns a name it cannot parse into C, so a malformed entry also ends as Russian.
  return declared.language() == QLocale::C ? QLocale(QLocale::Russian, QLocale::Russia) : declared;
}

QString LanguageLocaleName() {
  return LanguageManager().Get(QStringLiteral("locale"), QStringLiteral("ru_RU"));
}

void ApplyDisplayLocale() {
  QLocale::setDefault(DisplayLocale(QLocale::system(), LanguageLocaleName()));
}
