#pragma once
// What the place page tells of each heat calculator below a place for a period: where it stands
// and how it is reached, how its last read ended, and the period's problems and consumption as
// `zrv2cli check` and `consumption` compute them.

#include "LastReadOutcome.h"
#include "PeriodChecks.h"
#include "PlaceConsumption.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

class TCounterDB;
class TMeterTreeModel;

// A heat calculator of the place, copied out of the tree: the tree may be loaded again (and its
// records freed) while the rows are still being computed.
struct PlaceMeter {
  TCounterData meter;
  QString placePath; // the places between the place and it, from the top down; empty right below it
};

struct PlaceOverviewRow {
  PlaceMeter where;
  TLastReadOutcome outcome;
  MeterConsumption consumption;
  QList<PeriodProblem> problems;
  std::optional<TClockOffset> clockOffset; // at the last read; none before a current record

  // The problems of one kind (see PeriodProblem::kind).
  QList<PeriodProblem> ProblemsOf(const QString &kind) const;
};

// The heat calculators below the place `placeId` at any depth, in tree order; nullopt when no
// place has that ID.
std::optional<std::vector<PlaceMeter>> MetersOfPlace(const TMeterTreeModel &tree, int64_t placeId);

// How the meter is reached: the line kind and its port, phone number or address; empty without a line.
QString MeterLineText(const TCounterData &meter);

// One meter's row for the days `from` to `to`.
PlaceOverviewRow ComputePlaceOverviewRow(TCounterDB &db, const TMeterTreeModel &tree, const PlaceMeter &meter,
                                         const TLastReadOutcome &outcome, const QDate &from, const QDate &to);
