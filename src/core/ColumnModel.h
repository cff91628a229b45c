#pragma once
// Loading a meter's column lists from FIELDINFO and AUTOFIELDINFO, the computed columns, column
// titles with their unit suffixes, and writing width and visibility edits through.

#include "TFieldInfo.h"

#include <QString>
#include <cstdint>

class TCounterDB;

// The unit codes of the V1..V4 and T1..T4 columns of the shown table, which the table, chart and
// balance computations need.
struct TUnitCodes {
  uint8_t FV1Razr = 0, FV2Razr = 0, FV3Razr = 0, FV4Razr = 0;
  uint8_t FT1Razr = 0, FT2Razr = 0, FT3Razr = 0, FT4Razr = 0;

  // Records the unit code of the field with this mask (other fields change nothing).
  void SetRazr(uint8_t unitCode, uint64_t mask);
};

// Computed column types.
inline constexpr int16_t kComputedColumnCount = 22;

// The unique constraints that keep one row per column: (CID, TABLETYPE, NUM) in FIELDINFO and
// (CID, TABLETYPE, FIELDTYPE) in AUTOFIELDINFO.
inline constexpr const char *kStoredColumnKey = "FIELDINFO_COLUMN";
inline constexpr const char *kComputedColumnKey = "AUTOFIELDINFO_COLUMN";

// Creates the FIELDINFO row of catalogue field k for a meter's table type (width 70, visible),
// as the first record of that table type brings it. A row that another program has stored
// meanwhile is left as it is.
void InsertStoredColumn(TCounterDB &db, int64_t meterId, uint16_t tableType, int k, uint8_t unitCode);

// Fills an empty list for the meter and table type; a list with items is left alone. With
// `unitCodes` the unit codes of V1..V4 and T1..T4 are recorded in it.
void LoadFieldInfo(TUnitCodes *unitCodes, int64_t meterId, TCounterDB &db, uint16_t tableType,
                   TFieldInfoCollection &list);

// Inserts one computed column at `position`, with its stored width and visibility, creating its
// AUTOFIELDINFO row the first time (unless another program creates it at the same moment).
void InsertAutoField(TFieldInfoCollection &list, int position, int16_t autoType, const QString &name, uint8_t unitCode,
                     int64_t meterId, TCounterDB &db, uint16_t tableType);

// The name of a computed column type ("dE1", "E1 + E2", ...); empty for an unknown type.
QString ComputedColumnName(int16_t autoType);

QString ColumnTitle(uint8_t unitCode, const QString &defaultName, uint16_t tableType, bool withoutUnit,
                    uint8_t energyUnit, uint64_t mask);
QString UnitSuffix(uint8_t unitCode, uint8_t energyUnit);

// What a column's unit code measures; the titles and the machine formats name each kind's unit.
enum class TUnitKind { None, Energy, Volume, Mass, Time, Power, VolumeFlow, MassFlow, Temperature, Pressure };
TUnitKind UnitKindOf(uint8_t unitCode);

// Writes a column's width or visibility through to FIELDINFO or AUTOFIELDINFO.
void SaveColumnWidth(TCounterDB &db, int64_t meterId, uint16_t tableType, const TFieldInfo &item);
void SaveColumnVisibility(TCounterDB &db, int64_t meterId, uint16_t tableType, const TFieldInfo &item);

// Whether a view of `tableType` gives the item a grid column: the current values leave the
// second system's running time (TRUN2) out.
bool HasGridColumn(const TFieldInfo &item, uint16_t tableType);

// Writes the visibility of every item that has a grid column through, as the visibility dialog
// left it; the first database error passes to the caller.
void SaveColumnVisibilities(TCounterDB &db, int64_t meterId, uint16_t tableType, const TFieldInfoCollection &list);
