#include "UsageText.h"

#include "TLanguageManager.h"

#include <QStringList>

namespace {
// As wide as the widest form with its remark.
constexpr int kUsageWidth = 97;
// Where the values of KeyValuesText begin: after the longest key and its "=".
constexpr int kValuesColumn = 15;
} // namespace

QString UsageWord() {
  return LanguageManager().Get(QStringLiteral("clUsageWord"), QStringLiteral("использование:"));
}

QString UsageText(const std::vector<UsageForm> &forms) {
  const QString word = UsageWord();
  QString text;
  for (const UsageForm &form : forms) {
    text += (text.isEmpty() ? word : QString(word.size(), QLatin1Char(' '))) + QStringLiteral(" zrv2cli ") +
            QLatin1String(form.synopsis);
    if (form.remark.isEmpty()) {
      text += QLatin1Char('\n');
      continue;
    }
    text += QStringLiteral("   ");
    const qsizetype column = text.size() - (text.lastIndexOf(QLatin1Char('\n')) + 1);
    AppendWrapped(text, form.remark, int(column), kUsageWidth);
  }
  text.chop(1);
  return text;
}

QString KeyValuesText(const QString &heading, const std::vector<KeyValues> &keys) {
  QString text = heading + QLatin1Char('\n');
  for (const KeyValues &key : keys) {
    // A key too long for the column still keeps a blank before its values.
    text += QString(QStringLiteral("  ") + key.key + QLatin1Char('=')).leftJustified(kValuesColumn - 1) +
            QLatin1Char(' ');
    AppendWrapped(text, key.values, kValuesColumn, kUsageWidth);
  }
  return text;
}
