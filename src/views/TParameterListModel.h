#pragma once
// The line parameters of the focused meter as a two-column list model (parameter, value) over
// TMeterParameters; an accepted value goes back there and so to the record and COUNTER.

#include "TMeterParameters.h"

#include <QAbstractTableModel>
#include <QColor>
#include <memory>

class TParameterListModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit TParameterListModel(QObject *parent = nullptr);

  // The database rows are written to; nullptr (no database open) shows no rows.
  void SetDataBase(TCounterDB *db);
  // The record whose rows are shown; nullptr or a place shows none.
  void SetRecord(PCounterData record);
  PCounterData Record() const;
  // A modem chosen in the modem row's list; false when it was not stored (logged).
  bool SetLineID(int64_t modemId);
  const std::vector<TOptionRow> &Rows() const { return m_rows; }

  // Titles the columns in the language in use.
  void SetLang();

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  static QColor OddRowColor() { return QColor(218, 239, 249); }

private:
  void reload();

  std::unique_ptr<TMeterParameters> m_parameters;
  std::vector<TOptionRow> m_rows; // what the list shows until the rows are built again
  QString m_titles[2];
};
