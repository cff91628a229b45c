/*
 * Turns the bytes of an M-Bus frame into a JSON object, and that object into lines for the
 * operator. DescribeFrame parses the bytes and adds keys as far as the frame kind and its CI
 * allow; FrameDescriptionLines works from the object alone and never sees the bytes. The keys are
 * therefore the contract between the two halves, and a missing key means the frame has no such
 * part. Frame kinds and parse results are worded in fixed English for programs and through the
 * language manager for the operator.
 */
#include "FrameDescription.h"

#include "MBusRecordPlace.h"
#include "MBusShownValue.h"
#include "MBusValueMeaning.h"
#include "TAbstructCounter.h"
#include "TLanguageManager.h"
#include "TMBus.h"

#include <QJsonArray>
#include <cmath>
#include <memory>

namespace {

// A text as JSON carries it and, under its key, as the operator reads it.
struct Wording {
  const char *english;
  const char *key;
  const char *russian;
};

// The English text bypasses the language manager, so JSON wording stays the same whatever language
// is set. It is read as Latin-1 and the Russian one as UTF-8, so the English must keep to Latin-1
// characters.
QString inWords(const Wording &wording, Audience audience) {
  if (audience == Audience::Program)
    return QString::fromLatin1(wording.english);
  return LanguageManager().Get(QString::fromLatin1(wording.key), QString::fromUtf8(wording.russian));
}

// The kinds frameKindText can translate back; a kind left out here would reach the operator under
// its English name.
constexpr int FrameKinds[] = {mfSingle, mfShort, mfControl, mfLong};

// The operator's words for a frame kind that JSON names `name`.
QString frameKindText(const QString &name) {
  // Searches backwards from the JSON name: "long frame" equals the Program name of mfLong, so the
  // operator's name of mfLong is returned. A name that matches none of the kinds comes back
  // unchanged.
  for (int kind : FrameKinds)
    if (FrameKindName(kind, Audience::Program) == name)
      return FrameKindName(kind, Audience::Operator);
  return name;
}

// Always at least two digits: 8 gives "0x08". Upper case is applied to the digits before the
// prefix is joined, so the "x" stays small.
QString hexByte(int value) {
  return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// The link-layer service a C field names (FCB and FCV bits aside).
QString serviceOf(uint8_t c) {
  // RSP_UD is matched with either, both or neither of its access demand and data flow bits. Any
  // value not listed gives an empty string, on which DescribeFrame leaves the "service" key out.
  switch (c) {
  case mcSndNke: return QStringLiteral("SND_NKE");
  case mcSndUd:
  case mcSndUd | mcFrameCountBit: return QStringLiteral("SND_UD");
  case mcReqUd1:
  case mcReqUd1 | mcFrameCountBit: return QStringLiteral("REQ_UD1");
  case mcReqUd2:
  case mcReqUd2 | mcFrameCountBit: return QStringLiteral("REQ_UD2");
  case mcRspUd:
  case mcRspUd | mcDataFlowControl:
  case mcRspUd | mcAccessDemand:
  case mcRspUd | mcAccessDemand | mcDataFlowControl: return QStringLiteral("RSP_UD");
  default: return {};
  }
}

QJsonArray byteList(const QList<uint8_t> &bytes) {
  QJsonArray list;
  for (const uint8_t b : bytes)
    list.append(b);
  return list;
}

// The value as shown: a number (raw, and scaled with its unit where it is a measure), a text,
// hex digits, a date, or an invalid date with its bytes.
void describeValue(const TDataRecord &record, QJsonObject &json) {
  const TShownValue shown = ShownValueOf(record);
  switch (shown.kind) {
  // An explicit null rather than a missing key; numberText recognises it and shows the wording for
  // "not a number".
  case TShownKind::None: json[QStringLiteral("value")] = QJsonValue(); return;
  case TShownKind::Text: json[QStringLiteral("text")] = shown.text; break;
  case TShownKind::Hex: json[QStringLiteral("hex")] = shown.text; break;
  case TShownKind::Date: json[QStringLiteral("date")] = shown.text; break;
  case TShownKind::InvalidDate: json[QStringLiteral("invalid_date")] = shown.text; break;
  case TShownKind::Number: break;
  }
  // Every other kind repeats its text under "value", so that key is present whatever the kind,
  // while the kind's own key tells how to read it.
  if (shown.kind != TShownKind::Number) {
    json[QStringLiteral("value")] = shown.text;
    return;
  }
  json[QStringLiteral("value")] = shown.number;
  const TValueMeaning meaning = ValueMeaningOf(record.drh.vib);
  // Without a measure only the raw number is given, and recordValueText takes the absence of
  // "scaled" as the sign to print it alone.
  if (!meaning.measure)
    return;
  // A raw 12345 with exponent -3 becomes 12.345 in the unit named beside it; the raw number stays
  // under "value".
  json[QStringLiteral("scaled")] = shown.number * std::pow(10.0, meaning.exponent);
  json[QStringLiteral("scaled_unit")] = meaning.unit;
  json[QStringLiteral("quantity")] = meaning.quantity;
}

QJsonObject describeRecord(const TDataRecord &record) {
  const TRecordPlace place = RecordPlaceOf(record.drh.dib);
  // Storage, tariff and subunit go in as doubles, which hold whole numbers exactly up to 2^53;
  // FrameDescriptionLines reads them back with toInteger.
  QJsonObject json{{QStringLiteral("dif"), record.drh.dib.dif},
                   {QStringLiteral("vif"), record.drh.vib.vif},
                   {QStringLiteral("storage"), double(place.storage)},
                   {QStringLiteral("tariff"), double(place.tariff)},
                   {QStringLiteral("subunit"), double(place.subunit)},
                   {QStringLiteral("function"), QLatin1String(RecordFunctionWord(record.drh.dib.dif))},
                   {QStringLiteral("unit"), TMBus::DataRecordUnit(record)}};
  if (record.drh.dib.ndife > 0)
    json[QStringLiteral("difes")] = byteList(DifeChain(record.drh.dib));
  // The top bit of a VIF says that an extension byte follows: 0xFD has it, 0x13 does not. Without
  // it firstVife has no meaning for the record, so both keys are left out.
  if (record.drh.vib.vif & 0x80) {
    json[QStringLiteral("vife")] = record.drh.vib.firstVife;
    json[QStringLiteral("vifes")] = byteList(VifeChain(record.drh.vib));
  }
  describeValue(record, json);
  return json;
}

// The caller says how many records to show, because a damaged answer may give only those read
// before the damage. The count must not exceed the records filled in data.rec. The "header" key
// written here is also what FrameDescriptionLines tests before it prints any records.
void describeRecords(const TDataVariable &data, int shown, QJsonObject &json) {
  const TDataVariableHeader &h = data.header;
  // Four BCD bytes hold eight digits, hence the last eight characters of the number's text.
  json[QStringLiteral("header")] = QJsonObject{
      {QStringLiteral("id"), SerialToText(TMBus::DataBcdDecode(h.id_bcd, 4)).right(8)},
      {QStringLiteral("manufacturer"), TMBus::DecodeManufacturer(h.manufacturer[0], h.manufacturer[1])},
      {QStringLiteral("version"), h.version},
      {QStringLiteral("medium"), TMBus::DataVariableMediumLookup(h.medium)},
      {QStringLiteral("medium_code"), h.medium},
      {QStringLiteral("access"), h.access_no},
      {QStringLiteral("status"), h.status}};
  QJsonArray records;
  for (int k = 0; k < shown; ++k)
    records.append(describeRecord(data.rec[k]));
  json[QStringLiteral("records")] = records;
}

void describeVariableData(const TMBus &frame, QJsonObject &json) {
  auto data = std::make_unique<TDataVariable>();
  // Even a damaged answer gets its header and its intact records. damagedAt counts from the start
  // of the user data, so UserDataOffset is added to give a position in the whole frame. The
  // "damaged_at" key marks the answer as unfit: decodeHex fails the run on it.
  if (frame.DataVariableParse(data.get()) != 0) {
    describeRecords(*data, data->nintact, json);
    json[QStringLiteral("damaged_at")] = data->damagedAt + TMBus::UserDataOffset;
    return;
  }
  DescribeVariableData(*data, json);
}

// The top bit of the status byte sets the coding for both counters: when set the value is binary,
// otherwise BCD. The byte 0x10 thus counts as sixteen in the first case and as ten in the second.
// Four bytes of the value are decoded.
QJsonObject describeCounter(const TDataFixed &data, const uint8_t (&value)[5], uint8_t type) {
  const bool binary = data.status & 0x80;
  return {{QStringLiteral("medium"), TMBus::DataFixedMedium(data)},
          {QStringLiteral("unit"), TMBus::DataFixedUnit(type)},
          {QStringLiteral("value"), binary ? TMBus::DataIntDecode(value, 4) : TMBus::DataBcdDecode(value, 4)}};
}

// The fixed data structure as the table output shows it.
void describeFixedData(const TMBus &frame, QJsonObject &json) {
  TDataFixed data;
  // A wrong length does not stop the description: the fields are written all the same, and the
  // length received is added as "fixed_length_wrong", which decodeHex counts as a failure.
  const bool whole = frame.DataFixedParse(&data) == 0;
  json[QStringLiteral("fixed")] = QJsonObject{
      {QStringLiteral("id"), SerialToText(TMBus::DataBcdDecode(data.id_bcd, 4)).right(8)},
      {QStringLiteral("access"), data.tx_cnt},
      {QStringLiteral("status"), data.status},
      {QStringLiteral("function"), TMBus::DataFixedFunction(data.status)},
      {QStringLiteral("counters"), QJsonArray{describeCounter(data, data.cnt1_val, data.cnt1_type),
                                              describeCounter(data, data.cnt2_val, data.cnt2_type)}}};
  if (!whole)
    json[QStringLiteral("fixed_length_wrong")] = frame.Frame().dl;
}

// Hex digits and dates arrive as strings and pass through as they are. Numbers are printed with 15
// significant digits, which hides the rounding noise of scaling: 0.30000000000000004 shows as 0.3.
QString numberText(const QJsonValue &value) {
  if (value.isNull())
    return LanguageManager().Get(QStringLiteral("clDecodeNoNumber"), QStringLiteral("(не число)"));
  return value.isString() ? value.toString() : QString::number(value.toDouble(), 'g', 15);
}

// The value column of a record line: the raw value, and the measure it stands for beside it.
QString recordValueText(const QJsonObject &r) {
  // An invalid date and a text are tested first because describeValue puts their string under
  // "value" too, where it would print without its wording or quotes.
  if (r.contains(QStringLiteral("invalid_date")))
    return LanguageManager()
        .Get(QStringLiteral("clDecodeInvalidDate"), QStringLiteral("недопустимая дата (%1)"))
        .arg(r.value(QStringLiteral("invalid_date")).toString());
  if (r.contains(QStringLiteral("text")))
    return QLatin1Char('"') + r.value(QStringLiteral("text")).toString() + QLatin1Char('"');
  QString text = numberText(r.value(QStringLiteral("value")));
  if (!r.contains(QStringLiteral("scaled")))
    return text;
  const QString unit = r.value(QStringLiteral("scaled_unit")).toString();
  // A raw 12345 scaled to 12.345 with the unit "m3" gives "12345 (12.345 m3)"; an empty unit
  // leaves no space before the bracket.
  return text + QStringLiteral(" (") + QString::number(r.value(QStringLiteral("scaled")).toDouble(), 'g', 15) +
         (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit) + QLatin1Char(')');
}

} // namespace

QString ParseMeaning(int code, Audience audience) {
  // A positive code is itself the number of bytes still missing: 3 gives "3 more bytes needed".
  // The named failures below can be reached only because their codes are not positive.
  if (code > 0)
    return inWords({"%1 more bytes needed", "clDecodeMoreBytesNeeded", "нужно ещё байт: %1"}, audience).arg(code);
  switch (code) {
  case 0: return inWords({"frame complete and checked", "clDecodeFrameComplete", "кадр целый и проверен"}, audience);
  case TMBus::ParseNothing:
    return inWords({"nothing received", "clDecodeNothingReceived", "ничего не принято"}, audience);
  case TMBus::ParseMalformed:
    return inWords({"wrong length or stop byte", "clDecodeWrongLength", "неверная длина или стоповый байт"}, audience);
  case TMBus::ParseBadChecksum:
    return inWords({"checksum wrong", "clDecodeWrongChecksum", "неверная контрольная сумма"}, audience);
  case TMBus::ParseUnknownStart:
    return inWords({"unknown first byte", "clDecodeUnknownFirstByte", "неизвестный первый байт"}, audience);
  default: return inWords({"unknown code", "clDecodeUnknownCode", "неизвестный код"}, audience);
  }
}

// The Program names are more than wording: they are stored under "kind" and compared again by
// frameKindText and asksForData, so each kind needs a name of its own.
QString FrameKindName(int kind, Audience audience) {
  switch (kind) {
  case mfSingle: return inWords({"single character", "clDecodeSingleCharacter", "одиночный символ"}, audience);
  case mfShort: return inWords({"short frame", "clDecodeShortFrame", "короткий кадр"}, audience);
  case mfControl: return inWords({"control frame", "clDecodeControlFrame", "управляющий кадр"}, audience);
  case mfLong: return inWords({"long frame", "clDecodeLongFrame", "длинный кадр"}, audience);
  default: return inWords({"unknown", "clDecodeUnknownFrameKind", "неизвестный"}, audience);
  }
}

void DescribeVariableData(const TDataVariable &data, QJsonObject &json) {
  describeRecords(data, data.nrecords, json);
  // The object may already describe another telegram: decodeTrace passes a copy of the last
  // frame's description to be overwritten with the joined answer. Header and records are replaced
  // by describeRecords, but this key is set only under a condition, so an old one would survive.
  json.remove(QStringLiteral("manufacturer_data"));
  const TDataRecord &tail = data.rec[data.nrecords];
  // The slot after the last record is looked at for a manufacturer block, which begins with DIF
  // 0x0F, or 0x1F when more records follow in the next telegram. The capacity is tested first, so
  // that the slot is not read when the records fill the array.
  if (data.nrecords < TDataVariable::RecordCapacity && (tail.drh.dib.dif == 0x0F || tail.drh.dib.dif == 0x1F))
    json[QStringLiteral("manufacturer_data")] = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(tail.data), tail.data_len).toHex(' ').toUpper());
}

QJsonObject DescribeFrame(std::span<const uint8_t> bytes) {
  TMBus frame(0);
  const int code = frame.Parse(bytes, int(bytes.size()));
  QJsonObject json{{QStringLiteral("parse"), code},
                   {QStringLiteral("parse_text"), ParseMeaning(code, Audience::Program)}};
  // A frame that does not parse carries "parse" and "parse_text" only, so readers of the object
  // must test "parse" before they look for anything else.
  if (code != 0)
    return json;
  const TLongFrame &f = frame.Frame();
  json[QStringLiteral("kind")] = FrameKindName(f.typef, Audience::Program);
  // A single character has no C or A field, and a short frame, which leaves further down, has no
  // CI; returning early keeps those keys out instead of giving them made-up values.
  if (f.typef == mfSingle)
    return json;
  json[QStringLiteral("c")] = f.CF;
  json[QStringLiteral("a")] = f.AF;
  const QString service = serviceOf(f.CF);
  if (!service.isEmpty())
    json[QStringLiteral("service")] = service;
  if (f.typef == mfShort)
    return json;
  json[QStringLiteral("ci")] = f.CIF;
  // The subcode is the first byte of user data, and a reset may come without one. The key is then
  // absent, and decodeTrace keeps the table it had.
  if (f.CIF == mciApplicationReset && f.dl > 0)
    json[QStringLiteral("reset_subcode")] = f.UD[0];
  // Control frames carry a CI but no data, so only long frames are taken apart. The CI then
  // chooses between the variable and the fixed structure; with any other CI the object ends at the
  // link fields.
  if (f.typef == mfLong && f.CIF == mciVariableData)
    describeVariableData(frame, json);
  if (f.typef == mfLong && (f.CIF == mciFixedData || f.CIF == mciFixedDataMsbFirst))
    describeFixedData(frame, json);
  return json;
}

// The offset counts from the first byte of the frame, so callers add UserDataOffset to damagedAt
// beforehand.
QString DamageText(int offset) {
  return LanguageManager()
      .Get(QStringLiteral("clDecodeRecordsDamaged"),
           QStringLiteral("кадр повреждён: записи обрываются с байта %1, ответ не годится как показания"))
      .arg(offset);
}

// The list always holds at least one line, the heading or the parse failure; decodeTrace and
// decodeDump take the first line without checking.
QStringList FrameDescriptionLines(const QJsonObject &frame) {
  const int code = frame.value(QStringLiteral("parse")).toInt();
  if (code != 0)
    return {LanguageManager()
                .Get(QStringLiteral("clDecodeNotAWholeFrame"), QStringLiteral("кадр не целый: %1"))
                .arg(ParseMeaning(code, Audience::Operator))};
  QString head = frameKindText(frame.value(QStringLiteral("kind")).toString());
  // Each part is added only if its key is there, so a short frame may end as ", C = 0x5B REQ_UD2,
  // A = 5" with no CI.
  if (frame.contains(QStringLiteral("c")))
    head += QStringLiteral(", C = %1").arg(hexByte(frame.value(QStringLiteral("c")).toInt()));
  if (frame.contains(QStringLiteral("service")))
    head += QLatin1Char(' ') + frame.value(QStringLiteral("service")).toString();
  if (frame.contains(QStringLiteral("a")))
    head += QStringLiteral(", A = %1").arg(frame.value(QStringLiteral("a")).toInt());
  if (frame.contains(QStringLiteral("ci")))
    head += QStringLiteral(", CI = %1").arg(hexByte(frame.value(QStringLiteral("ci")).toInt()));
  if (frame.contains(QStringLiteral("reset_subcode")))
    head += LanguageManager()
                .Get(QStringLiteral("clDecodeApplicationReset"), QStringLiteral(", сброс приложения %1"))
                .arg(hexByte(frame.value(QStringLiteral("reset_subcode")).toInt()));
  QStringList lines{head};
  // Only variable data brings a header; for any other frame the heading is the whole description.
  if (!frame.contains(QStringLiteral("header")))
    return lines;
  const QJsonObject h = frame.value(QStringLiteral("header")).toObject();
  lines << LanguageManager()
               .Get(QStringLiteral("clDecodeHeader"),
                    QStringLiteral("ID %1, изготовитель %2, версия %3, среда %4 (%5), доступ %6, статус %7"))
               .arg(h.value(QStringLiteral("id")).toString(), h.value(QStringLiteral("manufacturer")).toString())
               .arg(h.value(QStringLiteral("version")).toInt())
               .arg(h.value(QStringLiteral("medium")).toString())
               .arg(h.value(QStringLiteral("medium_code")).toInt())
               .arg(h.value(QStringLiteral("access")).toInt())
               .arg(h.value(QStringLiteral("status")).toInt());
  int number = 0;
  for (const QJsonValue &item : frame.value(QStringLiteral("records")).toArray()) {
    const QJsonObject r = item.toObject();
    // The three texts are passed in one arg call, which replaces their places in a single pass.
    // Passed one by one, a "%7" inside a text sent by the meter would be taken for a place to
    // fill.
    lines << LanguageManager()
                 .Get(QStringLiteral("clDecodeRecord"),
                      QStringLiteral("%1. хранение %2, тариф %3, подустройство %4, %5: %6 = %7"))
                 .arg(++number)
                 .arg(r.value(QStringLiteral("storage")).toInteger())
                 .arg(r.value(QStringLiteral("tariff")).toInteger())
                 .arg(r.value(QStringLiteral("subunit")).toInteger())
                 .arg(r.value(QStringLiteral("function")).toString(), r.value(QStringLiteral("unit")).toString(),
                      recordValueText(r));
  }
  if (frame.contains(QStringLiteral("manufacturer_data")))
    lines << LanguageManager()
                 .Get(QStringLiteral("clDecodeManufacturerData"), QStringLiteral("данные изготовителя: %1"))
                 .arg(frame.value(QStringLiteral("manufacturer_data")).toString());
  // Comes last, after the records that were read intact. A damaged frame has no manufacturer data
  // line, since describeVariableData returns before that key is set.
  if (frame.contains(QStringLiteral("damaged_at")))
    lines << DamageText(frame.value(QStringLiteral("damaged_at")).toInt());
  return lines;
}
