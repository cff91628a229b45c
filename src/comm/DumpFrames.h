#pragma once
// Walking the long frames of a collector dump: which frames are whole, where a damaged one ends,
// which heat calculator a frame belongs to. A dump is a plain sequence of frames 0x68 L L 0x68 ...
// CS 0x16, hourly frames marked by 0x69 in place of their first start byte.

#include "MBusWire.h"

#include <QByteArray>
#include <cstdint>

namespace DumpFrames {

constexpr uint8_t StartByte = mdLongStart;
constexpr uint8_t HourlyStartByte = 0x69;

// Where the frame at `position` ends when it is whole (header, length, checksum, stop byte); -1
// otherwise.
int64_t WholeFrameEnd(const QByteArray &dump, int64_t position);

// Where the next frame header (0x68 or 0x69, two equal lengths, 0x68) after `position` begins;
// the dump's size when none follows.
int64_t NextFrameStart(const QByteArray &dump, int64_t position);

// Where the bytes that do not form a whole frame at `position` end: after the frame's own length
// when its header, stop byte and what follows are plausible, else at the next frame header.
int64_t DamagedFrameEnd(const QByteArray &dump, int64_t position);

// True when the bytes from `position` to the dump's end are the beginning of a frame that the end
// cuts off (as when a transfer is stopped).
bool FrameCutByEnd(const QByteArray &dump, int64_t position);

// True when the dump holds at least one whole frame.
bool HoldsWholeFrame(const QByteArray &dump);

// The identification number bytes of the variable data header of the frame at `position` (empty
// when the frame is too short to carry one): frames of one heat calculator share them.
QByteArray MeterIdent(const QByteArray &dump, int64_t position);

} // namespace DumpFrames
