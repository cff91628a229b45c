#pragma once
// One measurement of a heat calculator as the reader delivers it: raw numbers as the meter sent
// them, no scaling. Which fields are present is said by the field-set mask that travels with it.

#include "BoundedText.h"

#include <QDateTime>
#include <cstdint>

struct TZRV2KRealRec {
  // The meter's wall-clock time, zone-free (Qt::UTC used as a plain container); null until set.
  QDateTime DandT;
  uint8_t Address = 0;
  BoundedText<10> Number;
  double E1 = 0, E2 = 0, E3 = 0;
  double V1 = 0, V2 = 0, SUBV2 = 0, V3 = 0, V4 = 0, V5 = 0;
  double P1 = 0, P2 = 0, P3 = 0;
  double Q1 = 0, Q2 = 0, Q3 = 0, Q4 = 0, Q5 = 0;
  double T1 = 0, T2 = 0, T3 = 0, T4 = 0, T5 = 0;
  double pp1 = 0, pp2 = 0, pp3 = 0, pp4 = 0, pp5 = 0;
  uint16_t Error1 = 0, Error2 = 0, Error3 = 0;
  int32_t Ton = 0;
  int32_t Trun = 0, T1run = 0, T2run = 0;
  int32_t TSUM = 0;
  int32_t TSUM1 = 0, TSUM2 = 0;
  int32_t TQMAX1 = 0, TQMAX2 = 0, TQMAX3 = 0, TQMAX4 = 0;
  int32_t TQMIN1 = 0, TQMIN2 = 0, TQMIN3 = 0, TQMIN4 = 0;
  int32_t T12MIN = 0, T34MIN = 0;
};
