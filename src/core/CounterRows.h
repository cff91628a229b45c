#pragma once
// Creating and finding rows of COUNTER: new meters with the saved port defaults, new places, and
// the heat calculator that a serial number belongs to.

#include "TCounterData.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class TCounterDB;

// The name given to new meters ("ЗРВ-2К" from start-up; the hierarchy editor changes it).
extern QString NewCounterName;

// Inserts a meter of `type` (5 heat calculator, 4 data collector) under `parentId` (0: top level)
// with `name` (NewCounterName when empty), address 1 and the port defaults of ZRV2Opt; returns
// its new ID.
int64_t InsertNewCounter(TCounterDB &db, int16_t type, const QString &number, int64_t parentId,
                         const QString &name = {});

// Inserts a place; returns its new ID.
int64_t InsertPlace(TCounterDB &db, const QString &name, int64_t parentId);

// Fills `data` (its name included) from the heat calculator whose serial number is data.number,
// creating it when there is none, named NewCounterName and the serial number so that the operator
// tells the new meters apart. A new one is read through `collector` only: it gets no line of its
// own and lands in the collector's place (CollectorPlace). True when it was created.
bool FindCounterByNumber(TCounterData &data, TCounterDB &db, const TCounterData &collector);

// The place beside `collector` (under the same parent) named after it, where the heat calculators
// that its dumps bring in are put; made on first use. Returns its ID.
int64_t CollectorPlace(TCounterDB &db, const TCounterData &collector);

// The COUNTER row of one ID (NAME included), false when there is none.
bool LoadCounterRow(TCounterDB &db, int64_t id, TCounterData &data);

// The names of the row of `id` and of the places above it, the topmost first, joined by ", ",
// as the meter tree shows that path; empty when there is no such row. Only the few rows on the
// way up are read, never the whole hierarchy. NODE is followed as the tree follows it: from a
// place only to a row made before it, from a device to any other existing row.
QString CounterPathName(TCounterDB &db, int64_t id);

// What the meter tree shows of COUNTER (keys, parents, kinds, names, numbers), condensed: equal
// values mean the tree would load as it is, so another program's change can be noticed cheaply.
QByteArray HierarchyFingerprint(TCounterDB &db);
