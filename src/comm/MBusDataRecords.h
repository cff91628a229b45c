#pragma once
// The EN 13757-3 data structures as the decoder fills them: plain records with fixed-size arrays,
// so a parse never touches the heap and a record can be copied between threads as it is.

#include <cstdint>

struct TDataInformationBlock {
  uint8_t dif = 0;
  // The DIF (when it has the extension bit) followed by every DIFE that has it; the last DIFE of
  // the chain is not kept. The reader's channel rule reads entries 1 and on.
  uint8_t dife[11] = {};
  int32_t ndife = 0; // number of DIFEs
  // The DIFE that ends the chain (0 without DIFEs), which the array above drops: it carries the
  // top bits of the storage number, tariff and subunit.
  uint8_t lastDife = 0;
};

// Most bytes one record's field can hold: the user data less the header and one DIF (a vendor
// tail right behind the header).
constexpr int RecordFieldCapacity = 252 - 12 - 1;

struct TValueInformationBlock {
  uint8_t vif = 0;
  uint8_t vife[11] = {}; // stored as dife is
  int32_t nvife = 0;
  // The byte right after a VIF with the extension bit (0 otherwise): for the extension tables
  // (0xFB, 0xFD) it holds the actual unit code, which the chain above drops when it is the last.
  uint8_t firstVife = 0;
  uint8_t lastVife = 0; // the VIFE that ends the chain (0 without VIFEs), dropped by vife
  // The unit of a plain-text VIF (0x7C/0xFC) in reading order (it is sent last character first).
  char unitText[RecordFieldCapacity] = {};
  int32_t unitTextLength = 0;
};

struct TDataRecordHeader {
  TDataInformationBlock dib;
  TValueInformationBlock vib;
};

struct TDataRecord {
  static constexpr int DataCapacity = RecordFieldCapacity;

  TDataRecordHeader drh;
  // The data field as on the wire, first byte first, whole: variable-length texts and vendor data
  // included.
  uint8_t data[DataCapacity] = {};
  int32_t data_len = 0;
};

// The 12-byte data header of a variable data structure.
struct TDataVariableHeader {
  uint8_t id_bcd[5] = {};       // 4 used: identification number, BCD, least significant first
  uint8_t manufacturer[3] = {}; // 2 used
  uint8_t version = 0;
  uint8_t medium = 0;
  uint8_t access_no = 0;
  uint8_t status = 0;
  uint8_t signature[3] = {}; // 2 used
};

struct TDataVariable {
  static constexpr int RecordCapacity = 129;

  TDataVariableHeader header;
  TDataRecord rec[RecordCapacity];
  int32_t nrecords = 0;
  // Kept for the record's shape; the decoder does not fill them.
  uint8_t data[12] = {};
  int32_t data_len = 0;
  uint8_t mdh = 0;
  const uint8_t *mfg_data = nullptr;
  int32_t mfg_data_len = 0;
  // Where the records end early: the user-data offset of the record (or header) that is cut off
  // or breaks the structure's limits; -1 for records that run whole to the end. A damaged answer
  // has nrecords 0, so that nothing of it passes for a reading; the records before the damage stay
  // in rec, nintact of them, for a readable account.
  int32_t damagedAt = -1;
  int32_t nintact = 0;
};
using PDataVariable = TDataVariable *;

// The 16-byte fixed data structure (CI 0x73).
struct TDataFixed {
  uint8_t id_bcd[5] = {}; // 4 used
  uint8_t tx_cnt = 0;     // access number
  uint8_t status = 0;
  uint8_t cnt1_type = 0; // medium/unit byte of counter 1
  uint8_t cnt2_type = 0;
  uint8_t cnt1_val[5] = {}; // 4 used
  uint8_t cnt2_val[5] = {};
};
using PDataFixed = TDataFixed *;

struct TFrameData {
  TDataVariable data_var;
  TDataFixed data_fix;
  int32_t typeF = 0; // 1 fixed, 2 variable
};
