#pragma once
// Unit and serial-line enumerations whose ordinals the database stores, and their labels.

#include <QString>
#include <cstdint>

enum TEnergyType : uint8_t { etNone = 0, etMWh = 1, etGk = 2, etGj = 3 };
enum TWaterType : uint8_t { wtM3 = 0, wtT = 1 };
enum TTimeType : uint8_t { ttHour = 0, ttDay = 1 };
enum TVWaterType : uint8_t { tvM3 = 0, tvT = 1 };

enum TParityBits : uint8_t { prNone = 0, prOdd = 1, prEven = 2, prMark = 3, prSpace = 4 };
enum TDataBits : uint8_t { dbFive = 0, dbSix = 1, dbSeven = 2, dbEight = 3 };
enum TStopBits : uint8_t { sbOneStopBit = 0, sbOne5StopBits = 1, sbTwoStopBits = 2 };
enum TBaudRate : uint8_t {
  brCustom = 0,
  br110,
  br300,
  br600,
  br1200,
  br2400,
  br4800,
  br9600,
  br14400,
  br19200,
  br38400,
  br56000,
  br57600,
  br115200,
  br128000,
  br256000
};
enum TDTRFlowControl : uint8_t { dtrDisable = 0, dtrEnable = 1, dtrHandshake = 2 };
enum TRTSFlowControl : uint8_t { rtsDisable = 0, rtsEnable = 1, rtsHandshake = 2, rtsToggle = 3 };

// Node kinds of the meter hierarchy (COUNTER.TYPE).
enum TCounterKind : uint8_t { ctPlace = 0, ctCollector = 4, ctHeatCalculator = 5 };

// Line kinds (COUNTER.LINETYPE).
enum TLineType : int16_t { ltRS232 = 1, ltModem = 2, ltTCPIP = 3 };

// The serial settings a label can be looked up for.
enum class TSerialSetting { Parity, DataBits, StopBits, BaudRate, DTR, RTS };

QString EnergyUnitLabel(int energyType);
QString TimeUnitLabel(int timeType);
TTimeType TimeUnitFromLabel(const QString &label);
QString LineTypeLabel(int lineType);
int LineTypeFromLabel(const QString &label);

// Number of values of a serial setting, the label of one ordinal, and the reverse lookup
// (ASCII letters compared upper-cased; without a match the setting's default ordinal).
int SerialSettingCount(TSerialSetting kind);
QString SerialSettingLabel(TSerialSetting kind, int ordinal);
int SerialSettingFromLabel(TSerialSetting kind, const QString &label);
// False for the modes a serial port here cannot be driven in (DTR handshake, RTS toggle): the
// port gives no such mode, so they are refused rather than quietly replaced.
bool SerialSettingApplicable(TSerialSetting kind, int ordinal);
// Bits per second of a TBaudRate ordinal; 0 for brCustom and out-of-range values.
int BaudRateValue(int baudRate);
