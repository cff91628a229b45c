/*
 * Decides between the language of ZRV2_LANGUAGE and the stored one: once the variable has named a
 * known language, the stored one is ignored.
 */
#include "CliLanguage.h"

#include "DisplayLocale.h"
#include "TLanguageManager.h"

#include <QStringList>

namespace {
bool environmentChose = false;
} // namespace

QString UseLanguageOfEnvironment() {
  const QString name = qEnvironmentVariable("ZRV2_LANGUAGE");
  if (name.isEmpty())
    return {};
  // An unknown name leaves environmentChose false, so the stored language can still apply; the
  // returned text is the warning.
  if (!LanguageManager().UseLanguage(name))
    return LanguageManager()
        .Get(QStringLiteral("clUnknownLanguage"), QStringLiteral("ZRV2_LANGUAGE: нет языка %1 (есть: %2), он не учтён"))
        .arg(name, LanguageManager().FileList().join(QStringLiteral(", ")));
  environmentChose = true;
  ApplyDisplayLocale();
  return {};
}

void UseStoredLanguage(const QString &storedLanguage) {
  if (!environmentChose && LanguageManager().UseLanguage(storedLanguage))
    ApplyDisplayLocale();
}
