#pragma once
// EN 13757-3 type F date and time (32 bits) as sent in a data record with VIF 0x6D.

#include <QDateTime>
#include <QString>
#include <cstdint>

// The meter's wall-clock time as a zone-free value (a QDateTime in Qt::UTC used as a plain
// container), seconds 0. A field combination that is no calendar date or clock time (month 0
// or 13, day 0, hour 24, minute 60) gives an invalid object.
QDateTime DecodeTypeFDate(uint32_t value);

// The fields as the meter sent them, "yyyy-MM-dd hh:mm", also when they name no real time.
QString TypeFDateFields(uint32_t value);
