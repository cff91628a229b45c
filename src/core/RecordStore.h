#pragma once
// Storing one delivered record of a heat calculator: the existence check, the insert with every
// real divided by its unit divisor, the meter's columns on its first record of a table type, and
// for current values the time of the last read and the meter's identity.

#include "FieldCatalogue.h"
#include "MessageError.h"
#include "TCounterData.h"
#include "TFieldInfo.h"
#include "TZRV2KRealRec.h"

#include <QString>
#include <functional>
#include <span>

class TCounterDB;

// A record that cannot be stored for a reason the operator must fix.
class StoreError : public MessageError {
public:
  using MessageError::MessageError;
};

// Stores the record; false when it has no time stamp in its field set (the read should stop).
// `inserted`, when given, tells whether a row was written (an existing one is skipped). Raises
// StoreError when the meter's row is gone (deleted while it was being read) or its stored number is
// not a decimal integer, DatabaseError on database failures.
bool StoreRecord(TCounterDB &db, TCounterData &meter, const TZRV2KRealRec &record, uint16_t tableType,
                 std::span<const uint8_t, FieldCount> unitCodes, const TFieldInfoCollection &columns, uint64_t mask,
                 bool *inserted = nullptr);

// Runs an update of the meter's own row that storing makes on the side (time of the last read,
// identity, energy unit). A database failure of it is logged and reported as false, never raised:
// the readings are stored whatever happens to such an update.
bool BookkeepingUpdate(const std::function<void()> &update);

// A meter whose energy unit is not yet known takes the one the record names (EnergyUnitOf) and
// keeps it in its row; a record that names none leaves the meter as it is.
void AdoptEnergyUnit(TCounterDB &db, TCounterData &meter, uint64_t mask, std::span<const uint8_t, FieldCount> unitCodes,
                     uint8_t medium);

// Where a record of the meter stands, found by one query: the meter's row is asked for with it, so
// that rows of a deleted meter are refused at no extra cost per record.
enum class TRecordLookup { MeterMissing, Stored, NotStored };
TRecordLookup LookUpRecord(TCounterDB &db, int64_t meterId, uint16_t tableType, const QDateTime &stamp);

// Whether the meter's row is there, checked so that a deletion running at the same moment in
// another connection either has ended (the row is gone) or has to start over after this check (and
// then also removes every row stored until now).
bool MeterExists(TCounterDB &db, int64_t meterId);
// The failure reason of a read whose meter was deleted while it ran.
QString MeterDeletedText();

void UpdateLastRead(TCounterDB &db, int64_t meterId, const QDateTime &time);
// Writes the meter's number and address and logs the identity found.
void UpdateNumberAddress(TCounterDB &db, const TCounterData &meter);

// General format, up to 15 significant digits, "." as decimal point whatever the locale.
QString FloatToSqlText(double value);

// The reading table of a table type (the current-values table for anything but 2 and 3).
QString StoreTableName(uint16_t tableType);
