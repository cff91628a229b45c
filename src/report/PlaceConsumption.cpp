#include "PlaceConsumption.h"

#include "Options.h"
#include "TMeterTreeModel.h"
#include "TReports.h"
#include "ValueFormat.h"

#include <array>

namespace {

// The statement's counters: the header's reading fields (BEFORE/AFTER + name), the row field
// of their steps, their slot and the slot that keeps their unit code.
struct Counter {
  const char *name;
  int slot;
  int unitSlot;
  bool energy;
};

constexpr std::array<Counter, 10> kCounters = {{
    {"E1", 0, 0, true},
    {"E2", 1, 0, true},
    {"V1", 2, 2, false},
    {"V2", 3, 3, false},
    {"V3", 4, 4, false},
    {"V4", 5, 5, false},
    {"V5", 24, 24, false},
    {"TON", 22, 22, false},
    {"TRUN1", 18, 18, false},
    {"TRUN2", 19, 18, false},
}};

// Whether the flag tokens name a counter's step rather than days without a record.
bool namesCounterStep(const QString &flag) {
  const QStringList tokens = flag.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  return std::any_of(tokens.cbegin(), tokens.cend(),
                     [](const QString &token) { return token.contains(QLatin1Char(':')); });
}

} // namespace

std::optional<std::vector<PCounterData>> HeatCalculatorsOfPlace(const TMeterTreeModel &tree, int64_t placeId) {
  bool found = false;
  std::vector<PCounterData> meters;
  for (const QModelIndex &index : tree.NodesInTreeOrder()) {
    const PCounterData record = tree.Record(index);
    if (record->ctype == ctPlace && record->ID == placeId) {
      found = true;
      continue;
    }
    if (record->ctype != ctHeatCalculator)
      continue;
    for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
      if (tree.Record(above)->ID == placeId) {
        meters.push_back(record);
        break;
      }
  }
  if (!found)
    return std::nullopt;
  return meters;
}

MeterConsumption ComputeMeterConsumption(TCounterDB &db, const TMeterTreeModel &tree, PCounterData meter,
                                         const QDate &from, const QDate &to) {
  TReports statement(&tree);
  statement.PrepareDatasets(meter, db, QStringLiteral("-"), QStringLiteral("-"), QDateTime(from, QTime(0, 0), Qt::UTC),
                            QDateTime(to, QTime(0, 0), Qt::UTC), QString());
  MeterConsumption result;
  std::array<double, kCounters.size()> totals{};
  ReportDataset &rows = statement.kanal1();
  // The totals add the steps as the rows show them, as the statement's sums do.
  for (rows.First(); !rows.Eof(); rows.Next()) {
    for (size_t k = 0; k < kCounters.size(); ++k)
      totals[k] += rows.Value(QLatin1String(kCounters[k].name)).toDouble();
    const QString flag = rows.Value(QStringLiteral("FLAG")).toString();
    for (const QString &token : flag.split(QLatin1Char(' '), Qt::SkipEmptyParts))
      if (!result.flags.contains(token))
        result.flags << token;
    if (namesCounterStep(flag))
      result.flaggedRows << FlaggedRow{rows.Value(QStringLiteral("DT")).toString(), flag,
                                       rows.Value(QStringLiteral("NOTE")).toString()};
  }

  ReportDataset &header = statement.shapka();
  header.First();
  result.meter = *statement.FData;
  result.subscriber = statement.fr2Data.Name;
  result.contract = statement.fr2Data.RashodDogovor;
  result.storedDays = statement.StoredDays();
  result.missingDays = statement.MissingDays();
  // The period's last day counts as covered by its own record, as the statement's missing days
  // count it; the record of the day after is the reading at the end proper.
  result.startMissing = result.storedDays.isEmpty() || result.storedDays.first() > from;
  result.endMissing = result.storedDays.isEmpty() || result.storedDays.last() < to;
  for (size_t k = 0; k < kCounters.size(); ++k) {
    const Counter &counter = kCounters[k];
    ChannelConsumption &channel = result.channels.emplace_back();
    channel.name = QLatin1String(counter.name);
    channel.present = statement.HasChannel(counter.slot);
    channel.energy = counter.energy;
    channel.unitCode = statement.UnitCode(counter.unitSlot);
    channel.start = header.Value(QLatin1String("BEFORE") + channel.name).toDouble();
    channel.end = header.Value(QLatin1String("AFTER") + channel.name).toDouble();
    channel.consumption = double(RoundHalfEven(totals[k], Opt.fTruncall));
  }
  return result;
}
