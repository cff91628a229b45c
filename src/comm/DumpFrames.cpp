/*
 * Walks a byte dump of long frames by position, without copying or changing it. A header check
 * feeds a length-and-stop-byte check, on which both the whole-frame test and the damaged-frame end
 * build. Positions returned are absolute offsets into the dump, so a caller can pass one back in
 * as the next position.
 */
#include "DumpFrames.h"

#include <algorithm>

namespace DumpFrames {

namespace {

// Start, two lengths, start, then L bytes (C, A, CI, data), checksum, stop.
constexpr int64_t FrameOverhead = 6;
constexpr int64_t IdentOffset = 7;
constexpr int64_t IdentSize = 4;

// Unsigned, so that a length above 127 does not turn negative where char is signed.
uint8_t at(const QByteArray &dump, int64_t k) {
  return uint8_t(dump.at(qsizetype(k)));
}

bool headerAt(const QByteArray &dump, int64_t position) {
  return position >= 0 && position + 3 < dump.size() &&
         (at(dump, position) == StartByte || at(dump, position) == HourlyStartByte) &&
         at(dump, position + 1) == at(dump, position + 2) && at(dump, position + 3) == StartByte;
}

// The end of the frame at `position` as its length field gives it, when that is inside the dump
// and carries the stop byte; -1 otherwise.
int64_t declaredEnd(const QByteArray &dump, int64_t position) {
  if (!headerAt(dump, position))
    return -1;
  // With L = 3 at position 0 the end is 9: checksum at 7, stop byte at 8.
  const int64_t end = position + at(dump, position + 1) + FrameOverhead;
  return end <= dump.size() && at(dump, end - 1) == mdStop ? end : -1;
}

} // namespace

int64_t WholeFrameEnd(const QByteArray &dump, int64_t position) {
  const int64_t end = declaredEnd(dump, position);
  // Below 3 there is no room for C, A and CI.
  if (end < 0 || at(dump, position + 1) < 3)
    return -1;
  uint8_t sum = 0;
  for (int64_t k = position + 4; k < end - 2; ++k)
    sum = uint8_t(sum + at(dump, k));
  return sum == at(dump, end - 2) ? end : -1;
}

int64_t NextFrameStart(const QByteArray &dump, int64_t position) {
  for (int64_t k = std::max<int64_t>(position + 1, 0); k + 3 < dump.size(); ++k)
    if (headerAt(dump, k))
      return k;
  return dump.size();
}

int64_t DamagedFrameEnd(const QByteArray &dump, int64_t position) {
  const int64_t end = declaredEnd(dump, position);
  // A stop byte alone may be chance inside data, so the dump's end or another header must follow.
  if (end > position && (end == dump.size() || headerAt(dump, end)))
    return end;
  return NextFrameStart(dump, position);
}

bool FrameCutByEnd(const QByteArray &dump, int64_t position) {
  const int64_t left = dump.size() - position;
  if (position < 0 || left <= 0 || (at(dump, position) != StartByte && at(dump, position) != HourlyStartByte))
    return false;
  // Each check waits until its bytes exist; a lone start byte already counts as cut off.
  if (left >= 3 && at(dump, position + 1) != at(dump, position + 2))
    return false;
  if (left >= 4 && at(dump, position + 3) != StartByte)
    return false;
  return left < 4 || position + at(dump, position + 1) + FrameOverhead > dump.size();
}

bool HoldsWholeFrame(const QByteArray &dump) {
  // Steps header by header, not by declared length, so a whole frame inside a damaged one's span
  // is still found.
  for (int64_t k = 0; k < dump.size(); k = NextFrameStart(dump, k))
    if (WholeFrameEnd(dump, k) >= 0)
      return true;
  return false;
}

QByteArray MeterIdent(const QByteArray &dump, int64_t position) {
  // L counts from offset 4, so the identification needs L of at least 7.
  if (!headerAt(dump, position) || at(dump, position + 1) < IdentOffset - 4 + IdentSize)
    return {};
  return dump.mid(qsizetype(position + IdentOffset), qsizetype(IdentSize));
}

} // namespace DumpFrames
