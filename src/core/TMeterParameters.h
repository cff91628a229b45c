#pragma once
// The line parameters of the focused meter as rows of plain data, and what an accepted value
// does: the record and its COUNTER row change at once. The parameter list widget only shows
// these rows and hands typed or chosen texts back here.

#include "TCounterData.h"
#include "TOptionRow.h"

#include <QString>
#include <cstdint>
#include <vector>

class TCounterDB;

// One item of the modem drop-down: the name shown and the MODEMS.ID it stands for (0: none).
struct TModemItem {
  int64_t ID = 0;
  QString name;
};

class TMeterParameters {
public:
  enum class NewTextResult {
    Refused,     // not a number or out of range: logged, nothing changed or written
    Accepted,    // the row shows the text; the record and COUNTER have the value
    RowsRebuilt, // as Accepted, and the rows were built again (the line kind changed)
    Failed,      // the database refused the statement: logged, the record and the row as stored
  };

  explicit TMeterParameters(TCounterDB &db);

  // Builds the rows of a node's record; a place or no record gets none. The record must outlive
  // this object's use of it (the tree owns it; call again after the tree is loaded again).
  void SetRecord(PCounterData record);
  PCounterData Record() const { return FData; }
  const std::vector<TOptionRow> &Rows() const { return FRows; }
  void BuildRows();

  // The text accepted in the value column of a row.
  NewTextResult NewText(size_t row, const QString &text);
  // A modem chosen in the drop-down of the modem row (an ID of FillModemList); false, logged and
  // nothing changed, when the database refused it.
  bool SetLineID(int64_t modemId);

private:
  TCounterDB &FDataBase;
  PCounterData FData = nullptr;
  std::vector<TOptionRow> FRows;
};

// The rows of a record in the order the list shows them.
std::vector<TOptionRow> CounterOptionRows(TCounterDB &db, const TCounterData &d);

// The name of a modem, trimmed; the "none" text when no modem has the ID.
QString ModemName(TCounterDB &db, int64_t modemId);
// The "none" item (ID 0) followed by every modem in ID order.
std::vector<TModemItem> FillModemList(TCounterDB &db);
// Writes LINEID of the record's row and sets the record's LineID.
void SetCounterLineID(TCounterDB &db, TCounterData &d, int64_t modemId);

// How a typed text suits a row: the address (1) and TCP port (15) rows take decimal integers
// from 0 to ParameterMaximum, the answer time-out row nothing, 0 or whole milliseconds from
// MinAnswerTimeoutMs to ParameterMaximum; the port, phone and IP address rows take no more than their record
// keeps, the number row no more than its column (ParameterMaximum characters; a port after
// PortName); the IP address row takes an IPv4 address, a host name or nothing; the DTR and RTS rows take the modes a port can be driven in. Every
// other row takes any text.
enum class TParameterCheck {
  Accepted,
  NotInteger,
  OutOfRange,
  TooLong,
  NotHostAddress,
  NotApplicable,
  NotSecondaryAddress
};
TParameterCheck CheckParameterText(int kind, const QString &text);
int ParameterMaximum(int kind);

// A serial port as the system lists it: "/dev/ttyUSB0" becomes "ttyUSB0" ("pts/3" stays under
// /dev when the line opens it), so that the name fits the characters the records keep.
QString PortName(const QString &text);
constexpr int MaxPortName = 12;
// Characters of COUNTER.NUMBER.
constexpr int MaxNumberColumn = 20;

// Puts a text into the record and writes its COUNTER column with one UPDATE (the answer time-out
// and echo rows: the meter's CPARAM row, the record unchanged). Texts are stored
// whole while the record keeps what its field holds (a port by its PortName); labels are looked up as the drop-down lists
// show them (a text that is no label gives the setting's default). Rows without a column write
// nothing. False, with nothing changed, for a text that CheckParameterText refuses; a database
// error is thrown with the record unchanged.
bool StoreParameter(TCounterDB &db, TCounterData &d, int kind, const QString &text);
