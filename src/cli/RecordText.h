#pragma once
// One decoded record as a line of text: the table, the time stamp, NAME=value pairs of the fields
// present (raw values) and their unit codes.

#include "FieldCatalogue.h"

#include <QString>
#include <span>

QString RecordLine(const TZRV2KRealRec &record, uint64_t fields, uint16_t tableType,
                   std::span<const uint8_t, FieldCount> units);
