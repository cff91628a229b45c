#pragma once
// A heat calculator in a test database whose records are stored exactly as a read stores them
// (through StoreRecord), given as shown values by field name.

#include "CounterRows.h"
#include "FieldCatalogue.h"
#include "QStringPrinting.h"
#include "RecordStore.h"

#include <QDateTime>
#include <array>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

namespace test {

// A zone-free meter time stamp.
inline QDateTime stamp(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

class StoredMeter {
public:
  using Values = std::initializer_list<std::pair<const char *, double>>;

  explicit StoredMeter(TCounterDB &db, int64_t parent = 0) : m_db(db) {
    const int64_t id = InsertNewCounter(db, ctHeatCalculator, QStringLiteral("4711"), parent);
    EXPECT_TRUE(LoadCounterRow(db, id, meter));
  }

  // The unit code the device sends for a field (default 0x0E for energies, 0x16 for volumes,
  // and for the rest 2, a code without unit or divisor).
  void setUnit(const char *field, uint8_t code) { m_units[size_t(indexOf(field))] = code; }

  // Stores one record of the table type with these fields, in the columns' units (the store's
  // divisor is undone first). The first record of a table type decides the meter's columns.
  void store(uint16_t tableType, const QDateTime &when, Values values) {
    TZRV2KRealRec record;
    record.DandT = when;
    record.Number = meter.number.text();
    record.Address = meter.address;
    uint64_t mask = 1;
    for (const auto &[name, value] : values) {
      const int k = indexOf(name);
      mask |= FieldCatalogue[size_t(k)].mask;
      std::visit(
          [&, value = value](auto member) { // copied by name: clang before 16 cannot capture a binding
            auto &field = record.*member;
            using Field = std::remove_cvref_t<decltype(field)>;
            if constexpr (std::is_same_v<Field, double>)
              field = value * UnitDivisor(m_units[size_t(k)], true);
            else if constexpr (!std::is_same_v<Field, QDateTime>)
              field = Field(value);
          },
          FieldCatalogue[size_t(k)].field);
    }
    TFieldInfoCollection &columns = m_columns[tableType - 1];
    ASSERT_TRUE(StoreRecord(m_db, meter, record, tableType, m_units, columns, mask));
    // Later records of the table type find their columns stored.
    if (columns.IsEmpty())
      columns.Add();
  }

  TCounterData meter;

private:
  static int indexOf(const char *field) {
    for (int k = 0; k < FieldCount; ++k)
      if (FieldCatalogue[size_t(k)].column == field)
        return k;
    ADD_FAILURE() << "no field " << field;
    return 0;
  }

  TCounterDB &m_db;
  std::array<uint8_t, FieldCount> m_units = [] {
    std::array<uint8_t, FieldCount> units;
    units.fill(2);
    for (int k : {1, 2, 3})
      units[size_t(k)] = 0x0E;
    for (int k : {4, 5, 6, 7, 8, 9})
      units[size_t(k)] = 0x16;
    return units;
  }();
  std::array<TFieldInfoCollection, 3> m_columns;
};

} // namespace test
