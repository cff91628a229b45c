#pragma once
// The statements of every heat calculator below a place for a period, in one go: a summary first
// (one row per meter in tree order: its place, name, number, subscriber, the energy readings at
// the period's start and end, what it counted, the days without a record and what is wrong), then
// the statement of each meter that has data in the period, each from a page of its own. The
// summary's numbers are those of PlaceConsumption and PeriodChecks, which are the statements' own.

#include "PeriodChecks.h"
#include "PlaceConsumption.h"
#include "PreparedReport.h"

#include <QDate>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class TCounterDB;
class TMeterTreeModel;

struct PlaceMeterStatement {
  MeterConsumption consumption;
  QList<PeriodProblem> problems;
  QString placePath; // the names of the places above the meter, joined by ", "
  // The meter's statement; none when the period holds no daily record of it.
  std::optional<PreparedReport> statement;
};

struct PlaceStatements {
  QString title;
  PreparedReport summary;
  std::vector<PlaceMeterStatement> meters; // every heat calculator of the place, in tree order

  // The summary's pages, then every statement's, as one document for the preview and the PDF; the
  // summary's sheet and margins serve every page, so its template keeps the statement's.
  PreparedReport Pages() const;
  // The sheets of a workbook: the summary, then one per statement, named after its meter.
  QList<std::pair<QString, const PreparedReport *>> Sheets() const;
};

struct PlaceStatementRequest {
  int64_t placeId = 0;
  QDate from, to;
  // The names of the meter's two metering schemes as its statement prints them, from its stored
  // configuration (which the reading layer keeps).
  std::function<std::pair<QString, QString>(const TCounterData &meter)> schemes;
  // Called before each meter is prepared: `done` meters of `total` are prepared so far.
  std::function<void(int done, int total, const TCounterData &meter)> progress;
};

// The summary template: zrv2place.fr3 in the report folder.
QString PlaceSummaryTemplatePath();

// Prepares the place's statements. `tree` must be loaded with every node. Nullopt when no place
// has that ID. A missing or broken template raises ReportError, the database DatabaseError.
std::optional<PlaceStatements> PreparePlaceStatements(TCounterDB &db, const TMeterTreeModel &tree,
                                                      const PlaceStatementRequest &request);
