#pragma once
// A meter's subscriber texts in table SUBSCRIBER (one row per meter, none until first set).

#include "TSubscriber.h"

#include <array>
#include <cstdint>

class TCounterDB;

// One subscriber text: its column and its longest length.
struct TSubscriberField {
  const char *column;
  int maxLength;
  QString TSubscriber::*member;
};
extern const std::array<TSubscriberField, 8> SubscriberFields;

// The meter's texts; all empty when none were set.
TSubscriber LoadSubscriber(TCounterDB &db, int64_t meterId);
// Writes all the texts of the meter at once (every text must fit its column).
void SaveSubscriber(TCounterDB &db, int64_t meterId, const TSubscriber &subscriber);

// Adds table SUBSCRIBER to a database made before it existed.
void EnsureSubscriberTable(TCounterDB &db);
