/*
 * Builds a dump's description from a fixed prefix, the collector's name, the date and an optional
 * mark, and later takes it apart by the same two constants to put translated words around the
 * unchanged middle.
 */
#include "DumpDescription.h"

#include "SqlText.h"
#include "TLanguageManager.h"

namespace {
// Stored rows are recognised by this exact text, trailing space included; after a change, rows
// written earlier would be shown untranslated.
const QString kPrefix = QStringLiteral("Обработка данных прибора ");
const QString kIncomplete = QStringLiteral("(неполный)");
} // namespace

QString StoredDumpDescription(const QString &collectorName, const QDateTime &when, bool incomplete) {
  QString text = kPrefix + collectorName + QLatin1Char(' ') + DisplayDateTime(when);
  return incomplete ? text + QLatin1Char(' ') + kIncomplete : text;
}

QString ShownDumpDescription(const QString &stored) {
  if (!stored.startsWith(kPrefix))
    return stored;
  // The collector's name and the date keep their place; only the words around them change.
  QString subject = stored.mid(kPrefix.size());
  const bool incomplete = subject.endsWith(QLatin1Char(' ') + kIncomplete);
  // The extra 1 is the space written before the mark.
  if (incomplete)
    subject.chop(kIncomplete.size() + 1);
  const QString shown =
      LanguageManager().Get(QStringLiteral("cwDumpInfo"), kPrefix + QStringLiteral("%1")).arg(subject);
  return incomplete ? shown + QLatin1Char(' ') + LanguageManager().Get(QStringLiteral("cwDumpIncomplete"), kIncomplete)
                    : shown;
}
