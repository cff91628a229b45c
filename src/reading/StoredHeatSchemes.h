#pragma once
// The names of a heat calculator's two metering schemes as its statement prints them, from the
// configuration its last read stored.

#include <QString>
#include <utility>

class TCounterDB;
struct TCounterData;

std::pair<QString, QString> StoredHeatSchemes(TCounterDB &db, const TCounterData &meter);
