#include "TCounterData.h"

#include "TIBSQL.h"

namespace {

class RowReader {
public:
  explicit RowReader(const TIBSQL &row) : m_row(row) {}

  int64_t int64(const char *column, int64_t fallback = 0) const {
    const int index = m_row.FieldIndex(QLatin1String(column));
    return index < 0 ? fallback : m_row.Field(index).AsInt64();
  }
  int16_t int16(const char *column, int16_t fallback = 0) const {
    const int index = m_row.FieldIndex(QLatin1String(column));
    return index < 0 ? fallback : m_row.Field(index).AsShort();
  }
  int32_t int32(const char *column) const {
    const int index = m_row.FieldIndex(QLatin1String(column));
    return index < 0 ? 0 : m_row.Field(index).AsInteger();
  }
  QString text(const char *column, bool trimmed = false) const {
    const int index = m_row.FieldIndex(QLatin1String(column));
    if (index < 0)
      return {};
    return trimmed ? m_row.Field(index).AsTrimString() : m_row.Field(index).AsString();
  }
  QDateTime dateTime(const char *column) const {
    const int index = m_row.FieldIndex(QLatin1String(column));
    return index < 0 ? ZeroDateTime() : m_row.Field(index).AsDateTime();
  }

private:
  const TIBSQL &m_row;
};

} // namespace

void ReadCounterData(TCounterData &data, const TIBSQL &row) {
  const RowReader r(row);
  data.ID = r.int64("ID");
  data.node = r.int64("NODE");
  data.ctype = static_cast<uint8_t>(r.int16("TYPE"));
  data.number = r.text("NUMBER", true);
  data.address = static_cast<uint8_t>(r.int16("ADDRESS"));
  data.parity = static_cast<TParityBits>(r.int16("PARITY"));
  data.databits = static_cast<TDataBits>(r.int16("DATABITS", dbEight));
  data.stopbits = static_cast<TStopBits>(r.int16("STOPBITS"));
  data.boudrate = static_cast<TBaudRate>(r.int16("BOUDRATE", br9600));
  data.dtr = static_cast<TDTRFlowControl>(r.int16("DTR"));
  data.rts = static_cast<TRTSFlowControl>(r.int16("RTS"));
  data.comport = r.text("COMPORT");
  data.LastRead = r.dateTime("LASTREAD");
  data.ReadInterval = r.int32("READINTERVAL");
  data.LineType = r.int16("LINETYPE");
  data.LineID = r.int64("LINEID");
  data.phone = r.text("PHONE");
  data.rdList = r.int64("RDLIST");
  data.TCPIP = r.text("IP4ADRES");
  data.TCPIPPort = static_cast<uint16_t>(r.int32("IP4PORT"));
  data.EType = static_cast<uint8_t>(r.int32("ETYPE"));
}

void CopyCounterData(TCounterData &destination, const TCounterData &source) {
  destination = source;
}

bool HasLine(const TCounterData &meter) {
  const bool knownKind = meter.LineType == ltRS232 || meter.LineType == ltModem || meter.LineType == ltTCPIP;
  return knownKind || !meter.comport.text().isEmpty();
}
