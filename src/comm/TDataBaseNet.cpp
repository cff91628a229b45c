#include "TDataBaseNet.h"

#include "DumpFrames.h"
#include "MBusWire.h"
#include "TCounterDB.h"
#include "TLanguageManager.h"
#include "TLogThread.h"

#include <QStringBuilder>
#include <algorithm>
#include <cstring>

namespace {

using DumpFrames::HourlyStartByte; // how the dump marks the hourly frames of a meter
using DumpFrames::StartByte;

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
  QByteArray bytes;
  if (FDataBase) {
    SelectCursor q = FDataBase->Select(QStringLiteral("SELECT BIGDATA.BDATA FROM BIGDATA WHERE BIGDATA.CID=") %
                                       QString::number(FCID) % QStringLiteral(" AND BIGDATA.BID=") %
                                       QString::number(FBID) % QStringLiteral(" AND BIGDATA.TYPE=2;"));
    if (!q->Eof())
      bytes = q->FieldByName(QStringLiteral("BDATA")).AsBytes();
    q.Close();
  }
  UseDump(bytes);
}

void TDataBaseNet::UseDump(const QByteArray &bytes) {
  FBDData = bytes;
  FPosition = 0;
  FMeterIdent.clear();
  FSkippedFrames = 0;
  FCutAtEnd = false;
}

TLinkStatus TDataBaseNet::Connect() {
  FPosition = FStartPosition >= 0 && FStartPosition < GetSize() ? FStartPosition : 0;
  return TLinkStatus::Ok;
}

int TDataBaseNet::WriteData(std::span<const uint8_t> buffer, int count) {
  const auto request = buffer.first(size_t(std::clamp(count, 0, int(buffer.size()))));
  FSendE5 = false;
  struct Known {
    TCommand command;
    std::initializer_list<int> pattern;
  };
  static const Known known[] = {
      {cmLinkReset, {mdShortStart, mcSndNke, Any, Any, mdStop}},
      {cmCurrent, {mdLongStart, 0x04, 0x04, mdLongStart, mcSndUd, Any, mciApplicationReset, arCurrent, Any, mdStop}},
      {cmDays, {mdLongStart, 0x04, 0x04, mdLongStart, mcSndUd, Any, mciApplicationReset, arDays, Any, mdStop}},
      {cmHours, {mdLongStart, 0x04, 0x04, mdLongStart, mcSndUd, Any, mciApplicationReset, arHours, Any, mdStop}},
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
    buffer[0] = mdSingleCharacter;
    return 1;
  }
  already = std::clamp(already, 0, int(buffer.size()));
  FOldRead = already;
  if (already > 0) {
    // A further poll for the frame handed out last: the same bytes again (ReadData adds nothing,
    // as frames go out whole).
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
  TraceText(QStringLiteral("Read ") % QString::number(FPosition) % QStringLiteral(" from ") %
            QString::number(GetSize()));
  return total;
}

int TDataBaseNet::ReadData(std::span<uint8_t> buffer) {
  int count = 0;
  // Frames go out whole, so a further poll for the same frame has nothing to add.
  if (FOldRead == 0) {
    stepOverDamagedFrames();
    if (FMeterIdent.isEmpty())
      FMeterIdent = DumpFrames::MeterIdent(FBDData, FPosition);
    // An hourly pass that follows no daily pass starts behind the meter's daily frames.
    while (FCommand == cmHours && !FReplayDays && atMeterFrame(true, false)) {
      FPosition = DumpFrames::WholeFrameEnd(FBDData, FPosition);
      stepOverDamagedFrames();
    }
    FStartPosition = FPosition;
    if (FPosition < GetSize()) {
      const auto next = uint8_t(FBDData.at(FPosition));
      if ((FCommand == cmDays && next == HourlyStartByte) || (FCommand == cmHours && next == StartByte)) {
        // The archive being played back has ended: the frame belongs to the next archive.
        return 0;
      }
    }
    const int64_t end = DumpFrames::WholeFrameEnd(FBDData, FPosition);
    if (end > FPosition) {
      count = int(std::min<int64_t>(end - FPosition, int64_t(buffer.size())));
      std::memcpy(buffer.data(), FBDData.constData() + FPosition, size_t(count));
      FPosition += count;
    }
  }
  // Current values are the meter's first daily frame, which the daily archive then starts with.
  if (FCommand == cmCurrent)
    FPosition = FStartPosition;
  TraceBytes(buffer.first(size_t(count)), QStringLiteral("read port "), 1);
  return count;
}

void TDataBaseNet::stepOverDamagedFrames() {
  while (FPosition < GetSize() && DumpFrames::WholeFrameEnd(FBDData, FPosition) < 0) {
    const QString note = LanguageManager().Get(QStringLiteral("ntDumpFrameSkipped"),
                                               QStringLiteral("Пропущен повреждённый кадр дампа, смещение ")) %
                         QString::number(FPosition);
    if (FNoteSink)
      FNoteSink(note);
    else
      LogAdd(note);
    FCutAtEnd = DumpFrames::FrameCutByEnd(FBDData, FPosition);
    FPosition = DumpFrames::DamagedFrameEnd(FBDData, FPosition);
    ++FSkippedFrames;
  }
}

void TDataBaseNet::Restore(const TMark &mark) {
  FPosition = mark.position;
  FStartPosition = mark.startPosition;
  FOldRead = mark.oldRead;
  FSkippedFrames = mark.skippedFrames;
  FCutAtEnd = mark.cutAtEnd;
}

bool TDataBaseNet::atMeterFrame(bool days, bool hours) const {
  if (FPosition >= GetSize() || DumpFrames::WholeFrameEnd(FBDData, FPosition) < 0 ||
      DumpFrames::MeterIdent(FBDData, FPosition) != FMeterIdent)
    return false;
  const auto start = uint8_t(FBDData.at(FPosition));
  return (days && start == StartByte) || (hours && start == HourlyStartByte);
}

void TDataBaseNet::StepOverSkippedArchives() {
  if (FMeterIdent.isEmpty())
    FMeterIdent = DumpFrames::MeterIdent(FBDData, FPosition);
  // A damaged frame among them is stepped over as well: a run that started on it would take the
  // frames behind it for a meter of their own.
  for (stepOverDamagedFrames(); atMeterFrame(!FReplayDays, !FReplayHours); stepOverDamagedFrames())
    FPosition = DumpFrames::WholeFrameEnd(FBDData, FPosition);
}

int64_t TDataBaseNet::NextFrameStart(int64_t position) const {
  return DumpFrames::NextFrameStart(FBDData, position);
}
