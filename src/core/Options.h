#pragma once
// Program-wide options (OPT and ZRV2INFO), the modem record and the number format derived from
// the rounding option.

#include "BoundedText.h"
#include "Enumerations.h"

#include <QString>
#include <cstdint>

class TCounterDB;

struct TOpt {
  TEnergyType EType = etNone;
  TWaterType WType = wtM3;
  TTimeType TType = ttHour;
  TVWaterType VWType = tvM3;
  uint8_t fTruncall = 0;
  QString Lang;
};

// Bits of TZRV2Opt::Reads.
enum TReadKind : uint8_t { rkCurrent = 1, rkDays = 2, rkHours = 4 };

inline constexpr int32_t kDefaultClockTolerance = 10;
// Beyond a day off, the clock-ahead signal and the missing days speak for themselves.
inline constexpr int32_t kMaxClockTolerance = 24 * 60;
// The after-read program's text is kept in a VARCHAR(1000).
inline constexpr int kAfterReadLength = 1000;

struct TZRV2Opt {
  uint8_t Reads = 0;
  BoundedText<12> COMPort;
  TParityBits parity = prNone;
  TDataBits DataBits = dbFive;
  TStopBits StopBits = sbOneStopBit;
  TBaudRate BoudRate = brCustom;
  TDTRFlowControl DTR = dtrDisable;
  TRTSFlowControl RTS = rtsDisable;
  int32_t DayLimit = 0;
  int32_t HourLimit = 0;
  // The program run after every read of a heat calculator, with fixed arguments; empty: none.
  QString AfterRead;
  // How far, in minutes, a meter's clock may be off at its last read before the check names it.
  int32_t ClockTolerance = kDefaultClockTolerance;
};

struct TModemConfig {
  uint16_t ID = 0;
  QString name;
  TBaudRate boudrate = brCustom;
  BoundedText<12> comport;
  bool pulse = false;
};

extern TOpt Opt;
extern TZRV2Opt ZRV2Opt;
// The options reads take when they start (on the main thread: a reader thread gets its own copy
// of what it needs); set together with ZRV2Opt, never saved.
extern TZRV2Opt ZRV2ReadOpt;

extern int32_t RoundDigits;
extern QString FloatFormat;

void LoadOptions(TCounterDB &db);
// Stores only what differs between `base` (the options as they were loaded when the edit began)
// and `edited`, so that whatever another program stored meanwhile in the other options (or in the
// other reading kinds) stays. The globals are left as they are: LoadOptions shows the merged state.
void SaveChangedOptions(TCounterDB &db, const TOpt &base, const TOpt &edited, const TZRV2Opt &baseReading,
                        const TZRV2Opt &editedReading);
// Stores the interface language alone.
void SaveLanguage(TCounterDB &db, const QString &language);
void UpdateNumberFormat();
