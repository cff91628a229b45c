#include "CommandUsage.h"

#include "UsageText.h"

#include <QStringList>

QString CommandUsage(const char *synopsis) {
  // The synopses' continuation lines are laid out under "usage: "; they move with the word's
  // length in the language in use.
  const QString word = UsageWord();
  const qsizetype shift = word.size() - qsizetype(sizeof("usage:") - 1);
  const QStringList lines = QString::fromUtf8(synopsis).split(QLatin1Char('\n'));
  QString text = word + QStringLiteral(" zrv2cli ") + lines.first();
  for (qsizetype i = 1; i < lines.size(); ++i)
    text += QLatin1Char('\n') + QString(qMax<qsizetype>(0, shift), QLatin1Char(' ')) + lines[i];
  return text;
}
