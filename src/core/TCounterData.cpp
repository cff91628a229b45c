/*
 * Turns the current row of a COUNTER select into a TCounterData. CounterColumns looks the column
 * names up once, and RowReader then fetches values by position, with a fallback for a column the
 * select left out. A loop over many rows should build CounterColumns once and pass it in, as the
 * two-argument ReadCounterData repeats the lookup on each call.
 */
#include "TCounterData.h"

#include "TIBSQL.h"

namespace {

// Must follow the order of CounterColumns::Column, as the constructor pairs them by index:
// "NUMBER" is entry 3 and NUMBER is 3. A name too few still compiles and leaves a null pointer at
// the end.
constexpr std::array<const char *, CounterColumns::Count> kColumnNames = {
    "ID",       "NODE",   "TYPE",     "NUMBER",  "ADDRESS",  "PARITY",       "DATABITS", "STOPBITS",
    "BOUDRATE", "DTR",    "RTS",      "COMPORT", "LASTREAD", "READINTERVAL", "LINETYPE", "LINEID",
    "PHONE",    "RDLIST", "IP4ADRES", "IP4PORT", "ETYPE",    "SECONDARY"};

// Keeps references only, so the row and the columns must outlive it. The fallback stands for an
// unselected column (index -1); a null in a selected one reads as 0 instead.
class RowReader {
public:
  RowReader(const TIBSQL &row, const CounterColumns &columns) : m_row(row), m_columns(columns) {}

  int64_t int64(CounterColumns::Column column, int64_t fallback = 0) const {
    const int index = m_columns[column];
    return index < 0 ? fallback : m_row.Field(index).AsInt64();
  }
  int16_t int16(CounterColumns::Column column, int16_t fallback = 0) const {
    const int index = m_columns[column];
    return index < 0 ? fallback : m_row.Field(index).AsShort();
  }
  int32_t int32(CounterColumns::Column column) const {
    const int index = m_columns[column];
    return index < 0 ? 0 : m_row.Field(index).AsInteger();
  }
  QString text(CounterColumns::Column column, bool trimmed = false) const {
    const int index = m_columns[column];
    if (index < 0)
      return {};
    return trimmed ? m_row.Field(index).AsTrimString() : m_row.Field(index).AsString();
  }
  QDateTime dateTime(CounterColumns::Column column) const {
    const int index = m_columns[column];
    return index < 0 ? ZeroDateTime() : m_row.Field(index).AsDateTime();
  }

private:
  const TIBSQL &m_row;
  const CounterColumns &m_columns;
};

} // namespace

CounterColumns::CounterColumns(const TIBSQL &select) {
  for (size_t k = 0; k < m_index.size(); ++k)
    m_index[k] = select.FieldIndex(QLatin1String(kColumnNames[k]));
}

void ReadCounterData(TCounterData &data, const TIBSQL &row) {
  ReadCounterData(data, row, CounterColumns(row));
}

void ReadCounterData(TCounterData &data, const TIBSQL &row, const CounterColumns &columns) {
  using C = CounterColumns;
  // Every field except name is overwritten below, so a reused record keeps its old name and
  // nothing else.
  const RowReader r(row, columns);
  data.ID = r.int64(C::ID);
  data.node = r.int64(C::NODE);
  data.ctype = static_cast<uint8_t>(r.int16(C::TYPE));
  data.number = r.text(C::NUMBER, true);
  data.address = static_cast<uint8_t>(r.int16(C::ADDRESS));
  data.parity = static_cast<TParityBits>(r.int16(C::PARITY));
  data.databits = static_cast<TDataBits>(r.int16(C::DATABITS, dbEight));
  data.stopbits = static_cast<TStopBits>(r.int16(C::STOPBITS));
  data.boudrate = static_cast<TBaudRate>(r.int16(C::BOUDRATE, br9600));
  data.dtr = static_cast<TDTRFlowControl>(r.int16(C::DTR));
  data.rts = static_cast<TRTSFlowControl>(r.int16(C::RTS));
  data.comport = r.text(C::COMPORT);
  data.LastRead = r.dateTime(C::LASTREAD);
  data.ReadInterval = r.int32(C::READINTERVAL);
  data.LineType = r.int16(C::LINETYPE);
  data.LineID = r.int64(C::LINEID);
  data.phone = r.text(C::PHONE);
  data.rdList = r.int64(C::RDLIST);
  data.TCPIP = r.text(C::IP4ADRES);
  // Read as 32 bits because a port such as 40000 exceeds the signed 16-bit maximum of 32767.
  data.TCPIPPort = static_cast<uint16_t>(r.int32(C::IP4PORT));
  data.EType = static_cast<uint8_t>(r.int32(C::ETYPE));
  data.secondary = r.text(C::SECONDARY, true);
}

void CopyCounterData(TCounterData &destination, const TCounterData &source) {
  destination = source;
}

// With one of the three known kinds the port is not looked at, so a TCP/IP meter with an empty
// comport still has a line.
bool HasLine(const TCounterData &meter) {
  const bool knownKind = meter.LineType == ltRS232 || meter.LineType == ltModem || meter.LineType == ltTCPIP;
  return knownKind || !meter.comport.text().isEmpty();
}
