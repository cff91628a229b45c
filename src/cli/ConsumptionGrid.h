#pragma once
// The rows of `consumption` as a table of fixed column identifiers (id, name, number, subscriber,
// contract, the first and last day with a reading, per channel its start, end, consumption and
// unit, the days missing and the flags), written as CSV or as a workbook.

#include "PlaceConsumption.h"
#include "ReadingTableExport.h"

#include <QByteArray>
#include <vector>

// A channel's unit identifier ("GJ", "m3", …); a meter's serial number, empty while never read.
QString ConsumptionUnit(const ChannelConsumption &channel, const TCounterData &meter);
QString ConsumptionMeterNumber(const TCounterData &meter);

class ConsumptionGrid : public ReadingTableExport::Grid {
public:
  explicit ConsumptionGrid(const std::vector<MeterConsumption> &meters);

  int ColumnCount() const override { return int(m_titles.size()); }
  QString Title(int column) const override { return m_titles.at(column); }
  int RowCount() const override { return int(m_meters.size()); }
  Cell Value(int row, int column) const override;
  bool DatesOnly() const override { return true; }
  double WorkbookWidth(int column) const override;

  // A header line of the identifiers and a line a meter; "." decimals, ISO dates, LF line ends.
  QByteArray Csv() const;

private:
  const std::vector<MeterConsumption> &m_meters;
  QStringList m_titles;
};
