#pragma once
// What is wrong with a heat calculator's data for a period, one problem at a time: its last read
// failed, it was never read, days have no daily record, error words are set, a counter rolled
// over, restarted or went back, its clock ran ahead, or its clock was off by more than the
// tolerance at its last read.

#include "PlaceConsumption.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

class TCounterDB;

struct PeriodProblem {
  // last_read_failed, never_read, missing_days, error_word, counter_step, clock_ahead or
  // clock_offset, the same in every language.
  QString kind;
  QDate date;   // the day it concerns, when it concerns one
  QString text; // the operator's description, in the interface language
};

// How far the meter's clock was off when its last current record was stored: that record's own
// time stamp against the computer's time the store wrote beside it (COUNTER.LASTREAD, set as the
// record is stored; NPP numbers the rows in the order they were stored). Positive: ahead.
struct TClockOffset {
  QDateTime readAt;
  qint64 minutes = 0;
};
// Nullopt for a meter without a stored current record.
std::optional<TClockOffset> ClockOffsetAtLastRead(TCounterDB &db, int64_t meterId);

// The problems of the meter whose statement `consumption` sums up, for the days `from` to `to`;
// its clock may be off by `clockToleranceMinutes` at its last read.
QList<PeriodProblem> CheckMeterPeriod(TCounterDB &db, const MeterConsumption &consumption, const QDate &from,
                                      const QDate &to, int clockToleranceMinutes);
