/*
 * Prepares the heat statement of one meter: it reads the stored records of a period and offers
 * them to the renderer as two datasets, one of rows and one of header values. PrepareDatasets()
 * fixes the meter, the period and its missing days; the renderer then pulls data through the
 * callbacks set up in the constructor. kanal1First() does the loading for both datasets: unit
 * divisors, current reading, records and row list. The header shows values that it leaves behind,
 * so the rows must be opened before the header is read. Increments, differences and notes are not
 * stored but worked out from the raw records when a field is asked for.
 */
#include "TReports.h"

#include "ColumnModel.h"
#include "CounterRows.h"
#include "CounterStepText.h"
#include "Enumerations.h"
#include "FieldCatalogue.h"
#include "HeatReportFields.h"
#include "Options.h"
#include "ReadingState.h"
#include "ReportRenderer.h"
#include "ReportTemplate.h"
#include "SqlText.h"
#include "SubscriberRows.h"
#include "TCounterDB.h"
#include "TLanguageManager.h"
#include "TLogThread.h"
#include "TMeterTreeModel.h"
#include "ValueFormat.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QStringBuilder>
#include <string_view>

namespace {

// How a row of the statement shows a channel: the counted increment of the step, the difference
// of a volume between its two records, or the value at the step's end.
enum class RowShows { Increment, Difference, Reading };

// A channel of the statement: the current-values column that describes it, the row column its
// values come from (and the row field that shows it), whether its values are divided by the unit
// divisor (energies and times), whether its unit code is kept for the header's unit texts, and
// how a row shows it.
struct Channel {
  // Index into the Values arrays, the divisors and the unit codes. It is not the position in
  // kChannels, since the numbering has gaps.
  int slot;
  // The name in FIELDINFO, which can differ from the row column: TRUN there is TRUN1 in the rows.
  const char *name;
  const char *rowColumn;
  bool divided;
  bool keepsCode;
  RowShows shows;
};

constexpr RowShows kIncrement = RowShows::Increment, kDifference = RowShows::Difference, kReading = RowShows::Reading;

// One line here drives the unit lookup, the archive columns and the row fields together. A new
// channel also needs its column in the SELECT of loadRecords(), where the columns are looked up by
// rowColumn.
constexpr std::array<Channel, 20> kChannels = {{
    {0, "E1", "E1", true, true, kIncrement},       {1, "E2", "E2", true, false, kIncrement},
    {2, "V1", "V1", false, true, kDifference},     {3, "V2", "V2", false, true, kDifference},
    {4, "V3", "V3", false, true, kDifference},     {5, "V4", "V4", false, true, kDifference},
    {6, "T1", "T1", false, false, kReading},       {7, "T2", "T2", false, false, kReading},
    {8, "T3", "T3", false, false, kReading},       {9, "T4", "T4", false, false, kReading},
    {10, "PP1", "PP1", false, true, kReading},     {11, "PP2", "PP2", false, false, kReading},
    {12, "PP3", "PP3", false, true, kReading},     {13, "PP4", "PP4", false, false, kReading},
    {18, "TRUN", "TRUN1", true, true, kIncrement}, {19, "TRUN2", "TRUN2", true, false, kIncrement},
    {21, "T5", "T5", false, false, kReading},      {22, "TON", "TON", true, true, kIncrement},
    {23, "PP5", "PP5", false, false, kReading},    {24, "V5", "V5", false, true, kDifference},
}};

// The channel whose row column is `column`; a name outside kChannels does not compile.
consteval const Channel *channelOf(std::string_view column) {
  for (const Channel &channel : kChannels)
    if (column == channel.rowColumn)
      return &channel;
  throw "no channel with this row column";
}

consteval int slotOf(std::string_view column) {
  return channelOf(column)->slot;
}

// The row fields that show the difference between two channels of the same kind.
struct ChannelPair {
  const char *field;
  const Channel *first;
  const Channel *second;
};

// The entries point into kChannels, and stepValue() takes the way of subtracting from the first
// channel alone, so both channels of a pair must be shown in the same way.
constexpr std::array<ChannelPair, 4> kChannelPairs = {{
    {"V1V2", channelOf("V1"), channelOf("V2")},
    {"V3V4", channelOf("V3"), channelOf("V4")},
    {"T1T2", channelOf("T1"), channelOf("T2")},
    {"T3T4", channelOf("T3"), channelOf("T4")},
}};

// The volume channels in the order of the header's VINFO1... and VORM1... fields.
constexpr std::array<int, 5> kVolumeSlots = {slotOf("V1"), slotOf("V2"), slotOf("V3"), slotOf("V4"), slotOf("V5")};

// The counters whose readings the header shows at the start, the end and the latest reading,
// by the suffix of their header field.
struct Counter {
  int slot;
  // The column or alias in the query for the current reading.
  const char *column;
  // Completes BEFORE, AFTER and REALR in headerValue(): TON gives BEFORETON, AFTERTON and
  // REALRTON.
  const char *field;
};

// scaleCounters() fills these slots only; the other slots of before, after and realR stay at zero.
constexpr std::array<Counter, 10> kCounters = {{
    {slotOf("E1"), "E1", "E1"},
    {slotOf("E2"), "E2", "E2"},
    {slotOf("V1"), "V1", "V1"},
    {slotOf("V2"), "V2", "V2"},
    {slotOf("V3"), "V3", "V3"},
    {slotOf("V4"), "V4", "V4"},
    {slotOf("V5"), "V5", "V5"},
    {slotOf("TON"), "TON", "TON"},
    {slotOf("TRUN1"), "TRUN1", "TRUN1"},
    {slotOf("TRUN2"), "TRUN2", "TRUN2"},
}};

// The counters whose steps the rows note when they roll over, restart or go back, with the
// statement's name for each.
struct NotedCounter {
  int slot;
  // The language-independent name used in the FLAG field, while the note uses the translated one.
  const char *field;
  // Null for a name that is the same in every language.
  const char *key;
  const char *name;
};

constexpr std::array<NotedCounter, 5> kNotedCounters = {{
    {slotOf("E1"), "E1", nullptr, "Q1"},
    {slotOf("E2"), "E2", nullptr, "Q2"},
    {slotOf("TRUN1"), "TRUN1", "hmRepTimeRun", "время работы"},
    {slotOf("TRUN2"), "TRUN2", "hmRepTimeRun2", "время работы 2"},
    {slotOf("TON"), "TON", "hmRepTimeOn", "время питания"},
}};

// The built-in name is also the default when the language key has no text of its own.
QString counterName(const NotedCounter &counter) {
  const QString name = QString::fromUtf8(counter.name);
  return counter.key ? LanguageManager().Get(QLatin1String(counter.key), name) : name;
}

// A slot outside kChannels counts as not divided, so its value would pass through unscaled.
bool isDivided(int slot) {
  for (const Channel &channel : kChannels)
    if (channel.slot == slot)
      return channel.divided;
  return false;
}

// The extension does not select a parser: the file is read as <report> XML like any other
// template.
const QString kTemplateFile = QStringLiteral("zrv2k1.fr3");

} // namespace

// Each dataset is given four callbacks: first, next, at end and value. The header has a single
// record, so a flag is enough for its position: first clears it and next sets it. An unknown field
// leaves the QVariant invalid. The callbacks capture `this`, so the object must stay at its
// address while the datasets are in use.
TReports::TReports(const TMeterTreeModel *tree)
    : m_tree(tree),
      m_shapka(QStringLiteral("shapka"), ShapkaFields(),
               {[this] { m_shapkaRead = false; }, [this] { m_shapkaRead = true; }, [this] { return m_shapkaRead; },
                [this](const QString &name) {
                  QVariant value;
                  shapkaGetValue(name, value);
                  return value;
                }}),
      m_kanal1(QStringLiteral("kanal1"), Kanal1Fields(),
               {[this] { kanal1First(); }, [this] { kanal1Next(); },
                [this] {
                  bool eof = true;
                  kanal1CheckEOF(eof);
                  return eof;
                },
                [this](const QString &name) {
                  QVariant value;
                  kanal1GetValue(name, value);
                  return value;
                }}) {
  rTable = 1;
}

QString TReports::TemplatePath() {
  return ReportFolder() + kTemplateFile;
}

// Prefers the tree that is already loaded and asks the database only without one.
QString TReports::GetCounterPathName(const TMeterTreeModel *tree, TCounterDB &db, int64_t id) {
  return tree ? CounterPathName(*tree, id) : CounterPathName(db, id);
}

// Returns nothing when no period is set, after logging a request to set one; `title` is then
// untouched. A template that cannot be parsed leaves by exception.
std::optional<PreparedReport> TReports::PrepareHeatReport(PCounterData data, TCounterDB &db, bool period,
                                                          const QString &scheme1, const QString &scheme2,
                                                          const QDateTime &first, const QDateTime &last,
                                                          const QString &t5Text, QString &title) {
  if (!period) {
    LogAdd(LanguageManager().Get(QStringLiteral("hmRepNakl"), QStringLiteral("Установите период накопленных данных")));
    return std::nullopt;
  }
  // The hourly switch holds for one preparation, however it ends.
  const auto clearHourly = qScopeGuard([this] { FHour = false; });
  // Must come before the renderer, whose callbacks read the meter, period and database set here.
  // The title is completed below, once the template has been read.
  title = PrepareDatasets(data, db, scheme1, scheme2, first, last, t5Text);
  const QString path = TemplatePath();
  // A missing file gives a template without bands. The result is then an empty report that still
  // has its title, and the rows are never loaded.
  const ReportTemplate report = QFileInfo::exists(path) ? ReportTemplate::fromFile(path) : ReportTemplate();
  title = LanguageManager().Get(QStringLiteral("hmRepCircuit"), QStringLiteral("%1 контур 1")).arg(title);

  PreparedReport prepared = report.bands.isEmpty() ? PreparedReport()
                                                   : ReportRenderer::prepare(report, {&m_shapka, &m_kanal1});
  prepared.title = title;
  return prepared;
}

// Sets the state that the dataset callbacks read later, and returns the title without its circuit
// suffix. It loads no readings, only the dates on which there are any.
QString TReports::PrepareDatasets(PCounterData data, TCounterDB &db, const QString &scheme1, const QString &scheme2,
                                  const QDateTime &first, const QDateTime &last, const QString &t5Text) {
  // The header names the meter as stored, whichever copy of its record the caller holds.
  m_meter = *data;
  LoadCounterRow(db, data->ID, m_meter);
  sh1 = scheme1;
  sh2 = scheme2;
  t5Value = t5Text;
  // Bit 12 of the stored list tells whether the meter has T5: 0x1000 gives 1, 0x0FFF gives 0.
  T5 = (m_meter.rdList >> 12) & 1;
  fr2Data = LoadSubscriber(db, m_meter.ID);

  // Two copies of the period are kept: the Real pair stays as requested, the other shrinks to the
  // stored days below. Both are cut to midnight.
  dtSAccum = dtSAccumReal = QDateTime(first.date(), QTime(0, 0), Qt::UTC);
  dtPOAccum = dtPOAccumReal = QDateTime(last.date(), QTime(0, 0), Qt::UTC);
  // The period's stored days fit it: it starts at the first and ends the day before the last,
  // whose record is the reading at the end of the period.
  m_storedDays.clear();
  // The range runs one day past the end because a day's consumption needs the record that closes
  // it. For 1 to 30 November the query takes 1 November to 1 December.
  SelectCursor q = db.Select(QStringLiteral("SELECT ZRV2DAYSDATA.DT FROM ZRV2DAYSDATA WHERE ZRV2DAYSDATA.CID=") %
                             QString::number(m_meter.ID) % QStringLiteral(" and ZRV2DAYSDATA.DT>=") %
                             SqlDateTime(dtSAccum) % QStringLiteral(" and ZRV2DAYSDATA.DT<=") %
                             SqlDateTime(dtPOAccum.addDays(1)) % QStringLiteral(" ORDER BY ZRV2DAYSDATA.DT"));
  // The rows come in date order, so the first sets the start and each later one moves the end.
  // With records of 3 and 10 November the period becomes 3 to 9. Without any record it stays as
  // requested.
  for (; !q->Eof(); q->Next()) {
    const QDateTime day = q->Field(0).AsDateTime();
    if (m_storedDays.isEmpty())
      dtSAccum = day;
    dtPOAccum = day.addDays(-1);
    m_storedDays << day.date();
  }
  q.Close();
  // A single record would put the end a day before the start: one of 5 November gives 5 to 4,
  // which becomes 5 to 5.
  if (dtPOAccum < dtSAccum)
    dtPOAccum = dtSAccum;
  m_missingDays.clear();
  // Runs over the requested period, not the fitted one, so that gaps at its edges are found too.
  // The closing day after the period is not counted as missing.
  for (QDate day = dtSAccumReal.date(); day <= dtPOAccumReal.date(); day = day.addDays(1))
    if (!m_storedDays.contains(day))
      m_missingDays << day;
  m_made = QDateTime::currentDateTime();

  // Only the address is kept, and kanal1First() queries through it later, so the database must
  // outlive the rendering.
  FDataBase = &db;
  // Points at the member copy, so the caller's record is not needed once this method returns.
  FData = &m_meter;
  // Makes the CONFIG field show the first scheme.
  config = 1;
  m_pathName = GetCounterPathName(m_tree, db, m_meter.ID);
  return LanguageManager()
      .Get(QStringLiteral("hmRepTitle"), QStringLiteral("Отчетная ведомость за потребленное тепло по прибору %1"))
      .arg(m_pathName);
}

// A slot never set here keeps the zero from kanal1First(), which the methods below take as a
// channel the meter does not describe.
void TReports::SetChannel(int slot, uint8_t unitCode) {
  pors[size_t(slot)] = UnitDivisor(unitCode, false);
}

// Within the class this hides the library's round(). Half-way values go to the even neighbour, and
// the options set the precision.
double TReports::round(double value) const {
  return double(RoundHalfEven(value, Opt.fTruncall));
}

// Even a channel that is not divided must have a divisor, since zero marks it as absent. With a
// divisor of 1000 an energy of 12500 gives 12.5, while a volume of 12500 stays as it is.
double TReports::ScaleValue(int slot, double x) const {
  const double divisor = pors[size_t(slot)];
  if (divisor == 0)
    return round(0);
  return round(isDivided(slot) ? x / divisor : x);
}

// Serves both one channel at two times and two channels at one time. Nothing is divided; an absent
// channel counts as 0, so 70 against an absent one gives 70. The rounding is applied once, to the
// difference.
double TReports::ValueDifference(int slotA, int slotB, double a, double b) const {
  return round((pors[size_t(slotA)] == 0 ? 0 : a) - (pors[size_t(slotB)] == 0 ? 0 : b));
}

double TReports::CounterIncrement(int slot, double cur, double prev) const {
  return CounterIncrementStep(slot, cur, prev).Value;
}

// The step is judged on the raw readings and scaled afterwards, so neither division nor rounding
// can change its kind. Note the order: this method takes the current value first, CounterStep()
// the previous one. An absent counter reports an ordinary step of zero.
TCounterStep TReports::CounterIncrementStep(int slot, double cur, double prev) const {
  const double divisor = pors[size_t(slot)];
  if (divisor == 0)
    return {round(0), CounterStepKind::Counted, 0};
  const TCounterStep step = CounterStep(prev, cur).Scaled(divisor);
  return {round(step.Value), step.Kind, round(step.WentBackBy)};
}

// Depends on the divisors, so it gives only zeros until FIELDINFO has been read.
void TReports::scaleCounters(const Values &raw, Values &into) const {
  for (const Counter &counter : kCounters)
    into[size_t(counter.slot)] = ScaleValue(counter.slot, raw[size_t(counter.slot)]);
}

// Opens the row dataset and can be called again: it discards what the last run loaded and queries
// afresh. The order is fixed, because the divisors scale the current reading and the first and
// last records, and the records decide the rows.
void TReports::kanal1First() {
  rTable = 1;
  pors = before = after = realR = Values{};
  frRazr = {};
  realRDate = ZeroDateTime();
  m_records.clear();
  m_rows.clear();
  m_row = 0;
  // The reset comes first, so without a prepared meter the dataset is empty and at its end at
  // once.
  if (!FDataBase || !FData)
    return;
  TCounterDB &db = *FDataBase;
  const QString id = QString::number(FData->ID);

  SelectCursor q = db.Select(QStringLiteral("SELECT FIELDINFO.NAME, FIELDINFO.FTYPE, FIELDINFO.RAZR FROM FIELDINFO "
                                            "WHERE FIELDINFO.CID=") %
                             id % QStringLiteral(" AND FIELDINFO.TABLETYPE=1;"));
  for (; !q->Eof(); q->Next()) {
    const QString name = q->Field(0).AsTrimString();
    const uint8_t code = uint8_t(q->Field(2).AsShort());
    for (const Channel &channel : kChannels)
      if (name == QLatin1String(channel.name)) {
        // Any described channel gets a divisor, but only those marked keepsCode also keep the unit
        // code.
        SetChannel(channel.slot, code);
        if (channel.keepsCode)
          frRazr[size_t(channel.slot)] = code;
      }
  }
  q.Close();

  // Takes the newest reading, the highest NPP deciding between equal times. The aliases give the
  // two run-time columns the names used in kCounters.
  q = db.Select(QStringLiteral("SELECT  ZRV2REALDATA.DT, ZRV2REALDATA.E1, ZRV2REALDATA.E2, ZRV2REALDATA.V1, "
                               "ZRV2REALDATA.V2, ZRV2REALDATA.V3, ZRV2REALDATA.V4, ZRV2REALDATA.V5, ZRV2REALDATA.TON, "
                               "ZRV2REALDATA.TRUN AS TRUN1, ZRV2REALDATA.TRUN1 AS TRUN2 FROM ZRV2REALDATA WHERE "
                               "ZRV2REALDATA.CID=") %
                id % QStringLiteral(" ORDER BY ZRV2REALDATA.DT descending, ZRV2REALDATA.NPP descending ROWS 1;"));
  if (!q->Eof()) {
    // Stays at the zero date when no row is found, which is how headerValue() knows that there is
    // no current reading.
    realRDate = q->FieldByName(QStringLiteral("DT")).AsDateTime();
    Values raw{};
    for (const Counter &counter : kCounters)
      raw[size_t(counter.slot)] = q->FieldByName(QLatin1String(counter.column)).AsDouble();
    scaleCounters(raw, realR);
  }
  q.Close();

  loadRecords(db, id);
  if (!m_records.empty()) {
    // Readings at the start and the end of the period, for the header's BEFORE and AFTER fields.
    scaleCounters(m_records.front().raw, before);
    // With a single record that record is the reading at both ends.
    scaleCounters(m_records.back().raw, after);
  }
  buildRows();
}

// The period's records, read at once: a month of days (or of hours) is small, and no cursor then
// stays open while the renderer works.
void TReports::loadRecords(TCounterDB &db, const QString &id) {
  // Both tables have the same columns, so FHour changes only the table name in the query.
  const QString table = FHour ? QStringLiteral("ZRV2HOURSDATA") : QStringLiteral("ZRV2DAYSDATA");
  const QString t = table + QLatin1Char('.');
  // Uses the fitted period plus its closing day: 1 to 30 November loads up to 31 daily records,
  // which make 30 steps.
  SelectCursor q = db.Select(
      QStringLiteral("SELECT %1DT, %1E1, %1E2, %1V1, %1V2, %1V3, %1V4,%1V5, %1T1, %1T2, %1T3, %1T4, %1T5, %1PP1, "
                     "%1PP2, %1PP3, %1PP4, %1PP5, %1TON, %1TRUN AS TRUN1,  %1TRUN2 FROM %2 WHERE %1CID=%3 and "
                     "%1DT>=%4 and %1DT<=%5 ORDER BY %1DT")
          .arg(t, table, id, SqlDateTime(dtSAccum), SqlDateTime(dtPOAccum.addDays(1))));
  // The columns are found once for all rows: a statement of ten years holds thousands.
  const int stampColumn = q->FieldIndex(QStringLiteral("DT"));
  std::array<int, kChannels.size()> channelColumns{};
  for (size_t k = 0; k < kChannels.size(); ++k)
    channelColumns[k] = q->FieldIndex(QLatin1String(kChannels[k].rowColumn));
  for (; !q->Eof(); q->Next()) {
    Record &record = m_records.emplace_back();
    record.stamp = q->Field(stampColumn).AsDateTime();
    // Values are kept raw, since counter steps must be judged before scaling.
    for (size_t k = 0; k < kChannels.size(); ++k)
      record.raw[size_t(kChannels[k].slot)] = q->Field(channelColumns[k]).AsDouble();
  }
}

// Makes one row for each pair of neighbouring records, and one row for the missing days before the
// first record and one for those after the last. Take a period of 1 to 7 November with records on
// 1, 2 and 5: the rows are the step 1 to 2, the step 2 to 5 with 2 missing days, and a row for 6
// to 7.
void TReports::buildRows() {
  // Hourly records are not days: their rows are the steps alone.
  const QList<QDate> missing = FHour ? QList<QDate>() : m_missingDays;
  // Both limits are exclusive, and an invalid date leaves that side open.
  const auto missingBetween = [&](const QDate &after, const QDate &before) {
    QList<QDate> days;
    for (const QDate &day : missing)
      if ((!after.isValid() || day > after) && (!before.isValid() || day < before))
        days << day;
    return days;
  };
  // Without records all missing days form one row, so the statement says that there is no data and
  // is not left blank.
  if (m_records.empty()) {
    addNoDataRow(missing);
    return;
  }
  addNoDataRow(missingBetween(QDate(), m_records.front().stamp.date()));
  // One record gives no step, as a step needs a record at each end. The row stores the index of
  // the earlier record.
  for (size_t i = 0; i + 1 < m_records.size(); ++i)
    m_rows.push_back(
        {int(i), {}, {}, int(missingBetween(m_records[i].stamp.date(), m_records[i + 1].stamp.date()).size())});
  addNoDataRow(missingBetween(m_records.back().stamp.date(), QDate()));
}

// A record index of -1 marks the row as one without data; kanal1GetValue() chooses by it. The days
// must be in order and without a break, because the row shows only the first and the last.
void TReports::addNoDataRow(const QList<QDate> &days) {
  if (!days.isEmpty())
    m_rows.push_back({-1, days.first(), days.last(), int(days.size())});
}

// Stays put at the end, so extra calls do no harm.
void TReports::kanal1Next() {
  if (m_row < m_rows.size())
    ++m_row;
}

void TReports::kanal1CheckEOF(bool &Eof) {
  Eof = m_row >= m_rows.size();
}

// Past the end, or for an unknown field, Value is left as the caller passed it.
void TReports::kanal1GetValue(const QString &VarName, QVariant &Value) {
  if (m_row >= m_rows.size())
    return;
  const Row &row = m_rows[m_row];
  const QVariant value = row.record < 0 ? noDataValue(row, VarName) : stepValue(row, VarName);
  if (value.isValid())
    Value = value;
}

// The fields with an answer of their own come first; the catalogue check at the end blanks the
// other declared fields. A name outside the catalogue gives an invalid value.
QVariant TReports::noDataValue(const Row &row, const QString &name) const {
  const TLanguageManager &language = LanguageManager();
  const QString first = DisplayDateTime(QDateTime(row.firstMissing, QTime(0, 0), Qt::UTC));
  if (name == QLatin1String("DT") || name == QLatin1String("ONLYDT"))
    return first;
  if (name == QLatin1String("NOTE"))
    return row.firstMissing == row.lastMissing
               ? language.Get(QStringLiteral("hmRepNoDataDay"), QStringLiteral("нет данных за %1")).arg(first)
               : language.Get(QStringLiteral("hmRepNoDataDays"), QStringLiteral("нет данных с %1 по %2"))
                     .arg(first, DisplayDateTime(QDateTime(row.lastMissing, QTime(0, 0), Qt::UTC)));
  if (name == QLatin1String("FLAG"))
    return QStringLiteral("nodata");
  if (name == QLatin1String("GAPDAYS"))
    return row.missingDays;
  // The value columns stay empty, so that totals and averages count only what was measured.
  if (Kanal1Fields().contains(name))
    return QString();
  return {};
}

// For step rows only, because it reads the row's record and the one after it. Each result carries
// an index into kNotedCounters, not a slot, so that callers can look up the name or field.
// stepNote() and stepFlag() share this list and thus agree on what is flagged.
QList<std::pair<size_t, TCounterStep>> TReports::flaggedSteps(const Row &row) const {
  const Values &prev = m_records[size_t(row.record)].raw, &cur = m_records[size_t(row.record) + 1].raw;
  QList<std::pair<size_t, TCounterStep>> steps;
  for (size_t i = 0; i < kNotedCounters.size(); ++i) {
    const int slot = kNotedCounters[i].slot;
    const TCounterStep step = CounterIncrementStep(slot, cur[size_t(slot)], prev[size_t(slot)]);
    if (step.Flagged())
      steps.append({i, step});
  }
  return steps;
}

// Text for the reader: one entry for each flagged counter, then the days without readings, joined
// by semicolons. An ordinary step gives an empty string.
QString TReports::stepNote(const Row &row) const {
  QStringList notes;
  for (const auto &[counter, step] : flaggedSteps(row))
    notes << counterName(kNotedCounters[counter]) % QStringLiteral(": ") %
                 CounterStepNote(step.Kind, FormatRoundedValue(step.WentBackBy, Opt.fTruncall));
  if (row.missingDays > 0)
    notes << LanguageManager()
                 .Get(QStringLiteral("hmRepGapDays"), QStringLiteral("включает %1 сут. без показаний"))
                 .arg(row.missingDays);
  return notes.join(QStringLiteral("; "));
}

// The counterpart of stepNote() for programs: tokens separated by spaces, built from field names
// so that they do not change with the language.
QString TReports::stepFlag(const Row &row) const {
  QStringList flags;
  for (const auto &[counter, step] : flaggedSteps(row))
    flags << QLatin1String(kNotedCounters[counter].field) % QLatin1Char(':') % CounterStepToken(step.Kind);
  if (row.missingDays > 0)
    flags << QStringLiteral("gap");
  return flags.join(QLatin1Char(' '));
}

// Works out one field from the records at both ends of the step. The row's index must have a
// successor, which buildRows() ensures.
QVariant TReports::stepValue(const Row &row, const QString &name) const {
  const Record &previous = m_records[size_t(row.record)], &current = m_records[size_t(row.record) + 1];
  const auto prev = [&](int slot) { return previous.raw[size_t(slot)]; };
  const auto cur = [&](int slot) { return current.raw[size_t(slot)]; };
  const auto volume = [&](int slot) { return ValueDifference(slot, slot, cur(slot), prev(slot)); };
  const auto counter = [&](int slot) { return CounterIncrement(slot, cur(slot), prev(slot)); };
  const auto reading = [&](int slot) { return ScaleValue(slot, cur(slot)); };
  if (name == QLatin1String("DT")) {
    // A step over days without records is labelled with the days it really spans.
    const QDateTime &d = previous.stamp;
    // Daily steps from 2 to 5 November read "02-" followed by the date of the 5th.
    return QString(d.toString(QStringLiteral("dd")) % QLatin1Char('-') %
                   DisplayDateTime(FHour ? d.addDays(1) : current.stamp));
  }
  if (name == QLatin1String("ONLYDT"))
    return DisplayDateTime(previous.stamp);
  if (name == QLatin1String("NOTE"))
    return stepNote(row);
  if (name == QLatin1String("FLAG"))
    return stepFlag(row);
  if (name == QLatin1String("GAPDAYS"))
    return row.missingDays;
  // T5 is shown only when the meter's configuration has it.
  if (name == QLatin1String("T5"))
    return T5 ? QVariant(reading(slotOf("T5"))) : QVariant(0);
  // T5 has been answered above and does not reach its entry in this table, which would show a
  // reading whatever the configuration says.
  for (const Channel &channel : kChannels) {
    if (name != QLatin1String(channel.rowColumn))
      continue;
    switch (channel.shows) {
    case RowShows::Increment: return counter(channel.slot);
    case RowShows::Difference: return volume(channel.slot);
    case RowShows::Reading: return reading(channel.slot);
    }
  }
  for (const ChannelPair &pair : kChannelPairs) {
    if (name != QLatin1String(pair.field))
      continue;
    const int first = pair.first->slot, second = pair.second->slot;
    // Volumes subtract the two rounded differences, so the result matches the printed columns: V1
    // from 10 to 15 and V2 from 20 to 23 give 5 - 3 = 2. Temperatures are compared at the step's
    // end.
    if (pair.first->shows == RowShows::Difference)
      return volume(first) - volume(second);
    return ValueDifference(first, second, cur(first), cur(second));
  }
  return {};
}

// Useful only for channels marked keepsCode, since the others have no unit code stored. Needs the
// divisors from kanal1First().
QString TReports::unitText(int slot) const {
  // A channel without a column description has no unit to name, nor has the energy of a meter
  // whose energy unit no read has told yet.
  const uint8_t energyUnit = FData ? FData->EType : uint8_t(etNone);
  if (pors[size_t(slot)] == 0 || (slot == slotOf("E1") && energyUnit == etNone))
    return {};
  return UnitSuffix(frRazr[size_t(slot)], energyUnit);
}

// Joins what is known of the subscriber and leaves out what is not. Commas bind the name, address
// and phone, semicolons separate the groups, and a subscriber without data gives an empty string.
QString TReports::SubscriberText() const {
  const TLanguageManager &language = LanguageManager();
  QStringList who;
  for (const QString &part : {fr2Data.Name, fr2Data.Adress})
    if (!part.isEmpty())
      who << part;
  if (!fr2Data.Phone.isEmpty())
    who << language.Get(QStringLiteral("hmRepPhone"), QStringLiteral("тел. %1")).arg(fr2Data.Phone);
  QStringList parts;
  if (!who.isEmpty())
    parts << who.join(QStringLiteral(", "));
  if (!fr2Data.RashodDogovor.isEmpty())
    parts << language.Get(QStringLiteral("hmRepContract"), QStringLiteral("договор %1")).arg(fr2Data.RashodDogovor);
  // One known limit is enough to print the range; the other is shown as "-".
  if (!fr2Data.RashodMin.isEmpty() || !fr2Data.RashodMax.isEmpty())
    parts << language.Get(QStringLiteral("hmRepContractFlow"), QStringLiteral("договорное потребление от %1 до %2"))
                 .arg(fr2Data.RashodMin.isEmpty() ? QStringLiteral("-") : fr2Data.RashodMin,
                      fr2Data.RashodMax.isEmpty() ? QStringLiteral("-") : fr2Data.RashodMax);
  QStringList channels;
  for (const QString &channel : {fr2Data.OneCanalName, fr2Data.TwoCanalName})
    if (!channel.isEmpty())
      channels << channel;
  if (!channels.isEmpty())
    parts << language.Get(QStringLiteral("hmRepChannels"), QStringLiteral("системы: %1"))
                 .arg(channels.join(QStringLiteral(", ")));
  return parts.join(QStringLiteral("; "));
}

// Describes the stored span in words. It takes the end and the hours from headerValue(), so this
// line cannot differ from the fields BEFORES and DAYS. headerValue() calls back here for ARCHIVE
// only, so the two do not loop.
QString TReports::ArchiveText() const {
  const TLanguageManager &language = LanguageManager();
  if (m_storedDays.isEmpty())
    return language.Get(QStringLiteral("hmRepNoArchive"), QStringLiteral("нет архивных данных за период"));
  QString text = m_storedDays.size() == 1
                     ? language.Get(QStringLiteral("hmRepOneReading"), QStringLiteral("одно показание за период, %1"))
                           .arg(DisplayDateTime(dtSAccum))
                     : language.Get(QStringLiteral("hmRepArchiveSpan"), QStringLiteral("с %1 по %2, %3 ч"))
                           .arg(DisplayDateTime(dtSAccum), headerValue(QStringLiteral("BEFORES")).toString(),
                                headerValue(QStringLiteral("DAYS")).toString());
  if (!m_missingDays.isEmpty())
    text += language.Get(QStringLiteral("hmRepMissingDays"), QStringLiteral("; нет данных за %1 сут."))
                .arg(m_missingDays.size());
  return text;
}

// As in the rows, an unknown field leaves Value untouched.
void TReports::shapkaGetValue(const QString &VarName, QVariant &Value) {
  const QVariant value = headerValue(VarName);
  if (value.isValid())
    Value = value;
}

// Answers by name from the state of PrepareDatasets() and kanal1First(). An empty string means a
// known field with nothing to print; an invalid value means that the name has no answer.
QVariant TReports::headerValue(const QString &name) const {
  // Readings that were never stored print as nothing rather than as zeros.
  const bool readingsStored = !m_storedDays.isEmpty();
  const bool currentStored = realRDate != ZeroDateTime();
  for (const Counter &counter : kCounters) {
    const QLatin1String field(counter.field);
    const size_t slot = size_t(counter.slot);
    if (name == QLatin1String("BEFORE") + field)
      return readingsStored ? QVariant(before[slot]) : QVariant(QString());
    if (name == QLatin1String("AFTER") + field)
      return readingsStored ? QVariant(after[slot]) : QVariant(QString());
    if (name == QLatin1String("REALR") + field)
      return currentStored ? QVariant(realR[slot]) : QVariant(QString());
  }
  // The fields count from 1 and the table from 0: VINFO5 is the unit of V5.
  for (size_t i = 0; i < kVolumeSlots.size(); ++i) {
    const uint8_t code = frRazr[size_t(kVolumeSlots[i])];
    if (name == QStringLiteral("VINFO%1").arg(i + 1))
      return unitText(kVolumeSlots[i]);
    if (name == QStringLiteral("VORM%1").arg(i + 1))
      return code >= 27;
  }
  // The position in this list selects the entry of SubscriberFields, so the two must keep the same
  // order.
  const QStringList subscriberFields = {QStringLiteral("ABONENT_NAME"),   QStringLiteral("ABONENT_ADRESS"),
                                        QStringLiteral("ABONENT_PHONE"),  QStringLiteral("RASHOD_DOGOVOR"),
                                        QStringLiteral("RASHOD_MIN"),     QStringLiteral("RASHOD_MAX"),
                                        QStringLiteral("ONE_CANAL_NAME"), QStringLiteral("TWO_CANAL_NAME")};
  if (const qsizetype i = subscriberFields.indexOf(name); i >= 0)
    return fr2Data.*SubscriberFields[size_t(i)].member;
  if (name == QLatin1String("ABONENT"))
    return SubscriberText();

  // S and PO are the fitted period, SREAL and POREAL below the requested one.
  if (name == QLatin1String("S"))
    return DisplayDateTime(dtSAccum);
  if (name == QLatin1String("PO"))
    return DisplayDateTime(dtPOAccum);
  // The date of the closing reading. Without stored days it is the day after the period: the 1st
  // of December for one that ends on 30 November.
  if (name == QLatin1String("BEFORES"))
    return DisplayDateTime(m_storedDays.isEmpty() ? dtPOAccum.addDays(1)
                                                  : QDateTime(m_storedDays.last(), QTime(0, 0), Qt::UTC));
  if (name == QLatin1String("SREAL"))
    return DisplayDateTime(dtSAccumReal);
  if (name == QLatin1String("POREAL"))
    return DisplayDateTime(dtPOAccumReal);
  // Takes the month of the requested start, so a period over several months is named after its
  // first.
  if (name == QLatin1String("SPOMONTH")) {
    // The month on its own, as a heading names it ("Ноябрь 2026", not the "ноября" of a date).
    const QLocale locale;
    QString month = locale.standaloneMonthName(dtSAccumReal.date().month());
    if (!month.isEmpty())
      month[0] = month[0].toUpper();
    return QString(month + QLatin1Char(' ') + QString::number(dtSAccumReal.date().year()));
  }
  if (name == QLatin1String("NAME"))
    return FData ? m_pathName : QString();
  if (name == QLatin1String("TYPE"))
    return FData && FData->ctype == ctHeatCalculator
               ? QVariant(LanguageManager().Get(QStringLiteral("ncZRV2KHeater"), QStringLiteral("ЗРВ-2К")))
               : QVariant();
  // A meter that was never read has no serial number yet, only the placeholder 0.
  if (name == QLatin1String("NUMBER"))
    return FData && FData->number.text() != QLatin1String("0") ? FData->number.text() : QString();
  // `config` chooses between the first scheme, the second and both.
  if (name == QLatin1String("CONFIG")) {
    // "-" stands for a scheme the stored configuration does not know; the statement leaves it blank.
    const auto known = [](const QString &scheme) { return !scheme.isEmpty() && scheme != QLatin1String("-"); };
    const QString system = LanguageManager().Get(QStringLiteral("hmRepSystem"), QStringLiteral("%1 система %2"));
    if (config == 1)
      return known(sh1) ? system.arg(sh1, QStringLiteral("1")) : QString();
    if (config == 2)
      return known(sh2) ? system.arg(sh2, QStringLiteral("2")) : QString();
    if (!known(sh1) && !known(sh2))
      return QString();
    return QString(sh1 % QStringLiteral(" / ") % sh2);
  }
  if (name == QLatin1String("MASK"))
    return FloatFormat;
  // No current reading stored: nothing to print rather than the zero date of 1899.
  if (name == QLatin1String("LASTDATE"))
    return realRDate == ZeroDateTime() ? QVariant(QString()) : QVariant(realRDate);
  if (name == QLatin1String("EINFO"))
    return unitText(slotOf("E1"));
  if (name == QLatin1String("TIMEINFO"))
    return TimeUnitLabel(Opt.TType);
  if (name == QLatin1String("PINFO")) {
    // PP1 and PP3 are the pressure channels whose codes are kept. The first one set wins, and with
    // neither the unit falls back to kilopascals.
    const uint8_t code = frRazr[slotOf("PP1")] ? frRazr[slotOf("PP1")] : frRazr[slotOf("PP3")];
    return code ? UnitSuffix(code, FData ? FData->EType : 0)
                : QStringLiteral(" ,") + LanguageManager().Get(QStringLiteral("opKPa"), QStringLiteral("кПа"));
  }
  // Hours between the first and the last reading: none without two of them.
  if (name == QLatin1String("DAYS"))
    return m_storedDays.size() < 2 ? 0 : int(24 * (dtSAccum.daysTo(dtPOAccum) + 1));
  if (name == QLatin1String("ARCHIVE"))
    return ArchiveText();
  if (name == QLatin1String("MADE"))
    return LanguageManager()
        .Get(QStringLiteral("hmRepMade"), QStringLiteral("Сформировано %1, программа версии %2"))
        .arg(DisplayDateTime(m_made), QStringLiteral(ZRV2_VERSION));
  if (name == QLatin1String("T5"))
    return T5;
  if (name == QLatin1String("T5VALUE"))
    return t5Value;
  return {};
}
