#pragma once
// EN 13757-3 dates as sent in data records: type F date and time (32 bits, VIF 0x6D), type G date
// (16 bits, VIF 0x6C) and type I date and time with seconds (48 bits, VIF 0x6D).
//
// Years: type F carries two century bits (hour byte bits 5-6, counted from 1900); where they are
// 0, as from meters that send none, the two-digit year is read in the usual window, 00-80 as
// 2000-2080 and 81-99 as 1981-1999. Types G and I have no century bits and use the window alone.
// A year field above 99 names no year.

#include <QDateTime>
#include <QString>
#include <cstdint>

// The meter's wall-clock time as a zone-free value (a QDateTime in Qt::UTC used as a plain
// container), seconds 0. A field combination that is no calendar date or clock time (month 0
// or 13, day 0, hour 24, minute 60, year field 100) or the time-invalid bit (7) gives an invalid
// object.
QDateTime DecodeTypeFDate(uint32_t value);

// The fields as the meter sent them, "yyyy-MM-dd hh:mm", also when they name no real time.
QString TypeFDateFields(uint32_t value);

// A type G date: day bits 0-4, month bits 8-11, year bits 5-7 and 12-15 (the high part shifted
// up by three). Invalid for fields that name no date.
QDate DecodeTypeGDate(uint16_t value);

// A type I date and time: second bits 0-5, minute 8-13, hour 16-20, day 24-28, month 32-35,
// year bits 29-31 and 36-39. Invalid for fields that name no real time.
QDateTime DecodeTypeIDate(uint64_t value);
