#pragma once
// What a heat calculator page shows, as the window keeps it across runs: the table or the charts,
// the table type, and whether the filter is on with its period of whole days.

#include "FieldCatalogue.h"

#include <QDate>
#include <cstdint>

struct THeatPageView {
  bool Chart = false;
  uint16_t Table = tblCurrent;
  bool Period = true;
  QDate From, To;
  bool operator==(const THeatPageView &) const = default;
};
