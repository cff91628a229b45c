// Frame building, packing and parsing, splitting user data into records, and record values.

#include "MBusHexText.h"
#include "TMBus.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// Readable failure messages for texts.
void PrintTo(const QString &text, std::ostream *os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

using Bytes = std::vector<uint8_t>;

// Text that does not convert fails the running test but does not stop it, so the caller goes on
// with whatever bytes holds at that point.
Bytes hex(const char *text) {
  QByteArray bytes;
  EXPECT_TRUE(HexTextToBytes(text, bytes)) << text;
  return Bytes(bytes.begin(), bytes.end());
}

// A variable-data answer whose user data are a fixed 12-byte header followed by recordHex.
std::unique_ptr<TDataVariable> parseRecords(const char *recordHex) {
  // The header reads, low byte first: identification number 12345678, manufacturer 24 40, version
  // 1, medium 7, access number 0x55, then status and two signature bytes, all zero. The first
  // record therefore starts at user-data offset 12, the base for the damagedAt offsets in
  // RecordWalk.
  Bytes ud = hex("78 56 34 12 24 40 01 07 55 00 00 00");
  const Bytes records = hex(recordHex);
  ud.insert(ud.end(), records.begin(), records.end());
  TMBus frame(mfLong);
  // The count is passed as one byte, so header and records together must stay within the 252 bytes
  // that a frame can carry.
  frame.SetAnyBytes(ud, uint8_t(ud.size()));
  auto data = std::make_unique<TDataVariable>();
  frame.DataVariableParse(data.get());
  // The frame ends with this function while the data live on, so the tests rely on the parsed data
  // holding their own copy of the record bytes.
  return data;
}

} // namespace

// Expected frames can be worked out by hand. The length byte counts C, A, CI and the user data, so
// it is 03 for the control frame and 04 with one data byte. The checksum is the low byte of the
// sum of those same bytes: 53+01+50 = A4, 53+00+50+10 = B3, and 5B+05 = 60 for the short frame.
TEST(TMBusFrame, PacksEveryKind) {
  struct Case {
    int kind;
    uint8_t c, a, ci;
    Bytes ud;
    const char *wire;
  } cases[] = {
      {mfSingle, 0, 0, 0, {}, "E5"},
      {mfShort, mcReqUd2, 5, 0, {}, "10 5B 05 60 16"},
      {mfControl, mcSndUd, 1, mciApplicationReset, {}, "68 03 03 68 53 01 50 A4 16"},
      {mfLong, mcSndUd, 0, mciApplicationReset, {0x10}, "68 04 04 68 53 00 50 10 B3 16"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.wire);
    TMBus frame(c.kind);
    frame.SetFlag(c.c, mfgC);
    frame.SetFlag(c.a, mfgA);
    frame.SetFlag(c.ci, mfgCI);
    frame.SetFlag(0x99, 4); // ignored selector
    // Only the long frame has user data; the other kinds are packed with none set.
    if (!c.ud.empty())
      frame.SetAnyBytes(c.ud, uint8_t(c.ud.size()));
    uint8_t buffer[601] = {};
    const int n = frame.FramePack(buffer, 261);
    // A refused pack returns a negative code, which would make an invalid range. Clamped to 0 it
    // gives an empty frame, so the comparison fails cleanly instead.
    EXPECT_EQ(Bytes(buffer, buffer + std::max(n, 0)), hex(c.wire));
    // FrameVerify is given no bytes, so it judges the state that packing has left in the frame
    // itself.
    EXPECT_EQ(int(frame.FrameVerify()), 0);
  }
}

TEST(TMBusFrame, PackRefusesSmallBufferAndUnknownKind) {
  TMBus frame(mfLong);
  // With one data byte the long frame takes 10 bytes: four up to the second 68, then C, A, CI, the
  // data byte, checksum and stop. Size 9 is therefore one short, and 10 just fits.
  frame.SetOneByte(0x10);
  Bytes buffer(12, 0xAA);
  EXPECT_EQ(frame.FramePack(buffer, 9), -4);
  // A size larger than the buffer handed in is not believed.
  EXPECT_EQ(frame.FramePack(std::span(buffer).first(9), 261), -4);
  // The 0xAA fill shows that a refused pack writes nothing at all, not even the start of a frame.
  // This has to be checked before the successful pack below overwrites the buffer.
  EXPECT_EQ(buffer, Bytes(12, 0xAA));
  EXPECT_EQ(frame.FramePack(buffer, 10), 10);

  // A short frame needs five bytes and a single character one, so 4 and 0 are each one too few.
  // The unknown kind gets plenty of room, so that its -5 cannot be confused with the -4 for lack
  // of space.
  TMBus shortFrame(mfShort);
  EXPECT_EQ(shortFrame.FramePack(buffer, 4), -4);
  TMBus single(mfSingle);
  EXPECT_EQ(single.FramePack(buffer, 0), -4);
  TMBus unknown(7);
  EXPECT_EQ(unknown.FramePack(buffer, 12), -5);
}

// A positive code is the number of bytes still needed as far as can be told: 7 of 10 bytes give 3,
// while 68 04 gives 1, for the second length byte. Zero is a complete frame, -1 no input, -2 a
// wrong structure, length or stop byte, -3 a wrong checksum and -4 an unknown first byte. Kind and
// data length stay 0 while bytes are missing, but are already set when the checksum or the stop
// byte fails.
TEST(TMBusFrame, ParseReturnCodes) {
  struct Case {
    const char *bytes;
    int count; // -1: all bytes
    int code, typef, dl;
  } cases[] = {
      {"", -1, -1, 0, 0},
      {"68 04 04 68 53 00 50", -1, 3, 0, 0},
      {"68 04 04 68 53 00 50 10 B3 16", 4, 6, 0, 0},
      {"68 04 04 68 53 00 50 10 B3 16", -1, 0, mfLong, 1},
      {"68 04 04 68 53 00 50 10 B3 16 E5", -1, -3, mfLong, 1}, // the extra byte is taken as the stop
      {"68 04 04 68 53 00 50 10 B4 16", -1, -3, mfLong, 1},
      {"68 04", -1, 1, 0, 0},
      {"68 04 05", -1, -2, 0, 0},
      {"68 02 02 68 08 01 09 16", -1, -2, 0, 0}, // L below 3
      {"68 00 00 68 08 16", -1, -2, 0, 0},
      {"68 03 03 68 53 01 50 A4 16", -1, 0, mfControl, 0},
      {"E5", -1, 0, mfSingle, 0},
      {"E5 10 FF", -1, 0, mfSingle, 0},
      {"10 5B", -1, 3, 0, 0},
      {"10 5B 05 60 16", -1, 0, mfShort, 0},
      {"10 5B 05 60 16 E5", -1, -2, 0, 0},
      {"10 5B 05 61 16", -1, -3, mfShort, 0},
      {"10 5B 05 60 17", -1, -2, mfShort, 0}, // a wrong stop byte: the frame is not complete
      {"68 04 04 68 53 00 50 10 B3 00", -1, -2, mfLong, 1},
      {"68 03 03 68 53 01 50 A4 68", -1, -2, mfControl, 0},
      {"0D 68 04 04", -1, -4, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bytes);
    // Exactly as many bytes as received, so that reading past count trips the address sanitizer.
    const Bytes received = hex(c.bytes);
    // The case with count 4 passes only the first four bytes of a ten-byte frame, so the parser
    // must ask for the other 6.
    const int count = c.count < 0 ? int(received.size()) : c.count;
    // Each case gets a new frame, so that nothing stored by an earlier parse can satisfy the
    // expected typef and dl.
    TMBus frame(0);
    EXPECT_EQ(frame.Parse(std::span(received).first(count), count), c.code);
    EXPECT_EQ(frame.Frame().typef, c.typef);
    EXPECT_EQ(frame.Frame().dl, c.dl);
  }
}

TEST(TMBusFrame, ParseKeepsFieldsAndReceivedChecksum) {
  // Both closing bytes are wrong: the sum is 53+00+50+10 = B3, not B4, and the stop byte is not
  // 16. The result -3 shows that the checksum is judged before the stop byte.
  const Bytes wire = hex("68 04 04 68 53 00 50 10 B4 17");
  TMBus frame(0);
  ASSERT_EQ(frame.Parse(wire, 261), -3); // count beyond the buffer is cut to it
  const TLongFrame &f = frame.Frame();
  // The field keeps the checksum as received, not the computed B3.
  EXPECT_EQ(f.CS, 0xB4);
  EXPECT_EQ(f.Stop, 0x17); // stored; the checksum already failed
  EXPECT_EQ(f.CF, 0x53);
  EXPECT_EQ(f.CIF, 0x50);
  EXPECT_EQ(f.UD[0], 0x10);
}

TEST(TMBusFrame, LargestFrameRoundTripsAndLongerDataIsCut) {
  Bytes data(300);
  for (size_t k = 0; k < data.size(); ++k)
    data[k] = uint8_t(k);
  TMBus out(mfLong);
  out.SetFlag(0x08, mfgC);
  out.SetFlag(0x72, mfgCI);
  // L is one byte and also counts C, A and CI, which leaves 255 - 3 = 252 bytes for user data.
  out.SetAnyBytes(data, 255); // more than L can carry
  EXPECT_EQ(out.Frame().dl, TMBus::MaxUserData);
  // Source byte 252 is 0xFC, so copying a single byte too many would show up here as a nonzero
  // cell.
  EXPECT_EQ(out.Frame().UD[252], 0); // the last cell stays untouched

  Bytes wire(261);
  // The largest frame is 4 + 255 + 2 = 261 bytes: the start, the part counted by L, then checksum
  // and stop.
  ASSERT_EQ(out.FramePack(wire, int(wire.size())), 261);
  EXPECT_EQ(wire[1], 0xFF);
  TMBus in(0);
  ASSERT_EQ(in.Parse(wire, 261), 0);
  EXPECT_EQ(in.Frame().dl, 252);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 252, in.Frame().UD));

  TMBus few(mfLong);
  // The count is only an upper limit; when the span is shorter, its own size decides.
  few.SetAnyBytes(std::span(data).first(3), 200); // fewer bytes than count
  EXPECT_EQ(few.Frame().dl, 3);
}

// The low four bits of the first byte choose how the data are read: 1 to 4 are integers of that
// many bytes, 5 a float, 6 and 7 integers of 48 and 64 bits, 9 to C and E packed decimal digits.
// Bytes come lowest first, so E2 FF is 0xFFE2, or -30 as a signed 16-bit number. The value is the
// bare number; the power of ten in the second byte is not applied. Nibbles above 9 keep their
// weight: 1A 0B is 11*100 + 1*10 + 10 = 1120.
TEST(TMBusDecode, RecordValues) {
  struct Case {
    const char *record;
    const char *value;
  } cases[] = {
      {"04 06 10 27 00 00", "10000"},
      {"0C 13 78 56 34 12", "12345678"},
      // Integers of every width are signed (type B).
      {"01 13 80", "-128"},
      {"01 13 7F", "127"},
      {"02 2B E2 FF", "-30"}, // power, W
      {"02 13 FF 7F", "32767"},
      {"03 FD 59 BE FF FF", "-66"}, // current, mA
      {"03 13 FF FF 7F", "8388607"},
      {"04 13 FF FF FF FF", "-1"},
      // Dates, times and bit fields are patterns: their top bit is no sign.
      {"02 6C FF FF", "65535"},
      {"04 6D FF FF FF FF", "4294967295"},
      {"84 40 6D 00 00 00 80", "2147483648"},
      {"06 6D 00 00 00 00 00 80", "140737488355328"},
      {"02 FD 17 00 80", "32768"}, // error flags
      {"01 FD 1A 80", "128"},      // digital output
      {"01 FD 1B FF", "255"},      // digital input
      {"02 FD 18 FF FF", "-1"},    // the table's other codes are numbers
      {"05 13 00 00 C0 3F", "1.5"},
      {"05 13 CD CC CC 3D", "0.1"}, // shortest text that reads back as the same float
      {"09 13 99", "99"},
      {"0A 13 34 12", "1234"},
      // An F as the top digit is the minus sign at every width; other nibbles above 9 are used
      // as they are.
      {"09 61 F8", "-8"},
      {"0A 61 18 F0", "-18"},
      {"0B 61 18 00 F0", "-18"},
      {"0C 61 18 00 00 F0", "-18"},
      {"0C 13 00 00 00 F1", "-1000000"},
      {"0A 13 1A 0B", "1120"},
      {"00 13", "0"},
      {"06 13 01 00 00 00 00 00", "1"},
      {"06 13 00 10 A5 D4 E8 00", "1000000000000"},
      {"06 13 FF FF FF FF FF FF", "-1"}, // 48 and 64 bits are signed
      {"06 13 00 00 00 00 00 80", "-140737488355328"},
      {"07 13 00 00 00 00 01 00 00 00", "4294967296"},
      {"07 13 FF FF FF FF FF FF FF 7F", "9223372036854775807"},
      {"07 13 00 00 00 00 00 00 00 80", "-9223372036854775808"},
      {"0E 13 12 90 78 56 34 12", "123456789012"},
      {"0E 13 12 90 78 56 34 F2", "-23456789012"}, // an F as the top digit is the minus sign
      {"0E 13 00 00 00 00 00 00", "0"},
      {"0D 13 02 41 42", nullptr}, // variable length and special functions carry no number
      {"0D 13 C2 34 12", nullptr},
      {"3F 13 01 02 03 04 05 06 07", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.record);
    const auto data = parseRecords(c.record);
    // The assertion ends the whole test, because the line below would otherwise read an entry that
    // no record has filled.
    ASSERT_EQ(data->nrecords, 1);
    const QString value = TMBus::DataRecordValue(data->rec[0]);
    // Null, not merely empty, is the sign for a record without a number, so isNull is checked
    // rather than a comparison with an empty text.
    if (c.value)
      EXPECT_EQ(value, QString::fromLatin1(c.value));
    else
      EXPECT_TRUE(value.isNull()) << value.toStdString();
  }
}

TEST(TMBusDecode, NumberDecodersIgnoreBytesBeyondCountAndWidth) {
  // The fifth byte, 99, lies outside each expected result and would change the number if a decoder
  // read too far.
  const Bytes bytes = hex("78 56 34 12 99");
  EXPECT_EQ(TMBus::DataBcdDecode(bytes, 2), 5678);
  EXPECT_EQ(TMBus::DataBcdDecode(bytes, 5), 12345678); // eight digits at most
  EXPECT_EQ(TMBus::DataBcdDecode(std::span(bytes).first(1), 4), 78);
  EXPECT_EQ(TMBus::DataIntDecode(bytes, 3), 0x345678);
  EXPECT_EQ(TMBus::DataIntDecode(hex("E2 FF"), 2), -30);
  // Here the F counts as an ordinary digit of value 15: 15*10^7 + 18 = 150000018. The sign rule
  // belongs to DataRecordValue alone, where the same bytes give -18.
  EXPECT_EQ(TMBus::DataBcdDecode(hex("18 00 00 F0"), 4), 150000018); // an identification number has no sign
  EXPECT_EQ(TMBus::DataIntDecode(bytes, 0), 0);
  // With two bytes in the span, a count of 4 is cut to 2, and only 78 56 is read.
  EXPECT_EQ(TMBus::DataIntDecode(std::span(bytes).first(2), 4), 0x5678);
}

// What the walk over the records makes of each construct: number of records, and of the first
// record its DIF, VIF, DIFE/VIFE counts and data length.
TEST(TMBusDecode, RecordWalk) {
  struct Case {
    const char *name;
    const char *records;
    int nrecords;
    uint8_t dif, vif;
    // For variable-length data the length byte is counted too: 03 with three characters gives 4,
    // C2 with two bytes gives 3, and F0 with sixteen bytes gives 17. The text of a plain-text VIF
    // is not part of the data and is not counted.
    int ndife, nvife, dataLen;
    // Damaged records: the user-data offset of the record that breaks, and how many came whole
    // before it (kept for display; the answer itself then has no records).
    int damagedAt = -1, intact = 0;
  } cases[] = {
      {"ends exactly after a record", "04 13 E8 03 00 00", 1, 0x04, 0x13, 0, 0, 4},
      {"no records", "", 0, 0, 0, 0, 0, 0},
      {"one DIFE", "84 40 06 10 27 00 00", 1, 0x84, 0x06, 1, 0, 4},
      {"VIFE", "04 93 3C E8 03 00 00", 1, 0x04, 0x93, 0, 1, 4},
      {"10 DIFE", "84 80 80 80 80 80 80 80 80 80 00 13 E8 03 00 00", 1, 0x84, 0x13, 10, 0, 4},
      {"11 DIFE damage the answer", "84 80 80 80 80 80 80 80 80 80 80 00 13 E8 03 00 00", 0, 0, 0, 0, 0, 0, 12},
      {"10 VIFE", "04 93 80 80 80 80 80 80 80 80 80 00 E8 03 00 00", 1, 0x04, 0x93, 0, 10, 4},
      {"11 VIFE damage the answer", "04 93 80 80 80 80 80 80 80 80 80 80 00 E8 03 00 00", 0, 0, 0, 0, 0, 0, 12},
      {"fillers skipped", "2F 2F 04 13 E8 03 00 00 2F", 1, 0x04, 0x13, 0, 0, 4},
      {"vendor data first", "0F 01 02 03", 0, 0, 0, 0, 0, 0},
      {"vendor data, more follow", "04 13 E8 03 00 00 1F 01 02", 1, 0x04, 0x13, 0, 0, 4},
      {"64-bit integer", "07 13 01 02 03 04 05 06 07 08 04 13 E8 03 00 00", 2, 0x07, 0x13, 0, 0, 8},
      {"text LVAR", "0D 13 03 41 42 43 04 13 E8 03 00 00", 2, 0x0D, 0x13, 0, 0, 4},
      {"BCD LVAR C2", "0D 13 C2 34 12 04 13 E8 03 00 00", 2, 0x0D, 0x13, 0, 0, 3},
      {"negative BCD LVAR D1", "0D 13 D1 34 04 13 E8 03 00 00", 2, 0x0D, 0x13, 0, 0, 2},
      {"binary LVAR E3", "0D 13 E3 01 02 03 04 13 E8 03 00 00", 2, 0x0D, 0x13, 0, 0, 4},
      {"binary LVAR F0", "0D 13 F0 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 04 13 E8 03 00 00", 2, 0x0D, 0x13, 0,
       0, 17},
      {"reserved LVAR F7", "0D 78 F7 04 13 E8 03 00 00", 0, 0, 0, 0, 0, 0, 12},
      {"reserved LVAR CA", "0D 78 CA 04 13 E8 03 00 00", 0, 0, 0, 0, 0, 0, 12},
      {"plain-text VIF with VIFE", "02 FC 03 48 52 25 74 D4 11 04 13 E8 03 00 00", 2, 0x02, 0xFC, 0, 1, 2},
      {"plain-text VIF", "01 7C 02 41 42 05 04 13 E8 03 00 00", 2, 0x01, 0x7C, 0, 0, 1},
      // Records cut off by the end of the data damage the answer; those before them are kept aside.
      {"VIF missing", "04 13 E8 03 00 00 04", 0, 0x04, 0x13, 0, 0, 4, 18, 1},
      {"VIFE missing", "04 13 E8 03 00 00 04 93", 0, 0x04, 0x13, 0, 0, 4, 18, 1},
      {"DIFE chain to the end", "84 80 80", 0, 0, 0, 0, 0, 0, 12},
      {"data cut", "04 13 E8 03 00", 0, 0, 0, 0, 0, 0, 12},
      {"LVAR missing", "0D 78", 0, 0, 0, 0, 0, 0, 12},
      {"LVAR too long", "0D 78 BF 41 42 43", 0, 0, 0, 0, 0, 0, 12},
      {"text length missing", "04 13 E8 03 00 00 01 FC", 0, 0x04, 0x13, 0, 0, 4, 18, 1},
      {"text too long", "01 7C 05 41 42", 0, 0, 0, 0, 0, 0, 12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto data = parseRecords(c.records);
    ASSERT_EQ(data->nrecords, c.nrecords);
    EXPECT_EQ(data->damagedAt, c.damagedAt);
    // In a damaged answer nrecords is 0, yet the whole records before the break are still in rec,
    // and nintact says how many. A break at offset 18 is 12 header bytes plus one whole record of
    // 6.
    const int kept = c.damagedAt < 0 ? c.nrecords : c.intact;
    EXPECT_EQ(data->nintact, c.damagedAt < 0 ? 0 : c.intact);
    // Without a whole record there is nothing in rec[0] to compare; the vendor-data case leaves an
    // entry there that is not a record.
    if (kept == 0)
      continue;
    const TDataRecord &r = data->rec[0];
    EXPECT_EQ(r.drh.dib.dif, c.dif);
    EXPECT_EQ(r.drh.vib.vif, c.vif);
    EXPECT_EQ(r.drh.dib.ndife, c.ndife);
    EXPECT_EQ(r.drh.vib.nvife, c.nvife);
    EXPECT_EQ(r.data_len, c.dataLen);
    // The second record carries E8 03, that is 0x03E8 = 1000. It can be read only if the walk
    // stepped over the first one by exactly its length.
    if (c.nrecords == 2) { // the record after the construct is read right
      EXPECT_EQ(TMBus::DataRecordValue(data->rec[1]), QStringLiteral("1000"));
    }
  }
}

TEST(TMBusDecode, ExtensionStorage) {
  // The DIF (with its extension bit) and every DIFE that has the bit; the last DIFE is not kept.
  auto data = parseRecords("84 C0 01 86 3C 10 27 00 00");
  ASSERT_EQ(data->nrecords, 1);
  const TDataRecord &r = data->rec[0];
  // The count covers the two DIFEs, C0 and 01, but the array holds 84 and C0. Index 0 is thus the
  // DIF itself, and the count must not be taken as an index of the last DIFE.
  EXPECT_EQ(r.drh.dib.ndife, 2);
  EXPECT_EQ(r.drh.dib.dife[0], 0x84);
  EXPECT_EQ(r.drh.dib.dife[1], 0xC0);
  EXPECT_EQ(r.drh.dib.dife[2], 0);
  // The VIF side works the same way: one VIFE, 3C, is counted, while the stored byte is the VIF 86
  // that announced it.
  EXPECT_EQ(r.drh.vib.nvife, 1);
  EXPECT_EQ(r.drh.vib.vife[0], 0x86);
  EXPECT_EQ(TMBus::DataRecordValue(r), QStringLiteral("10000"));

  // Vendor data stay uncounted and keep what their array holds; data_len is the whole tail.
  data = parseRecords("0F 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
  EXPECT_EQ(data->nrecords, 0);
  // The vendor entry is placed behind the counted records, here at index 0, so code that reads it
  // must look at the DIF and not at nrecords.
  EXPECT_EQ(data->rec[0].drh.dib.dif, 0x0F);
  EXPECT_EQ(data->rec[0].data_len, 16);
  EXPECT_EQ(data->rec[0].data[12], 0x0C);
}

TEST(TMBusDecode, HeaderAndShortUserData) {
  auto data = parseRecords("");
  const TDataVariableHeader &h = data->header;
  EXPECT_EQ(TMBus::DataBcdDecode(h.id_bcd, 4), 12345678);
  // The two bytes form 0x4024, which holds three letters of five bits each: 16, 1 and 4, counted
  // from A = 1, give P, A and D.
  EXPECT_EQ(TMBus::DecodeManufacturer(h.manufacturer[0], h.manufacturer[1]), QStringLiteral("PAD"));
  EXPECT_EQ(h.version, 1);
  EXPECT_EQ(h.medium, 7);
  EXPECT_EQ(h.access_no, 0x55);

  // Fewer than 12 bytes: the header takes what is there, no records.
  TMBus frame(mfLong);
  const Bytes ud = hex("78 56 34 12 24");
  frame.SetAnyBytes(ud, uint8_t(ud.size()));
  // The same object is parsed into again. The five bytes fill the identification number and the
  // first manufacturer byte; the second one was 0x40 from the first parse and must go back to 0.
  frame.DataVariableParse(data.get());
  EXPECT_EQ(data->nrecords, 0);
  EXPECT_EQ(data->header.id_bcd[3], 0x12);
  EXPECT_EQ(data->header.manufacturer[0], 0x24);
  EXPECT_EQ(data->header.manufacturer[1], 0);
}

TEST(TMBusDecode, FullFrameOfSmallestRecords) {
  Bytes ud(TMBus::MaxUserData);
  // Each pair is a whole record: the zero already in the vector is the DIF, and only the VIF is
  // written. The 240 bytes behind the header make 120 records, so rec needs room for at least that
  // many.
  for (size_t k = 12; k + 1 < ud.size(); k += 2)
    ud[k + 1] = 0x13; // DIF 00 (no data), VIF 13
  TMBus frame(mfLong);
  frame.SetAnyBytes(ud, uint8_t(ud.size()));
  auto data = std::make_unique<TDataVariable>();
  frame.DataVariableParse(data.get());
  EXPECT_EQ(data->nrecords, 120);
}

TEST(TMBusDecode, FixedData) {
  TMBus frame(0);
  // Length 0x13 is 3 + 16 user bytes. The type bytes 69 and FE each hold a unit in their low six
  // bits, 41 for litres and 62 for "same but historic", and part of the medium in their top two.
  // Counter bytes 35 01 are decimal digits, lowest first, hence 135.
  const Bytes wire = hex("68 13 13 68 08 05 73 78 56 34 12 0A 00 69 FE 01 00 00 00 35 01 00 00 3C 16");
  ASSERT_EQ(frame.Parse(wire, int(wire.size())), 0);
  TDataFixed data;
  ASSERT_EQ(frame.DataFixedParse(&data), 0);
  frame.DataFixedPrint(data);
  EXPECT_EQ(frame.OutRes(),
            QStringList({"ID       = 12345678", "Access # = 10", "Status   = 0", "Function = Instantaneous value",
                         "Medium1  = Water", "Unit1    = l", "Counter1 = 1", "Medium2  = Water",
                         "Unit2    = same but historic", "Counter2 = 135"}));

  TMBus shortFrame(mfLong);
  // The user data start at offset 7 of the wire. Fifteen bytes are one fewer than the fixed layout
  // takes, so the parse must refuse them.
  shortFrame.SetAnyBytes(std::span(wire).subspan(7, 15), 15);
  EXPECT_EQ(shortFrame.DataFixedParse(&data), -1);
}

TEST(TMBusDecode, Lookups) {
  EXPECT_EQ(TMBus::DecodeManufacturer(0x43, 0x04), QStringLiteral("ABC"));

  // Exponents without a letter of their own either combine with k, as in 4 for "10 k", or are
  // written out as a power of ten.
  const std::pair<int, const char *> prefixes[] = {{0, ""},     {1, "10 "},   {2, "100 "}, {3, "k"},
                                                   {4, "10 k"}, {5, "100 k"}, {6, "M"},    {9, "T"},
                                                   {-3, "m"},   {-6, "my"},   {7, "10^7"}, {-2, "10^-2"}};
  for (const auto &[exponent, text] : prefixes)
    EXPECT_EQ(TMBus::UnitPrefix(exponent), QString::fromLatin1(text)) << exponent;

  // For most of these codes the low bits hold a power of ten: 0x16 is 10^(6-6) cubic metres and
  // 0x13 is 10^(3-6). The prefix m is put before the unit m3, so "mm3" here means thousandths of a
  // cubic metre, not cubic millimetres. 0x93 is 0x13 with the extension bit, which the lookup
  // ignores, but 0xFD is reported whole.
  const std::pair<uint8_t, const char *> units[] = {{0x06, "Energy kWh"},
                                                    {0x0E, "Energy MJ"},
                                                    {0x13, "Volume mm3"},
                                                    {0x93, "Volume mm3"},
                                                    {0x16, "Volume m3"},
                                                    {0x20, "On time (seconds)"},
                                                    {0x27, "Operating time (days)"},
                                                    {0x2E, "Power kW"},
                                                    {0x3E, "Volume flow m3/h"},
                                                    {0x59, "Flow temperature 10^-2deg C"},
                                                    {0x5D, "Return temperature 10^-2deg C"},
                                                    {0x61, "Temperature Difference 10^-2deg C"},
                                                    {0x65, "External Temperature 10^-2deg C"},
                                                    {0x6C, "Time Point (date)"},
                                                    {0x6D, "Time Point (time & date)"},
                                                    {0x1B, "Mass kg"},
                                                    {0x74, "Actuality duration (seconds)"},
                                                    {0x6A, "Pressure 10^-1bar"},
                                                    {0xFD, "Unknown (VIF=253)"}};
  for (const auto &[vif, text] : units)
    EXPECT_EQ(TMBus::VifUnitLookup(vif), QString::fromLatin1(text)) << int(vif);

  const std::pair<uint8_t, const char *> media[] = {
      {0, "Other"},       {4, "Heat"},           {12, "Heat"},    {11, "Cooling load meter"},
      {22, "Cold Water"}, {25, "A/D Converter"}, {15, "Unknown"}, {255, "Unknown"}};
  for (const auto &[medium, text] : media)
    EXPECT_EQ(TMBus::DataVariableMediumLookup(medium), QString::fromLatin1(text)) << int(medium);

  TDataFixed fixed;
  fixed.cnt1_type = 0xC0;
  fixed.cnt2_type = 0x80;
  EXPECT_EQ(TMBus::DataFixedMedium(fixed), QStringLiteral("H.C.A. Mode 2"));
  // 0xC5 is unit 5 with both medium bits set, so the unit lookup has to mask those bits off.
  EXPECT_EQ(TMBus::DataFixedUnit(0xC5), QStringLiteral("kWh"));
  EXPECT_EQ(TMBus::DataFixedUnit(41), QStringLiteral("l"));
  EXPECT_EQ(TMBus::DataFixedUnit(62), QStringLiteral("same but historic"));
  EXPECT_EQ(TMBus::DataFixedUnit(29), QStringLiteral("unknown"));
  EXPECT_EQ(TMBus::DataFixedFunction(0x40), QStringLiteral("Stored value"));
  // 0xBF has every bit set except 0x40, which shows that this one bit alone decides the function.
  EXPECT_EQ(TMBus::DataFixedFunction(0xBF), QStringLiteral("Instantaneous value"));
}

TEST(TMBusDump, BriefDump) {
  TMBus frame(0);
  const Bytes wire = hex("68 15 15 68 08 01 72 78 56 34 12 24 40 01 07 55 00 00 00 04 13 E8 03 00 00 52 16");
  ASSERT_EQ(frame.Parse(wire, int(wire.size())), 0);
  auto data = std::make_unique<TDataVariable>();
  frame.DataVariableParse(data.get());
  frame.LitleDataVariablePrint(*data);
  const QString dashes(36, QLatin1Char('-'));
  // The first manufacturer line shows the raw bytes in decimal, high byte first: 0x40 is 64 and
  // 0x24 is 36, giving 6436. DIF and VIF are decimal as well, so 0x13 appears as 19.
  EXPECT_EQ(frame.OutRes(),
            QStringList({"ID           = 12345678", "Manufacturer = 6436", "Manufacturer = PAD", "Version      = 1",
                         "Medium       = Water 7", "Access #     = 85", "Status       = 0", "Signature    = 0 0",
                         dashes, "DIF   = 4", "VIF   = 19", "Value = 1000", "Type  = Volume mm3", dashes}));
}

TEST(TMBusDump, VendorDataShowsOnlyKeptBytes) {
  // A stale vendor entry from an earlier parse must not show up behind a later one's records.
  auto data = parseRecords("04 13 E8 03 00 00 0F 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10");
  // This frame has no user data of its own; all it prints comes from the data passed in.
  TMBus frame(mfLong);
  frame.DataVariablePrint(*data);
  const QStringList lines = frame.OutRes();
  const qsizetype at = lines.indexOf(QStringLiteral("DEBUG: VENDOR DATA [size=17]"));
  // indexOf gives -1 when the line is absent, and mid would then start at the top of the list, so
  // the test stops here first.
  ASSERT_GE(at, 0);
  EXPECT_EQ(lines.mid(at + 1),
            QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"}));
  EXPECT_TRUE(lines.contains(QStringLiteral("Value = 1000")));

  const Bytes ud = hex("78 56 34 12 24 40 01 07 55 00 00 00 04 13 E8 03 00 00");
  TMBus later(mfLong);
  later.SetAnyBytes(ud, uint8_t(ud.size()));
  // Both parses end with one record, so a vendor entry left over from the first would stand
  // directly behind the last record, just where a current one is expected.
  later.DataVariableParse(data.get());
  later.DataVariablePrint(*data);
  EXPECT_FALSE(later.OutRes().join('\n').contains(QStringLiteral("VENDOR")));
}
