#pragma once
// The modems of the modem manager as a list of editable names; every other row is tinted so that
// a long list stays easy to follow. A name edited in place is written at once.

#include "ModemRows.h"

#include <QAbstractListModel>
#include <vector>

class TCounterDB;

class TModemListModel : public QAbstractListModel {
  Q_OBJECT
public:
  explicit TModemListModel(QObject *parent = nullptr);

  // Replaces the rows by the modems of `db`, which the model writes name edits to from then on.
  void Load(TCounterDB &db);
  // Adds a row at the end; returns its index.
  QModelIndex Append(const TModemRow &modem);
  void Remove(int row);
  TModemRow &Modem(int row) { return m_modems.at(size_t(row)); }

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
  std::vector<TModemRow> m_modems;
  TCounterDB *m_db = nullptr;
};
