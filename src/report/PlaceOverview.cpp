/*
 * Gathers what is shown of one heat calculator for a period and turns its line settings into text.
 * MetersOfPlace copies the meters and their place paths out of the tree. ComputePlaceOverviewRow
 * then takes one such copy and computes consumption, problems and clock offset from the database.
 * The row keeps no pointer into the tree, though the tree is still read while it is computed.
 */
#include "PlaceOverview.h"

#include "Enumerations.h"
#include "Options.h"
#include "TMeterTreeModel.h"

#include <QStringList>

QList<PeriodProblem> PlaceOverviewRow::ProblemsOf(const QString &kind) const {
  QList<PeriodProblem> found;
  for (const PeriodProblem &problem : problems)
    if (problem.kind == kind)
      found << problem;
  return found;
}

namespace {

// The names of the places from below `top` down to `place`, as the tree writes a path.
QString placesBetween(const TMeterTreeModel &tree, int64_t top, int64_t place) {
  // Walks up from `place` and stops at `top`, which is left out; prepending restores top-down
  // order. For 7 inside 3 inside 1, with `top` 1, the result is the names of 3 and 7.
  QStringList names;
  for (QModelIndex index = tree.FindNodeByID(place); index.isValid() && tree.Record(index)->ID != top;
       index = index.parent())
    names.prepend(tree.Record(index)->name);
  return names.join(QStringLiteral(", "));
}

} // namespace

std::optional<std::vector<PlaceMeter>> MetersOfPlace(const TMeterTreeModel &tree, int64_t placeId) {
  const std::optional<std::vector<PCounterData>> meters = HeatCalculatorsOfPlace(tree, placeId);
  if (!meters)
    return std::nullopt;
  std::vector<PlaceMeter> copies;
  copies.reserve(meters->size());
  for (const PCounterData meter : *meters)
    copies.push_back({*meter, placesBetween(tree, placeId, meter->node)});
  return copies;
}

QString MeterLineText(const TCounterData &meter) {
  if (!HasLine(meter))
    return {};
  // A line type other than modem or TCP/IP is treated as RS232, so its port is shown.
  const int kind = meter.LineType == ltModem || meter.LineType == ltTCPIP ? int(meter.LineType) : int(ltRS232);
  QString where;
  switch (kind) {
  case ltModem: where = meter.phone.text(); break;
  case ltTCPIP: where = meter.TCPIP.text() + QLatin1Char(':') + QString::number(meter.TCPIPPort); break;
  default: where = meter.comport.text(); break;
  }
  return QString(LineTypeLabel(kind) + QLatin1Char(' ') + where).trimmed();
}

PlaceOverviewRow ComputePlaceOverviewRow(TCounterDB &db, const TMeterTreeModel &tree, const PlaceMeter &meter,
                                         const TLastReadOutcome &outcome, const QDate &from, const QDate &to) {
  PlaceOverviewRow row{meter, outcome, {}, {}, {}};
  TCounterData record = meter.meter;
  row.consumption = ComputeMeterConsumption(db, tree, &record, from, to);
  // Needs the consumption already filled in, since the checks read it.
  row.problems = CheckMeterPeriod(db, row.consumption, from, to, ZRV2Opt.ClockTolerance);
  row.clockOffset = ClockOffsetAtLastRead(db, meter.meter.ID);
  return row;
}
