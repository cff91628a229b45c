#pragma once
// What the consumption and check commands take: "--place ID --from DATE --to DATE
// [--format F]", and the heat calculators of that place.

#include "MachineOutput.h"
#include "TCounterData.h"

#include <QDate>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

class TCounterDB;
class TMeterTreeModel;

struct PlacePeriodArguments {
  int64_t placeId = 0;
  QDate from, to;
  OutputFormat format = OutputFormat::Table;
  bool workbook = false; // --format xlsx, where the command writes one
};

// Parses `args`, taking the formats `formats` allows (and xlsx where `workbook` is set); prints why
// they are refused with `synopsis` and returns nullopt.
std::optional<PlacePeriodArguments> ParsePlacePeriodArguments(const QStringList &args,
                                                              const QList<OutputFormat> &formats, const char *synopsis,
                                                              bool workbook = false);

// Loads the hierarchy into `tree` and returns the heat calculators below the place in tree
// order; prints why not and returns nullopt when there is no such place.
std::optional<std::vector<PCounterData>> LoadPlaceMeters(TCounterDB &db, TMeterTreeModel &tree, int64_t placeId);
