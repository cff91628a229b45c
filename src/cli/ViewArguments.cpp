/*
 * Turns command arguments into a meter ID and an optional period, and loads the row that the ID
 * names. ParseViewArguments handles the ID and the two dates itself, gives the command's own
 * options to its handler and stops at the first problem. It returns problems as text for the
 * caller to show, whereas LoadHeatCalculator prints its own.
 */
#include "ViewArguments.h"

#include "CliContext.h"
#include "CounterRows.h"
#include "TLanguageManager.h"

#include <QRegularExpression>

bool LoadHeatCalculator(TCounterDB &db, const QString &arg, TCounterData &meter) {
  bool ok = false;
  const qlonglong id = arg.toLongLong(&ok);
  // The order matters: the row is looked up only for a parsed number, and ctype is read only from
  // a loaded row.
  if (!ok || !LoadCounterRow(db, id, meter) || meter.ctype != ctHeatCalculator) {
    CliContext::fail(
        LanguageManager()
            .Get(QStringLiteral("clViewNotAMeter"), QStringLiteral("\"%1\" — не ID прибора (см. zrv2cli tree)"))
            .arg(arg));
    return false;
  }
  return true;
}

std::optional<QDate> ParseCliDate(const QString &text) {
  // The pattern fixes the digits and dashes, the date itself must also exist: 2024-02-30 fits the
  // pattern but is refused.
  static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  const QDate date = QDate::fromString(text, Qt::ISODate);
  if (!form.match(text).hasMatch() || !date.isValid())
    return std::nullopt;
  return date;
}

QString ParseViewArguments(const QStringList &args, ViewArguments &parsed, const QStringList &ownOptions,
                           const ViewOptionHandler &ownOption) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString &arg = args[i];
    if (!arg.startsWith(QLatin1String("--"))) {
      if (!parsed.id.isEmpty())
        return LanguageManager().Get(QStringLiteral("clViewOneMeter"),
                                     QStringLiteral("можно указать только один ID прибора"));
      parsed.id = arg;
      continue;
    }
    const bool known = arg == QLatin1String("--from") || arg == QLatin1String("--to") || ownOptions.contains(arg);
    if (!known)
      return LanguageManager()
          .Get(QStringLiteral("clUsageUnknownOption"), QStringLiteral("неизвестный ключ %1"))
          .arg(arg);
    if (i + 1 >= args.size())
      return LanguageManager().Get(QStringLiteral("clViewNoValue"), QStringLiteral("%1: не указано значение")).arg(arg);
    // The next word is the value whatever it looks like: in "--from --to" the second word is taken
    // as the date and refused.
    const QString value = args[++i];
    if (arg == QLatin1String("--from") || arg == QLatin1String("--to")) {
      const std::optional<QDate> date = ParseCliDate(value);
      if (!date)
        return LanguageManager()
            .Get(QStringLiteral("clViewBadDate"), QStringLiteral("%1: ожидается дата в виде YYYY-MM-DD, а не \"%2\""))
            .arg(arg, value);
      (arg == QLatin1String("--from") ? parsed.from : parsed.to) = date;
      continue;
    }
    if (const QString refusal = ownOption(arg, value); !refusal.isEmpty())
      return refusal;
  }
  return {};
}
