#pragma once
// EN 13757-3 type F date and time (32 bits) as sent in a data record with VIF 0x6D.

#include <QDateTime>
#include <cstdint>

// The meter's wall-clock time as a zone-free value (a QDateTime in Qt::UTC used as a plain
// container), seconds 0. A field combination that is no calendar date or clock time gives
// 2000-01-01 00:00, never an invalid object.
QDateTime DecodeTypeFDate(uint32_t value);
