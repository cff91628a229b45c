#include "TMBus.h"

#include <algorithm>

TMBus::TMBus(int32_t FrameType) {
  FFrame.typef = FrameType;
  switch (FrameType) {
  case mfSingle: FFrame.Start1 = mdSingleCharacter; break;
  case mfShort:
    FFrame.Start1 = mdShortStart;
    FFrame.Stop = mdStop;
    break;
  case mfControl:
    FFrame.Start1 = FFrame.Start2 = mdLongStart;
    FFrame.LF1 = FFrame.LF2 = 3;
    FFrame.Stop = mdStop;
    break;
  case mfLong:
    FFrame.Start1 = FFrame.Start2 = mdLongStart;
    FFrame.Stop = mdStop;
    break;
  default: break;
  }
}

void TMBus::SetFlag(uint8_t flag, uint8_t flagtype) {
  switch (flagtype) {
  case mfgC: FFrame.CF = flag; break;
  case mfgA: FFrame.AF = flag; break;
  case mfgCI: FFrame.CIF = flag; break;
  default: break;
  }
}

void TMBus::SetOneByte(uint8_t data) {
  FFrame.UD[0] = data;
  FFrame.dl = 1;
}

void TMBus::SetAnyBytes(std::span<const uint8_t> data, uint8_t count) {
  // A count beyond what the caller holds or beyond what L can express is cut, so that neither the
  // source is over-read nor a frame built whose L field would wrap.
  const size_t n = std::min({size_t(count), data.size(), size_t(MaxUserData)});
  std::copy_n(data.begin(), n, FFrame.UD);
  FFrame.dl = uint8_t(n);
}

uint8_t TMBus::checksum() const {
  unsigned sum = 0;
  switch (FFrame.typef) {
  case mfShort: sum = FFrame.CF + FFrame.AF; break;
  case mfControl:
  case mfLong:
    sum = FFrame.CF + FFrame.AF + FFrame.CIF;
    for (uint8_t b : userData())
      sum += b;
    break;
  default: break;
  }
  return uint8_t(sum);
}

void TMBus::CalcChecksum() {
  FFrame.CS = checksum();
}

void TMBus::CalcLength() {
  uint8_t l = 0;
  if (FFrame.typef == mfControl)
    l = 3;
  else if (FFrame.typef == mfLong)
    l = uint8_t(FFrame.dl + 3);
  FFrame.LF1 = FFrame.LF2 = l;
}

int32_t TMBus::FrameType() const {
  return FFrame.typef;
}

TLinkStatus TMBus::FrameVerify() {
  return checksum() == FFrame.CS ? TLinkStatus::Ok : TLinkStatus::Failed;
}

int32_t TMBus::FramePack(std::span<uint8_t> buffer, int32_t size) {
  CalcLength();
  CalcChecksum();
  // Never write past the buffer actually handed in, whatever size claims.
  const int32_t room = int32_t(std::min<size_t>(std::max(size, 0), buffer.size()));
  const TLongFrame &f = FFrame;
  switch (f.typef) {
  case mfSingle:
    if (room < 1)
      return PackNoRoom;
    buffer[0] = f.Start1;
    return 1;
  case mfShort: {
    if (room < 5)
      return PackNoRoom;
    const uint8_t bytes[] = {f.Start1, f.CF, f.AF, f.CS, f.Stop};
    std::copy(std::begin(bytes), std::end(bytes), buffer.begin());
    return 5;
  }
  case mfControl:
  case mfLong: {
    const int32_t dl = f.typef == mfLong ? f.dl : 0;
    if (room < dl + 9)
      return PackNoRoom;
    const uint8_t head[] = {f.Start1, f.LF1, f.LF2, f.Start2, f.CF, f.AF, f.CIF};
    auto out = std::copy(std::begin(head), std::end(head), buffer.begin());
    out = std::copy_n(f.UD, dl, out);
    *out++ = f.CS;
    *out = f.Stop;
    return dl + 9;
  }
  default: return PackUnknownKind;
  }
}

int32_t TMBus::Parse(std::span<const uint8_t> buffer, int32_t count) {
  // Nothing beyond the count bytes received (nor beyond the buffer itself) is ever looked at.
  const int32_t n = int32_t(std::min<size_t>(std::max(count, 0), buffer.size()));
  if (n < 1)
    return ParseNothing;
  TLongFrame &f = FFrame;
  switch (buffer[0]) {
  case mdShortStart:
    if (n < 5)
      return 5 - n;
    if (n > 5)
      return ParseMalformed;
    f.Start1 = buffer[0];
    f.CF = buffer[1];
    f.AF = buffer[2];
    f.CS = buffer[3];
    f.Stop = buffer[4];
    f.typef = mfShort;
    break;
  case mdLongStart: {
    if (n < 3)
      return 3 - n;
    f.Start1 = buffer[0];
    f.LF1 = buffer[1];
    f.LF2 = buffer[2];
    if (f.LF1 != f.LF2)
      return ParseMalformed;
    const int32_t l = f.LF1;
    // C, A and CI are part of L; anything shorter is no frame, and its user-data length would be
    // negative.
    if (l < 3)
      return ParseMalformed;
    if (n < l + 6)
      return l + 6 - n;
    f.Start2 = buffer[3];
    f.CF = buffer[4];
    f.AF = buffer[5];
    f.CIF = buffer[6];
    f.dl = uint8_t(l - 3);
    std::copy_n(buffer.begin() + 7, f.dl, f.UD);
    f.CS = buffer[n - 2];
    f.Stop = buffer[n - 1];
    f.typef = f.dl == 0 ? mfControl : mfLong;
    break;
  }
  case mdSingleCharacter:
    f.Start1 = mdSingleCharacter;
    f.typef = mfSingle;
    return 0;
  default: return ParseUnknownStart;
  }
  if (FrameVerify() != TLinkStatus::Ok)
    return ParseBadChecksum;
  // A frame that does not end in its stop character is cut or shifted, whatever its checksum says.
  return f.Stop == mdStop ? 0 : ParseMalformed;
}
