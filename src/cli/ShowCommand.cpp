#include "ShowCommand.h"

#include "AlignedColumns.h"
#include "CliContext.h"
#include "ColumnModel.h"
#include "CommandUsage.h"
#include "CounterStepText.h"
#include "FieldCatalogue.h"
#include "MachineOutput.h"
#include "Options.h"
#include "ReadingRowCursor.h"
#include "TInterbaseDB.h"
#include "TLanguageManager.h"
#include "TReadingView.h"
#include "ViewArguments.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <vector>

namespace {

const char *const kSynopsis = "show ID [--table current|daily|hourly] [--from YYYY-MM-DD] [--to YYYY-MM-DD] "
                              "[--format table|csv|json]";

int usage(const QString &why) {
  CliContext::fail(why + QLatin1Char('\n') + CommandUsage(kSynopsis));
  return ExitUsage;
}

// The rows of the table one after another, each with the record before it (null for the first);
// no more than those two are kept, however long the table.
template <typename Visit>
void forEachRow(TCounterDB &db, const TCounterData &meter, uint16_t tableType, TDateFilter filter, Visit visit) {
  ReadingRowCursor rows(db, meter.ID, tableType, filter);
  std::array<TZRV2KRealRec, 2> records;
  const TZRV2KRealRec *previous = nullptr;
  for (size_t n = 0; !rows.AtEnd(); ++n) {
    TZRV2KRealRec &record = records[n % 2];
    record = TZRV2KRealRec();
    rows.ReadNext(record);
    visit(record, previous);
    previous = &record;
  }
}

// A cell for other programs, as JSON: no locale, numbers rounded as shown.
void appendMachineCell(QByteArray &json, const TReadingView::CellValue &value) {
  if (const auto *time = std::get_if<QDateTime>(&value))
    AppendJsonString(json, MachineTime(*time));
  else if (const auto *bits = std::get_if<uint16_t>(&value))
    AppendJsonString(json, TReadingView::ErrorBits(*bits));
  else if (const auto *number = std::get_if<double>(&value))
    AppendJsonMachineNumber(json, *number);
  else
    AppendJsonNumber(json, 0);
}

void appendCsvCell(QByteArray &line, const TReadingView::CellValue &value) {
  if (const auto *number = std::get_if<double>(&value))
    AppendMachineNumber(line, *number);
  else if (const auto *time = std::get_if<QDateTime>(&value))
    AppendMachineTime(line, *time);
  else if (const auto *bits = std::get_if<uint16_t>(&value))
    line += TReadingView::ErrorBits(*bits).toUtf8();
  else
    line += '0';
}

// A shown column as other programs know it: its name, the same in every language (the catalogue
// field's name, DT, E1, V1, ERROR1, or the computed column's, dE1, dV1, E1+E2), and its unit.
struct MachineColumn {
  int column;
  QString name;
  QString unit;
};

std::vector<MachineColumn> machineColumns(const TReadingView &view, const QList<int> &shown,
                                          const TCounterData &meter) {
  std::vector<MachineColumn> columns;
  for (int c : shown) {
    const TFieldInfo &item = view.ColumnItem(c);
    const QString name = item.IsComputed()
                             ? ComputedColumnName(item.FAutoType).remove(QLatin1Char(' '))
                             : QString::fromLatin1(FieldCatalogue[size_t(FieldIndexOfMask(item.fType))].column);
    columns.push_back({c, name, MachineUnit(item.FRazr, meter.EType)});
  }
  return columns;
}

// The row's steps that did not simply count, as "NAME:token" separated by blanks ("dE1:rollover
// dV1:decrease"); empty for a row without any.
QString rowFlag(const TReadingView &view, const std::vector<MachineColumn> &columns, const TZRV2KRealRec &record,
                const TZRV2KRealRec *previous) {
  QStringList flags;
  for (const MachineColumn &column : columns)
    if (const std::optional<TCounterStep> step = view.RecordFlaggedStep(column.column, record, previous))
      flags << column.name + QLatin1Char(':') + CounterStepToken(step->Kind);
  return flags.join(QLatin1Char(' '));
}

// The same for the operator's eyes: "dE1: переход через ноль".
QString rowNote(const TReadingView &view, const std::vector<MachineColumn> &columns, const TZRV2KRealRec &record,
                const TZRV2KRealRec *previous) {
  QStringList notes;
  for (const MachineColumn &column : columns)
    if (const QString note = view.RecordStepNote(column.column, record, previous); !note.isEmpty())
      notes << column.name + QStringLiteral(": ") + note;
  return notes.join(QStringLiteral("; "));
}

const QString kFlagColumn = QStringLiteral("flag");

void writeBytes(const QByteArray &bytes) {
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// A header of the columns' names; a column with a unit is followed by one that holds it
// ("E1,E1_unit"), so that each field is a plain number.
void printCsv(TCounterDB &db, const TReadingView &view, const QList<int> &shown, const TCounterData &meter,
              const TDateFilter &filter) {
  const std::vector<MachineColumn> columns = machineColumns(view, shown, meter);
  QStringList titles;
  // What follows each column's value in every row: its unit field where it has one.
  std::vector<QByteArray> afterValue;
  for (const MachineColumn &column : columns) {
    titles << column.name;
    afterValue.emplace_back(",");
    if (!column.unit.isEmpty()) {
      titles << column.name + QStringLiteral("_unit");
      afterValue.back() += (CsvField(column.unit) + QLatin1Char(',')).toUtf8();
    }
  }
  titles << kFlagColumn;
  writeBytes((titles.join(QLatin1Char(',')) + QLatin1Char('\n')).toUtf8());
  QByteArray line;
  forEachRow(db, meter, view.TableType(), filter, [&](const TZRV2KRealRec &record, const TZRV2KRealRec *previous) {
    line.truncate(0);
    for (size_t c = 0; c < columns.size(); ++c) {
      appendCsvCell(line, view.RecordCellValue(columns[c].column, record, previous));
      line += afterValue[c];
    }
    line += rowFlag(view, columns, record, previous).toUtf8();
    line += '\n';
    writeBytes(line);
  });
}

// {"meter", "table", "columns": [{"name", "unit"}] in the table's order, "rows": [{name: value}]};
// the last column is the row's flag. Written as the whole document would be, indented, with its
// keys in order, but one row at a time: the document around the rows is written with no rows,
// and each row goes into its "rows" array as the document would put it there.
void printJson(TCounterDB &db, const TReadingView &view, const QList<int> &shown, const TCounterData &meter,
               const QString &table, const TDateFilter &filter) {
  const std::vector<MachineColumn> columns = machineColumns(view, shown, meter);
  QJsonArray columnList;
  QJsonObject keys;
  for (const MachineColumn &column : columns) {
    columnList.append(
        QJsonObject{{QStringLiteral("name"), column.name},
                    {QStringLiteral("unit"), column.unit.isEmpty() ? QJsonValue() : QJsonValue(column.unit)}});
    keys.insert(column.name, 0);
  }
  columnList.append(QJsonObject{{QStringLiteral("name"), kFlagColumn}, {QStringLiteral("unit"), QJsonValue()}});
  keys.insert(kFlagColumn, 0);
  const QByteArray document = QJsonDocument(QJsonObject{{QStringLiteral("meter"), qint64(meter.ID)},
                                                        {QStringLiteral("table"), table},
                                                        {QStringLiteral("columns"), columnList},
                                                        {QStringLiteral("rows"), QJsonArray()}})
                                  .toJson(QJsonDocument::Indented);
  // A key's text is escaped, so this quoted key at the first level can only be the rows' own.
  static const QByteArray emptyRows = QByteArrayLiteral("\n    \"rows\": [\n    ]");
  const qsizetype rowsOpen = document.indexOf(emptyRows) + emptyRows.size() - qsizetype(sizeof("    ]") - 1);
  // A row's members in the order its object would keep them; a name met twice is kept once, as
  // an object keeps the last value given for it.
  const QStringList memberNames = keys.keys();
  std::vector<const MachineColumn *> memberColumns;
  for (const QString &key : memberNames) {
    const auto last = std::find_if(columns.rbegin(), columns.rend(),
                                   [&](const MachineColumn &c) { return c.name == key; });
    memberColumns.push_back(key == kFlagColumn ? nullptr : &*last);
  }
  const IndentedJsonObjects rowObjects(memberNames, 2);
  QByteArray row;
  bool first = true;
  forEachRow(db, meter, view.TableType(), filter, [&](const TZRV2KRealRec &record, const TZRV2KRealRec *previous) {
    row.truncate(0);
    row += first ? document.first(rowsOpen) + "        " : QByteArrayLiteral(",\n        ");
    for (size_t m = 0; m < memberColumns.size(); ++m) {
      rowObjects.key(row, qsizetype(m));
      if (memberColumns[m])
        appendMachineCell(row, view.RecordCellValue(memberColumns[m]->column, record, previous));
      else
        AppendJsonString(row, rowFlag(view, columns, record, previous));
    }
    rowObjects.close(row);
    writeBytes(row);
    first = false;
  });
  if (first)
    writeBytes(document);
  else
    writeBytes('\n' + document.sliced(rowsOpen));
}

// The grid's text: right-aligned as the grid shows it, each column as wide as its widest text;
// each cell is formatted once and kept until the widths are known.
void printTable(TCounterDB &db, const TReadingView &view, const QList<int> &shown, const TCounterData &meter,
                const TDateFilter &filter) {
  const std::vector<MachineColumn> columns = machineColumns(view, shown, meter);
  AlignedColumns grid(shown.size() + 1);
  for (int c : shown)
    grid.add(view.ColumnAt(c).Title);
  grid.add(LanguageManager().Get(QStringLiteral("clShowNote"), QStringLiteral("примечание")));
  bool noted = false;
  forEachRow(db, meter, view.TableType(), filter, [&](const TZRV2KRealRec &record, const TZRV2KRealRec *previous) {
    for (int c : shown)
      grid.add(view.RecordCellText(c, record, previous));
    const QString note = rowNote(view, columns, record, previous);
    noted = noted || !note.isEmpty();
    grid.add(note);
  });
  // A note column only where a step has something to say, so that ordinary tables stay as they were.
  grid.write(stdout, noted ? shown.size() + 1 : shown.size());
}

} // namespace

int runShowCommand(CliContext &context, const QStringList &args) {
  static const std::map<QString, uint16_t> tables = {{QStringLiteral("current"), tblCurrent},
                                                     {QStringLiteral("daily"), tblDays},
                                                     {QStringLiteral("hourly"), tblHours}};
  ViewArguments request;
  uint16_t tableType = tblCurrent;
  QString tableName = QStringLiteral("current");
  OutputFormat format = OutputFormat::Table;
  const QStringList ownOptions = {QStringLiteral("--table"), QStringLiteral("--format")};
  const QString problem = ParseViewArguments(
      args, request, ownOptions, [&](const QString &option, const QString &value) {
        if (option == QLatin1String("--table")) {
          const auto table = tables.find(value);
          if (table == tables.end())
            return LanguageManager()
                .Get(QStringLiteral("clShowTableValue"),
                     QStringLiteral("--table принимает current, daily или hourly, а не \"%1\""))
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
    return usage(
        LanguageManager().Get(QStringLiteral("clShowWhichMeter"), QStringLiteral("какой прибор? укажите его ID")));
  if (from && to && *from > *to)
    return usage(LanguageManager().Get(QStringLiteral("clFromAfterTo"), QStringLiteral("дата --from позже даты --to")));

  TInterbaseDB &db = context.database();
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
  view.RefreshColumns(db, *meter, tableType, columns);
  if (view.ColumnCount() == 0) {
    CliContext::fail(
        LanguageManager()
            .Get(QStringLiteral("clShowNoRecords"), QStringLiteral("у прибора %1 ещё нет записей этой таблицы"))
            .arg(meter->ID));
    return ExitOk;
  }

  QList<int> shown;
  for (int c = 0; c < view.ColumnCount(); ++c)
    if (view.ColumnItem(c).FVisible != 0)
      shown << c;
  if (format == OutputFormat::Csv)
    printCsv(db, view, shown, *meter, filter);
  else if (format == OutputFormat::Json)
    printJson(db, view, shown, *meter, tableName, filter);
  else
    printTable(db, view, shown, *meter, filter);
  return ExitOk;
}
