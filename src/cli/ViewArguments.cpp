#include "ViewArguments.h"

#include "CliContext.h"
#include "TMeterTreeModel.h"

#include <QRegularExpression>

PCounterData LoadHeatCalculator(TCounterDB &db, TMeterTreeModel &tree, const QString &arg) {
  tree.LoadCounterTree(db, TMeterTreeModel::lmAll);
  bool ok = false;
  const qlonglong id = arg.toLongLong(&ok);
  PCounterData meter = ok ? tree.Record(tree.FindNodeByID(id)) : nullptr;
  if (!meter || meter->ctype != ctHeatCalculator) {
    CliContext::fail(QStringLiteral("\"%1\" is not the ID of a heat calculator (see zrv2cli tree)").arg(arg));
    return nullptr;
  }
  return meter;
}

std::optional<QDate> ParseCliDate(const QString &text) {
  static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  const QDate date = QDate::fromString(text, Qt::ISODate);
  if (!form.match(text).hasMatch() || !date.isValid())
    return std::nullopt;
  return date;
}

QString ParseViewArguments(const QStringList &args, ViewArguments &parsed, const ViewOptionHandler &ownOption) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString &arg = args[i];
    if (!arg.startsWith(QLatin1String("--"))) {
      if (!parsed.id.isEmpty())
        return QStringLiteral("one meter ID only");
      parsed.id = arg;
      continue;
    }
    if (i + 1 >= args.size())
      return QStringLiteral("%1 needs a value").arg(arg);
    const QString value = args[++i];
    if (arg == QLatin1String("--from") || arg == QLatin1String("--to")) {
      const std::optional<QDate> date = ParseCliDate(value);
      if (!date)
        return QStringLiteral("%1 takes a date as YYYY-MM-DD, not \"%2\"").arg(arg, value);
      (arg == QLatin1String("--from") ? parsed.from : parsed.to) = date;
      continue;
    }
    const std::optional<QString> refusal = ownOption(arg, value);
    if (!refusal)
      return QStringLiteral("unknown option %1").arg(arg);
    if (!refusal->isEmpty())
      return *refusal;
  }
  return {};
}
