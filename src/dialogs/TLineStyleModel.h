#pragma once
// The options dialog's list of chart line styles: parameter, colour (the cell filled with it) and
// width (edited with the line-width list). Colour and width changes are written at once.

#include "LineStyles.h"

#include <QAbstractTableModel>
#include <QColor>
#include <vector>

class TCounterDB;

class TLineStyleModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { ParameterColumn, ColorColumn, WidthColumn, ColumnCount };

  explicit TLineStyleModel(QObject *parent = nullptr);

  // Loads every row of LINESINFO from `db`, which the model writes to from then on.
  void Load(TCounterDB &db);
  const TLineStyle &Style(int row) const { return m_styles[size_t(row)]; }
  // Writes the row's colour through, then shows it.
  void SetColor(int row, const QColor &color);

  static QColor ColorOf(const TLineStyle &style);

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  // The width column takes a width index (0-4) under TOptionEditor::WidthRole.
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
  TCounterDB *m_db = nullptr;
  std::vector<TLineStyle> m_styles;
};
