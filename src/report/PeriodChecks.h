#pragma once
// What is wrong with a heat calculator's data for a period, one problem at a time: its last read
// failed, it was never read, days have no daily record, error words are set, a counter rolled
// over, restarted or went back, its clock ran ahead, or its clock was off by more than the
// tolerance at its last read.

#include "PlaceConsumption.h"

#include <QDate>
#include <QList>
#include <QString>

class TCounterDB;

struct PeriodProblem {
  // last_read_failed, never_read, missing_days, error_word, counter_step, clock_ahead or
  // clock_offset, the same in every language.
  QString kind;
  QDate date;     // the day it concerns, when it concerns one
  QString text;   // the operator's description, in the interface language
};

// The problems of the meter whose statement `consumption` sums up, for the days `from` to `to`;
// its clock may be off by `clockToleranceMinutes` at its last read.
QList<PeriodProblem> CheckMeterPeriod(TCounterDB &db, const MeterConsumption &consumption, const QDate &from,
                                      const QDate &to, int clockToleranceMinutes);
