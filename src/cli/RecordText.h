#pragma once
// One decoded record as a line of text: the table, the time stamp, NAME=value pairs of the fields
// present (raw values) and their unit codes.

#include "FieldCatalogue.h"
#include "MBusDataRecords.h"

#include <QJsonObject>
#include <QString>
#include <optional>
#include <span>

QString RecordLine(const TZRV2KRealRec &record, uint64_t fields, uint16_t tableType,
                   std::span<const uint8_t, FieldCount> units);

// The record as the database stores it and `show` prints it: {"table", "time", "values": {NAME:
// {"value": number, "unit": text}}}, every field present divided by its unit's divisors.
QJsonObject RecordJson(const TZRV2KRealRec &record, uint64_t fields, uint16_t tableType,
                       std::span<const uint8_t, FieldCount> units, uint8_t medium);
// RecordJson as one line: the table, the time stamp and NAME=value unit for each field.
QString RecordJsonLine(const QJsonObject &reading);

// What the heat calculator reader makes of an answer frame (RecordJson); none for a frame that is
// no variable-data answer.
std::optional<QJsonObject> FrameReading(std::span<const uint8_t> frame, uint16_t tableType);
// The same of variable data already parsed (the records of several telegrams joined).
QJsonObject VariableDataReading(const TDataVariable &parsed, uint16_t tableType);
