#pragma once
// The rows of MODEMS: listing, adding with the saved port defaults, changing one setting of a
// modem, and deleting one. Every change is written at once.

#include "Options.h"

#include <QString>
#include <cstdint>
#include <vector>

class TCounterDB;

// One MODEMS row. The modem line gets `config`, whose ID keeps only the low 16 bits of the key;
// changes address the row by its full key.
struct TModemRow {
  int64_t ID = 0;
  TModemConfig config;
};

// Every modem in ID order (names trimmed, port names cut to 12 characters).
std::vector<TModemRow> LoadModems(TCounterDB &db);

// The name a new modem gets, in the language in use.
QString NewModemName();

// Inserts a modem with the baud rate and port of ZRV2Opt; returns its new ID.
int64_t InsertModem(TCounterDB &db, const QString &name);

void SetModemBaudRate(TCounterDB &db, int64_t id, TBaudRate baudRate);
// The whole text is stored; the modem line uses its first 12 characters.
void SetModemPort(TCounterDB &db, int64_t id, const QString &port);
void SetModemPulse(TCounterDB &db, int64_t id, bool pulse);
void SetModemName(TCounterDB &db, int64_t id, const QString &name);

// A meter whose line refers to a modem (COUNTER.LINEID).
struct TModemUser {
  int64_t ID = 0;
  QString name;
};

// The meters that refer to the modem, in ID order (names trimmed), whatever their line kind: a
// meter switched to another line keeps its modem for when it is switched back.
std::vector<TModemUser> MetersUsingModem(TCounterDB &db, int64_t id);

// Deletes the modem and, in the same transaction, leaves every meter that referred to it with
// no modem (LINEID 0), so that no meter points at a row that is gone.
void DeleteModem(TCounterDB &db, int64_t id);
