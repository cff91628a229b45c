#include "EnvironmentLanguage.h"

#include "DisplayLocale.h"
#include "TLanguageManager.h"

#include <QFileInfo>
#include <QStringList>
#include <utility>

namespace {
bool environmentChose = false;

// The shipped language a script names: by its own name (Русский), its file's name (Russian,
// English, any letter case) or its two-letter code (ru, en); the name itself when none fits.
QString languageNamed(const QString &name) {
  static const std::pair<const char *, const char *> codes[] = {{"en", "English"}, {"ru", "Russian"}};
  QString fileName = name;
  for (const auto &[code, file] : codes)
    if (name.compare(QLatin1String(code), Qt::CaseInsensitive) == 0)
      fileName = QLatin1String(file);
  const QStringList &names = LanguageManager().FileList();
  const QStringList &paths = LanguageManager().PathList();
  for (qsizetype i = 0; i < names.size() && i < paths.size(); ++i)
    if (names[i] == name || QFileInfo(paths[i]).completeBaseName().compare(fileName, Qt::CaseInsensitive) == 0)
      return names[i];
  return name;
}
} // namespace

QString UseLanguageOfEnvironment() {
  const QString name = qEnvironmentVariable("ZRV2_LANGUAGE");
  if (name.isEmpty())
    return {};
  if (!LanguageManager().UseLanguage(languageNamed(name)))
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
