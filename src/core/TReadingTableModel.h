#pragma once
// The reading view as a Qt table model: one row per record, one column per grid column (hidden
// ones included, flagged in the header), cell texts computed only when the view asks for them.
// A step that rolled over, restarted or went back has a fill of its own and says so in its
// tooltip. Colours are handed out as 0xAARRGGBB numbers under roles of their own, since this layer has no
// colour type; the table widget maps them.

#include "TReadingView.h"

#include <QAbstractTableModel>

class TReadingTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Role {
    CellColorRole = Qt::UserRole + 1, // data(): the cell's fill (its row's or its step's), absent for the default
    ColumnWidthRole,                  // headerData(): width in pixels
    ColumnHiddenRole,                 // headerData(): true when the column is hidden
    ColumnFirstWidthRole,             // headerData(): true while the width is the one first stored
  };

  explicit TReadingTableModel(QObject *parent = nullptr);

  // Rebuilds the view (see TReadingView::RefreshView) inside one model reset; a database error
  // still ends the reset, with the rows read up to it.
  void RefreshView(TCounterDB &db, const TCounterData &meter, uint16_t tableType, TFieldInfoCollection &list,
                   TDateFilter &filter);
  const TReadingView &View() const { return m_view; }
  // The period of the last RefreshView, as it was widened to whole days.
  const TDateFilter &Period() const { return m_period; }
  // The end of a column resize: see TReadingView::StoreColumnWidth; the header hears of it.
  void StoreColumnWidth(TCounterDB &db, int column, int width);
  // The options changed: titles and texts follow (operating times in hours or days) without a
  // new fetch.
  void RenameColumns(uint8_t energyUnit);
  // See TReadingView::RebuildSeries; the grid does not change.
  void RebuildSeries(TCounterDB &db, uint8_t energyUnit) { m_view.RebuildSeries(db, energyUnit); }

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  TReadingView m_view;
  TDateFilter m_period;
};
