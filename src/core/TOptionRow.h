#pragma once
// One row of a parameter list (the focused meter's line parameters in the main window, the line
// styles of the options dialog): what the row is, the text it shows, and what kind of editor a
// click on its value opens.

#include <QString>
#include <QStringList>
#include <cstdint>

// Row kinds; the kind is also the index of the row's label.
enum TOptionRowKind : uint8_t {
  orNumber = 0,
  orAddress = 1,
  orParity = 2,
  orDataBits = 3,
  orStopBits = 4,
  orBoudRate = 5,
  orDTR = 6,
  orRTS = 7,
  orCOMPort = 8,
  orInterval = 9,
  orLineType = 10,
  orLineID = 11,
  orPhone = 12,
  orLineColor = 13,
  orTCPIP = 14,
  orTCPIPPort = 15,
  orSecondary = 16,
  orAnswerTimeout = 17,
  orEcho = 18
};

struct TOptionRow {
  uint8_t kind = orNumber;
  QString value;     // the value as shown
  int64_t fid = 0;   // line-style rows of the options dialog only
  int32_t ftype = 0; // same
  int32_t color = 0; // same
  int32_t width = 0; // line-width row: index (0-4) of the selected width
};

enum class TOptionEditorKind { None, EditField, DropDown };

// The label of a row kind in the language in use; empty for kinds above 18.
QString OptionRowLabel(int kind);

// The editor a row kind gets: a drop-down list for 2-8, 10, 11, 13 and 18, an edit field for 0,
// 1, 9, 12 and 14-17, none above.
TOptionEditorKind OptionRowEditor(int kind);

// The fixed items of a drop-down row. The port list (8) and the modem list (11) depend on the
// machine and the database, so they come from their owners (the serial port listing,
// FillModemList); empty for them and for edit fields.
QStringList OptionRowChoices(int kind);
