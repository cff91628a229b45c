#include "ShowCommand.h"

#include "CliContext.h"
#include "ColumnModel.h"
#include "CommandUsage.h"
#include "CounterStepText.h"
#include "FieldCatalogue.h"
#include "MachineOutput.h"
#include "Options.h"
#include "TInterbaseDB.h"
#include "TLanguageManager.h"
#include "TReadingView.h"
#include "ViewArguments.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>
#include <algorithm>
#include <map>

namespace {

const char *const kSynopsis =
    "show ID [--table current|daily|hourly] [--from YYYY-MM-DD] [--to YYYY-MM-DD] "
    "[--format table|csv|json]";

int usage(const QString &why) {
  CliContext::fail(why + QLatin1Char('\n') + CommandUsage(kSynopsis));
  return ExitUsage;
}

// The grid's text: right-aligned as the grid shows it, each column as wide as its widest text.
void printTable(const QList<QStringList> &lines) {
  QList<qsizetype> widths(lines.first().size(), 0);
  for (const QStringList &line : lines)
    for (qsizetype c = 0; c < line.size(); ++c)
      widths[c] = qMax(widths[c], line[c].size());
  QTextStream out(stdout);
  for (const QStringList &line : lines) {
    QStringList cells;
    for (qsizetype c = 0; c < line.size(); ++c)
      cells << line[c].rightJustified(widths[c]);
    out << cells.join(QStringLiteral("  ")) << '\n';
  }
}

// A cell for other programs: no locale, numbers rounded as shown.
QJsonValue machineCell(const TReadingView::CellValue &value) {
  if (const auto *time = std::get_if<QDateTime>(&value))
    return MachineTime(*time);
  if (const auto *bits = std::get_if<uint16_t>(&value))
    return TReadingView::ErrorBits(*bits);
  if (const auto *number = std::get_if<double>(&value))
    return MachineNumber(*number);
  return 0;
}

QString csvCell(const TReadingView::CellValue &value) {
  if (const auto *number = std::get_if<double>(&value))
    return MachineNumberText(*number);
  if (const auto *time = std::get_if<QDateTime>(&value))
    return MachineTime(*time);
  if (const auto *bits = std::get_if<uint16_t>(&value))
    return TReadingView::ErrorBits(*bits);
  return QStringLiteral("0");
}

// A column's name for other programs, the same in every language: the catalogue field's name
// (DT, E1, V1, ERROR1) or the computed column's (dE1, dV1, E1+E2).
QString machineName(const TReadingView &view, int column) {
  const TFieldInfo &item = view.ColumnItem(column);
  if (item.IsComputed())
    return ComputedColumnName(item.FAutoType).remove(QLatin1Char(' '));
  return QString::fromLatin1(FieldCatalogue[size_t(FieldIndexOfMask(item.fType))].column);
}

QString machineUnit(const TReadingView &view, int column, const TCounterData &meter) {
  return MachineUnit(view.ColumnItem(column).FRazr, meter.EType);
}

// The row's steps that did not simply count, as "NAME:token" separated by blanks ("dE1:rollover
// dV1:decrease"); empty for a row without any.
QString rowFlag(const TReadingView &view, int row, const QList<int> &shown) {
  QStringList flags;
  for (int c : shown)
    if (const std::optional<TCounterStep> step = view.FlaggedStepAt(row, c))
      flags << machineName(view, c) + QLatin1Char(':') + CounterStepToken(step->Kind);
  return flags.join(QLatin1Char(' '));
}

// The same for the operator's eyes: "dE1: переход через ноль".
QString rowNote(const TReadingView &view, int row, const QList<int> &shown) {
  QStringList notes;
  for (int c : shown)
    if (const QString note = view.StepNote(row, c); !note.isEmpty())
      notes << machineName(view, c) + QStringLiteral(": ") + note;
  return notes.join(QStringLiteral("; "));
}

const QString kFlagColumn = QStringLiteral("flag");

// A header of the columns' names; a column with a unit is followed by one that holds it
// ("E1,E1_unit"), so that each field is a plain number.
void printCsv(const TReadingView &view, const QList<int> &shown, const TCounterData &meter) {
  QTextStream out(stdout);
  QStringList titles;
  for (int c : shown) {
    titles << machineName(view, c);
    if (!machineUnit(view, c, meter).isEmpty())
      titles << machineName(view, c) + QStringLiteral("_unit");
  }
  titles << kFlagColumn;
  out << titles.join(QLatin1Char(',')) << '\n';
  for (int row = 0; row < view.RowCount(); ++row) {
    QStringList fields;
    for (int c : shown) {
      fields << csvCell(view.CellValueAt(row, c));
      if (const QString unit = machineUnit(view, c, meter); !unit.isEmpty())
        fields << CsvField(unit);
    }
    fields << rowFlag(view, row, shown);
    out << fields.join(QLatin1Char(',')) << '\n';
  }
}

// {"meter", "table", "columns": [{"name", "unit"}] in the table's order, "rows": [{name: value}]};
// the last column is the row's flag.
void printJson(const TReadingView &view, const QList<int> &shown, const TCounterData &meter, const QString &table) {
  QJsonArray columns;
  for (int c : shown) {
    const QString unit = machineUnit(view, c, meter);
    columns.append(QJsonObject{{QStringLiteral("name"), machineName(view, c)},
                               {QStringLiteral("unit"), unit.isEmpty() ? QJsonValue() : QJsonValue(unit)}});
  }
  columns.append(QJsonObject{{QStringLiteral("name"), kFlagColumn}, {QStringLiteral("unit"), QJsonValue()}});
  QJsonArray rows;
  for (int row = 0; row < view.RowCount(); ++row) {
    QJsonObject cells;
    for (int c : shown)
      cells.insert(machineName(view, c), machineCell(view.CellValueAt(row, c)));
    cells.insert(kFlagColumn, rowFlag(view, row, shown));
    rows.append(cells);
  }
  PrintJson(QJsonObject{{QStringLiteral("meter"), qint64(meter.ID)},
                        {QStringLiteral("table"), table},
                        {QStringLiteral("columns"), columns},
                        {QStringLiteral("rows"), rows}});
}

} // namespace

int runShowCommand(CliContext &context, const QStringList &args) {
  static const std::map<QString, uint16_t> tables = {
      {QStringLiteral("current"), tblCurrent}, {QStringLiteral("daily"), tblDays}, {QStringLiteral("hourly"), tblHours}};
  ViewArguments request;
  uint16_t tableType = tblCurrent;
  QString tableName = QStringLiteral("current");
  OutputFormat format = OutputFormat::Table;
  const QStringList ownOptions = {QStringLiteral("--table"), QStringLiteral("--format")};
  const QString problem = ParseViewArguments(args, request, ownOptions, [&](const QString &option, const QString &value) {
    if (option == QLatin1String("--table")) {
      const auto table = tables.find(value);
      if (table == tables.end())
        return LanguageManager()
            .Get(QStringLiteral("clShowTableValue"), QStringLiteral("--table принимает current, daily или hourly, а не \"%1\""))
            .arg(value);
      tableType = table->second;
      tableName = value;
      return QString();
    }
    if (option == QLatin1String("--format")) {
      const auto parsed = ParseOutputFormat(value, true);
      if (!parsed)
        return OutputFormatProblem(value, true);
      format = *parsed;
    }
    return QString();
  });
  if (!problem.isEmpty())
    return usage(problem);
  const QString &id = request.id;
  const std::optional<QDate> &from = request.from, &to = request.to;
  if (id.isEmpty())
    return usage(LanguageManager().Get(QStringLiteral("clShowWhichMeter"), QStringLiteral("какой прибор? укажите его ID")));
  if (from && to && *from > *to)
    return usage(LanguageManager().Get(QStringLiteral("clFromAfterTo"), QStringLiteral("дата --from позже даты --to")));

  TInterbaseDB &db = context.database();
  LoadOptions(db);
  TCounterData stored;
  if (!LoadHeatCalculator(db, id, stored))
    return ExitUsage;
  const PCounterData meter = &stored;

  // A bound left out leaves that side of the period open.
  TDateFilter filter;
  filter.Enabled = from || to;
  filter.From = QDateTime(from.value_or(QDate(1900, 1, 1)), QTime(0, 0), Qt::UTC);
  filter.To = QDateTime(to.value_or(QDate(9999, 12, 31)), QTime(0, 0), Qt::UTC);
  TFieldInfoCollection columns;
  TReadingView view;
  view.RefreshView(db, *meter, tableType, columns, filter);
  if (view.ColumnCount() == 0) {
    CliContext::fail(LanguageManager()
                         .Get(QStringLiteral("clShowNoRecords"), QStringLiteral("у прибора %1 ещё нет записей этой таблицы"))
                         .arg(meter->ID));
    return ExitOk;
  }

  QList<int> shown;
  for (int c = 0; c < view.ColumnCount(); ++c)
    if (view.ColumnItem(c).FVisible != 0)
      shown << c;
  if (format == OutputFormat::Csv) {
    printCsv(view, shown, *meter);
    return ExitOk;
  }
  if (format == OutputFormat::Json) {
    printJson(view, shown, *meter, tableName);
    return ExitOk;
  }
  QStringList notes;
  for (int row = 0; row < view.RowCount(); ++row)
    notes << rowNote(view, row, shown);
  // A note column only where a step has something to say, so that ordinary tables stay as they were.
  const bool noted = std::any_of(notes.cbegin(), notes.cend(), [](const QString &note) { return !note.isEmpty(); });
  QList<QStringList> lines;
  QStringList &titles = lines.emplace_back();
  for (int c : shown)
    titles << view.ColumnAt(c).Title;
  if (noted)
    titles << LanguageManager().Get(QStringLiteral("clShowNote"), QStringLiteral("примечание"));
  for (int row = 0; row < view.RowCount(); ++row) {
    QStringList &line = lines.emplace_back();
    for (int c : shown)
      line << view.CellText(row, c);
    if (noted)
      line << notes[row];
  }
  printTable(lines);
  return ExitOk;
}
