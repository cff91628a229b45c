#include "ViewArguments.h"

#include "CliContext.h"
#include "TMeterTreeModel.h"

#include <QRegularExpression>

PCounterData FindHeatCalculator(const TMeterTreeModel &tree, const QString &arg) {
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
