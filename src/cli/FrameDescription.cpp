#include "FrameDescription.h"

#include "MBusRecordPlace.h"
#include "MBusTypeFDate.h"
#include "TAbstructCounter.h"
#include "TMBus.h"

#include <QJsonArray>
#include <memory>

namespace {

QString hexByte(int value) {
  return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// The link-layer service a C field names (FCB and FCV bits aside).
QString serviceOf(uint8_t c) {
  switch (c) {
  case 0x40: return QStringLiteral("SND_NKE");
  case 0x53: case 0x73: return QStringLiteral("SND_UD");
  case 0x5A: case 0x7A: return QStringLiteral("REQ_UD1");
  case 0x5B: case 0x7B: return QStringLiteral("REQ_UD2");
  case 0x08: case 0x18: case 0x28: case 0x38: return QStringLiteral("RSP_UD");
  default: return {};
  }
}

// A time point as a date (type G) or date and time (type F); the raw fields when they name no
// real date. A null value for a record of another kind.
QJsonValue timePoint(const TDataRecord &record) {
  const uint8_t vif = record.drh.vib.vif & 0x7F;
  const uint8_t coding = record.drh.dib.dif & 0x0F;
  if (vif == 0x6D && coding == 4) {
    const auto raw = uint32_t(TMBus::DataIntDecode(record.data, 4));
    const QDateTime time = DecodeTypeFDate(raw);
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-ddTHH:mm")) : TypeFDateFields(raw);
  }
  if (vif == 0x6C && coding == 2) {
    const auto raw = uint16_t(TMBus::DataIntDecode(record.data, 2));
    const QDate date = DecodeTypeGDate(raw);
    return date.isValid() ? date.toString(Qt::ISODate) : TypeGDateFields(raw);
  }
  return {};
}

QJsonObject describeRecord(const TDataRecord &record) {
  const TRecordPlace place = RecordPlaceOf(record.drh.dib);
  QJsonObject json{{QStringLiteral("dif"), record.drh.dib.dif},
                   {QStringLiteral("vif"), record.drh.vib.vif},
                   {QStringLiteral("storage"), double(place.storage)},
                   {QStringLiteral("tariff"), double(place.tariff)},
                   {QStringLiteral("subunit"), double(place.subunit)},
                   {QStringLiteral("function"), QLatin1String(RecordFunctionWord(record.drh.dib.dif))},
                   {QStringLiteral("unit"), TMBus::DataRecordUnit(record)}};
  if (record.drh.vib.vif & 0x80)
    json[QStringLiteral("vife")] = record.drh.vib.firstVife;
  const QJsonValue time = timePoint(record);
  if (!time.isNull()) {
    json[QStringLiteral("value")] = time;
    return json;
  }
  const QString value = TMBus::DataRecordValue(record);
  json[QStringLiteral("value")] = value.isNull() ? QJsonValue() : QJsonValue(value.toDouble());
  return json;
}

void describeVariableData(const TMBus &frame, QJsonObject &json) {
  auto data = std::make_unique<TDataVariable>();
  frame.DataVariableParse(data.get());
  const TDataVariableHeader &h = data->header;
  json[QStringLiteral("header")] = QJsonObject{
      {QStringLiteral("id"), SerialToText(TMBus::DataBcdDecode(h.id_bcd, 4)).right(8)},
      {QStringLiteral("manufacturer"), TMBus::DecodeManufacturer(h.manufacturer[0], h.manufacturer[1])},
      {QStringLiteral("version"), h.version},
      {QStringLiteral("medium"), TMBus::DataVariableMediumLookup(h.medium)},
      {QStringLiteral("medium_code"), h.medium},
      {QStringLiteral("access"), h.access_no},
      {QStringLiteral("status"), h.status}};
  QJsonArray records;
  for (int k = 0; k < data->nrecords; ++k)
    records.append(describeRecord(data->rec[k]));
  json[QStringLiteral("records")] = records;
}

QString numberText(const QJsonValue &value) {
  return value.isString() ? value.toString() : value.isNull() ? QStringLiteral("(no number)")
                                                               : QString::number(value.toDouble(), 'g', 15);
}

} // namespace

QString ParseMeaning(int code) {
  if (code > 0)
    return QStringLiteral("%1 more bytes needed").arg(code);
  switch (code) {
  case 0: return QStringLiteral("frame complete and checked");
  case -1: return QStringLiteral("nothing received");
  case -2: return QStringLiteral("wrong length or stop byte");
  case -3: return QStringLiteral("checksum wrong");
  case -4: return QStringLiteral("unknown first byte");
  default: return QStringLiteral("unknown code");
  }
}

QString FrameKindName(int kind) {
  switch (kind) {
  case mfSingle: return QStringLiteral("single character");
  case mfShort: return QStringLiteral("short frame");
  case mfControl: return QStringLiteral("control frame");
  case mfLong: return QStringLiteral("long frame");
  default: return QStringLiteral("unknown");
  }
}

QJsonObject DescribeFrame(std::span<const uint8_t> bytes) {
  TMBus frame(0);
  const int code = frame.Parse(bytes, int(bytes.size()));
  QJsonObject json{{QStringLiteral("parse"), code}, {QStringLiteral("parse_text"), ParseMeaning(code)}};
  if (code != 0)
    return json;
  const TLongFrame &f = frame.Frame();
  json[QStringLiteral("kind")] = FrameKindName(f.typef);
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
  if (f.CIF == mciApplicationReset && f.dl > 0)
    json[QStringLiteral("reset_subcode")] = f.UD[0];
  if (f.typef == mfLong && f.CIF == mciVariableData)
    describeVariableData(frame, json);
  return json;
}

QStringList FrameDescriptionLines(const QJsonObject &frame) {
  const int code = frame.value(QStringLiteral("parse")).toInt();
  if (code != 0)
    return {QStringLiteral("not a whole frame: %1").arg(ParseMeaning(code))};
  QString head = frame.value(QStringLiteral("kind")).toString();
  if (frame.contains(QStringLiteral("c")))
    head += QStringLiteral(", C = %1").arg(hexByte(frame.value(QStringLiteral("c")).toInt()));
  if (frame.contains(QStringLiteral("service")))
    head += QLatin1Char(' ') + frame.value(QStringLiteral("service")).toString();
  if (frame.contains(QStringLiteral("a")))
    head += QStringLiteral(", A = %1").arg(frame.value(QStringLiteral("a")).toInt());
  if (frame.contains(QStringLiteral("ci")))
    head += QStringLiteral(", CI = %1").arg(hexByte(frame.value(QStringLiteral("ci")).toInt()));
  if (frame.contains(QStringLiteral("reset_subcode")))
    head += QStringLiteral(", application reset %1").arg(hexByte(frame.value(QStringLiteral("reset_subcode")).toInt()));
  QStringList lines{head};
  if (!frame.contains(QStringLiteral("header")))
    return lines;
  const QJsonObject h = frame.value(QStringLiteral("header")).toObject();
  lines << QStringLiteral("ID %1, manufacturer %2, version %3, medium %4 (%5), access %6, status %7")
               .arg(h.value(QStringLiteral("id")).toString(), h.value(QStringLiteral("manufacturer")).toString())
               .arg(h.value(QStringLiteral("version")).toInt())
               .arg(h.value(QStringLiteral("medium")).toString())
               .arg(h.value(QStringLiteral("medium_code")).toInt())
               .arg(h.value(QStringLiteral("access")).toInt())
               .arg(h.value(QStringLiteral("status")).toInt());
  int number = 0;
  for (const QJsonValue &item : frame.value(QStringLiteral("records")).toArray()) {
    const QJsonObject r = item.toObject();
    lines << QStringLiteral("%1. storage %2, tariff %3, subunit %4, %5: %6 = %7")
                 .arg(++number)
                 .arg(r.value(QStringLiteral("storage")).toInteger())
                 .arg(r.value(QStringLiteral("tariff")).toInteger())
                 .arg(r.value(QStringLiteral("subunit")).toInteger())
                 .arg(r.value(QStringLiteral("function")).toString(), r.value(QStringLiteral("unit")).toString(),
                      numberText(r.value(QStringLiteral("value"))));
  }
  return lines;
}
