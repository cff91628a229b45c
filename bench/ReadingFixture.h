#pragma once
// A database with one meter holding ten years of daily and ten years of hourly records of the
// simulator's default channels, made once per benchmark program in a temporary folder.

#include "DatabaseSettings.h"
#include "TCounterData.h"
#include "TInterbaseDB.h"
#include "TMeterTreeModel.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <memory>

class ReadingFixture {
public:
  static inline const QDateTime Start{QDate(2016, 1, 1), QTime(0, 0), Qt::UTC};
  static constexpr int Days = 3652;
  static constexpr int Hours = 10 * 8760;

  ReadingFixture();

  QTemporaryDir dir;
  DatabaseSettings settings;
  std::unique_ptr<TInterbaseDB> db;
  TCounterData meter;
  TMeterTreeModel tree;

private:
  void fill(uint16_t tableType, int count, int daysPerStep);
};

ReadingFixture &readingFixture();

// The select of the meter's hourly rows, as the views run it.
QString HourlySelect(const ReadingFixture &fixture);

// The meter's hourly rows fetched with every column's value taken out once, as the views'
// yardstick; returns a sum so that nothing is optimised away.
double FetchHourlyValues(ReadingFixture &fixture);
