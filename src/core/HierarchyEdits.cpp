/*
 * Changes and removes rows of COUNTER, where meters and places sit side by side and NODE holds the
 * ID of the place above, 0 for none. Questions about the tree load the whole table once into a
 * hash by ID and walk it in memory, so depth costs no further queries. A removal first collects
 * its statements, in the order BranchRows gives for a branch, and hands the full list to
 * UpdateAllOrNothing in a single call.
 */
#include "HierarchyEdits.h"

#include "Enumerations.h"
#include "SqlText.h"
#include "TCounterDB.h"

#include <QHash>
#include <QSet>
#include <QStringBuilder>
#include <QStringList>
#include <array>
#include <functional>

namespace {

// Every table that keeps rows of a meter under its ID, in the order they are emptied; the COUNTER
// row itself goes after the readings and column layouts and before the dumps and parameters.
constexpr std::array<const char *, 13> kMeterTables = {
    "ZRV2REALDATA", "ZRV2HOURSERRORS", "ZRV2HOURSDATA", "ZRV2DAYSDATA", "ZRV2DATEERRORS", "FIELDINFO", "AUTOFIELDINFO",
    "COUNTER",      "CPARAM",          "CLINFO",        "BIGDATA",      "REPORTSFORM2",   "SUBSCRIBER"};

// Adds one DELETE per table of kMeterTables, 13 for each ID. COUNTER is keyed by its own ID, the
// others by CID: for meter 7 the CPARAM row condition is CPARAM.CID=7, but the COUNTER one is
// COUNTER.ID=7.
void appendDeletes(QStringList &statements, int64_t id) {
  for (const char *table : kMeterTables) {
    const QString name = QLatin1String(table);
    const QString key = name == QLatin1String("COUNTER") ? QStringLiteral(".ID=") : QStringLiteral(".CID=");
    statements << QStringLiteral("DELETE FROM ") % name % QStringLiteral(" WHERE ") % name % key % SqlNumber(id) %
                      QLatin1Char(';');
  }
}

struct TCounterLink {
  int64_t node = 0;
  int16_t type = 0;
  QString name;
};

QHash<int64_t, TCounterLink> loadLinks(TCounterDB &db) {
  QHash<int64_t, TCounterLink> links;
  SelectCursor q = db.Select(QStringLiteral("SELECT a.ID, a.NODE, a.TYPE, a.NAME FROM COUNTER a ORDER BY a.ID;"));
  for (; !q->Eof(); q->Next())
    links.insert(q->FieldByName(QStringLiteral("ID")).AsInt64(),
                 {q->FieldByName(QStringLiteral("NODE")).AsInt64(), q->FieldByName(QStringLiteral("TYPE")).AsShort(),
                  q->FieldByName(QStringLiteral("NAME")).AsTrimString()});
  q.Close();
  return links;
}

} // namespace

bool RenameCounter(TCounterDB &db, int64_t id, const QString &name) {
  SelectCursor q = db.Select(QStringLiteral("SELECT a.NAME FROM COUNTER a WHERE a.ID=") % SqlNumber(id) %
                             QLatin1Char(';'));
  const bool found = !q->Eof();
  const QString current = found ? q->FieldByName(QStringLiteral("NAME")).AsTrimString() : QString();
  q.Close();
  if (!found || current == name)
    return false;
  db.UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET COUNTER.NAME=") % SqlQuote(name) %
                   QStringLiteral(" WHERE COUNTER.ID=") % SqlNumber(id) % QLatin1Char(';'));
  return true;
}

// The TYPE condition is part of the UPDATE, so the ID of a place matches no row and the call
// changes nothing, without an error. Since only non-places move, this call cannot make the chain
// of places loop.
void MoveCounter(TCounterDB &db, int64_t meterId, int64_t placeId) {
  db.UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET COUNTER.NODE=") % SqlNumber(placeId) %
                   QStringLiteral(" WHERE COUNTER.ID=") % SqlNumber(meterId) % QStringLiteral(" AND COUNTER.TYPE<>") %
                   SqlNumber(ctPlace) % QLatin1Char(';'));
}

// Counts the rows met on the way up from the place, itself included. With place 5 under place 3
// and place 3 under 0, the walk visits 5 and 3 and returns 2. An ID without a row gives 0, and a
// parent that has no row ends the count.
int PlaceLevel(TCounterDB &db, int64_t placeId) {
  const QHash<int64_t, TCounterLink> links = loadLinks(db);
  int level = 0;
  // A NODE chain that loops back on itself ends where it would repeat.
  QSet<int64_t> seen;
  for (int64_t id = placeId; id != 0 && links.contains(id) && !seen.contains(id); id = links[id].node) {
    seen.insert(id);
    ++level;
  }
  return level;
}

std::vector<TBranchRow> BranchRows(TCounterDB &db, int64_t placeId) {
  const QHash<int64_t, TCounterLink> links = loadLinks(db);
  std::vector<TBranchRow> rows;
  if (!links.contains(placeId) || links[placeId].type != ctPlace)
    return rows;
  // The stored links point upwards; this turns them round so that each place finds what is
  // directly below it.
  QMultiHash<int64_t, int64_t> children;
  for (auto it = links.begin(); it != links.end(); ++it)
    children.insert(it.value().node, it.key());
  QSet<int64_t> visited;
  // Works depth first in two passes, places before meters, and adds the place last. For place 1
  // holding meter 2 and place 3, with meter 4 in place 3, the rows come out as 4, 3, 2, 1. The
  // visited set keeps a looping NODE chain from recursing without end.
  std::function<void(int64_t)> visit = [&](int64_t place) {
    visited.insert(place);
    QList<int64_t> below = children.values(place);
    // A hash gives its values in no useful order; sorting by ID makes the removal order
    // repeatable.
    std::sort(below.begin(), below.end());
    for (int64_t child : below)
      if (links[child].type == ctPlace && !visited.contains(child))
        visit(child);
    for (int64_t child : below)
      if (links[child].type != ctPlace)
        rows.push_back({child, links[child].type, links[child].name});
    rows.push_back({place, ctPlace, links[place].name});
  };
  visit(placeId);
  return rows;
}

int64_t CountStoredRecords(TCounterDB &db, const std::vector<int64_t> &ids) {
  int64_t count = 0;
  for (const char *table : kMeterTables) {
    // COUNTER holds the meter itself, not records stored for it, and has no place in a query by
    // CID.
    if (QLatin1String(table) == QLatin1String("COUNTER"))
      continue;
    for (int64_t id : ids) {
      SelectCursor q = db.Select(QStringLiteral("SELECT COUNT(*) AS N FROM ") % QLatin1String(table) %
                                 QStringLiteral(" WHERE CID=") % SqlNumber(id) % QLatin1Char(';'));
      // COUNT(*) yields a row even for an empty table, so no Eof check is needed.
      count += q->FieldByName(QStringLiteral("N")).AsInt64();
      q.Close();
    }
  }
  return count;
}

// Rows below the ID are not looked at and would keep a NODE naming the removed row, so places go
// through DeleteBranch.
void DeleteCounter(TCounterDB &db, int64_t id) {
  QStringList statements;
  appendDeletes(statements, id);
  db.UpdateAllOrNothing(statements);
}

void DeleteBranch(TCounterDB &db, int64_t placeId) {
  QStringList statements;
  for (const TBranchRow &row : BranchRows(db, placeId))
    appendDeletes(statements, row.id);
  // The list is empty when the ID names no place; then the database is not touched.
  if (!statements.isEmpty())
    db.UpdateAllOrNothing(statements);
}
