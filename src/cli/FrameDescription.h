#pragma once
// One M-Bus frame described field by field for `zrv2cli decode`: as a JSON object (stable keys,
// numbers as numbers) and as the text lines printed from that object.

#include "MBusDataRecords.h"

#include <QJsonObject>
#include <QStringList>
#include <cstdint>
#include <span>

// Who reads a text: other programs read JSON, whose texts stay in English whatever the
// interface language; the operator reads it in the interface language.
enum class Audience { Program, Operator };

// What a parse result code means ("frame complete and checked", "checksum wrong", ...).
QString ParseMeaning(int code, Audience audience);
// "single character", "short frame", "control frame", "long frame".
QString FrameKindName(int kind, Audience audience);

// "parse" (the parser's code) and, for a frame that parsed: its kind, C, A and CI fields, the
// request or answer the C field names, and for variable data the header and every record with
// its storage number, tariff, subunit, function, unit text and value (time points as dates).
QJsonObject DescribeFrame(std::span<const uint8_t> bytes);

// The header, the records and any manufacturer data of variable data parsed whole (one telegram,
// or the records of several joined), as DescribeFrame puts them into `json`.
void DescribeVariableData(const TDataVariable &data, QJsonObject &json);

// "records end early at byte N" for a variable-data answer whose records are damaged there.
QString DamageText(int frameOffset);

// The description as text in the interface language, one line for the frame, one for the header,
// one per record.
QStringList FrameDescriptionLines(const QJsonObject &frame);
