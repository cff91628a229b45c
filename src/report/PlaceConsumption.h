#pragma once
// The consumption of every heat calculator of a place over a period, for billing: per meter the
// readings at the period's start and end and what each counter counted, taken from the meter's
// statement (TReports) so that the numbers are the statement's own.

#include "TCounterData.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

class TCounterDB;
class TMeterTreeModel;

// One counter of a meter: the statement's readings at the start and end and its totalled steps.
struct ChannelConsumption {
  QString name;         // E1, E2, V1 ... V5, TON, TRUN1, TRUN2
  bool present = false; // the meter has this channel
  bool energy = false;  // its unit is the meter's energy unit
  uint8_t unitCode = 0; // otherwise the unit code of its column
  double start = 0, end = 0, consumption = 0;
};

// A counter step of the statement that rolled over, restarted or went back, or a row over days
// without a record: the row's label as the statement prints it, its flag tokens and note.
struct FlaggedRow {
  QString label;
  QString flag;
  QString note;
};

struct MeterConsumption {
  TCounterData meter;
  QString subscriber;       // the stored subscriber's name, "" when none
  QString contract;         // the stored contract, "" when none
  QList<QDate> storedDays;  // the dates of the period's daily records
  QList<QDate> missingDays; // the period's days without one
  bool startMissing = true; // no record on the period's first day
  bool endMissing = true;   // no record on its last day or the day after
  std::vector<ChannelConsumption> channels;
  QStringList flags;             // the rows' distinct flag tokens, in row order
  QList<FlaggedRow> flaggedRows; // the rows with a counter flag
};

// The heat calculators below the place `placeId` at any depth, in tree order; nullopt when no
// place has that ID. `tree` must be loaded with every node.
std::optional<std::vector<PCounterData>> HeatCalculatorsOfPlace(const TMeterTreeModel &tree, int64_t placeId);

// The meter's statement for the days `from` to `to`, summed up.
MeterConsumption ComputeMeterConsumption(TCounterDB &db, const TMeterTreeModel &tree, PCounterData meter,
                                         const QDate &from, const QDate &to);
