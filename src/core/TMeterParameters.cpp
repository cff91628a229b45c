/*
 * Shows a meter's or collector's settings as editable rows and writes edits to the COUNTER table.
 * SetRecord chooses the record and builds its rows; NewText then checks a typed text, stores it
 * through StoreParameter and logs a refusal or a database error. The record in memory changes only
 * after its statement has succeeded, so the two stay in step. The modem is chosen through
 * SetLineID and not by text, and a new line type rebuilds the rows because it decides which of
 * them exist.
 */
#include "TMeterParameters.h"

#include "DatabaseError.h"
#include "MeterExchange.h"
#include "ModemRows.h"
#include "SecondaryAddress.h"
#include "SqlText.h"
#include "TCounterDB.h"
#include "TLanguageManager.h"
#include "TLogThread.h"
#include "TMeterTreeModel.h"

#include <QRegularExpression>
#include <QStringBuilder>
#include <optional>

namespace {

QString noneText() {
  return LanguageManager().Get(QStringLiteral("glNone"), QStringLiteral("Отсутствует"));
}

// A read takes any line kind but modem and TCP/IP as the serial line, so the rows show that line.
int effectiveLineType(const TCounterData &d) {
  return d.LineType == ltModem || d.LineType == ltTCPIP ? int(d.LineType) : int(ltRS232);
}

// Surrounding blanks are allowed: " 42 " gives 42. Empty text, "12a" and numbers too large for 64
// bits give no value.
std::optional<qlonglong> decimalValue(const QString &text) {
  bool ok = false;
  const qlonglong value = text.trimmed().toLongLong(&ok, 10);
  return ok ? std::optional<qlonglong>(value) : std::nullopt;
}

// Sets the field and returns its SQL assignment, built from the field after the conversion, so the
// record and the column get the same number.
template <typename Field>
QString setSetting(Field &field, TSerialSetting setting, const QString &text, QLatin1String column) {
  field = static_cast<Field>(SerialSettingFromLabel(setting, text));
  return column % SqlNumber(field);
}

// Dotted IPv4 (four decimals of 0-255) or a host name (letters, digits and hyphens in dot-separated
// labels; the last label not only digits, so a mistyped address is not taken for a name).
bool isHostAddress(const QString &text) {
  static const QRegularExpression ipv4(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
  static const QRegularExpression hostName(
      QStringLiteral("^([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?\\.)*[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
  static const QRegularExpression digitsAndDots(QStringLiteral("^[0-9.]*$"));
  if (const QRegularExpressionMatch match = ipv4.match(text); match.hasMatch()) {
    for (int part = 1; part <= 4; ++part)
      if (match.captured(part).toInt() > 255)
        return false;
    return true;
  }
  if (!hostName.match(text).hasMatch())
    return false;
  // "192.168.0" fits the host name pattern, but its last label "0" is only digits, so it is
  // refused; "meter1.local" passes.
  const QString lastLabel = text.section(QLatin1Char('.'), -1);
  return !digitsAndDots.match(lastLabel).hasMatch();
}

// Gives the middle part of the log line, which refusalText sets after the quoted input. The limits
// shown come from the same constants and ParameterMaximum that the check uses, so message and
// check agree.
QString refusalReason(const TCounterData &d, int kind, TParameterCheck check) {
  const TLanguageManager &language = LanguageManager();
  switch (check) {
  case TParameterCheck::NotInteger:
    return language.Get(QStringLiteral("mfNotInteger"), QStringLiteral("не является целым десятичным числом"));
  case TParameterCheck::OutOfRange:
    if (kind == orAnswerTimeout)
      return language
          .Get(QStringLiteral("mfAnswerTimeoutRange"),
               QStringLiteral("вне диапазона %1–%2 (0 или пусто: обычное ожидание)"))
          .arg(MinAnswerTimeoutMs)
          .arg(MaxAnswerTimeoutMs);
    return language.Get(QStringLiteral("mfOutOfRange"), QStringLiteral("вне диапазона")) % QStringLiteral(" 0–") %
           QString::number(ParameterMaximum(kind));
  case TParameterCheck::TooLong:
    return language.Get(QStringLiteral("mfTooLong"), QStringLiteral("длиннее %1 символов"))
               .arg(ParameterMaximum(kind)) %
           (kind == orCOMPort
                ? language.Get(QStringLiteral("mfPortNameHint"),
                               QStringLiteral(" (укажите имя порта так, как его показывает список портов, "
                                              "например ttyUSB0)"))
                : QString());
  case TParameterCheck::NotHostAddress:
    return language.Get(QStringLiteral("mfNotHostAddress"),
                        QStringLiteral("не является адресом IPv4 (например 192.168.0.10) или именем узла"));
  case TParameterCheck::NotApplicable:
    return language
        .Get(QStringLiteral("mfNotApplicable"),
             QStringLiteral("нельзя установить на порту %1 (выберите «Выключена» или «Включена»)"))
        .arg(d.comport.text());
  case TParameterCheck::NotSecondaryAddress:
    return language.Get(
        QStringLiteral("mfNotSecondaryAddress"),
        QStringLiteral("не является вторичным адресом: 8 цифр, при желании -производитель-версия-среда, "
                       "например 12345678-ABC-01-04"));
  case TParameterCheck::Accepted: break;
  }
  return {};
}

// "meter, field: <what>; the value was not written"
QString notWrittenText(const TCounterData &d, int kind, const QString &what) {
  return CounterNodeText(d) % QStringLiteral(", ") % OptionRowLabel(kind) % QStringLiteral(": ") % what %
         QStringLiteral("; ") %
         LanguageManager().Get(QStringLiteral("mfNotWritten"), QStringLiteral("значение не записано"));
}

// For an address typed as "300" the middle reads: "300", then the out of range text with 0–255.
QString refusalText(const TCounterData &d, int kind, const QString &text, TParameterCheck check) {
  return notWrittenText(d, kind, QLatin1Char('"') % text % QStringLiteral("\" ") % refusalReason(d, kind, check));
}

} // namespace

TMeterParameters::TMeterParameters(TCounterDB &db) : FDataBase(db) {}

// FData refers to the caller's record, which later edits change in place, so the record must stay
// alive until another one or null is set. Null leaves no rows.
void TMeterParameters::SetRecord(PCounterData record) {
  FData = record;
  BuildRows();
}

void TMeterParameters::BuildRows() {
  FRows = FData ? CounterOptionRows(FDataBase, *FData) : std::vector<TOptionRow>();
}

// Refused means that the text failed the check or that there is no such row; Failed means that the
// database raised an error. Rows keep their positions except after RowsRebuilt, when the caller
// must read them all again.
TMeterParameters::NewTextResult TMeterParameters::NewText(size_t row, const QString &text) {
  if (!FData || row >= FRows.size())
    return NewTextResult::Refused;
  // Kept for a database error: the row then goes back to the old value, whereas a refused text
  // stays visible for correction.
  const QString shown = FRows[row].value;
  // The row shows what was typed even when it is refused, until the rows are built again.
  FRows[row].value = text;
  const int kind = FRows[row].kind;
  // Typed text in the modem list names no modem; only a choice in the list (SetLineID) does.
  if (kind == orLineID)
    return NewTextResult::Accepted;
  const TParameterCheck check = CheckParameterText(kind, text);
  if (check != TParameterCheck::Accepted) {
    LogAdd(refusalText(*FData, kind, text, check));
    return NewTextResult::Refused;
  }
  try {
    StoreParameter(FDataBase, *FData, kind, text);
  } catch (const DatabaseError &error) {
    FRows[row].value = shown;
    LogAdd(notWrittenText(*FData, kind, error.message()));
    return NewTextResult::Failed;
  }
  // Other settings do not change which rows exist, so the rows stay as they are.
  if (kind != orLineType)
    return NewTextResult::Accepted;
  BuildRows();
  return NewTextResult::RowsRebuilt;
}

// Returns false without a record or when the update fails; the failure is logged and the record
// keeps its old modem. The rows are not rebuilt here.
bool TMeterParameters::SetLineID(int64_t modemId) {
  if (!FData)
    return false;
  try {
    SetCounterLineID(FDataBase, *FData, modemId);
  } catch (const DatabaseError &error) {
    LogAdd(notWrittenText(*FData, orLineID, error.message()));
    return false;
  }
  return true;
}

// Chooses the rows by record type and line. A place has none, and a collector gets only its
// connection: the port for the serial line, the address and port for TCP/IP. A meter also gets its
// number, addresses and exchange settings, with the serial settings only on the serial line.
std::vector<TOptionRow> CounterOptionRows(TCounterDB &db, const TCounterData &d) {
  std::vector<TOptionRow> rows;
  if (d.ctype == ctPlace)
    return rows;
  const auto add = [&rows](uint8_t kind, const QString &value) {
    TOptionRow row;
    row.kind = kind;
    row.value = value;
    rows.push_back(row);
  };
  const bool collector = d.ctype == ctCollector;
  const int line = effectiveLineType(d);
  if (!collector) {
    // The stored kind, empty for none: a meter a dump brought in has no line until one is chosen.
    add(orLineType, LineTypeLabel(d.LineType));
    if (line == ltModem) {
      add(orLineID, ModemName(db, d.LineID));
      add(orPhone, d.phone);
    }
  }
  if (line == ltTCPIP) {
    add(orTCPIP, d.TCPIP);
    add(orTCPIPPort, QString::number(d.TCPIPPort));
  }
  if (line == ltRS232)
    add(orCOMPort, d.comport);
  if (!collector) {
    add(orNumber, d.number);
    add(orAddress, QString::number(d.address));
    if (line == ltRS232) {
      add(orParity, SerialSettingLabel(TSerialSetting::Parity, d.parity));
      add(orDataBits, SerialSettingLabel(TSerialSetting::DataBits, d.databits));
      add(orStopBits, SerialSettingLabel(TSerialSetting::StopBits, d.stopbits));
      add(orBoudRate, SerialSettingLabel(TSerialSetting::BaudRate, d.boudrate));
      add(orDTR, SerialSettingLabel(TSerialSetting::DTR, d.dtr));
      add(orRTS, SerialSettingLabel(TSerialSetting::RTS, d.rts));
    }
    add(orSecondary, d.secondary);
    // These two settings are not part of the record, so they are read from the database by the
    // meter's ID.
    const TMeterExchange exchange = LoadMeterExchange(db, d.ID);
    // Zero means the usual wait and is shown as an empty cell, which CheckParameterText accepts
    // again.
    add(orAnswerTimeout, exchange.answerTimeoutMs > 0 ? QString::number(exchange.answerTimeoutMs) : QString());
    add(orEcho, EchoModeLabel(exchange.echo));
  }
  return rows;
}

// A modem ID without a row, such as 0 for no modem, gives the "none" text.
QString ModemName(TCounterDB &db, int64_t modemId) {
  QString name = noneText();
  SelectCursor q = db.Select(QStringLiteral("SELECT MODEMS.NAME FROM MODEMS WHERE MODEMS.ID=") % SqlNumber(modemId) %
                             QStringLiteral(";"));
  if (!q->Eof())
    name = q->FieldByName(QStringLiteral("NAME")).AsTrimString();
  // Closed before returning, because TInterbaseDB refuses the next statement while a cursor is
  // open.
  q.Close();
  return name;
}

std::vector<TModemItem> FillModemList(TCounterDB &db) {
  // The first item, with ID 0, lets the operator choose no modem.
  std::vector<TModemItem> items = {{0, noneText()}};
  for (const TModemRow &modem : LoadModems(db))
    items.push_back({modem.ID, modem.config.name});
  return items;
}

void SetCounterLineID(TCounterDB &db, TCounterData &d, int64_t modemId) {
  db.UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET COUNTER.LINEID=") % SqlNumber(modemId) %
                   QStringLiteral(" WHERE COUNTER.ID=") % SqlNumber(d.ID) % QStringLiteral(";"));
  // Reached only when the update did not throw, so a failure leaves the record unchanged.
  d.LineID = modemId;
}

// For the address, the TCP/IP port and the answer timeout this is the largest value; for the text
// kinds it is the greatest length. Kinds without a limit give 0, which must not be taken as a
// bound.
int ParameterMaximum(int kind) {
  switch (kind) {
  case orAddress: return 255;
  case orTCPIPPort: return 65535;
  case orNumber: return MaxNumberColumn;
  case orCOMPort: return MaxPortName;
  // Taken from the record's own field type, so the limit follows the field if its size changes.
  case orPhone: return decltype(TCounterData::phone)::capacity();
  case orTCPIP: return decltype(TCounterData::TCPIP)::capacity();
  case orAnswerTimeout: return MaxAnswerTimeoutMs;
  default: return 0;
  }
}

QString PortName(const QString &text) {
  const QString name = text.trimmed();
  // "/dev/" has five characters, so "/dev/ttyUSB0" becomes "ttyUSB0", while "COM3" stays as it is.
  // The length check and the stored value both use this short form.
  return name.startsWith(QLatin1String("/dev/")) ? name.mid(5) : name;
}

// Tests a typed text without changing anything. NewText calls it to name the reason, and
// StoreParameter calls it again before it converts.
TParameterCheck CheckParameterText(int kind, const QString &text) {
  switch (kind) {
  case orAddress:
  case orTCPIPPort: {
    const std::optional<qlonglong> value = decimalValue(text);
    if (!value)
      return TParameterCheck::NotInteger;
    // Compared as a 64-bit number, before any narrowing: address "256" and port "-1" are out of
    // range, and "1.5" has already been refused as no integer.
    return *value < 0 || *value > ParameterMaximum(kind) ? TParameterCheck::OutOfRange : TParameterCheck::Accepted;
  }
  // A longer text would be cut in the record, and the read would use the cut one.
  case orCOMPort:
    return PortName(text).length() > ParameterMaximum(kind) ? TParameterCheck::TooLong : TParameterCheck::Accepted;
  case orNumber:
  case orPhone: return text.length() > ParameterMaximum(kind) ? TParameterCheck::TooLong : TParameterCheck::Accepted;
  case orTCPIP:
    // An empty address is a meter whose address is not known yet.
    if (!text.trimmed().isEmpty() && !isHostAddress(text.trimmed()))
      return TParameterCheck::NotHostAddress;
    return text.trimmed().length() > ParameterMaximum(kind) ? TParameterCheck::TooLong : TParameterCheck::Accepted;
  case orAnswerTimeout:
    // Separates the two refusals: text that is no number stops here, and a number that
    // ParseAnswerTimeout does not take is out of range.
    if (!text.trimmed().isEmpty() && !decimalValue(text))
      return TParameterCheck::NotInteger;
    return ParseAnswerTimeout(text) ? TParameterCheck::Accepted : TParameterCheck::OutOfRange;
  case orSecondary:
    // Empty: read at the primary address again.
    return text.trimmed().isEmpty() || ParseSecondaryAddress(text) ? TParameterCheck::Accepted
                                                                   : TParameterCheck::NotSecondaryAddress;
  case orDTR:
    // The label is turned into its setting first, because only some settings can be applied to a
    // port.
    return SerialSettingApplicable(TSerialSetting::DTR, SerialSettingFromLabel(TSerialSetting::DTR, text))
               ? TParameterCheck::Accepted
               : TParameterCheck::NotApplicable;
  case orRTS:
    return SerialSettingApplicable(TSerialSetting::RTS, SerialSettingFromLabel(TSerialSetting::RTS, text))
               ? TParameterCheck::Accepted
               : TParameterCheck::NotApplicable;
  // The remaining kinds are converted from labels or ignored by StoreParameter, so there is
  // nothing to test.
  default: return TParameterCheck::Accepted;
  }
}

// Returns false only for a text that fails the check; a database error leaves as an exception. The
// check also guarantees that the optionals dereferenced below hold a value.
bool StoreParameter(TCounterDB &db, TCounterData &d, int kind, const QString &text) {
  if (CheckParameterText(kind, text) != TParameterCheck::Accepted)
    return false;
  // Filled apart from the record: a statement that fails leaves the record as the row is stored.
  TCounterData changed = d;
  // The numbers go into the statement as converted decimals, never as typed.
  QString assignment;
  switch (kind) {
  case orNumber:
    changed.number = text;
    assignment = QStringLiteral("COUNTER.NUMBER=") % SqlQuote(text);
    break;
  case orAddress:
    // The cast loses nothing, since the check has limited the value to 0–255.
    changed.address = static_cast<uint8_t>(*decimalValue(text));
    assignment = QStringLiteral("COUNTER.ADDRESS=") % SqlNumber(changed.address);
    break;
  case orParity:
    assignment = setSetting(changed.parity, TSerialSetting::Parity, text, QLatin1String("COUNTER.PARITY="));
    break;
  case orDataBits:
    assignment = setSetting(changed.databits, TSerialSetting::DataBits, text, QLatin1String("COUNTER.DATABITS="));
    break;
  case orStopBits:
    assignment = setSetting(changed.stopbits, TSerialSetting::StopBits, text, QLatin1String("COUNTER.STOPBITS="));
    break;
  case orBoudRate:
    assignment = setSetting(changed.boudrate, TSerialSetting::BaudRate, text, QLatin1String("COUNTER.BOUDRATE="));
    break;
  case orDTR: assignment = setSetting(changed.dtr, TSerialSetting::DTR, text, QLatin1String("COUNTER.DTR=")); break;
  case orRTS: assignment = setSetting(changed.rts, TSerialSetting::RTS, text, QLatin1String("COUNTER.RTS=")); break;
  case orCOMPort:
    // Record and column get the name without "/dev/", the same form whose length was checked.
    changed.comport = PortName(text);
    assignment = QStringLiteral("COUNTER.COMPORT=") % SqlQuote(PortName(text));
    break;
  case orLineType:
    changed.LineType = static_cast<int16_t>(LineTypeFromLabel(text));
    assignment = QStringLiteral("COUNTER.LINETYPE=") % SqlNumber(changed.LineType);
    break;
  case orPhone:
    changed.phone = text;
    assignment = QStringLiteral("COUNTER.PHONE=") % SqlQuote(text);
    break;
  case orTCPIP:
    // Trimmed as in the check, so blanks around the address are not stored.
    changed.TCPIP = text.trimmed();
    assignment = QStringLiteral("COUNTER.IP4ADRES=") % SqlQuote(text.trimmed());
    break;
  case orTCPIPPort:
    // The check has limited the value to 0–65535, which fits 16 bits.
    changed.TCPIPPort = static_cast<uint16_t>(*decimalValue(text));
    assignment = QStringLiteral("COUNTER.IP4PORT=") % SqlNumber(changed.TCPIPPort);
    break;
  // Kept in CPARAM rows of their own, not in the record.
  case orAnswerTimeout: StoreAnswerTimeout(db, d.ID, *ParseAnswerTimeout(text)); return true;
  case orEcho: StoreEchoMode(db, d.ID, EchoModeFromLabel(text)); return true;
  case orSecondary:
    // Kept as the address writes itself, so that "12345678-abc" and "12345678-ABC" are one text.
    changed.secondary = text.trimmed().isEmpty() ? QString() : ParseSecondaryAddress(text)->Text();
    // An empty secondary address is stored as NULL and not as an empty string.
    assignment = QStringLiteral("COUNTER.SECONDARY=") %
                 (changed.secondary.isEmpty() ? QStringLiteral("NULL") : SqlQuote(changed.secondary));
    break;
  // Kinds without a column here, such as the modem choice, count as accepted although nothing is
  // written; the modem is stored by SetCounterLineID.
  default: return true;
  }
  db.UpdateIBQuery(QStringLiteral("UPDATE COUNTER set ") % assignment % QStringLiteral(" where COUNTER.ID=") %
                   SqlNumber(d.ID) % QStringLiteral(";"));
  // Taken over only after the update; if that throws, the caller's record still has its old
  // values.
  d = changed;
  return true;
}
