#include "ShowCommand.h"

#include "CliContext.h"
#include "FieldCatalogue.h"
#include "Options.h"
#include "TInterbaseDB.h"
#include "TMeterTreeModel.h"
#include "TReadingView.h"
#include "ViewArguments.h"

#include <QTextStream>
#include <map>

namespace {

const char *const kUsage =
    "usage: zrv2cli show ID [--table current|daily|hourly] [--from YYYY-MM-DD] [--to YYYY-MM-DD] "
    "[--format table|csv]";

int usage(const QString &why) {
  CliContext::fail(why + QLatin1Char('\n') + QLatin1String(kUsage));
  return ExitUsage;
}

// A CSV field, quoted when it holds the separator, a quote or a line break.
QString csvField(const QString &text) {
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
    return text;
  QString quoted = text;
  quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void print(const QList<QStringList> &lines, bool csv) {
  QTextStream out(stdout);
  if (csv) {
    for (const QStringList &line : lines) {
      QStringList fields;
      for (const QString &text : line)
        fields << csvField(text);
      out << fields.join(QLatin1Char(',')) << '\n';
    }
    return;
  }
  // Right-aligned as the grid shows them, each column as wide as its widest text.
  QList<qsizetype> widths(lines.first().size(), 0);
  for (const QStringList &line : lines)
    for (qsizetype c = 0; c < line.size(); ++c)
      widths[c] = qMax(widths[c], line[c].size());
  for (const QStringList &line : lines) {
    QStringList cells;
    for (qsizetype c = 0; c < line.size(); ++c)
      cells << line[c].rightJustified(widths[c]);
    out << cells.join(QStringLiteral("  ")) << '\n';
  }
}

} // namespace

int runShowCommand(CliContext &context, const QStringList &args) {
  static const std::map<QString, uint16_t> tables = {
      {QStringLiteral("current"), tblCurrent}, {QStringLiteral("daily"), tblDays}, {QStringLiteral("hourly"), tblHours}};
  QString id;
  uint16_t tableType = tblCurrent;
  std::optional<QDate> from, to;
  bool csv = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString &arg = args[i];
    if (!arg.startsWith(QLatin1String("--"))) {
      if (!id.isEmpty())
        return usage(QStringLiteral("one meter ID only"));
      id = arg;
      continue;
    }
    if (i + 1 >= args.size())
      return usage(QStringLiteral("%1 needs a value").arg(arg));
    const QString value = args[++i];
    if (arg == QLatin1String("--table")) {
      const auto table = tables.find(value);
      if (table == tables.end())
        return usage(QStringLiteral("--table takes current, daily or hourly, not \"%1\"").arg(value));
      tableType = table->second;
    } else if (arg == QLatin1String("--from") || arg == QLatin1String("--to")) {
      const std::optional<QDate> date = ParseCliDate(value);
      if (!date)
        return usage(QStringLiteral("%1 takes a date as YYYY-MM-DD, not \"%2\"").arg(arg, value));
      (arg == QLatin1String("--from") ? from : to) = date;
    } else if (arg == QLatin1String("--format")) {
      if (value != QLatin1String("table") && value != QLatin1String("csv"))
        return usage(QStringLiteral("--format takes table or csv, not \"%1\"").arg(value));
      csv = value == QLatin1String("csv");
    } else {
      return usage(QStringLiteral("unknown option %1").arg(arg));
    }
  }
  if (id.isEmpty())
    return usage(QStringLiteral("which meter? give its ID"));
  if (from && to && *from > *to)
    return usage(QStringLiteral("--from is after --to"));

  TInterbaseDB &db = context.database();
  LoadOptions(db);
  TMeterTreeModel tree;
  tree.LoadCounterTree(db, TMeterTreeModel::lmAll);
  const PCounterData meter = FindHeatCalculator(tree, id);
  if (!meter)
    return ExitUsage;

  // A bound left out leaves that side of the period open.
  TDateFilter filter;
  filter.Enabled = from || to;
  filter.From = QDateTime(from.value_or(QDate(1900, 1, 1)), QTime(0, 0), Qt::UTC);
  filter.To = QDateTime(to.value_or(QDate(9999, 12, 31)), QTime(0, 0), Qt::UTC);
  TFieldInfoCollection columns;
  TReadingView view;
  view.RefreshView(db, *meter, tableType, columns, filter);
  if (view.ColumnCount() == 0) {
    CliContext::fail(QStringLiteral("meter %1 has stored no records of this table yet").arg(meter->ID));
    return ExitOk;
  }

  QList<int> shown;
  for (int c = 0; c < view.ColumnCount(); ++c)
    if (view.ColumnAt(c).Item.FVisible != 0)
      shown << c;
  QList<QStringList> lines;
  QStringList &titles = lines.emplace_back();
  for (int c : shown)
    titles << view.ColumnAt(c).Title;
  for (int row = 0; row < view.RowCount(); ++row) {
    QStringList &line = lines.emplace_back();
    for (int c : shown)
      line << view.CellText(row, c);
  }
  print(lines, csv);
  return ExitOk;
}
