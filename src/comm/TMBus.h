#pragma once
// One M-Bus link-layer frame (single character, short, control or long frame), how it is built,
// packed for the line and parsed back from received bytes, plus the decoding of the user data it
// carries and readable dumps of it.

#include "LinkStatus.h"
#include "MBusDataRecords.h"
#include "MBusWire.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>

// One frame of any kind, field by field in wire order, plus the user-data length and the kind.
struct TLongFrame {
  uint8_t Start1 = 0;
  uint8_t LF1 = 0;
  uint8_t LF2 = 0;
  uint8_t Start2 = 0;
  uint8_t CF = 0;
  uint8_t AF = 0;
  uint8_t CIF = 0;
  uint8_t CS = 0;
  uint8_t Stop = 0;
  uint8_t UD[253] = {};
  uint8_t dl = 0;
  int32_t typef = 0;
};

// Frame kinds (TLongFrame::typef).
enum TMBusFrameKind : int32_t {
  mfSingle = 1,  // E5
  mfShort = 2,   // 10 C A CS 16
  mfControl = 3, // 68 03 03 68 C A CI CS 16
  mfLong = 4     // 68 L L 68 C A CI data CS 16
};

// A record's value as the numbers its decimal text reads as, taken without making the text.
struct TRecordNumber {
  bool present = false; // false where the text is null: the coding carries no number
  int64_t integer = 0;  // the text read as an integer; 0 where it is none (a fraction, an exponent)
  double real = 0;      // the text read as a double
};

// SetFlag's field selector.
enum TMBusFlag : uint8_t { mfgC = 1, mfgA = 2, mfgCI = 3 };

class TMBus {
public:
  // Largest user-data length a long frame can carry (L = dl + 3 must fit a byte).
  static constexpr int MaxUserData = 252;
  // Where a long frame's user data start in it (68 L L 68 C A CI).
  static constexpr int UserDataOffset = 7;

  explicit TMBus(int32_t FrameType);

  const TLongFrame &Frame() const { return FFrame; }
  const QStringList &OutRes() const { return FOutRes; }

  // What FramePack and Parse give where no count is given: the frame does not fit the buffer or
  // has no kind; nothing was received, the bytes are no frame (lengths, stop byte), its checksum is
  // wrong, or its first byte starts none.
  static constexpr int32_t PackNoRoom = -4;
  static constexpr int32_t PackUnknownKind = -5;
  static constexpr int32_t ParseNothing = -1;
  static constexpr int32_t ParseMalformed = -2;
  static constexpr int32_t ParseBadChecksum = -3;
  static constexpr int32_t ParseUnknownStart = -4;

  // Frame building, packing and parsing; every failure is a return code, nothing is thrown.
  void SetFlag(uint8_t flag, uint8_t flagtype);
  void SetOneByte(uint8_t data);
  void SetAnyBytes(std::span<const uint8_t> data, uint8_t count);
  void CalcChecksum();
  void CalcLength();
  int32_t FrameType() const;
  // Ok when the stored checksum is the one the fields give, else Failed.
  TLinkStatus FrameVerify();
  // The number of bytes packed, or a Pack code.
  int32_t FramePack(std::span<uint8_t> buffer, int32_t size);
  // 0 for a whole frame, the number of bytes still missing, or a Parse code.
  int32_t Parse(std::span<const uint8_t> buffer, int32_t count);

  // Splitting the user data into records and turning record data into numbers.
  // 0, or -1 when the records end early or break the structure's limits (see damagedAt).
  int32_t DataVariableParse(TDataVariable *data) const;
  // Mode 2 (CI 0x77) sends the multi-byte fields most significant byte first; they are turned
  // round so that the record reads as mode 1 does.
  int32_t DataFixedParse(TDataFixed *data) const;
  // Unsigned digits (identification numbers); a record's BCD value takes its sign nibble instead.
  static int32_t DataBcdDecode(std::span<const uint8_t> bytes, int32_t count);
  // Signed (type B) whatever the width.
  static int32_t DataIntDecode(std::span<const uint8_t> bytes, int32_t count);
  static float DataFloatDecode(std::span<const uint8_t, 4> bytes);
  // The value as decimal text; a null text when the coding carries no number (variable length,
  // special functions), so that no 0 is taken for a reading.
  static QString DataRecordDecode(const TDataRecord &drecord);
  static QString DataRecordValue(const TDataRecord &drecord);
  static TRecordNumber DataRecordNumber(const TDataRecord &drecord);
  // The unit with every VIFE that qualifies it: "Volume m m3, accumulation of positive values only".
  static QString DataRecordUnit(const TDataRecord &drecord);

  // Lookup texts.
  static QString DecodeManufacturer(uint8_t byte1, uint8_t byte2);
  static QString DataVariableMediumLookup(uint8_t medium);
  static QString DataFixedMedium(const TDataFixed &data);
  static QString DataFixedUnit(uint8_t medium_unit_byte);
  static QString DataFixedFunction(uint8_t status);
  static QString VifUnitLookup(uint8_t vif);
  // The codes of the two VIF extension tables, named by the VIFE after 0xFD or 0xFB.
  static QString VifeFdLookup(uint8_t vife);
  static QString VifeFbLookup(uint8_t vife);
  static QString UnitPrefix(int32_t exponent);

  // Readable dumps, appended line by line to OutRes.
  void DataVariableHeaderPrint(const TDataVariableHeader &header);
  void LitleDataVariablePrint(const TDataVariable &data);
  void DataVariablePrint(const TDataVariable &data);
  void DataFixedPrint(const TDataFixed &data);

private:
  // The texts the lookups of the same names give, made afresh.
  static QString ComposeVifUnit(uint8_t vif);
  static QString ComposeVifeFd(uint8_t vife);
  static QString ComposeVifeFb(uint8_t vife);
  uint8_t checksum() const;
  std::span<const uint8_t> userData() const { return {FFrame.UD, FFrame.dl}; }

  TLongFrame FFrame;
  QStringList FOutRes;
};
