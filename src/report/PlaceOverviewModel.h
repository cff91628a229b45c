#pragma once
// The rows of the place page as a table: one heat calculator a row, with where it stands, how it
// is reached, its last read, the period's problems and its consumption per channel. Every cell
// gives its text, a value to sort by (numbers as numbers), a value to export, and the tree mark
// whose colour a problem cell takes.

#include "PlaceOverview.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <vector>

class PlaceOverviewModel : public QAbstractTableModel {
  Q_OBJECT
public:
  // The line comes last: it matters least when looking over a month.
  enum Column {
    ColPath,
    ColName,
    ColNumber,
    ColLastRead,
    ColResult,
    ColMissingDays,
    ColErrorWord,
    ColCounterFlags,
    ColClock,
    ColFirstChannel,
    ColLine = ColFirstChannel + 7
  };
  enum Role {
    SortRole = Qt::UserRole, // a number for numbers and times, else the text
    MarkRole,                // int(TMeterMark) of a problem cell; absent for a sound one
    ExportRole,              // a double, qint64 or QDateTime for numbers and times, else the text
    MeterIdRole
  };
  // The channels the page shows the consumption of: the heat and volume counters.
  static const QStringList &ChannelNames();

  explicit PlaceOverviewModel(QObject *parent = nullptr);

  // `now` and `overdueDays` decide, as in the tree, when a last read is too old.
  void Clear(const QDateTime &now, int overdueDays);
  void Append(PlaceOverviewRow row);
  const PlaceOverviewRow &Row(int row) const { return m_rows[size_t(row)]; }
  // Whether any row's meter has the channel of this column.
  bool ChannelUsed(int column) const;

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The texts follow the language now chosen.
  void Retranslate();

private:
  QVariant text(const PlaceOverviewRow &row, int column) const;
  QVariant sortValue(const PlaceOverviewRow &row, int column) const;
  QVariant exportValue(const PlaceOverviewRow &row, int column) const;
  QVariant mark(const PlaceOverviewRow &row, int column) const;
  QVariant toolTip(const PlaceOverviewRow &row, int column) const;
  TMeterMark meterMark(const PlaceOverviewRow &row) const;

  std::vector<PlaceOverviewRow> m_rows;
  QDateTime m_now;
  int m_overdueDays = 2;
};
