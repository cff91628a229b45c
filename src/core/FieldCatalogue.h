#pragma once
// The shared vocabulary of stored readings: table types, the 48 catalogue fields with their
// field-set masks, and the unit codes with their divisors.

#include "Enumerations.h"
#include "TZRV2KRealRec.h"

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

// Table types of records and stored rows.
enum TTableType : uint16_t { tblCurrent = 1, tblDays = 2, tblHours = 3 };

// The reading table of a table type; empty for an unknown type.
constexpr std::string_view ReadingTableName(uint16_t tableType) {
  switch (tableType) {
  case tblCurrent: return "ZRV2REALDATA";
  case tblDays: return "ZRV2DAYSDATA";
  case tblHours: return "ZRV2HOURSDATA";
  default: return {};
  }
}

// How a field's value is stored: the time stamp as date text; a real divided by its unit divisor;
// integers as they come. TSUM has no form: it is never delivered and nothing is stored for it.
enum class TValueForm : uint8_t { Date, Real, UInt16, Int32, None };

// The record field behind a catalogue entry, by type.
using TRecordField = std::variant<QDateTime TZRV2KRealRec::*, double TZRV2KRealRec::*, uint16_t TZRV2KRealRec::*,
                                  int32_t TZRV2KRealRec::*>;

struct TFieldEntry {
  uint64_t mask;
  std::string_view column;
  TRecordField field;
  TValueForm form;
};

constexpr int FieldCount = 48;

// Entry k has the mask 2^k.
inline constexpr std::array<TFieldEntry, FieldCount> FieldCatalogue = {
    TFieldEntry{1ull << 0, "DT", &TZRV2KRealRec::DandT, TValueForm::Date},
    TFieldEntry{1ull << 1, "E1", &TZRV2KRealRec::E1, TValueForm::Real},
    TFieldEntry{1ull << 2, "E2", &TZRV2KRealRec::E2, TValueForm::Real},
    TFieldEntry{1ull << 3, "E3", &TZRV2KRealRec::E3, TValueForm::Real},
    TFieldEntry{1ull << 4, "V1", &TZRV2KRealRec::V1, TValueForm::Real},
    TFieldEntry{1ull << 5, "V2", &TZRV2KRealRec::V2, TValueForm::Real},
    TFieldEntry{1ull << 6, "SUBV2", &TZRV2KRealRec::SUBV2, TValueForm::Real},
    TFieldEntry{1ull << 7, "V3", &TZRV2KRealRec::V3, TValueForm::Real},
    TFieldEntry{1ull << 8, "V4", &TZRV2KRealRec::V4, TValueForm::Real},
    TFieldEntry{1ull << 9, "V5", &TZRV2KRealRec::V5, TValueForm::Real},
    TFieldEntry{1ull << 10, "P1", &TZRV2KRealRec::P1, TValueForm::Real},
    TFieldEntry{1ull << 11, "P2", &TZRV2KRealRec::P2, TValueForm::Real},
    TFieldEntry{1ull << 12, "P3", &TZRV2KRealRec::P3, TValueForm::Real},
    TFieldEntry{1ull << 13, "Q1", &TZRV2KRealRec::Q1, TValueForm::Real},
    TFieldEntry{1ull << 14, "Q2", &TZRV2KRealRec::Q2, TValueForm::Real},
    TFieldEntry{1ull << 15, "Q3", &TZRV2KRealRec::Q3, TValueForm::Real},
    TFieldEntry{1ull << 16, "Q4", &TZRV2KRealRec::Q4, TValueForm::Real},
    TFieldEntry{1ull << 17, "Q5", &TZRV2KRealRec::Q5, TValueForm::Real},
    TFieldEntry{1ull << 18, "T1", &TZRV2KRealRec::T1, TValueForm::Real},
    TFieldEntry{1ull << 19, "T2", &TZRV2KRealRec::T2, TValueForm::Real},
    TFieldEntry{1ull << 20, "T3", &TZRV2KRealRec::T3, TValueForm::Real},
    TFieldEntry{1ull << 21, "T4", &TZRV2KRealRec::T4, TValueForm::Real},
    TFieldEntry{1ull << 22, "T5", &TZRV2KRealRec::T5, TValueForm::Real},
    TFieldEntry{1ull << 23, "PP1", &TZRV2KRealRec::pp1, TValueForm::Real},
    TFieldEntry{1ull << 24, "PP2", &TZRV2KRealRec::pp2, TValueForm::Real},
    TFieldEntry{1ull << 25, "PP3", &TZRV2KRealRec::pp3, TValueForm::Real},
    TFieldEntry{1ull << 26, "PP4", &TZRV2KRealRec::pp4, TValueForm::Real},
    TFieldEntry{1ull << 27, "PP5", &TZRV2KRealRec::pp5, TValueForm::Real},
    TFieldEntry{1ull << 28, "ERROR1", &TZRV2KRealRec::Error1, TValueForm::UInt16},
    TFieldEntry{1ull << 29, "ERROR2", &TZRV2KRealRec::Error2, TValueForm::UInt16},
    TFieldEntry{1ull << 30, "ERROR3", &TZRV2KRealRec::Error3, TValueForm::UInt16},
    TFieldEntry{1ull << 31, "TON", &TZRV2KRealRec::Ton, TValueForm::Int32},
    TFieldEntry{1ull << 32, "TRUN", &TZRV2KRealRec::Trun, TValueForm::Int32},
    TFieldEntry{1ull << 33, "TRUN1", &TZRV2KRealRec::T1run, TValueForm::Int32},
    TFieldEntry{1ull << 34, "TRUN2", &TZRV2KRealRec::T2run, TValueForm::Int32},
    TFieldEntry{1ull << 35, "TSUM", &TZRV2KRealRec::TSUM, TValueForm::None},
    TFieldEntry{1ull << 36, "TSUM1", &TZRV2KRealRec::TSUM1, TValueForm::Int32},
    TFieldEntry{1ull << 37, "TSUM2", &TZRV2KRealRec::TSUM2, TValueForm::Int32},
    TFieldEntry{1ull << 38, "TQMAX1", &TZRV2KRealRec::TQMAX1, TValueForm::Int32},
    TFieldEntry{1ull << 39, "TQMAX2", &TZRV2KRealRec::TQMAX2, TValueForm::Int32},
    TFieldEntry{1ull << 40, "TQMAX3", &TZRV2KRealRec::TQMAX3, TValueForm::Int32},
    TFieldEntry{1ull << 41, "TQMAX4", &TZRV2KRealRec::TQMAX4, TValueForm::Int32},
    TFieldEntry{1ull << 42, "TQMIN1", &TZRV2KRealRec::TQMIN1, TValueForm::Int32},
    TFieldEntry{1ull << 43, "TQMIN2", &TZRV2KRealRec::TQMIN2, TValueForm::Int32},
    TFieldEntry{1ull << 44, "TQMIN3", &TZRV2KRealRec::TQMIN3, TValueForm::Int32},
    TFieldEntry{1ull << 45, "TQMIN4", &TZRV2KRealRec::TQMIN4, TValueForm::Int32},
    TFieldEntry{1ull << 46, "T12MIN", &TZRV2KRealRec::T12MIN, TValueForm::Int32},
    TFieldEntry{1ull << 47, "T34MIN", &TZRV2KRealRec::T34MIN, TValueForm::Int32},
};

// The index of the lowest set bit of a field-set mask; 0 for an empty mask.
constexpr int FieldIndexOfMask(uint64_t mask) {
  return mask == 0 ? 0 : std::countr_zero(mask);
}

// The divisor of a unit code (the VIF that filled the field): for storing, the power of ten that
// turns the device's count into the column's unit; for display, the operating-time scaling to the
// configured time unit.
double UnitDivisor(uint8_t unitCode, bool storing);

// The energy unit of a delivered record. The unit code of an energy field names it where it can: Wh counts and the extension table's MWh are stored in MWh, J counts and the extension
// table's GJ in GJ. Without an energy field the medium byte of the answer decides (4 GJ, 5 Gcal),
// and that byte also tells Gcal apart, which the calculator sends under the extension's GJ code.
TEnergyType EnergyUnitOf(uint64_t mask, std::span<const uint8_t, FieldCount> unitCodes, uint8_t medium);
