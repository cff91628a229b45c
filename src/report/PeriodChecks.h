#pragma once
// What is wrong with a heat calculator's data for a period, one problem at a time: it was never
// read, days have no daily record, error words are set, a counter rolled over, restarted or went
// back, or its clock ran ahead.

#include "PlaceConsumption.h"

#include <QDate>
#include <QList>
#include <QString>

class TCounterDB;

struct PeriodProblem {
  // never_read, missing_days, error_word, counter_step or clock_ahead, the same in every language.
  QString kind;
  QDate date;     // the day it concerns, when it concerns one
  QString text;   // the operator's description, in the interface language
};

// The problems of the meter whose statement `consumption` sums up, for the days `from` to `to`.
QList<PeriodProblem> CheckMeterPeriod(TCounterDB &db, const MeterConsumption &consumption, const QDate &from,
                                      const QDate &to);
