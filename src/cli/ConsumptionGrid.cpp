/*
 * Lays the computed consumption out as a table for the CSV text and the workbook: seven columns
 * about the meter, four for each channel, then the missing days and the flags. The constructor
 * fixes the titles, Value gives the typed cell for a row and column, and Csv turns these cells
 * into text. Titles, widths and Value each spell out the same column order, so a change of columns
 * has to be made in all three.
 */
#include "ConsumptionGrid.h"

#include "MachineOutput.h"

namespace {
constexpr int kLeadingColumns = 7; // id … last_reading
constexpr int kChannelColumns = 4; // start, end, consumption, unit

ReadingTableExport::Grid::Cell dayOf(const QList<QDate> &days, bool last) {
  if (days.isEmpty())
    return {};
  return QDateTime((last ? days.last() : days.first()), QTime(0, 0));
}
} // namespace

// Energy takes its unit from the meter's EType alone; other channels also need their own unit
// code.
QString ConsumptionUnit(const ChannelConsumption &channel, const TCounterData &meter) {
  return channel.energy ? MachineEnergyUnit(meter.EType) : MachineUnit(channel.unitCode, meter.EType);
}

// A meter never read has no serial number yet, only the placeholder 0.
QString ConsumptionMeterNumber(const TCounterData &meter) {
  const QString number = meter.number.text();
  return number == QLatin1String("0") ? QString() : number;
}

ConsumptionGrid::ConsumptionGrid(const std::vector<MeterConsumption> &meters) : m_meters(meters) {
  m_titles = {QStringLiteral("id"),          QStringLiteral("name"),     QStringLiteral("number"),
              QStringLiteral("subscriber"),  QStringLiteral("contract"), QStringLiteral("first_reading"),
              QStringLiteral("last_reading")};
  // Every meter of a place has the same channels: the statement's.
  if (!meters.empty())
    for (const ChannelConsumption &channel : meters.front().channels)
      m_titles << channel.name + QStringLiteral("_start") << channel.name + QStringLiteral("_end")
               << QLatin1Char('d') + channel.name << channel.name + QStringLiteral("_unit");
  // With no meters the channel titles are left out and nine columns remain, so Csv gives just a
  // header line.
  m_titles << QStringLiteral("missing_days") << QStringLiteral("flag");
}

double ConsumptionGrid::WorkbookWidth(int column) const {
  // id, name, number, subscriber, contract, the two days; then per channel three numbers and a unit.
  static constexpr double leading[kLeadingColumns] = {6, 30, 12, 24, 14, 11, 11};
  if (column < kLeadingColumns)
    return leading[column];
  const int channelColumn = column - kLeadingColumns;
  // With two channels there are 7 + 8 + 2 = 17 columns, so channelColumn 8 and 9 are the last two.
  if (channelColumn >= (ColumnCount() - kLeadingColumns - 2))
    return 12; // the days missing, the flags
  return channelColumn % kChannelColumns == 3 ? 6 : 12;
}

ReadingTableExport::Grid::Cell ConsumptionGrid::Value(int row, int column) const {
  const MeterConsumption &meter = m_meters.at(size_t(row));
  switch (column) {
  case 0: return int64_t(meter.meter.ID);
  case 1: return meter.meter.name;
  case 2: return ConsumptionMeterNumber(meter.meter);
  case 3: return meter.subscriber;
  case 4: return meter.contract;
  case 5: return dayOf(meter.storedDays, false);
  case 6: return dayOf(meter.storedDays, true);
  default: break;
  }
  // With two channels, column 12 gives 5: 5 / 4 = 1 picks the second channel and 5 % 4 = 1 its end
  // reading. Column 15 gives 8 = 2 * 4, the missing days, and column 16 the flags.
  const int channelColumn = column - kLeadingColumns;
  const int channelCount = int(meter.channels.size());
  // Counts on this meter having as many channels as the first one, which set the titles; otherwise
  // values would land under the wrong ones.
  if (channelColumn >= channelCount * kChannelColumns)
    return channelColumn == channelCount * kChannelColumns ? Cell(int64_t(meter.missingDays.size()))
                                                           : Cell(meter.flags.join(QLatin1Char(' ')));
  const ChannelConsumption &channel = meter.channels.at(size_t(channelColumn / kChannelColumns));
  const bool shown = !meter.storedDays.isEmpty() && channel.present;
  switch (channelColumn % kChannelColumns) {
  case 0: return shown ? Cell(MachineNumber(channel.start)) : Cell();
  case 1: return shown ? Cell(MachineNumber(channel.end)) : Cell();
  case 2: return shown ? Cell(MachineNumber(channel.consumption)) : Cell();
  // The unit needs no reading, so a meter never read still shows it.
  default: return channel.present ? Cell(ConsumptionUnit(channel, meter.meter)) : Cell();
  }
}

QByteArray ConsumptionGrid::Csv() const {
  QString out = m_titles.join(QLatin1Char(',')) + QLatin1Char('\n');
  for (int row = 0; row < RowCount(); ++row) {
    QStringList fields;
    for (int column = 0; column < ColumnCount(); ++column) {
      const Cell cell = Value(row, column);
      // An empty cell matches none of these types and still adds an empty field, so that later
      // values stay under their titles.
      if (const auto *text = std::get_if<QString>(&cell))
        fields << CsvField(*text);
      else if (const auto *number = std::get_if<double>(&cell))
        fields << MachineNumberText(*number);
      else if (const auto *count = std::get_if<int64_t>(&cell))
        fields << QString::number(*count);
      else if (const auto *day = std::get_if<QDateTime>(&cell))
        fields << day->date().toString(Qt::ISODate);
      else
        fields << QString();
    }
    out += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
  }
  return out.toUtf8();
}
