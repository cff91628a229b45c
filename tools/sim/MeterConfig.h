#pragma once
// Everything that makes one simulated heat calculator what it is, as given on the command line.

#include "MeterChannel.h"

#include <QDateTime>
#include <cstdint>
#include <vector>

enum class EnergyUnit { GJ, Gcal, MWh };

struct MeterConfig {
  uint8_t address = 0;
  uint32_t number = 0; // at most 8 decimal digits: the header carries it as 4 BCD bytes
  EnergyUnit energy = EnergyUnit::GJ;
  int days = 7;
  int hours = 24;
  std::vector<MeterChannel> channels; // in telegram order
  bool silent = false;
  int dropAfter = -1; // negative: answer for ever
  // Each reading goes out in this many telegrams, all but the last ending with DIF 0x1F ("more
  // records follow"); the master fetches the next one with a REQ_UD2 whose FCB is toggled.
  int telegrams = 1;
  // A slow line: the bytes of every long answer are spread evenly over this many milliseconds.
  int answerSpreadMs = 0;
  // A slow converter or link: every long answer starts this many milliseconds after its request.
  int answerDelayMs = 0;
  // The peer closes the connection halfway through the answer to this REQ_UD2 (counted from 1;
  // 0: never).
  int closeInAnswer = 0;
  // A noisy line: each byte the meter sends is damaged (one bit flipped) with this probability,
  // drawn from a generator seeded with noiseSeed, so that a run can be repeated exactly.
  double noise = 0;
  uint32_t noiseSeed = 1;
  // The record of this time stamp goes out with month 13 in its date (invalid: none does).
  QDateTime impossibleDateAt;
  // The meter's clock when the program starts: a wall-clock time without zone, kept in a
  // Qt::UTC QDateTime used as a plain container.
  QDateTime start;
};
