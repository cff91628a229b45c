/*
 * Builds the tree of places and devices from COUNTER and serves it to Qt views. Loading runs
 * inside one model reset: rows arrive in ID order and go under a parent already loaded or under
 * the hidden root, then devices whose place came later are moved and the rows are numbered. A
 * model index carries a node pointer and m_byId maps an ID to the same node, so neither needs a
 * search. Read outcomes sit apart in m_outcomes and are joined to a record by ID when a view asks
 * for its mark.
 */
#include "TMeterTreeModel.h"

#include "TCounterDB.h"

#include <QItemSelectionModel>
#include <QStringBuilder>
#include <algorithm>
#include <functional>
#include <iterator>
#include <unordered_map>

// Children are held by unique_ptr so that a node keeps its address when its vector grows, is
// sorted or hands it to another parent. Model indexes, m_byId and the record pointers given out
// rely on that address.
struct TMeterTreeModel::Node {
  TCounterData data;
  Node *parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;
  // The position among its siblings, set again whenever a level is reordered: the views ask for
  // it on every parent() call, which a search of the siblings made quadratic in a large place.
  int row = 0;

  // Has to run after nodes change order or parent and before a view asks again, because indexOf
  // trusts the stored row. The node's own row is left to its parent's pass.
  void numberChildren() {
    for (size_t i = 0; i < children.size(); ++i) {
      children[i]->row = int(i);
      children[i]->numberChildren();
    }
  }
};

TMeterTreeModel::TMeterTreeModel(QObject *parent) : QAbstractItemModel(parent), m_root(std::make_unique<Node>()) {}
// Defaulted here and not in the header, where Node is incomplete and unique_ptr could not delete
// it.
TMeterTreeModel::~TMeterTreeModel() = default;

// An invalid index means the hidden root, as Qt asks for the top level that way. Callers that want
// a record check the index first, or they would get the root's empty one.
TMeterTreeModel::Node *TMeterTreeModel::nodeOf(const QModelIndex &index) const {
  return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root.get();
}

// The root has no index of its own, so a top-level node reports an invalid parent and walks up the
// tree end there.
QModelIndex TMeterTreeModel::indexOf(const Node *node) const {
  if (!node || node == m_root.get())
    return {};
  return createIndex(node->row, 0, const_cast<Node *>(node));
}

QModelIndex TMeterTreeModel::index(int row, int column, const QModelIndex &parent) const {
  const Node *p = nodeOf(parent);
  if (column != 0 || row < 0 || row >= int(p->children.size()))
    return {};
  return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex TMeterTreeModel::parent(const QModelIndex &child) const {
  if (!child.isValid())
    return {};
  return indexOf(nodeOf(child)->parent);
}

int TMeterTreeModel::rowCount(const QModelIndex &parent) const {
  // By Qt's convention only column 0 has children.
  if (parent.column() > 0)
    return 0;
  return int(nodeOf(parent)->children.size());
}

int TMeterTreeModel::columnCount(const QModelIndex &) const {
  return 1;
}

QVariant TMeterTreeModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid())
    return {};
  const TCounterData &record = nodeOf(index)->data;
  switch (role) {
  case Qt::DisplayRole: return CounterNodeText(record);
  case Qt::EditRole: return record.name.trimmed();
  // Points into the node itself, so the pointer lasts only until the tree is loaded again or
  // cleared.
  case RecordRole: return QVariant::fromValue(static_cast<void *>(&nodeOf(index)->data));
  case IdRole: return QVariant::fromValue<qlonglong>(record.ID);
  case KindRole: return int(record.ctype);
  // Worked out on each request against the present time, so a mark can turn overdue without any
  // change to the record. A meter without a stored outcome gets a default one.
  case MarkRole:
    return int(MeterMarkOf(record, m_outcomes.value(record.ID), QDateTime::currentDateTime(), m_overdueDays));
  case Qt::ToolTipRole: {
    const TLastReadOutcome outcome = m_outcomes.value(record.ID);
    const QString tip = MeterMarkToolTip(record, outcome,
                                         MeterMarkOf(record, outcome, QDateTime::currentDateTime(), m_overdueDays));
    return tip.isEmpty() ? QVariant() : QVariant(tip);
  }
  default: return {};
  }
}

Qt::ItemFlags TMeterTreeModel::flags(const QModelIndex &index) const {
  Qt::ItemFlags flags = QAbstractItemModel::flags(index);
  if (index.isValid() && m_namesEditable)
    flags |= Qt::ItemIsEditable;
  return flags;
}

// Takes the name as given; trimming happens when it is shown. The node keeps its position even if
// the level was sorted by name.
void TMeterTreeModel::SetName(const QModelIndex &index, const QString &name) {
  if (!index.isValid())
    return;
  nodeOf(index)->data.name = name;
  emit dataChanged(index, index);
}

void TMeterTreeModel::RecordChanged(int64_t id) {
  const QModelIndex index = FindNodeByID(id);
  if (index.isValid())
    emit dataChanged(index, index);
}

QModelIndex TMeterTreeModel::UpdateRecord(const TCounterData &record) {
  const QModelIndex index = FindNodeByID(record.ID);
  if (!index.isValid())
    return index;
  // Assigned in place, so pointers to the record stay good and see the new values. The m_byId
  // entry stays right because the IDs are equal.
  nodeOf(index)->data = record;
  emit dataChanged(index, index);
  return index;
}

void TMeterTreeModel::SetOverdueDays(int days) {
  m_overdueDays = days;
  // One signal per node, since dataChanged may only span siblings under one parent.
  for (const QModelIndex &node : NodesInTreeOrder())
    emit dataChanged(node, node);
}

void TMeterTreeModel::SetLastReadOutcome(int64_t id, const TLastReadOutcome &outcome) {
  m_outcomes[id] = outcome;
  RecordChanged(id);
}

void TMeterTreeModel::Clear() {
  beginResetModel();
  m_root = std::make_unique<Node>();
  m_byId.clear();
  m_outcomes.clear();
  endResetModel();
}

PCounterData TMeterTreeModel::Record(const QModelIndex &index) const {
  return index.isValid() ? &nodeOf(index)->data : nullptr;
}

std::vector<QModelIndex> TMeterTreeModel::NodesInTreeOrder() const {
  std::vector<QModelIndex> nodes;
  std::function<void(const Node *)> visit = [&](const Node *node) {
    for (const auto &child : node->children) {
      nodes.push_back(indexOf(child.get()));
      visit(child.get());
    }
  };
  visit(m_root.get());
  return nodes;
}

TMeterTreeModel::Node *TMeterTreeModel::nodeWithId(int64_t id) const {
  const auto found = m_byId.find(id);
  return found == m_byId.end() ? nullptr : found.value();
}

// COUNTER's IDs are its key, so the node of an ID is the only one and the first in tree order.
QModelIndex TMeterTreeModel::FindNodeByID(int64_t id) const {
  return indexOf(nodeWithId(id));
}

void TMeterTreeModel::LoadCounterTree(TCounterDB &db, int16_t mode, const QItemSelectionModel *source) {
  beginResetModel();
  m_root = std::make_unique<Node>();
  m_byId.clear();
  m_outcomes.clear();
  QString query = QStringLiteral(
      "SELECT a.ID,a.NODE,a.TYPE,a.NAME,a.NUMBER,a.ADDRESS,a.PARITY,a.DATABITS,a.STOPBITS,a.BOUDRATE,a.DTR,a.RTS,"
      "a.COMPORT,a.RDLIST,a.LASTREAD,a.READINTERVAL,a.LINETYPE,a.LINEID,a.PHONE,a.IP4ADRES,a.IP4PORT,a.ETYPE,a."
      "SECONDARY "
      "FROM COUNTER a");
  // For the devices of one place the filter is the ID current in the source, or 0 for the top
  // level. The source must belong to another model, because this model's nodes are already gone
  // here.
  if (mode == lmDevicesUnderFocus) {
    int64_t focused = 0;
    if (source && source->currentIndex().isValid())
      focused = source->currentIndex().data(IdRole).toLongLong();
    query += QStringLiteral(" where a.node=") % QString::number(focused) %
             QStringLiteral(" and a.type<>0 order by a.id;");
  } else if (mode == lmPlaces) {
    query += QStringLiteral(" where a.type=0 order by a.id;");
  } else {
    query += QStringLiteral(" order by a.id;");
  }

  try {
    SelectCursor q = db.Select(query);
    const CounterColumns columns(*q);
    const int nameColumn = q->FieldIndex(QStringLiteral("NAME"));
    for (; !q->Eof(); q->Next()) {
      auto node = std::make_unique<Node>();
      node->data.ID = q->Field(columns[CounterColumns::ID]).AsInt64();
      node->data.name = q->Field(nameColumn).AsTrimString();
      const int64_t parentId = q->Field(columns[CounterColumns::NODE]).AsInt64();
      // A place takes only its ID and name from the row; its other fields keep their defaults.
      if (q->Field(columns[CounterColumns::TYPE]).AsShort() != 0)
        ReadCounterData(node->data, *q, columns);
      // Finds only parents with a lower ID, which is why the queries order by ID. Example: device
      // 5 of place 9 is read first and lands under the root for now, while device 12 goes straight
      // under 9. A list of one place's devices stays flat.
      Node *parent = nullptr;
      if (mode != lmDevicesUnderFocus && parentId != 0)
        parent = nodeWithId(parentId);
      if (!parent)
        parent = m_root.get();
      node->parent = parent;
      m_byId.insert(node->data.ID, node.get());
      parent->children.push_back(std::move(node));
    }
    q.Close();
    // Only the main tree marks its meters.
    if (mode == lmAll)
      m_outcomes = LoadLastReadOutcomes(db);
  } catch (...) {
    // The reset has to be closed before the error goes on, or attached views would wait for its
    // end.
    endResetModel();
    throw;
  }
  // The move must come before the numbering, which sets the rows the views use once the reset
  // ends.
  moveDevicesToTheirPlaces();
  m_root->numberChildren();
  endResetModel();
}

// Devices whose place has a higher ID than their own were put at the top level while loading;
// they move under their place now, in front of its other children, the device met last in tree
// order first. Places stay where they are. Only the top level can hold such devices: any other
// node went under the node of its NODE while loading.
void TMeterTreeModel::moveDevicesToTheirPlaces() {
  std::vector<std::unique_ptr<Node>> top = std::move(m_root->children);
  m_root->children.clear();
  std::unordered_map<Node *, std::vector<std::unique_ptr<Node>>> arriving;
  for (auto &node : top) {
    Node *place = node->data.ctype == ctPlace ? nullptr : nodeWithId(node->data.node);
    // A device that names itself as its place stays at the top level.
    if (place && place != node.get()) {
      node->parent = place;
      arriving[place].push_back(std::move(node));
    } else {
      m_root->children.push_back(std::move(node));
    }
  }
  for (auto &[place, devices] : arriving) {
    // Example: devices 3 and 5 arrive at place 9, which already holds 12. Reversed they are 5, 3,
    // and with the old children appended the place ends up with 5, 3, 12.
    std::reverse(devices.begin(), devices.end());
    std::move(place->children.begin(), place->children.end(), std::back_inserter(devices));
    place->children = std::move(devices);
  }
}

void TMeterTreeModel::SortByName() {
  emit layoutAboutToBeChanged();
  // Persistent indexes, such as a view's selection and open branches, store a row that sorting
  // makes stale. Their nodes are noted first and turned back into indexes after the renumbering.
  const QModelIndexList before = persistentIndexList();
  std::vector<Node *> nodes;
  for (const QModelIndex &index : before)
    nodes.push_back(nodeOf(index));
  std::function<void(Node *)> sortLevel = [&](Node *node) {
    // Stable, so equal names keep their earlier order. Comparing code units puts "B" (66) before
    // "a" (97).
    std::stable_sort(node->children.begin(), node->children.end(), [](const auto &a, const auto &b) {
      return QStringView(a->data.name).compare(QStringView(b->data.name), Qt::CaseSensitive) < 0;
    });
    for (const auto &child : node->children)
      sortLevel(child.get());
  };
  sortLevel(m_root.get());
  m_root->numberChildren();
  QModelIndexList after;
  for (Node *node : nodes)
    after << indexOf(node);
  changePersistentIndexList(before, after);
  emit layoutChanged();
}

void FocusNodeByID(QItemSelectionModel &selection, int64_t id) {
  const auto *tree = qobject_cast<const TMeterTreeModel *>(selection.model());
  // A selection over some other model type finds nothing and is cleared like an unknown ID.
  const QModelIndex found = tree ? tree->FindNodeByID(id) : QModelIndex();
  if (found.isValid())
    selection.setCurrentIndex(found, QItemSelectionModel::ClearAndSelect);
  else
    selection.clear();
}

// Example: name "Boiler", address 5 and number text "1234" give "Boiler [5: 1234]".
QString CounterNodeText(const TCounterData &data) {
  const QString name = data.name.trimmed();
  if (data.ctype == ctPlace)
    return name;
  return name % QStringLiteral(" [") % QString::number(data.address) % QStringLiteral(": ") % data.number.text() %
         QStringLiteral("]");
}

QString CounterListText(const TCounterData &data) {
  const QString name = data.name.trimmed();
  if (data.ctype == ctCollector)
    return name;
  return name % QStringLiteral(" [") % data.number.text() % QStringLiteral("]");
}

// Climbs from the meter to the top level and puts each name in front, so the topmost place comes
// first. Names are joined as stored, without trimming.
QString CounterPathName(const TMeterTreeModel &tree, int64_t id) {
  QStringList names;
  for (QModelIndex index = tree.FindNodeByID(id); index.isValid(); index = index.parent())
    names.prepend(tree.Record(index)->name);
  return names.join(QStringLiteral(", "));
}
