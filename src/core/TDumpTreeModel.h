#pragma once
// The stored dumps of one data collector as a two-level tree: one node per dump (its BIGDATA row
// of TYPE 2), with one child per heat calculator found in it (its CLINFO rows). Each node carries
// the dump's CID and BID; the view only shows the text.

#include <QAbstractItemModel>
#include <QString>
#include <cstdint>
#include <vector>

class TCounterDB;

class TDumpTreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  enum Role { CidRole = Qt::UserRole + 1, BidRole };

  struct TDumpNode {
    int64_t CID = 0;
    int64_t BID = 0;
    QString text;
    std::vector<TDumpNode> children;
  };

  explicit TDumpTreeModel(QObject *parent = nullptr);

  // Empties the tree and fills it with the collector's dumps, ordered by their description.
  void BuildDumpTree(TCounterDB &db, int64_t collectorId);
  // The stored texts; the view shows the dumps' descriptions in the language in use.
  const std::vector<TDumpNode> &Dumps() const { return m_dumps; }
  // The language changed: the dumps' descriptions are shown anew.
  void SetLang();

  QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
  QModelIndex parent(const QModelIndex &child) const override;
  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
  const TDumpNode *nodeOf(const QModelIndex &index) const;

  std::vector<TDumpNode> m_dumps;
};
