#pragma once
// The hierarchy of places, heat calculators and data collectors as a tree model. Each node holds
// its COUNTER record by value; tabs and readers keep pointers to those records, which stay valid
// until the tree is loaded again. The tree view only shows this model.

#include "LastReadOutcome.h"
#include "TCounterData.h"

#include <QAbstractItemModel>
#include <QHash>
#include <memory>
#include <vector>

class QItemSelectionModel;
class TCounterDB;

class TMeterTreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  // What LoadCounterTree loads.
  enum TLoadMode : int16_t { lmAll = 0, lmDevicesUnderFocus = 1, lmPlaces = 2 };
  // data() roles beyond the display text.
  // MarkRole: the TMeterMark of a heat calculator, as an int.
  enum Role { RecordRole = Qt::UserRole + 1, IdRole, KindRole, MarkRole };

  explicit TMeterTreeModel(QObject *parent = nullptr);
  ~TMeterTreeModel() override;

  // Empties the tree and fills it from COUNTER. Mode 1 lists the devices directly under the node
  // that is current in `source` (the top level when none is).
  void LoadCounterTree(TCounterDB &db, int16_t mode, const QItemSelectionModel *source = nullptr);
  // Orders every level by name (binary comparison of UTF-16 code units).
  void SortByName();
  // Empties the tree.
  void Clear();
  // Lets the views open a name editor on the nodes; what is typed goes to the view's delegate,
  // which decides whether it is stored (SetName).
  void SetNamesEditable(bool editable) { m_namesEditable = editable; }
  // Gives the node's record a new name.
  void SetName(const QModelIndex &index, const QString &name);
  // The record of the node with this ID was changed in place (a line parameter): the views show
  // its text again.
  void RecordChanged(int64_t id);
  // The node whose record has the ID of `record` takes it (the stored row as a page has just
  // loaded it); the node stays where it is until the tree is loaded again. Returns the node, an
  // invalid index when no node has the ID.
  QModelIndex UpdateRecord(const TCounterData &record);

  // A heat calculator whose last stored record is older than this many days is marked overdue.
  void SetOverdueDays(int days);
  int OverdueDays() const { return m_overdueDays; }
  // The meter's read has ended: its node shows the outcome stored for it.
  void SetLastReadOutcome(int64_t id, const TLastReadOutcome &outcome);

  // The first node in tree order (parents before children) whose record has this ID.
  QModelIndex FindNodeByID(int64_t id) const;
  // The record of a node; nullptr for an invalid index.
  PCounterData Record(const QModelIndex &index) const;
  // Every node in tree order.
  std::vector<QModelIndex> NodesInTreeOrder() const;

  QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
  QModelIndex parent(const QModelIndex &child) const override;
  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
  struct Node;
  Node *nodeOf(const QModelIndex &index) const;
  QModelIndex indexOf(const Node *node) const;
  Node *nodeWithId(int64_t id) const;
  void moveDevicesToTheirPlaces();

  std::unique_ptr<Node> m_root;
  // Every node by its record's ID, so that loading finds parents and the views find nodes
  // without a walk of the tree.
  QHash<int64_t, Node *> m_byId;
  bool m_namesEditable = false;
  // Loaded with the whole tree; kept by meter ID, so that sorting and moving nodes keep them.
  QHash<int64_t, TLastReadOutcome> m_outcomes;
  int m_overdueDays = 2;
};

// Makes the node with this ID the current and only selected one; clears the current node when no
// node has the ID.
void FocusNodeByID(QItemSelectionModel &selection, int64_t id);

// The node text: a place's trimmed name; a device's trimmed name with " [address: number]".
QString CounterNodeText(const TCounterData &data);

// The text of a device in a list of one place's devices: the trimmed name with " [number]"; a
// data collector's trimmed name alone.
QString CounterListText(const TCounterData &data);

// The full name of a meter: the names of its ancestors from the top down and its own, each
// followed by ", " but the last. Empty when no node has the ID.
QString CounterPathName(const TMeterTreeModel &tree, int64_t id);
