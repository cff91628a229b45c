/*
 * Turns stored meter records into grid cells and chart series. RefreshColumns picks the items of
 * the caller's list that have a grid column; RefreshView then creates the series, reads the rows
 * and last derives the points from both. Cells are not stored: each is computed from its record
 * and the one before it, through the same counterStep and computedValue that feed the chart.
 * Series, columns and cells reach their item through m_list, so the columns must be rebuilt
 * whenever that list gains, loses or reorders items.
 */
#include "TReadingView.h"

#include "CounterStepText.h"
#include "FieldCatalogue.h"
#include "LineStyles.h"
#include "Options.h"
#include "ReadingRowCursor.h"
#include "RecordStore.h"
#include "SqlText.h"
#include "TCounterDB.h"
#include "ValueFormat.h"

#include <QStringBuilder>
#include <array>
#include <variant>

namespace {

constexpr int kDateField = 0;
// This field is never shown as a value: its cells hold nothing and its series gets no points.
constexpr int kTsumField = 35;

// Catalogue index of the stored field a computed column follows, by computed type (0: none).
// "E1 + E2" (1) and the balance columns (19..22) work on several fields.
constexpr std::array<int, kComputedColumnCount + 1> kSourceField = {0, 0, 1, 2,  3,  4,  5,  7, 8, 9, 4, 5,
                                                                    7, 8, 9, 31, 32, 33, 34, 0, 0, 0, 0};

// The change in V1 less V2 is split by sign over two kinds of column: these types show only a
// negative change, those of isBalanceIncrease only zero or a positive one.
bool isBalanceDecrease(int16_t type) {
  return type == 19 || type == 21;
}
bool isBalanceIncrease(int16_t type) {
  return type == 20 || type == 22;
}

// The number in catalogue field k of the record (the time stamp has none).
double fieldValue(const TZRV2KRealRec &record, int k) {
  // The catalogue holds member pointers of several types, so the visitor is instantiated for each
  // and brings them all to double. The index is not checked here; callers must rule out k >=
  // FieldCount first.
  return std::visit(
      [&](auto member) -> double {
        const auto &value = record.*member;
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, QDateTime>)
          return 0;
        else
          return double(value);
      },
      FieldCatalogue[size_t(k)].field);
}

double displayDivisor(const TFieldInfo &item) {
  return UnitDivisor(item.FRazr, false);
}

} // namespace

// The meter id and table type stay, but with m_list null and no columns they are not used until
// RefreshColumns sets them again.
void TReadingView::Clear() {
  m_columns.clear();
  m_list = nullptr;
  m_rows.clear();
  m_series.clear();
  m_chartTitle.clear();
  m_unitCodes = {};
}

void TReadingView::RefreshColumns(TCounterDB &db, const TCounterData &meter, uint16_t tableType,
                                  TFieldInfoCollection &list) {
  // Old rows and series go first, so that an error while loading the list cannot leave them
  // standing beside the wrong columns.
  Clear();
  m_list = &list;
  m_meterId = meter.ID;
  m_tableType = tableType;
  LoadFieldInfo(nullptr, meter.ID, db, tableType, list);
  // Taken from the items every time: a list loaded earlier without them must not leave the
  // balance computed in the wrong units.
  for (const TFieldInfo &item : list)
    m_unitCodes.SetRazr(item.FRazr, item.fType);
  // Items without a grid column are skipped, so the two numberings drift apart: if item 1 is
  // skipped, item 2 becomes grid column 1 and keeps ItemIndex 2.
  for (int index = 0; index < list.Count(); ++index) {
    const TFieldInfo &item = list[index];
    if (HasGridColumn(item, tableType))
      m_columns.push_back({index, columnTitle(item, meter.EType)});
  }
}

void TReadingView::RefreshView(TCounterDB &db, const TCounterData &meter, uint16_t tableType,
                               TFieldInfoCollection &list, TDateFilter &filter) {
  RefreshColumns(db, meter, tableType, list);
  if (list.IsEmpty())
    return;
  // The series must exist before addPoints runs, since that only fills the entries already in
  // m_series.
  addSeries(db, meter.EType);
  m_chartTitle = meter.name;

  ReadingRowCursor rows(db, meter.ID, tableType, filter);
  // The points follow once the rows are in: then their number is known without a second query
  // counting them, and no series grows its points over and over. An error keeps the points of
  // the rows read up to it.
  try {
    while (!rows.AtEnd())
      rows.ReadNext(m_rows.emplace_back());
  } catch (...) {
    addPoints();
    throw;
  }
  addPoints();
}

// Hidden columns get no series, and the time column has no number to draw.
void TReadingView::addSeries(TCounterDB &db, uint8_t energyUnit) {
  for (int column = 0; column < ColumnCount(); ++column) {
    const TFieldInfo &item = ColumnItem(column);
    if (item.FVisible != 0 && FieldIndexOfMask(item.fType) != kDateField)
      addSeries(db, column, energyUnit);
  }
}

void TReadingView::addSeries(TCounterDB &db, int column, uint8_t energyUnit) {
  const TFieldInfo &item = ColumnItem(column);
  TChartSeries &series = m_series.emplace_back();
  series.Title = item.FName + UnitSuffix(item.FRazr, energyUnit);
  // The title keeps the whole suffix; the unit alone starts after its first two characters.
  series.Unit = UnitSuffix(item.FRazr, energyUnit).mid(2);
  // Type 1 adds two fields of a single record, so unlike the other computed types it is not a step
  // between records.
  series.Step = item.IsComputed() && item.FAutoType != 1;
  series.ErrorWord = !item.IsComputed() &&
                     FieldCatalogue[size_t(FieldIndexOfMask(item.fType))].form == TValueForm::UInt16;
  series.Column = column;
  // Styles are stored under two separate keys: computed columns by their type number, stored
  // fields by their field mask. The third argument keeps the two ranges apart.
  const std::optional<TLineStyle> style = item.IsComputed() ? LoadLineStyle(db, item.FAutoType, lsComputedColumn)
                                                            : LoadLineStyle(db, int64_t(item.fType), lsStoredField);
  // The new series is already in the vector, hence the -1: the first one gets palette entry 0.
  const uint32_t fallback = DefaultSeriesColor(int(m_series.size()) - 1);
  if (!style) {
    series.Color = fallback;
    series.Width = 2;
  } else {
    series.Color = ColorFromStored(style->COLOR, fallback);
    series.Width = style->WIDTH;
  }
}

void TReadingView::RebuildSeries(TCounterDB &db, uint8_t energyUnit) {
  m_series.clear();
  // No list means nothing was loaded yet, or Clear ran; ColumnItem would dereference a null
  // pointer.
  if (!m_list)
    return;
  addSeries(db, energyUnit);
  addPoints();
}

// The row count is an upper limit, as some rows give a series no point. Points are appended, so
// the series must be empty of them on entry; both callers have just created them.
void TReadingView::addPoints() {
  for (TChartSeries &series : m_series)
    series.Points.reserve(m_rows.size());
  for (size_t row = 0; row < m_rows.size(); ++row)
    addPoints(row);
}

void TReadingView::addPoints(size_t row) {
  const TZRV2KRealRec &r = m_rows[row];
  const bool hasPrevious = row > 0;
  const TZRV2KRealRec &p = hasPrevious ? m_rows[row - 1] : r;
  // Rows are numbered from 1 on the chart's axis.
  const double x = 100000 - double(row + 1);
  for (TChartSeries &series : m_series) {
    const TFieldInfo &item = ColumnItem(series.Column);
    if (!item.IsComputed()) {
      const int k = FieldIndexOfMask(item.fType);
      // Must come before fieldValue, which indexes the catalogue with k.
      if (k == kTsumField || k >= FieldCount)
        continue;
      series.Points.push_back({x, fieldValue(r, k) / displayDivisor(item), r.DandT});
      continue;
    }
    const int16_t type = item.FAutoType;
    // Handled before the check for a previous record, so the first row gets its point too.
    if (type == 1) {
      series.Points.push_back({x, computedValue(item, r, p), r.DandT});
      continue;
    }
    // A difference belongs to the step from the previous record; it stands at that record's X.
    if (!hasPrevious || type < 1 || type > kComputedColumnCount || type == 18)
      continue;
    // Empty only for the balance types 19 to 22 here, which go on to the code below.
    if (const std::optional<TCounterStep> step = counterStep(item, r, p)) {
      series.Points.push_back({x + 1, step->Value, r.DandT});
      if (step->Flagged())
        series.Marks.push_back({x + 1, step->Value, step->Kind, StepNote(*step)});
      continue;
    }
    const double value = computedValue(item, r, p);
    // The chart leaves out what the grid shows as 0. If the balance goes from 5.0 to 4.2, the
    // change of -0.8 gives a point to type 19 and none to type 20.
    if ((isBalanceDecrease(type) && value >= 0) || (isBalanceIncrease(type) && value < 0))
      continue;
    series.Points.push_back({x + 1, value, r.DandT});
  }
}

double TReadingView::computedValue(const TFieldInfo &item, const TZRV2KRealRec &r, const TZRV2KRealRec &p) const {
  const int16_t type = item.FAutoType;
  const double d = displayDivisor(item);
  if (type == 1)
    return (r.E1 + r.E2) / d;
  if (isBalanceDecrease(type) || isBalanceIncrease(type))
    return Balance(r) - Balance(p);
  // Dereferenced unchecked: types 2 to 18 all have a source field, and callers reject types
  // outside 1 to kComputedColumnCount beforehand.
  return counterStep(item, r, p)->Value;
}

std::optional<TCounterStep> TReadingView::counterStep(const TFieldInfo &item, const TZRV2KRealRec &r,
                                                      const TZRV2KRealRec &p) const {
  const int16_t type = item.FAutoType;
  // The range test must precede the table lookup. A source of 0 marks the types that do not follow
  // a single counter.
  if (type < 1 || type > kComputedColumnCount || kSourceField[size_t(type)] == 0)
    return std::nullopt;
  const int k = kSourceField[size_t(type)];
  // The step is judged on the raw counter values and only its result is scaled to the shown unit.
  return CounterStep(fieldValue(p, k), fieldValue(r, k)).Scaled(displayDivisor(item));
}

std::optional<TCounterStep> TReadingView::FlaggedStepAt(int row, int column) const {
  return RecordFlaggedStep(column, m_rows[size_t(row)], previousRow(row));
}

// Stored fields, the first row and plain counts all give nothing, so a caller may ask for any cell
// without testing the column first.
std::optional<TCounterStep> TReadingView::RecordFlaggedStep(int column, const TZRV2KRealRec &record,
                                                            const TZRV2KRealRec *previous) const {
  const TFieldInfo &item = ColumnItem(column);
  if (!previous || !item.IsComputed())
    return std::nullopt;
  const std::optional<TCounterStep> step = counterStep(item, record, *previous);
  if (!step || !step->Flagged())
    return std::nullopt;
  return step;
}

QString TReadingView::StepNote(int row, int column) const {
  return RecordStepNote(column, m_rows[size_t(row)], previousRow(row));
}

QString TReadingView::RecordStepNote(int column, const TZRV2KRealRec &record, const TZRV2KRealRec *previous) const {
  const std::optional<TCounterStep> step = RecordFlaggedStep(column, record, previous);
  return step ? StepNote(*step) : QString();
}

QString TReadingView::StepNote(const TCounterStep &step) {
  return CounterStepNote(step.Kind, FormatValue(step.WentBackBy));
}

uint32_t TReadingView::StepColor(CounterStepKind kind) {
  switch (kind) {
  case CounterStepKind::RollOver: return 0xFFFFF0A0; // pale yellow: counted on, worth a look
  case CounterStepKind::Restart: return 0xFFFFD08A;  // orange: a new counter
  case CounterStepKind::WentBack: return 0xFFFFB0B0; // red: a reading that dropped, not billed
  case CounterStepKind::Counted: break;
  }
  return 0;
}

// A flagged step wins over the row's stripe; an even row without one gives 0.
uint32_t TReadingView::CellColor(int row, int column) const {
  if (const std::optional<TCounterStep> step = FlaggedStepAt(row, column))
    return StepColor(step->Kind);
  return RowColor(row);
}

// Loaded rows go through the same Record... function as records a caller reads itself, so both get
// identical cells. The row index is not checked.
TReadingView::CellValue TReadingView::CellValueAt(int row, int column) const {
  return RecordCellValue(column, m_rows[size_t(row)], previousRow(row));
}

TReadingView::CellValue TReadingView::RecordCellValue(int column, const TZRV2KRealRec &r,
                                                      const TZRV2KRealRec *previous) const {
  const TFieldInfo &item = ColumnItem(column);
  // The first row's differences are taken against itself.
  const TZRV2KRealRec &p = previous ? *previous : r;
  if (item.IsComputed()) {
    const int16_t type = item.FAutoType;
    if (type < 1 || type > kComputedColumnCount)
      return std::monostate();
    const double value = computedValue(item, r, p);
    // The wrong sign becomes 0, not an empty cell: a change of -0.8 shows as -0.8 in a decrease
    // column and as 0 in an increase column.
    if (isBalanceDecrease(type))
      return value < 0 ? value : 0.0;
    if (isBalanceIncrease(type))
      return value >= 0 ? value : 0.0;
    return value;
  }
  const int k = FieldIndexOfMask(item.fType);
  if (k == kDateField)
    return r.DandT;
  // A field mask beyond the catalogue (a damaged column row) has nothing to show.
  if (k == kTsumField || k >= FieldCount)
    return std::monostate();
  const TFieldEntry &entry = FieldCatalogue[size_t(k)];
  // Error bits are not divided by a unit, and the detour through double is exact for every 16-bit
  // value.
  if (entry.form == TValueForm::UInt16)
    return CellValue(std::in_place_type<uint16_t>, uint16_t(fieldValue(r, k)));
  return fieldValue(r, k) / displayDivisor(item);
}

QString TReadingView::CellText(int row, int column) const {
  return RecordCellText(column, m_rows[size_t(row)], previousRow(row));
}

QString TReadingView::RecordCellText(int column, const TZRV2KRealRec &record, const TZRV2KRealRec *previous) const {
  const CellValue value = RecordCellValue(column, record, previous);
  if (const auto *time = std::get_if<QDateTime>(&value))
    return DisplayDateTime(*time, QLocale(), m_tableType != tblDays);
  if (const auto *bits = std::get_if<uint16_t>(&value))
    return ErrorWord(*bits);
  if (const auto *number = std::get_if<double>(&value))
    return FormatValue(*number);
  return QStringLiteral("0");
}

// Writes into the caller's list, not a copy, so ColumnItem returns the new width at once. The
// meter id and table type are those of the last RefreshColumns.
void TReadingView::StoreColumnWidth(TCounterDB &db, int column, int width) {
  TFieldInfo &item = (*m_list)[ColumnAt(column).ItemIndex];
  item.FWidth = width;
  SaveColumnWidth(db, m_meterId, m_tableType, item);
}

QString TReadingView::FormatValue(double value) {
  return FormatRoundedValue(value, Opt.fTruncall);
}

// The volumes may be shown in different units, so each is divided by its own divisor before
// subtracting. With divisors 1000 and 1, V1 = 5000 and V2 = 4 give 5 - 4 = 1.
double TReadingView::Balance(const TZRV2KRealRec &record) const {
  return record.V1 / UnitDivisor(m_unitCodes.FV1Razr, false) - record.V2 / UnitDivisor(m_unitCodes.FV2Razr, false);
}

// Padded to full width so that bit positions line up: 5 gives 0000000000000101.
QString TReadingView::ErrorBits(uint16_t value) {
  return QString::number(value, 2).rightJustified(16, QLatin1Char('0'));
}

QString TReadingView::ErrorWord(uint16_t value) {
  // Only the digits are put in upper case, so the prefix keeps its small x: 31 gives 0x001F.
  return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

uint32_t TReadingView::ColorFromStored(int64_t stored, uint32_t fallback) {
  if (stored < 0 || stored > 0xFFFFFF)
    return fallback;
  const uint32_t bgr = uint32_t(stored);
  // Swaps the outer bytes, keeps the middle one and sets full opacity: 0x112233 becomes
  // 0xFF332211.
  return 0xFF000000u | ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

uint32_t TReadingView::DefaultSeriesColor(int index) {
  // Distinct, dark enough on white, in an order where neighbours differ most.
  static constexpr std::array<uint32_t, 10> palette = {0xFF1F77B4, 0xFFD62728, 0xFF2CA02C, 0xFFFF7F0E, 0xFF9467BD,
                                                       0xFF8C564B, 0xFFE377C2, 0xFF17BECF, 0xFF7F7F7F, 0xFFBCBD22};
  // The palette repeats: series 10 gets the colour of series 0.
  return palette[size_t(index) % palette.size()];
}

QString TReadingView::columnTitle(const TFieldInfo &item, uint8_t energyUnit) const {
  return ColumnTitle(item.FRazr, item.FName, m_tableType, false, energyUnit, item.fType);
}

// Safe to call after Clear: m_columns is empty then, so the null m_list is never dereferenced.
void TReadingView::RenameColumns(uint8_t energyUnit) {
  for (Column &column : m_columns)
    column.Title = columnTitle((*m_list)[column.ItemIndex], energyUnit);
}
