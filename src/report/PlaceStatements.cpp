/*
 * Builds the statements of all heat calculators of a place for a period, with a summary in front.
 * PreparePlaceStatements computes each meter's consumption and problems, and renders a statement
 * only where the period has stored days. The summary is rendered last, because its rows come from
 * the finished entries. Pages and Sheets then present the same result as one run of pages or as
 * separate named sheets. Meters without data appear only in the summary, with a note saying so.
 */
#include "PlaceStatements.h"

#include "ColumnModel.h"
#include "Enumerations.h"
#include "Options.h"
#include "ReadingState.h"
#include "ReportError.h"
#include "ReportMemoryDataset.h"
#include "ReportRenderer.h"
#include "ReportTemplate.h"
#include "SqlText.h"
#include "TLanguageManager.h"
#include "TMeterTreeModel.h"
#include "TReports.h"

#include <QFileInfo>
#include <QStringBuilder>
#include <QVariantMap>

namespace {

// These lists declare the datasets' columns; prepareSummary and summaryRow fill them by the same
// names, so a renamed field has to change in both places.
const QStringList kPlaceFields = {QStringLiteral("NAME"), QStringLiteral("SREAL"), QStringLiteral("POREAL"),
                                  QStringLiteral("METERS"), QStringLiteral("MADE")};
const QStringList kMeterFields = {QStringLiteral("PATH"),       QStringLiteral("NAME"),    QStringLiteral("NUMBER"),
                                  QStringLiteral("SUBSCRIBER"), QStringLiteral("E1START"), QStringLiteral("E1END"),
                                  QStringLiteral("DE1"),        QStringLiteral("EUNIT"),   QStringLiteral("DV1"),
                                  QStringLiteral("VUNIT"),      QStringLiteral("MISSING"), QStringLiteral("NOTE")};

QString dayText(const QDate &day) {
  return DisplayDateTime(QDateTime(day, QTime(0, 0), Qt::UTC));
}

// Null means the list has no such name; a channel found may still have `present` false, which
// callers must check. The pointer leads into `meter` and must not outlive it.
const ChannelConsumption *channelNamed(const MeterConsumption &meter, const char *name) {
  for (const ChannelConsumption &channel : meter.channels)
    if (channel.name == QLatin1String(name))
      return &channel;
  return nullptr;
}

// The places above the meter, outermost first.
QString placePathOf(const TMeterTreeModel &tree, int64_t meterId) {
  QStringList names;
  // Starts at the parent, which leaves out the meter's own name, and climbs to the root, so the
  // requested place and those above it are included. An unknown ID has no valid parent and gives
  // an empty path.
  for (QModelIndex index = tree.FindNodeByID(meterId).parent(); index.isValid(); index = index.parent())
    names.prepend(tree.Record(index)->name);
  return names.join(QStringLiteral(", "));
}

bool hasData(const PlaceMeterStatement &meter) {
  return !meter.consumption.storedDays.isEmpty();
}

// The summary's row of a meter: numbers as numbers, and nothing where the meter has no reading
// or no such counter, as the consumption rows leave them.
QVariantMap summaryRow(const PlaceMeterStatement &meter) {
  const MeterConsumption &consumption = meter.consumption;
  const TCounterData &stored = consumption.meter;
  QVariantMap row;
  row.insert(QStringLiteral("PATH"), meter.placePath);
  row.insert(QStringLiteral("NAME"), stored.name);
  row.insert(QStringLiteral("NUMBER"), stored.number.text() == QLatin1String("0") ? QString() : stored.number.text());
  row.insert(QStringLiteral("SUBSCRIBER"), consumption.subscriber);
  // A missing reading becomes an empty string, since 0 would look like a real one. The null tests
  // in the calls below are still needed, because arguments are evaluated before this check runs.
  const auto number = [&](const ChannelConsumption *channel, double value) {
    return channel && channel->present && hasData(meter) ? QVariant(value) : QVariant(QString());
  };
  const ChannelConsumption *energy = channelNamed(consumption, "E1");
  const ChannelConsumption *volume = channelNamed(consumption, "V1");
  row.insert(QStringLiteral("E1START"), number(energy, energy ? energy->start : 0));
  row.insert(QStringLiteral("E1END"), number(energy, energy ? energy->end : 0));
  row.insert(QStringLiteral("DE1"), number(energy, energy ? energy->consumption : 0));
  // No energy unit before a read has told it, as the statement's header names none.
  row.insert(QStringLiteral("EUNIT"),
             energy && energy->present && stored.EType != etNone ? EnergyUnitLabel(stored.EType) : QString());
  row.insert(QStringLiteral("DV1"), number(volume, volume ? volume->consumption : 0));
  row.insert(QStringLiteral("VUNIT"),
             volume && volume->present ? UnitSuffix(volume->unitCode, stored.EType).mid(2) : QString());
  row.insert(QStringLiteral("MISSING"), int(consumption.missingDays.size()));
  // The lack of data is noted first, then the problems in the order the checks gave them, all in
  // one cell.
  QStringList notes;
  if (!hasData(meter))
    notes << LanguageManager().Get(QStringLiteral("repPlaceNoData"), QStringLiteral("нет данных за период"));
  for (const PeriodProblem &problem : meter.problems)
    notes << problem.text;
  row.insert(QStringLiteral("NOTE"), notes.join(QStringLiteral("; ")));
  return row;
}

// Reads the title and the meters from `statements`, so both must be complete before the call. A
// missing template file raises ReportError, which PreparePlaceStatements passes on to its caller,
// and no result is returned.
PreparedReport prepareSummary(const PlaceStatements &statements, const QString &placeName, const QDate &from,
                              const QDate &to) {
  const QString path = PlaceSummaryTemplatePath();
  if (!QFileInfo::exists(path))
    throw ReportError(QStringLiteral("%1: no such template").arg(path));
  const ReportTemplate summary = ReportTemplate::fromFile(path);
  ReportMemoryDataset place(QStringLiteral("place"), kPlaceFields);
  place.append({{QStringLiteral("NAME"), placeName},
                {QStringLiteral("SREAL"), dayText(from)},
                {QStringLiteral("POREAL"), dayText(to)},
                {QStringLiteral("METERS"), int(statements.meters.size())},
                {QStringLiteral("MADE"),
                 LanguageManager()
                     .Get(QStringLiteral("hmRepMade"), QStringLiteral("Сформировано %1, программа версии %2"))
                     .arg(DisplayDateTime(QDateTime::currentDateTime()), QStringLiteral(ZRV2_VERSION))}});
  ReportMemoryDataset meters(QStringLiteral("meters"), kMeterFields);
  for (const PlaceMeterStatement &meter : statements.meters)
    meters.append(summaryRow(meter));
  PreparedReport prepared = ReportRenderer::prepare(summary, {&place, &meters});
  prepared.title = statements.title;
  return prepared;
}

} // namespace

QString PlaceSummaryTemplatePath() {
  return ReportFolder() + QStringLiteral("zrv2place.fr3");
}

PreparedReport PlaceStatements::Pages() const {
  // Works on a copy, so `summary` keeps just its own pages and repeated calls give the same
  // result. The copy also carries the summary's title.
  PreparedReport pages = summary;
  for (const PlaceMeterStatement &meter : meters)
    if (meter.statement)
      pages.pages += meter.statement->pages;
  return pages;
}

// The pointers lead into this object: they hold only while it exists and its meters are left
// alone, so do not call this on a temporary. The summary is always the first sheet, even when no
// meter has a statement.
QList<std::pair<QString, const PreparedReport *>> PlaceStatements::Sheets() const {
  QList<std::pair<QString, const PreparedReport *>> sheets = {
      {LanguageManager().Get(QStringLiteral("repPlaceSummarySheet"), QStringLiteral("Сводка")), &summary}};
  for (const PlaceMeterStatement &meter : meters)
    if (meter.statement)
      sheets.append({meter.consumption.meter.name, &*meter.statement});
  return sheets;
}

std::optional<PlaceStatements> PreparePlaceStatements(TCounterDB &db, const TMeterTreeModel &tree,
                                                      const PlaceStatementRequest &request) {
  const std::optional<std::vector<PCounterData>> found = HeatCalculatorsOfPlace(tree, request.placeId);
  // An unknown place gives nullopt, while a known place without meters goes on and yields a
  // summary with no meter rows.
  if (!found)
    return std::nullopt;
  const QString placeName = CounterPathName(tree, request.placeId);
  PlaceStatements result;
  result.title = LanguageManager()
                     .Get(QStringLiteral("repPlaceTitle"),
                          QStringLiteral("Отчетные ведомости, %1, за период с %2 по %3"))
                     .arg(placeName, dayText(request.from), dayText(request.to));
  // Midnight UTC on both days, the same bounds ComputeMeterConsumption uses, so statement and
  // summary cover the same period.
  const QDateTime first(request.from, QTime(0, 0), Qt::UTC), last(request.to, QTime(0, 0), Qt::UTC);
  const int total = int(found->size());
  for (const PCounterData meter : *found) {
    // Reported before the meter is worked on, with the count of entries begun so far: three meters
    // give 0, 1 and 2 of 3, and 3 of 3 is not reported.
    if (request.progress)
      request.progress(int(result.meters.size()), total, *meter);
    // The entry is added first and filled in place. The reference is used only within this pass,
    // before the next emplace_back could move the entries.
    PlaceMeterStatement &entry = result.meters.emplace_back();
    entry.consumption = ComputeMeterConsumption(db, tree, meter, request.from, request.to);
    entry.problems = CheckMeterPeriod(db, entry.consumption, request.from, request.to, ZRV2Opt.ClockTolerance);
    entry.placePath = placePathOf(tree, meter->ID);
    // The entry stays in the list with its problems, so the meter keeps its summary row; only
    // `statement` is left empty, which Pages and Sheets test for.
    if (!hasData(entry))
      continue;
    // Without a callback both schemes are "-", the value ComputeMeterConsumption also passes.
    const auto [scheme1, scheme2] = request.schemes ? request.schemes(*meter)
                                                    : std::pair(QStringLiteral("-"), QStringLiteral("-"));
    TReports statement(&tree);
    QString title;
    // The title returned here is dropped, as the result carries the place's title set above.
    entry.statement = statement.PrepareHeatReport(meter, db, true, scheme1, scheme2, first, last, QString(), title);
  }
  result.summary = prepareSummary(result, placeName, request.from, request.to);
  return result;
}
