// Real telegrams of many meter makes, their reference decoding, and hand-built bad and edge
// frames: every one is parsed and decoded without reading out of bounds (run under ASan/UBSan),
// and each gets the outcome our frame and record rules give.

#include "MBusHexText.h"
#include "MBusRecordPlace.h"
#include "MBusShownValue.h"
#include "MBusValueMeaning.h"
#include "TMBus.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <iostream>

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QString FramesDir = test::mbusFramesDir();

using Bytes = std::vector<uint8_t>;

Bytes hexBytes(QByteArrayView text) {
  QByteArray bytes;
  EXPECT_TRUE(HexTextToBytes(text, bytes));
  return Bytes(bytes.begin(), bytes.end());
}

QStringList hexFiles(const QString &folder) {
  QDir dir(FramesDir + '/' + folder);
  QStringList files;
  for (const QString &name : dir.entryList({QStringLiteral("*.hex")}, QDir::Files, QDir::Name))
    files << dir.filePath(name);
  return files;
}

Bytes readHexFile(const QString &path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return hexBytes(file.readAll());
}

// What one telegram comes to: parse code, frame, decoded data; every value and dump is produced
// on the way, so that all decoding paths run over the real bytes.
struct Decoded {
  int code = 0;
  std::unique_ptr<TMBus> frame = std::make_unique<TMBus>(0);
  std::unique_ptr<TDataVariable> variable = std::make_unique<TDataVariable>();
  TDataFixed fixed;
  int fixedCode = 0;
  int variableCode = 0;
};

Decoded decode(const Bytes &wire) {
  Decoded d;
  d.code = d.frame->Parse(wire, int(wire.size()));
  if (d.code != 0 || d.frame->Frame().typef != mfLong)
    return d;
  if (d.frame->Frame().CIF == mciVariableData) {
    d.variableCode = d.frame->DataVariableParse(d.variable.get());
    for (int k = 0; k < d.variable->nrecords; ++k) {
      TMBus::DataRecordValue(d.variable->rec[k]);
      TMBus::DataRecordUnit(d.variable->rec[k]);
    }
    d.frame->DataVariablePrint(*d.variable);
    d.frame->LitleDataVariablePrint(*d.variable);
  } else if (d.frame->Frame().CIF == mciFixedData) {
    d.fixedCode = d.frame->DataFixedParse(&d.fixed);
    d.frame->DataFixedPrint(d.fixed);
  }
  return d;
}

struct ReferenceRecord {
  QString function;
  QString value;
};

// The DataRecords of a reference decoding, in telegram order.
std::vector<ReferenceRecord> referenceRecords(const QString &xmlPath) {
  QFile file(xmlPath);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << xmlPath.toStdString();
  QXmlStreamReader xml(&file);
  std::vector<ReferenceRecord> records;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement)
      continue;
    if (xml.name() == QLatin1String("DataRecord"))
      records.emplace_back();
    else if (xml.name() == QLatin1String("Function") && !records.empty())
      records.back().function = xml.readElementText();
    else if (xml.name() == QLatin1String("Value") && !records.empty())
      records.back().value = xml.readElementText().trimmed();
  }
  EXPECT_FALSE(xml.hasError()) << xmlPath.toStdString() << ": " << xml.errorString().toStdString();
  return records;
}

bool hasVendorEntry(const TDataVariable &data) {
  const uint8_t dif = data.rec[data.nrecords].drh.dib.dif;
  return dif == 0x0F || dif == 0x1F;
}

// A digit above 9 other than the sign (an F as the top digit).
bool hasNibbleAbove9(const TDataRecord &rec, int bytes) {
  for (int k = 0; k < bytes; ++k) {
    const bool signDigit = k == bytes - 1 && (rec.data[k] >> 4) == 0x0F;
    if ((rec.data[k] & 0x0F) > 9 || (!signDigit && (rec.data[k] >> 4) > 9))
      return true;
  }
  return false;
}

// The reference value a record of ours must equal, where its coding is one we turn into a number.
// Our rules differ from the reference on purpose in two places, both adjusted for here.
std::optional<double> expectedValue(const TDataRecord &rec, const ReferenceRecord &ref) {
  const int coding = rec.drh.dib.dif & 0x0F;
  const bool integer = coding >= 1 && coding <= 4;
  const bool bcd = coding >= 9 && coding <= 12;
  if (!integer && !bcd && coding != 5)
    return std::nullopt;
  // Dates (VIF 0x6C/0x6D) are shown as dates there; ours are read by the date decoder.
  if ((rec.drh.vib.vif & 0x7E) == 0x6C)
    return std::nullopt;
  // The reference shows BCD with other nibbles above 9 as hex; we use them as they are.
  if (bcd && hasNibbleAbove9(rec, coding - 8))
    return std::nullopt;
  bool ok = false;
  const double value = ref.value.toDouble(&ok);
  EXPECT_TRUE(ok) << ref.value.toStdString();
  return value;
}

} // namespace

TEST(MBusCorpus, EveryTelegramParsesAndDecodes) {
  // Two files are no frames: L = 0, and a corrupt first byte.
  const std::map<QString, int> failing = {{"invalid_length.hex", -2}, {"manual_frame1.hex", -4}};
  int telegrams = 0;
  for (const char *folder : {"test-frames", "error-frames", "unsupported-frames"}) {
    for (const QString &path : hexFiles(QString::fromLatin1(folder))) {
      SCOPED_TRACE(path.toStdString());
      const auto expected = failing.find(QFileInfo(path).fileName());
      EXPECT_EQ(decode(readHexFile(path)).code, expected == failing.end() ? 0 : expected->second);
      ++telegrams;
    }
  }
  EXPECT_EQ(telegrams, 103);
}

TEST(MBusCorpus, ValuesMatchReferenceDecoding) {
  int compared = 0;
  for (const QString &path : hexFiles(QStringLiteral("test-frames"))) {
    SCOPED_TRACE(path.toStdString());
    const Decoded d = decode(readHexFile(path));
    ASSERT_EQ(d.code, 0);
    const auto refs = referenceRecords(QString(path).replace(QLatin1String(".hex"), QLatin1String(".xml")));
    if (d.frame->Frame().CIF == mciFixedData) {
      ASSERT_EQ(refs.size(), 2u);
      EXPECT_EQ(d.fixedCode, 0);
      const bool binary = d.fixed.status & 0x80;
      const auto counter = [&](const uint8_t(&v)[5]) {
        return binary ? TMBus::DataIntDecode(v, 4) : TMBus::DataBcdDecode(v, 4);
      };
      EXPECT_EQ(counter(d.fixed.cnt1_val), refs[0].value.toInt());
      EXPECT_EQ(counter(d.fixed.cnt2_val), refs[1].value.toInt());
      compared += 2;
      continue;
    }
    ASSERT_EQ(d.frame->Frame().CIF, mciVariableData);
    const TDataVariable &data = *d.variable;
    // The reference lists the vendor data as a record of its own; we leave it uncounted.
    ASSERT_EQ(refs.size(), size_t(data.nrecords + (hasVendorEntry(data) ? 1 : 0)));
    for (int k = 0; k < data.nrecords; ++k) {
      SCOPED_TRACE(k);
      const auto expected = expectedValue(data.rec[k], refs[size_t(k)]);
      if (!expected)
        continue;
      // The reference prints reals with six decimals.
      EXPECT_NEAR(TMBus::DataRecordValue(data.rec[k]).toDouble(), *expected, std::max(5e-7, std::abs(*expected) * 1e-7))
          << refs[size_t(k)].value.toStdString();
      ++compared;
    }
  }
  EXPECT_GT(compared, 500);
}

// The numbers the reader stores are what the value's text reads as, to the last bit.
void expectNumberIsItsText(const TDataRecord &record) {
  const QString text = TMBus::DataRecordValue(record);
  const TRecordNumber number = TMBus::DataRecordNumber(record);
  SCOPED_TRACE(text.isNull() ? std::string("(null)") : text.toStdString());
  EXPECT_EQ(number.present, !text.isNull());
  EXPECT_EQ(number.integer, text.toLongLong());
  EXPECT_EQ(std::bit_cast<uint64_t>(number.real), std::bit_cast<uint64_t>(text.toDouble()));
}

TEST(MBusCorpus, NumbersOfValuesAreWhatTheirTextsReadAs) {
  int records = 0;
  for (const char *folder : {"test-frames", "error-frames", "unsupported-frames"})
    for (const QString &path : hexFiles(QString::fromLatin1(folder))) {
      SCOPED_TRACE(path.toStdString());
      const Decoded d = decode(readHexFile(path));
      for (int k = 0; k < d.variable->nrecords; ++k, ++records)
        expectNumberIsItsText(d.variable->rec[k]);
    }
  EXPECT_GT(records, 500);

  // Every coding, and the reals whose texts are no plain decimals.
  const std::vector<std::pair<uint8_t, Bytes>> values = {
      {0x00, {}},
      {0x01, {0xFF}},
      {0x02, {0xFF, 0xFF}},
      {0x03, {0x01, 0x02, 0x83}},
      {0x04, {0xFF, 0xFF, 0xFF, 0xFF}},
      {0x06, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0x07, {1, 2, 3, 4, 5, 6, 7, 0x88}},
      {0x08, {}},
      {0x0A, {0x99, 0x99}},
      {0x0C, {0x78, 0x56, 0x34, 0x12}},
      {0x0B, {0xFA, 0xFB, 0xFC}},
      {0x0E, {0x12, 0x34, 0x56, 0x78, 0x90, 0xF1}},
      {0x0D, {0x02, 0x41, 0x42}},
      {0x0F, {}},
      {0x05, {0x00, 0x00, 0xC0, 0x3F}}, // 1.5
      {0x05, {0xCD, 0xCC, 0xCC, 0x3D}}, // 0.1
      {0x05, {0x00, 0x00, 0x40, 0x40}}, // 3
      {0x05, {0xF9, 0x02, 0x15, 0x50}}, // 1e10
      {0x05, {0x01, 0x00, 0x00, 0x00}}, // the smallest denormal
      {0x05, {0x00, 0x00, 0x00, 0x80}}, // -0
      {0x05, {0x00, 0x00, 0x80, 0x7F}}, // infinity
      {0x05, {0x00, 0x00, 0x80, 0xFF}}, // minus infinity
      {0x05, {0x00, 0x00, 0xC0, 0x7F}}, // NaN
      {0x05, {0x00, 0x00, 0xC0, 0xFF}}, // NaN with the sign bit
      {0x05, {0xFF, 0xFF, 0x7F, 0x7F}}, // the largest float
  };
  for (const auto &[dif, data] : values) {
    TDataRecord record;
    record.drh.dib.dif = dif;
    std::copy(data.begin(), data.end(), record.data);
    record.data_len = int32_t(data.size());
    expectNumberIsItsText(record);
  }
}

TEST(MBusCorpus, MalformedRecordsEndTheWalk) {
  // Records cut off or over-long damage the answer.
  const std::map<QString, int> records = {
      {"premature_end_of_data1.hex", 2}, {"premature_end_of_data2.hex", 2}, {"premature_end_of_dif1.hex", 2},
      {"premature_end_of_dif2.hex", 2},  {"premature_end_of_vif1.hex", 2},  {"premature_end_of_var_vif1.hex", 3},
      {"too_long_var_vif.hex", 3},       {"too_many_dife.hex", 2},          {"too_many_vife.hex", 2},
      {"too_short_header.hex", 0},       {"svm_f22_telegram2.hex", 0}};
  for (const char *folder : {"error-frames", "unsupported-frames"}) {
    for (const QString &path : hexFiles(QString::fromLatin1(folder))) {
      const auto expected = records.find(QFileInfo(path).fileName());
      if (expected == records.end())
        continue;
      SCOPED_TRACE(path.toStdString());
      const Decoded d = decode(readHexFile(path));
      ASSERT_EQ(d.code, 0);
      // A vendor tail is whole; every other one is damaged: no records, those before kept aside.
      const bool vendorTail = expected->first.startsWith(QLatin1String("svm_"));
      EXPECT_EQ(d.variableCode, vendorTail ? 0 : -1);
      EXPECT_EQ(d.variable->nrecords, vendorTail ? expected->second : 0);
      EXPECT_EQ(d.variable->nintact, vendorTail ? 0 : expected->second);
      EXPECT_EQ(d.variable->damagedAt >= 0, !vendorTail);
    }
  }
  const Decoded shortFixed = decode(readHexFile(FramesDir + "/unsupported-frames/invalid_length2.hex"));
  EXPECT_EQ(shortFixed.fixedCode, -1);
}

TEST(MBusCorpus, CraftedFrames) {
  // Our outcome for every crafted frame: the parse code and, for variable data, the number of
  // records (-1: not decoded). The frame layer checks neither the stop byte, the second start byte
  // nor the C field, and a byte after a complete frame makes its checksum fail.
  struct Outcome {
    int code;
    int records;
  };
  const std::map<QString, Outcome> outcomes = {
      {"ok_single_record", {0, 1}},  {"L_below_3", {-2, -1}},
      {"L1_ne_L2", {-2, -1}},        {"bad_checksum", {-3, -1}},
      {"bad_stop", {-2, -1}},        {"bad_start2", {0, 1}},
      {"truncated", {4, -1}},        {"trailing_byte", {-3, -1}},
      {"bad_C_field", {0, 1}},       {"ci_7A_short_header", {0, -1}}, // CI 0x7A and 0x76 are no structure we decode
      {"ci_76_msb_first", {0, -1}},  {"ci_72_no_data", {0, -1}},      // a control frame: no user data
      {"header_only", {0, 0}},       {"fillers_only", {0, 0}},
      {"dif_last_byte", {0, 0}},     // damaged: the record before is no answer either
      {"vif_ext_last_byte", {0, 0}}, // damaged: the record before is no answer either
      {"dife_chain_to_end", {0, 0}}, // damaged: the record before is no answer either
      {"dife_10_ok", {0, 1}},        {"dife_11", {0, 0}},
      {"vife_10_ok", {0, 1}},        {"vife_11", {0, 0}},
      {"lvar_missing", {0, 0}},      {"lvar_too_long", {0, 0}},
      {"lvar_reserved_F7", {0, 0}},  {"lvar_reserved_CA", {0, 0}},
      {"lvar_bcd_C2", {0, 1}},       {"lvar_bcd_C2_then_rec", {0, 2}},
      {"lvar_binary_E3", {0, 1}},    {"plain_vif_len_128", {0, 1}},
      {"plain_vif_len_129", {0, 1}}, {"plain_vif_len_last", {0, 0}}, // damaged: the record before is no answer either
      {"mfr_0F_max_len", {0, 0}},    {"mfr_1F_max_len", {0, 0}},
      {"date_G_FFFF", {0, 1}},       {"bcd_negative", {0, 1}},
      {"fixed_short", {0, -1}},      {"wrong_direction", {0, 1}},
      {"short_frame", {0, -1}},      {"ack", {0, -1}},
  };
  QFile file(FramesDir + "/crafted-malformed.tsv");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  file.readLine(); // column titles
  size_t rows = 0;
  while (!file.atEnd()) {
    const QList<QByteArray> columns = file.readLine().split('\t');
    ASSERT_GE(columns.size(), 2);
    const QString id = QString::fromLatin1(columns[0]);
    SCOPED_TRACE(id.toStdString());
    const auto outcome = outcomes.find(id);
    ASSERT_NE(outcome, outcomes.end());
    const Decoded d = decode(hexBytes(columns[1]));
    EXPECT_EQ(d.code, outcome->second.code);
    const bool variable = d.code == 0 && d.frame->Frame().typef == mfLong && d.frame->Frame().CIF == mciVariableData;
    EXPECT_EQ(variable ? d.variable->nrecords : -1, outcome->second.records);
    ++rows;
  }
  EXPECT_EQ(rows, outcomes.size());
}

TEST(MBusCorpus, CraftedEdgeValues) {
  struct Case {
    const char *hex;
    int record;
    const char *value;
  } cases[] = {
      // 4 BCD digits in 2 bytes, then a volume that must not be misread.
      {"68 1A 1A 68 08 01 72 78 56 34 12 24 40 01 07 55 00 00 00 0D 13 C2 34 12 04 13 E8 03 00 00 7A 16", 1, "1000"},
      // The 128-character unit text is skipped and the value behind it read.
      {nullptr, 0, "5"},
      // An F as the top BCD digit is the minus sign.
      {"68 14 14 68 08 01 72 78 56 34 12 24 40 01 07 55 00 00 00 0B 61 18 00 F0 C4 16", 0, "-18"},
  };
  QFile file(FramesDir + "/crafted-malformed.tsv");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  QByteArray plain128;
  while (!file.atEnd()) {
    const QList<QByteArray> columns = file.readLine().split('\t');
    if (columns[0] == "plain_vif_len_128")
      plain128 = columns[1];
  }
  for (const Case &c : cases) {
    const QByteArray text = c.hex ? QByteArray(c.hex) : plain128;
    const Decoded d = decode(hexBytes(text));
    ASSERT_EQ(d.code, 0);
    ASSERT_GT(d.variable->nrecords, c.record);
    EXPECT_EQ(TMBus::DataRecordValue(d.variable->rec[c.record]).toStdString(), c.value);
  }
}

namespace {

// One DataRecord of a reference decoding with every field it names.
struct FullReference {
  std::map<QString, QString> fields;
  QString at(const char *name) const {
    const auto it = fields.find(QString::fromLatin1(name));
    return it == fields.end() ? QString() : it->second;
  }
};

std::vector<FullReference> fullReference(const QString &xmlPath) {
  QFile file(xmlPath);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << xmlPath.toStdString();
  QXmlStreamReader xml(&file);
  std::vector<FullReference> records;
  bool inRecord = false;
  while (!xml.atEnd()) {
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("DataRecord"))
      inRecord = false;
    if (token != QXmlStreamReader::StartElement)
      continue;
    if (xml.name() == QLatin1String("DataRecord")) {
      records.emplace_back();
      inRecord = true;
    } else if (inRecord) {
      const QString name = xml.name().toString();
      records.back().fields[name] = xml.readElementText().trimmed();
    }
  }
  return records;
}

const char *referenceFunction(uint8_t dif) {
  switch ((dif >> 4) & 3) {
  case 0: return "Instantaneous value";
  case 1: return "Maximum value";
  case 2: return "Minimum value";
  default: return "Value during error state";
  }
}

bool near(double ours, double theirs) {
  // The reference prints reals with six decimals, from single precision.
  return std::abs(ours - theirs) <= std::max(5e-7, std::abs(theirs) * 1e-7);
}

// The reference's normalised view gives durations in seconds.
double inReferenceUnits(double scaled, const QString &unit) {
  static const std::map<QString, double> seconds = {{"min", 60}, {"h", 3600}, {"d", 86400}};
  const auto it = seconds.find(unit);
  return it == seconds.end() ? scaled : scaled * it->second;
}

// Where one of our records and the two reference views of it differ, field by field; empty when
// they agree.
QStringList disagreements(const TDataRecord &rec, const FullReference &raw, const FullReference &norm) {
  QStringList out;
  const auto differ = [&out](const char *what, const QString &ours, const QString &theirs) {
    out << QStringLiteral("%1: ours %2, reference %3").arg(QLatin1String(what), ours, theirs);
  };
  if (raw.at("Function") != QLatin1String(referenceFunction(rec.drh.dib.dif)))
    differ("function", QLatin1String(referenceFunction(rec.drh.dib.dif)), raw.at("Function"));
  const TRecordPlace place = RecordPlaceOf(rec.drh.dib);
  const auto checkPlace = [&](const char *name, uint64_t ours) {
    if (!raw.at(name).isEmpty() && raw.at(name).toULongLong() != ours)
      differ(name, QString::number(ours), raw.at(name));
  };
  checkPlace("StorageNumber", place.storage);
  checkPlace("Tariff", place.tariff);
  checkPlace("Device", place.subunit);
  const TShownValue shown = ShownValueOf(rec);
  const QString theirs = raw.at("Value");
  switch (shown.kind) {
  case TShownKind::Number: {
    if (!near(shown.number, theirs.toDouble()))
      differ("value", QString::number(shown.number, 'g', 15), theirs);
    const TValueMeaning meaning = ValueMeaningOf(rec.drh.vib);
    bool numeric = false;
    const double normalised = norm.at("Value").toDouble(&numeric);
    if (meaning.measure && numeric) {
      const double scaled = inReferenceUnits(shown.number * std::pow(10.0, meaning.exponent), meaning.unit);
      if (!near(scaled, normalised))
        differ("scaled value", QString::number(scaled, 'g', 15) + ' ' + meaning.unit, norm.at("Value"));
    }
    break;
  }
  case TShownKind::Text:
  case TShownKind::Hex:
    if (QString(shown.text).remove(' ') != QString(theirs).remove(' ').toUpper() && shown.text != theirs)
      differ("value", shown.text, theirs);
    break;
  case TShownKind::Date: {
    // The reference adds the seconds to type F and midnight to type G.
    const QString rest = theirs.mid(shown.text.size());
    if (!theirs.startsWith(shown.text) || !(rest.isEmpty() || rest == ":00" || rest == "T00:00:00"))
      differ("date", shown.text, theirs);
    break;
  }
  case TShownKind::InvalidDate: differ("date", QStringLiteral("invalid (") + shown.text + ')', theirs); break;
  case TShownKind::None: differ("value", QStringLiteral("none"), theirs); break;
  }
  return out;
}

} // namespace

// Every record of every real telegram against the two reference views beside it (raw and
// normalised): place, function, raw value, scaled value, text, dates. The disagreements left are
// listed with the file and record; each is a place where the standard says otherwise.
TEST(MBusCorpus, AgreementWithReferenceDecodings) {
  int records = 0;
  int agreeing = 0;
  QStringList report;
  for (const QString &path : hexFiles(QStringLiteral("test-frames"))) {
    const QString name = QFileInfo(path).completeBaseName();
    const Decoded d = decode(readHexFile(path));
    ASSERT_EQ(d.code, 0) << name.toStdString();
    const auto raw = fullReference(QString(path).replace(QLatin1String(".hex"), QLatin1String(".xml")));
    const auto norm = fullReference(QString(path).replace(QLatin1String(".hex"), QLatin1String(".norm.xml")));
    ASSERT_EQ(raw.size(), norm.size()) << name.toStdString();
    const auto tally = [&](int index, const QStringList &differences) {
      ++records;
      if (differences.isEmpty())
        ++agreeing;
      for (const QString &difference : differences)
        report << QStringLiteral("%1 #%2 %3").arg(name).arg(index).arg(difference);
    };
    if (d.frame->Frame().CIF == mciFixedData) {
      const bool binary = d.fixed.status & 0x80;
      const uint8_t(*values[2])[5] = {&d.fixed.cnt1_val, &d.fixed.cnt2_val};
      for (int k = 0; k < 2; ++k) {
        const int ours = binary ? TMBus::DataIntDecode(*values[k], 4) : TMBus::DataBcdDecode(*values[k], 4);
        tally(k, ours == raw[size_t(k)].at("Value").toInt()
                     ? QStringList()
                     : QStringList{
                           QStringLiteral("counter: ours %1, reference %2").arg(ours).arg(raw[size_t(k)].at("Value"))});
      }
      continue;
    }
    const TDataVariable &data = *d.variable;
    ASSERT_EQ(d.variableCode, 0) << name.toStdString();
    ASSERT_EQ(raw.size(), size_t(data.nrecords + (hasVendorEntry(data) ? 1 : 0))) << name.toStdString();
    for (int k = 0; k < data.nrecords; ++k)
      tally(k, disagreements(data.rec[k], raw[size_t(k)], norm[size_t(k)]));
    if (hasVendorEntry(data)) {
      const TDataRecord &tail = data.rec[data.nrecords];
      const QString ours = QString::fromLatin1(
          QByteArray(reinterpret_cast<const char *>(tail.data), tail.data_len).toHex().toUpper());
      const QString theirs = QString(raw.back().at("Value")).remove(' ').toUpper();
      tally(data.nrecords, ours == theirs
                               ? QStringList()
                               : QStringList{QStringLiteral("vendor data: ours %1, reference %2").arg(ours, theirs)});
    }
  }
  for (const QString &line : report)
    std::cout << "  disagrees: " << line.toStdString() << '\n';
  std::cout << "  agreement: " << agreeing << " of " << records << " records\n";
  RecordProperty("agreeing", agreeing);
  RecordProperty("records", records);
  EXPECT_EQ(records, 942);
  EXPECT_GE(agreeing, 936);
}
