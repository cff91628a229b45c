#pragma once
// The stored records of one meter's table type and period, in the order the reading views show
// them, read one at a time: what a view loads, and what a caller streams without keeping them.

#include "FieldCatalogue.h"
#include "SelectCursor.h"
#include "TDateFilter.h"
#include "TZRV2KRealRec.h"

#include <cstdint>
#include <vector>

class TCounterDB;

class ReadingRowCursor {
public:
  // Opens the select. With the filter on, its bounds are first widened to whole days. Database
  // errors pass to the caller.
  ReadingRowCursor(TCounterDB &db, int64_t meterId, uint16_t tableType, TDateFilter &filter);

  bool AtEnd() const { return m_select->Eof(); }
  // Reads the record the cursor stands on into `record` (its fields the select has no column
  // for stay as they are) and moves on to the next.
  void ReadNext(TZRV2KRealRec &record);

private:
  // A catalogue field that the select delivers, and where.
  struct LoadedField {
    int column;
    TRecordField field;
  };

  SelectCursor m_select;
  std::vector<LoadedField> m_fields;
};
