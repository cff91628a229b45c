#pragma once
// One node of the meter hierarchy: a place, a heat calculator or a data collector (a COUNTER row).

#include "BoundedText.h"
#include "Enumerations.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

class TIBSQL;

struct TCounterData {
  int64_t ID = 0;
  int64_t node = 0;
  QString name;
  uint8_t ctype = ctPlace;
  BoundedText<10> number;
  uint8_t address = 0;
  TParityBits parity = prNone;
  TDataBits databits = dbFive;
  TStopBits stopbits = sbOneStopBit;
  TBaudRate boudrate = brCustom;
  TDTRFlowControl dtr = dtrDisable;
  TRTSFlowControl rts = rtsDisable;
  BoundedText<12> comport;
  QDateTime LastRead; // wall-clock time of the last stored current-values record
  int32_t ReadInterval = 0;
  int16_t LineType = 0;
  int64_t LineID = 0;
  BoundedText<20> phone;
  int64_t rdList = 0;
  BoundedText<15> TCPIP;
  uint16_t TCPIPPort = 0;
  uint8_t EType = etNone;
  // Empty: the meter is read at its primary address; else the secondary address it is selected by.
  QString secondary;
};

using PCounterData = TCounterData *;

// Where the columns ReadCounterData reads stand in one COUNTER select (-1: not named), found once
// for all of its rows rather than by name for every value.
class CounterColumns {
public:
  enum Column {
    ID,
    NODE,
    TYPE,
    NUMBER,
    ADDRESS,
    PARITY,
    DATABITS,
    STOPBITS,
    BOUDRATE,
    DTR,
    RTS,
    COMPORT,
    LASTREAD,
    READINTERVAL,
    LINETYPE,
    LINEID,
    PHONE,
    RDLIST,
    IP4ADRES,
    IP4PORT,
    ETYPE,
    SECONDARY,
    Count
  };
  explicit CounterColumns(const TIBSQL &select);
  int operator[](Column column) const { return m_index[size_t(column)]; }

private:
  std::array<int, Count> m_index;
};

// Fills the record from the current row of a COUNTER select. A column the select did not name
// gives its default (DATABITS 3, BOUDRATE 7, everything else 0 or empty). NAME is not read here.
void ReadCounterData(TCounterData &data, const TIBSQL &row, const CounterColumns &columns);
// The same for one row, finding the columns for it alone.
void ReadCounterData(TCounterData &data, const TIBSQL &row);

void CopyCounterData(TCounterData &destination, const TCounterData &source);

// False for a meter that was never given a line: no line kind and no port, as the heat
// calculators a collector's dump brings in are made. A row of an unknown line kind with a port is
// read as serial and so has one.
bool HasLine(const TCounterData &meter);
