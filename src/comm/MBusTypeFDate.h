#pragma once
// EN 13757-3 type F date and time (32 bits) as sent in a data record with VIF 0x6D, and type G
// date (16 bits, VIF 0x6C).

#include <QDateTime>
#include <QString>
#include <cstdint>

// The meter's wall-clock time as a zone-free value (a QDateTime in Qt::UTC used as a plain
// container), seconds 0. A field combination that is no calendar date or clock time (month 0
// or 13, day 0, hour 24, minute 60) gives an invalid object.
QDateTime DecodeTypeFDate(uint32_t value);

// The fields as the meter sent them, "yyyy-MM-dd hh:mm", also when they name no real time.
QString TypeFDateFields(uint32_t value);

// A type G date: day bits 0-4, month bits 8-11, year 2000 + bits 5-7 and 12-15 (the high part
// shifted up by three). Invalid for a day or month that names no date.
QDate DecodeTypeGDate(uint16_t value);

// The type G fields as the meter sent them, "yyyy-MM-dd".
QString TypeGDateFields(uint16_t value);
