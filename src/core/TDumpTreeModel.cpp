/*
 * Serves the stored dumps of one collector to a view as a two-level tree held in memory.
 * BuildDumpTree reads the database and replaces m_dumps; the other methods answer from that vector
 * alone. An index holds no pointer: its internal id tells the level and, for a child, the dump it
 * hangs under, and nodeOf, parent and rowCount all rely on that scheme.
 */
#include "TDumpTreeModel.h"

#include "DumpDescription.h"
#include "TCounterDB.h"

#include <QStringBuilder>

namespace {
// Internal ids: 0 for a dump node, dump row + 1 for the children of that dump.
constexpr quintptr DumpLevel = 0;
} // namespace

TDumpTreeModel::TDumpTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

void TDumpTreeModel::BuildDumpTree(TCounterDB &db, int64_t collectorId) {
  std::vector<TDumpNode> dumps;
  // Dumps are numbered as they are stored, so the newest comes first by number; their texts hold
  // the collector's name and a locale date, which do not sort by time.
  SelectCursor q = db.Select(QStringLiteral("SELECT BIGDATA.CID, BIGDATA.BID, BIGDATA.ALLINFO FROM BIGDATA WHERE "
                                            "BIGDATA.TYPE=2 AND BIGDATA.CID=") %
                             QString::number(collectorId) % QStringLiteral(" ORDER BY BIGDATA.BID DESC;"));
  for (; !q->Eof(); q->Next())
    dumps.push_back({q->FieldByName(QStringLiteral("CID")).AsInt64(),
                     q->FieldByName(QStringLiteral("BID")).AsInt64(),
                     q->FieldByName(QStringLiteral("ALLINFO")).AsTrimString(),
                     {}});
  q.Close();
  // The children are read in a second pass, after the first cursor is closed, because StopQuery
  // acts on the last select only and cursors are therefore not nested.
  for (TDumpNode &dump : dumps) {
    q = db.Select(QStringLiteral("SELECT CLINFO.ALLINFO FROM CLINFO WHERE CLINFO.CID=") % QString::number(dump.CID) %
                  QStringLiteral(" AND CLINFO.BID=") % QString::number(dump.BID) % QStringLiteral(";"));
    for (; !q->Eof(); q->Next())
      dump.children.push_back({dump.CID, dump.BID, q->FieldByName(QStringLiteral("ALLINFO")).AsTrimString(), {}});
    q.Close();
  }
  // Both selects are done by now, so a DatabaseError from them leaves the shown tree as it was.
  beginResetModel();
  m_dumps = std::move(dumps);
  endResetModel();
}

const TDumpTreeModel::TDumpNode *TDumpTreeModel::nodeOf(const QModelIndex &index) const {
  if (!index.isValid())
    return nullptr;
  if (index.internalId() == DumpLevel)
    return &m_dumps[size_t(index.row())];
  // Id 3 with row 1 is m_dumps[2].children[1]. The pointer holds until the next BuildDumpTree.
  return &m_dumps[size_t(index.internalId() - 1)].children[size_t(index.row())];
}

QModelIndex TDumpTreeModel::index(int row, int column, const QModelIndex &parent) const {
  // hasIndex checks against rowCount, which is 0 below a child, so no third level can get an id.
  if (!hasIndex(row, column, parent))
    return {};
  return createIndex(row, column, parent.isValid() ? quintptr(parent.row() + 1) : DumpLevel);
}

QModelIndex TDumpTreeModel::parent(const QModelIndex &child) const {
  if (!child.isValid() || child.internalId() == DumpLevel)
    return {};
  return createIndex(int(child.internalId() - 1), 0, DumpLevel);
}

int TDumpTreeModel::rowCount(const QModelIndex &parent) const {
  if (!parent.isValid())
    return int(m_dumps.size());
  // Only a dump node's first column has children, as Qt models expect.
  if (parent.column() != 0 || parent.internalId() != DumpLevel)
    return 0;
  return int(m_dumps[size_t(parent.row())].children.size());
}

int TDumpTreeModel::columnCount(const QModelIndex &) const {
  return 1;
}

QVariant TDumpTreeModel::data(const QModelIndex &index, int role) const {
  const TDumpNode *node = nodeOf(index);
  if (!node)
    return {};
  switch (role) {
  case Qt::DisplayRole: return index.internalId() == DumpLevel ? ShownDumpDescription(node->text) : node->text;
  case CidRole: return QVariant::fromValue(node->CID);
  case BidRole: return QVariant::fromValue(node->BID);
  default: return {};
  }
}

void TDumpTreeModel::SetLang() {
  // An empty tree has no last row to name in the signal. Children are left out because data shows
  // their text as stored, whatever the language.
  if (!m_dumps.empty())
    emit dataChanged(index(0, 0), index(int(m_dumps.size()) - 1, 0), {Qt::DisplayRole});
}
