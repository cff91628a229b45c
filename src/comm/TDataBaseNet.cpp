#include "TDataBaseNet.h"

#include "TCounterDB.h"
#include "TLogThread.h"

#include <QStringBuilder>
#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t StartByte = 0x68;
constexpr uint8_t HourlyStartByte = 0x69;   // how the dump marks the first hourly frame of a meter
constexpr uint8_t StopByte = 0x16;

// A request compared with a known one, A field and checksum left out.
bool sameRequest(std::span<const uint8_t> request, std::initializer_list<int> pattern) {
  if (request.size() != pattern.size())
    return false;
  size_t k = 0;
  for (int expected : pattern) {
    if (expected >= 0 && request[k] != uint8_t(expected))
      return false;
    ++k;
  }
  return true;
}

constexpr int Any = -1;

} // namespace

void TDataBaseNet::LoadDump() {
  FBDData.clear();
  FPosition = 0;
  if (!FDataBase)
    return;
  TIBSQL *q = FDataBase->SelectIBQuery(QStringLiteral("SELECT BIGDATA.BDATA FROM BIGDATA WHERE BIGDATA.CID=") %
                                       QString::number(FCID) % QStringLiteral(" AND BIGDATA.BID=") %
                                       QString::number(FBID) % QStringLiteral(" AND BIGDATA.TYPE=2;"));
  if (!q->Eof())
    FBDData = q->FieldByName(QStringLiteral("BDATA")).AsBytes();
  FDataBase->StopQuery();
}

int TDataBaseNet::Connect() {
  FPosition = FStartPosition >= 0 && FStartPosition < GetSize() ? FStartPosition : 0;
  return 0;
}

int TDataBaseNet::WriteData(std::span<const uint8_t> buffer, int count) {
  const auto request = buffer.first(size_t(std::clamp(count, 0, int(buffer.size()))));
  FSendE5 = false;
  TraceBytes(request, QString(), 2);
  struct Known {
    TCommand command;
    std::initializer_list<int> pattern;
  };
  static const Known known[] = {
      {cmLinkReset, {0x10, 0x40, Any, Any, 0x16}},
      {cmCurrent, {0x68, 0x04, 0x04, 0x68, 0x53, Any, 0x50, 0x10, Any, 0x16}},
      {cmDays, {0x68, 0x04, 0x04, 0x68, 0x53, Any, 0x50, 0x13, Any, 0x16}},
      {cmHours, {0x68, 0x04, 0x04, 0x68, 0x53, Any, 0x50, 0x14, Any, 0x16}},
  };
  for (const Known &k : known)
    if (sameRequest(request, k.pattern)) {
      FCommand = k.command;
      FSendE5 = true;
    }
  return 0;
}

int TDataBaseNet::ReadDataN(std::span<uint8_t> buffer, int already) {
  if (buffer.empty())
    return 0;
  if (FSendE5) {
    buffer[0] = 0xE5;
    return 1;
  }
  already = std::clamp(already, 0, int(buffer.size()));
  FOldRead = already;
  if (already > 0) {
    // The previous poll ended on a data byte 0x16 inside the frame: read the frame again from
    // its start and go on past that byte.
    FPosition = FStartPosition;
    const int64_t again = std::min<int64_t>(already, GetSize() - FPosition);
    std::memcpy(buffer.data(), FBDData.constData() + FPosition, size_t(again));
    FPosition += again;
    already = int(again);
  } else {
    FStartPosition = FPosition;
  }
  const int total = already + ReadData(buffer.subspan(size_t(already)));
  if (total > 0 && buffer[0] == HourlyStartByte)
    buffer[0] = StartByte;
  TraceBytes(buffer.first(size_t(total)), QStringLiteral("read port "), 1);
  TraceText(QStringLiteral("Read ") % QString::number(FPosition) % QStringLiteral(" from ") % QString::number(GetSize()));
  return total;
}

int TDataBaseNet::ReadData(std::span<uint8_t> buffer) {
  if (FPosition < GetSize() && FOldRead == 0) {
    const auto next = uint8_t(FBDData.at(FPosition));
    if ((FCommand == cmDays && next == HourlyStartByte) || (FCommand == cmHours && next == StartByte)) {
      // The archive being played back has ended: the frame belongs to the next archive.
      FPosition = FStartPosition;
      return 0;
    }
  }
  int count = 0;
  while (FPosition < GetSize() && size_t(count) < buffer.size()) {
    const auto byte = uint8_t(FBDData.at(FPosition++));
    buffer[size_t(count++)] = byte;
    if (byte == StopByte)
      break;
  }
  // Current values are the meter's first daily frame, which the daily archive then starts with.
  if (FCommand == cmCurrent)
    FPosition = FStartPosition;
  TraceBytes(buffer.first(size_t(count)), QStringLiteral("read port "), 1);
  return count;
}

int64_t TDataBaseNet::NextFrameStart(int64_t position) const {
  const auto *bytes = reinterpret_cast<const uint8_t *>(FBDData.constData());
  for (int64_t k = std::max<int64_t>(position + 1, 0); k + 3 < GetSize(); ++k)
    if ((bytes[k] == StartByte || bytes[k] == HourlyStartByte) && bytes[k + 1] == bytes[k + 2] &&
        bytes[k + 3] == StartByte)
      return k;
  return GetSize();
}
