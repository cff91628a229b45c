#pragma once
// A data collector's memory as it comes over the line: for each heat calculator its daily archive
// frames (start byte 0x68), then its hourly archive frames, whose first start byte is stored as
// 0x69; then the next calculator. The frames are the telegrams a live meter sends.

#include "MeterConfig.h"

#include <QByteArray>

// `meters` calculators made from `first`: serial numbers first.number, first.number + 1, ...;
// each with first.days daily and first.hours hourly records counted back from first.start. The
// access numbers count on across the dump from 0x16, so the first frame already carries a data
// byte equal to the stop byte, as real dumps now and then do.
QByteArray buildCollectorDump(const MeterConfig &first, int meters);
