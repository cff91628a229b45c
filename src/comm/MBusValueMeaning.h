#pragma once
// What a record's value stands for: its quantity, the unit and power of ten that turn the raw
// number into a measure, and the names of every VIFE that qualifies it (EN 13757-3 VIF tables,
// the two extension tables and the combinable VIFEs).

#include "MBusDataRecords.h"

#include <QString>
#include <QStringList>

struct TValueMeaning {
  QString quantity;       // "Volume", "Fabrication number", a plain-text unit's own text
  QString unit;           // the unit of the scaled value ("m3", "Wh", "h"); empty for none
  int exponent = 0;       // scaled value = raw value × 10^exponent
  bool measure = false;   // false for identifiers, dates and bit fields: no scaled value
  QStringList extensions; // the combinable VIFEs by name, in telegram order
};

TValueMeaning ValueMeaningOf(const TValueInformationBlock &vib);

// Every VIFE of the record in telegram order (the VIF's own chain, whole).
QList<uint8_t> VifeChain(const TValueInformationBlock &vib);
// Every DIFE of the record in telegram order.
QList<uint8_t> DifeChain(const TDataInformationBlock &dib);

// The name of one combinable VIFE.
QString CombinableVifeName(uint8_t vife);
