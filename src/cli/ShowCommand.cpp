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
  ViewArguments request;
  uint16_t tableType = tblCurrent;
  bool csv = false;
  const QString problem = ParseViewArguments(args, request, [&](const QString &option, const QString &value) -> std::optional<QString> {
    if (option == QLatin1String("--table")) {
      const auto table = tables.find(value);
      if (table == tables.end())
        return QStringLiteral("--table takes current, daily or hourly, not \"%1\"").arg(value);
      tableType = table->second;
      return QString();
    }
    if (option == QLatin1String("--format")) {
      if (value != QLatin1String("table") && value != QLatin1String("csv"))
        return QStringLiteral("--format takes table or csv, not \"%1\"").arg(value);
      csv = value == QLatin1String("csv");
      return QString();
    }
    return std::nullopt;
  });
  if (!problem.isEmpty())
    return usage(problem);
  const QString &id = request.id;
  const std::optional<QDate> &from = request.from, &to = request.to;
  if (id.isEmpty())
    return usage(QStringLiteral("which meter? give its ID"));
  if (from && to && *from > *to)
    return usage(QStringLiteral("--from is after --to"));

  TInterbaseDB &db = context.database();
  LoadOptions(db);
  TMeterTreeModel tree;
  const PCounterData meter = LoadHeatCalculator(db, tree, id);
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
    if (view.ColumnItem(c).FVisible != 0)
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
