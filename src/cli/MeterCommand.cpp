/*
 * Runs the meter command: the first word picks an action that adds, changes, shows, renames, moves
 * or deletes one meter in the database. The constant table kMeterFields drives meter show, its
 * JSON form, the checks of meter set, the help and the usage text, so a field is described in one
 * place. The subscriber texts stand beside that table, matched by position with SubscriberFields.
 * A value for meter set passes two stages: a check turns it into a function that will write it, or
 * into a refusal, and the functions run once the whole command line has passed. Refused input is
 * reported to the user and ends in ExitUsage.
 */
#include "MeterCommand.h"

#include "CliContext.h"
#include "CliValues.h"
#include "CounterRows.h"
#include "HierarchyEdits.h"
#include "MachineOutput.h"
#include "MeterExchange.h"
#include "ModemRows.h"
#include "Options.h"
#include "SubscriberRows.h"
#include "TAbstructCounter.h"
#include "TInterbaseDB.h"
#include "TLanguageManager.h"
#include "TMeterParameters.h"
#include "UsageText.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QStringBuilder>
#include <QTextStream>
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>

namespace {

// RDLIST in words: the three archive bytes of the configuration the last read brought.
QString archiveContentsText(int64_t rdList) {
  // Shifts the wanted byte down to the lowest eight bits and prints it as two hex digits. For
  // 0x031007 byte(0) is 0x07, byte(8) is 0x10 and byte(16) is 0x03. The cast to quint64 makes the
  // shift unsigned, so a negative value brings in no sign bits.
  const auto byte = [rdList](int shift) {
    return QStringLiteral("0x%1").arg((quint64(rdList) >> shift) & 0xFF, 2, 16, QLatin1Char('0'));
  };
  // Six digits cover the three bytes shown below. The width is a minimum, so a larger value is
  // printed in full rather than cut.
  const QString value = QStringLiteral("0x%1").arg(quint64(rdList), 6, 16, QLatin1Char('0'));
  const TLanguageManager &language = LanguageManager();
  if (rdList == 0)
    return language
        .Get(QStringLiteral("clMeterNoConfiguration"),
             QStringLiteral("%1 (конфигурация ещё не прочитана: в ведомости нет T5)"))
        .arg(value);
  // One arg() call with several texts replaces its markers in a single pass, so an inserted text
  // is not searched for markers again. The T5 flag is bit 12, which lies inside the TSAR byte:
  // 0x031007 has it set (0x1000), and the same bit shows as the 1 in byte(8) = 0x10.
  return language
      .Get(QStringLiteral("clMeterArchiveBytes"),
           QStringLiteral("%1 (байты архивов последней прочитанной конфигурации: DSAR %2, TSAR %3, SSAR %4; T5 %5)"))
      .arg(value, byte(0), byte(8), byte(16),
           rdList & (1 << 12) ? language.Get(QStringLiteral("clMeterT5Present"), QStringLiteral("есть"))
                              : language.Get(QStringLiteral("clMeterT5Absent"), QStringLiteral("нет")));
}

// An empty word from LineTypeWord means the stored code has no name. The number is then shown with
// a note instead of being hidden, so a record with an odd code can still be recognised.
QString lineText(int lineType) {
  const QString word = LineTypeWord(lineType);
  return word.isEmpty() ? LanguageManager()
                              .Get(QStringLiteral("clMeterUnknownLine"), QStringLiteral("%1 (читается как serial)"))
                              .arg(lineType)
                        : word;
}

// lineText for programs: the same in every language.
QString machineLineText(int lineType) {
  const QString word = LineTypeWord(lineType);
  return word.isEmpty() ? QStringLiteral("%1 (read as serial)").arg(lineType) : word;
}

// A serial setting's label as a number where it is one (data bits, stop bits, speed).
QJsonValue settingValue(TSerialSetting kind, int ordinal) {
  const QString word = SerialSettingWord(kind, ordinal);
  bool number = false;
  const double value = word.toDouble(&number);
  return number ? QJsonValue(value) : QJsonValue(word);
}

// The subscriber texts, in the order of SubscriberFields: keys of meter set and fields of meter
// show after those of kMeterFields.
const std::array<const char *, 8> kSubscriberKeys = {"subscriber", "subaddress", "subphone", "contract",
                                                     "flowmin",    "flowmax",    "channel1", "channel2"};

// One checked KEY=VALUE: writes its change to the meter's record and row.
using MeterChange = std::function<void(TCounterDB &, TCounterData &)>;

// The text is captured by value because the function runs after the check has returned, when the
// request and the strings it refers to are gone. The change uses the database and record it is
// handed at that time, not those of the check.
MeterChange storeText(int kind, const QString &text) {
  return [kind, text](TCounterDB &db, TCounterData &meter) { StoreParameter(db, meter, kind, text); };
}

// A meter as meter show prints it: its record and what the read uses beside it.
struct MeterView {
  // Holds references to the database and the record, so both must outlive the view. The exchange
  // settings are held by value: they are loaded once when the view is made, and the text and json
  // functions of timeout and echo then read that copy.
  TCounterDB &db;
  const TCounterData &meter;
  const TMeterExchange exchange;
};

// A KEY=VALUE of meter set for the meter it changes.
struct ChangeRequest {
  // References only, made for one call of a check. The key and value belong to one pass of the
  // loop in setCommand, so a check must copy into its change whatever the change needs later. The
  // record is the one loaded before the first change of the command is written.
  TCounterDB &db;
  const TCounterData &meter;
  const QString &key;
  const QString &value;
};

// Declared ahead because the two types need each other: CheckValue takes a MeterField, and a
// MeterField holds a CheckValue.
struct MeterField;
// The change a request asks for, or an empty function with `refusal` saying why not.
using CheckValue = MeterChange (*)(const MeterField &field, const ChangeRequest &request, QString &refusal);

// A field of meter show, in the order it prints them. A field meter set changes has its place in
// the help's key list, the values it takes as the help names them, how a value is checked and the
// parameter row it writes (for a serial setting also which setting it is).
struct MeterField {
  // Serves as the label of meter show, as the JSON member and, for a field with a help rank, as
  // the key of meter set. Names must differ, since a second insert under the same name would
  // replace the first one's JSON value.
  const char *name;
  QString (*text)(const MeterView &); // null: a field of --format json alone
  // Required for each field: showMeterJson calls it without a null test, unlike text.
  QJsonValue (*json)(const MeterView &);
  int helpRank = 0; // 1, 2, ...: the key's place in the help; 0: meter set does not change it
  const char *valuesKey = nullptr;
  const char *valuesRussian = nullptr;
  CheckValue check = nullptr;
  // The row that CheckParameterText, ParameterMaximum and StoreParameter work with. It stays 0 for
  // modem, timeout and echo, whose checks write through functions of their own and do not read it.
  int row = 0;
  // Read by serialSetting alone, so that parity, data bits, stop bits, speed, DTR and RTS can
  // share one check.
  TSerialSetting setting{};
};

// Meant for fields with a help rank, for which keysAreComplete makes sure that both texts are
// given.
QString valuesText(const MeterField &field) {
  return LanguageManager().Get(QLatin1String(field.valuesKey), QString::fromUtf8(field.valuesRussian));
}

// Texts the record keeps in a bounded field: a longer one would be cut and the cut one used.
MeterChange boundedText(const MeterField &field, const ChangeRequest &request, const QString &text, const QString &hint,
                        QString &refusal) {
  // The caller passes the text already trimmed or normalised, and this same text is checked and
  // then stored, so the length is measured on what the record will get. The raw value in the
  // request plays no part here; only its key is used, for the message.
  const TParameterCheck check = CheckParameterText(field.row, text);
  if (check == TParameterCheck::Accepted)
    return storeText(field.row, text);
  // A bad host address has its own message. Every other refusal is reported as a text that is too
  // long, with the row's maximum, so a new outcome of CheckParameterText would need its own branch
  // here.
  if (check == TParameterCheck::NotHostAddress)
    refusal = LanguageManager()
                  .Get(QStringLiteral("clMeterHostValue"),
                       QStringLiteral("%1: ожидается адрес IPv4, например 192.168.0.10, или имя узла, а не \"%2\""))
                  .arg(request.key, text);
  else
    refusal = LanguageManager()
                  .Get(QStringLiteral("clMeterTextTooLong"),
                       QStringLiteral("%1: не более %2 символов, а не \"%3\"; %4"))
                  .arg(request.key)
                  .arg(ParameterMaximum(field.row))
                  .arg(text, hint);
  // An empty function is the sign of refusal that setCommand tests for. Each check follows this
  // rule: either a callable change comes back, or an empty one with the refusal filled in.
  return {};
}

MeterChange integerInRange(const MeterField &field, const ChangeRequest &request, QString &refusal) {
  // Spaces around the number are dropped only for storing; the check sees the value as typed. The
  // upper limit in the message is looked up by row, which lets address and tcpport share this
  // function.
  if (CheckParameterText(field.row, request.value) == TParameterCheck::Accepted)
    return storeText(field.row, request.value.trimmed());
  // Chained arg() calls search the result of the call before, so what the user typed goes in last.
  // Put in earlier, a value such as "%3" would itself be taken for a marker.
  refusal = LanguageManager()
                .Get(QStringLiteral("clMeterNumberValue"),
                     QStringLiteral("%1: ожидается целое число от 0 до %2, а не \"%3\""))
                .arg(request.key)
                .arg(ParameterMaximum(field.row))
                .arg(request.value);
  return {};
}

// The values a serial setting is refused with are those the help names.
MeterChange serialSetting(const MeterField &field, const ChangeRequest &request, QString &refusal) {
  // Works in two steps with different messages: first the word must name a value of this setting,
  // then the port must have that mode. The first message lists the same values as the help, the
  // second only those the port offers.
  const TSerialSetting which = field.setting;
  // The result is an optional, so its presence is tested before it is read. An ordinal of 0 is a
  // valid find and must not be mistaken for a failure.
  const auto ordinal = SerialSettingFromWord(which, request.value);
  // "Custom" names no speed a line can be opened with.
  if (!ordinal || (which == TSerialSetting::BaudRate && *ordinal == brCustom)) {
    refusal = LanguageManager()
                  .Get(QStringLiteral("clValuesSettingValue"), QStringLiteral("%1: ожидается %2, а не \"%3\""))
                  .arg(request.key, valuesText(field), request.value);
    return {};
  }
  // A word can be known and still be refused here: the help lists handshake for dtr, yet the
  // message for a DTR mode the port lacks offers off or on. Any setting but DTR gets the RTS list,
  // so the wording fits these two settings alone.
  if (!SerialSettingApplicable(which, *ordinal)) {
    const TLanguageManager &language = LanguageManager();
    refusal = language
                  .Get(QStringLiteral("clMeterModeMissing"),
                       QStringLiteral("%1 %2 нельзя задать порту %3: у его последовательного порта нет такого режима; "
                                      "возможны %4"))
                  .arg(request.key, SerialSettingWord(which, *ordinal), request.meter.comport.text(),
                       which == TSerialSetting::DTR
                           ? language.Get(QStringLiteral("clMeterDtrModes"), QStringLiteral("off или on"))
                           : language.Get(QStringLiteral("clMeterRtsModes"),
                                          QStringLiteral("off, on или handshake (RTS/CTS)")));
    return {};
  }
  // The row is given the label that belongs to the ordinal, not the word the user typed. The typed
  // words serve the command line, while StoreParameter receives the label form.
  return storeText(field.row, SerialSettingLabel(which, *ordinal));
}

MeterChange serialNumber(const MeterField &field, const ChangeRequest &request, QString &refusal) {
  // The read compares and adopts serial numbers as decimal integers of up to 10 digits.
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
  // The value is not trimmed, so a space before or after the digits is refused. It goes on as text
  // just as typed: ten digits can exceed 32 bits (9999999999 is above 4294967295), and no
  // conversion happens here that could overflow.
  if (digits.match(request.value).hasMatch())
    return storeText(field.row, request.value);
  refusal = LanguageManager()
                .Get(QStringLiteral("clMeterSerialNumberValue"),
                     QStringLiteral("number: ожидается заводской номер из 1-10 цифр (0: взять номер самого прибора), "
                                    "а не \"%1\""))
                .arg(request.value);
  return {};
}

MeterChange secondaryAddress(const MeterField &field, const ChangeRequest &request, QString &refusal) {
  // The value is checked and stored unchanged, with no trimming between the two, so what was
  // accepted is exactly what is written.
  if (CheckParameterText(field.row, request.value) == TParameterCheck::Accepted)
    return storeText(field.row, request.value);
  refusal = LanguageManager()
                .Get(QStringLiteral("clMeterSecondaryValue"),
                     QStringLiteral("secondary: ожидается 8 цифр номера, при желании -производитель-версия-среда "
                                    "(12345678, 12345678-ABC-01-04; пусто: читать по первичному адресу), а не \"%1\""))
                .arg(request.value);
  return {};
}

MeterChange lineType(const MeterField &field, const ChangeRequest &request, QString &refusal) {
  // The word is turned into a line type and then into that type's label, which is what the row
  // receives. An unknown word gives an empty optional and falls through to the refusal.
  if (const auto line = LineTypeFromWord(request.value))
    return storeText(field.row, LineTypeLabel(*line));
  refusal = LanguageManager()
                .Get(QStringLiteral("clMeterLineValue"),
                     QStringLiteral("line: ожидается serial, modem или tcp, а не \"%1\""))
                .arg(request.value);
  return {};
}

MeterChange modemOfLine(const MeterField &, const ChangeRequest &request, QString &refusal) {
  // Both words remove the link by writing modem ID 0. They are handled before the lookup below
  // because 0 stands for no modem and need not be in the list.
  if (request.value == QLatin1String("none") || request.value == QLatin1String("0"))
    return [](TCounterDB &database, TCounterData &meter) { SetCounterLineID(database, meter, 0); };
  const auto id = ParseId(request.value);
  const auto modems = LoadModems(request.db);
  // The test of id comes first so that the lambda never reads an empty optional. An ID that parses
  // but belongs to no loaded modem is refused like a word that is no ID, so a meter is not linked
  // to a modem that is not there.
  const bool known = id &&
                     std::any_of(modems.begin(), modems.end(), [&](const TModemRow &modem) { return modem.ID == *id; });
  // The number is copied into the change, since id is a local of this check. The lookup used the
  // request's database; the write uses the one passed to the change.
  if (known)
    return [modem = *id](TCounterDB &database, TCounterData &meter) { SetCounterLineID(database, meter, modem); };
  refusal = LanguageManager()
                .Get(QStringLiteral("clMeterModemValue"),
                     QStringLiteral("modem: ожидается ID модема (см. zrv2cli modem list) или none, а не \"%1\""))
                .arg(request.value);
  return {};
}

MeterChange answerTimeout(const MeterField &, const ChangeRequest &request, QString &refusal) {
  // Written by meter ID and not through a parameter row, so the loaded record does not carry the
  // new value. Meter show gets it from LoadMeterExchange. The limits in the message are the
  // constants MinAnswerTimeoutMs and MaxAnswerTimeoutMs.
  if (const std::optional<int> milliseconds = ParseAnswerTimeout(request.value))
    return
        [ms = *milliseconds](TCounterDB &database, TCounterData &meter) { StoreAnswerTimeout(database, meter.ID, ms); };
  refusal = LanguageManager()
                .Get(QStringLiteral("clMeterTimeoutValue"),
                     QStringLiteral("timeout: ожидается время в мс от %1 до %2 (пусто или 0: обычное), а не \"%3\""))
                .arg(MinAnswerTimeoutMs)
                .arg(MaxAnswerTimeoutMs)
                .arg(request.value);
  return {};
}

MeterChange echoMode(const MeterField &, const ChangeRequest &request, QString &refusal) {
  // Stored by meter ID like the answer timeout, and shown again through LoadMeterExchange. The
  // mode is copied into the change because the optional ends with this statement.
  if (const std::optional<TEchoMode> mode = EchoModeFromWord(request.value))
    return [mode = *mode](TCounterDB &database, TCounterData &meter) { StoreEchoMode(database, meter.ID, mode); };
  refusal = LanguageManager()
                .Get(QStringLiteral("clMeterEchoValue"),
                     QStringLiteral("echo: ожидается auto, on или off, а не \"%1\""))
                .arg(request.value);
  return {};
}

// The order here is the order of meter show, while helpRank gives the order of the help; modem
// follows line here but has rank 13. The lambdas capture nothing, so they convert to plain
// function pointers and the table can be a compile-time constant that keysAreComplete inspects. A
// new settable field takes the next free rank, or the ranks after it are renumbered.
constexpr MeterField kMeterFields[] = {
    {.name = "id",
     .text = [](const MeterView &v) { return QString::number(v.meter.ID); },
     .json = [](const MeterView &v) { return QJsonValue(qint64(v.meter.ID)); }},
    {.name = "parent",
     .text = [](const MeterView &v) { return QString::number(v.meter.node); },
     .json = [](const MeterView &v) { return QJsonValue(qint64(v.meter.node)); }},
    {.name = "name",
     .text = [](const MeterView &v) { return QString(v.meter.name); },
     .json = [](const MeterView &v) { return QJsonValue(v.meter.name); }},
    {.name = "kind",
     .text = [](const MeterView &v) { return CounterKindWord(v.meter.ctype); },
     .json = [](const MeterView &v) { return QJsonValue(CounterKindWord(v.meter.ctype)); }},
    {.name = "number",
     .text = [](const MeterView &v) { return v.meter.number.text(); },
     .json = [](const MeterView &v) { return QJsonValue(v.meter.number.text()); },
     .helpRank = 1,
     .valuesKey = "clMeterNumberValues",
     .valuesRussian = "заводской номер из 1-10 цифр (0: взять номер самого прибора при чтении)",
     .check = serialNumber,
     .row = orNumber},
    {.name = "address",
     .text = [](const MeterView &v) { return QString::number(v.meter.address); },
     .json = [](const MeterView &v) { return QJsonValue(int(v.meter.address)); },
     .helpRank = 2,
     .valuesKey = "clMeterAddressValues",
     .valuesRussian = "первичный адрес M-Bus, целое число от 0 до 255",
     .check = integerInRange,
     .row = orAddress},
    {.name = "secondary",
     .text = [](const MeterView &v) { return v.meter.secondary; },
     .json =
         [](const MeterView &v) { return v.meter.secondary.isEmpty() ? QJsonValue() : QJsonValue(v.meter.secondary); },
     .helpRank = 3,
     .valuesKey = "clMeterSecondaryValues",
     .valuesRussian = "вторичный адрес: 8 цифр номера, при желании -производитель-версия-среда (12345678-ABC-01-04); "
                      "пусто: читать по первичному",
     .check = secondaryAddress,
     .row = orSecondary},
    {.name = "line",
     .text = [](const MeterView &v) { return lineText(v.meter.LineType); },
     .json = [](const MeterView &v) { return QJsonValue(machineLineText(v.meter.LineType)); },
     .helpRank = 4,
     .valuesKey = "clMeterLineValues",
     .valuesRussian = "serial, modem или tcp",
     .check = lineType,
     .row = orLineType},
    {.name = "modem",
     .text =
         [](const MeterView &v) {
           // With QStringBuilder the % operator yields a builder object, not a QString. The
           // explicit QString fixes the lambda's return type, without which it would not convert
           // to the function pointer in text.
           return QString(QString::number(v.meter.LineID) % QStringLiteral(" (") % ModemName(v.db, v.meter.LineID) %
                          QLatin1Char(')'));
         },
     .json = [](const MeterView &v) { return QJsonValue(qint64(v.meter.LineID)); },
     .helpRank = 13,
     .valuesKey = "clMeterModemValues",
     .valuesRussian = "ID модема (см. zrv2cli modem list) или none",
     .check = modemOfLine},
    {.name = "modemname",
     .text = nullptr,
     .json = [](const MeterView &v) { return QJsonValue(ModemName(v.db, v.meter.LineID)); }},
    {.name = "phone",
     .text = [](const MeterView &v) { return v.meter.phone.text(); },
     .json = [](const MeterView &v) { return QJsonValue(v.meter.phone.text()); },
     .helpRank = 12,
     .valuesKey = "clMeterPhoneValues",
     .valuesRussian = "номер для набора модемом, без пробелов и дефисов",
     .check =
         [](const MeterField &field, const ChangeRequest &request, QString &refusal) {
           // Trimmed before the check, so spaces around the number do not count towards the limit.
           // The hint is put at the end of the message about length.
           return boundedText(
               field, request, request.value.trimmed(),
               LanguageManager().Get(QStringLiteral("clMeterPhoneHint"), QStringLiteral("без пробелов и дефисов")),
               refusal);
         },
     .row = orPhone},
    {.name = "port",
     .text = [](const MeterView &v) { return v.meter.comport.text(); },
     .json = [](const MeterView &v) { return QJsonValue(v.meter.comport.text()); },
     .helpRank = 5,
     .valuesKey = "clMeterPortValues",
     .valuesRussian = "имя последовательного порта, например ttyUSB0",
     .check =
         [](const MeterField &field, const ChangeRequest &request, QString &refusal) {
           // The name as PortName returns it is what gets checked and stored, so the length limit
           // applies to that form and not to the typed one.
           return boundedText(
               field, request, PortName(request.value),
               LanguageManager().Get(QStringLiteral("clMeterPortHint"),
                                     QStringLiteral("укажите имя так, как его показывает система, например ttyUSB0")),
               refusal);
         },
     .row = orCOMPort},
    {.name = "parity",
     .text = [](const MeterView &v) { return SerialSettingWord(TSerialSetting::Parity, v.meter.parity); },
     .json = [](const MeterView &v) { return QJsonValue(SerialSettingWord(TSerialSetting::Parity, v.meter.parity)); },
     .helpRank = 6,
     .valuesKey = "clValuesParity",
     .valuesRussian = "none, odd, even, mark или space",
     .check = serialSetting,
     .row = orParity,
     .setting = TSerialSetting::Parity},
    {.name = "databits",
     .text = [](const MeterView &v) { return SerialSettingWord(TSerialSetting::DataBits, v.meter.databits); },
     .json = [](const MeterView &v) { return settingValue(TSerialSetting::DataBits, v.meter.databits); },
     .helpRank = 7,
     .valuesKey = "clValuesDataBits",
     .valuesRussian = "5, 6, 7 или 8",
     .check = serialSetting,
     .row = orDataBits,
     .setting = TSerialSetting::DataBits},
    {.name = "stopbits",
     .text = [](const MeterView &v) { return SerialSettingWord(TSerialSetting::StopBits, v.meter.stopbits); },
     .json = [](const MeterView &v) { return settingValue(TSerialSetting::StopBits, v.meter.stopbits); },
     .helpRank = 8,
     .valuesKey = "clValuesStopBits",
     .valuesRussian = "1, 1.5 или 2",
     .check = serialSetting,
     .row = orStopBits,
     .setting = TSerialSetting::StopBits},
    {.name = "baud",
     .text = [](const MeterView &v) { return SerialSettingWord(TSerialSetting::BaudRate, v.meter.boudrate); },
     .json = [](const MeterView &v) { return settingValue(TSerialSetting::BaudRate, v.meter.boudrate); },
     .helpRank = 9,
     .valuesKey = "clValuesBaud",
     .valuesRussian = "стандартная скорость от 110 до 256000",
     .check = serialSetting,
     .row = orBoudRate,
     .setting = TSerialSetting::BaudRate},
    {.name = "dtr",
     .text = [](const MeterView &v) { return SerialSettingWord(TSerialSetting::DTR, v.meter.dtr); },
     .json = [](const MeterView &v) { return QJsonValue(SerialSettingWord(TSerialSetting::DTR, v.meter.dtr)); },
     .helpRank = 10,
     .valuesKey = "clMeterDtrValues",
     .valuesRussian = "off, on или handshake",
     .check = serialSetting,
     .row = orDTR,
     .setting = TSerialSetting::DTR},
    {.name = "rts",
     .text = [](const MeterView &v) { return SerialSettingWord(TSerialSetting::RTS, v.meter.rts); },
     .json = [](const MeterView &v) { return QJsonValue(SerialSettingWord(TSerialSetting::RTS, v.meter.rts)); },
     .helpRank = 11,
     .valuesKey = "clMeterRtsValues",
     .valuesRussian = "off, on, handshake или toggle",
     .check = serialSetting,
     .row = orRTS,
     .setting = TSerialSetting::RTS},
    {.name = "ip",
     .text = [](const MeterView &v) { return v.meter.TCPIP.text(); },
     .json = [](const MeterView &v) { return QJsonValue(v.meter.TCPIP.text()); },
     .helpRank = 14,
     .valuesKey = "clMeterIpValues",
     .valuesRussian = "адрес IPv4 или имя узла преобразователя",
     .check =
         [](const MeterField &field, const ChangeRequest &request, QString &refusal) {
           // Shares boundedText with phone and port, but this is the field for which the refusal
           // about an IPv4 address or host name is worded. The hint is used only when the refusal
           // is about length.
           return boundedText(field, request, request.value.trimmed(),
                              LanguageManager().Get(QStringLiteral("clMeterHostHint"),
                                                    QStringLiteral("укажите адрес IPv4 или более короткое имя узла")),
                              refusal);
         },
     .row = orTCPIP},
    {.name = "tcpport",
     .text = [](const MeterView &v) { return QString::number(v.meter.TCPIPPort); },
     .json = [](const MeterView &v) { return QJsonValue(int(v.meter.TCPIPPort)); },
     .helpRank = 15,
     .valuesKey = "clMeterTcpPortValues",
     .valuesRussian = "порт TCP преобразователя, целое число от 0 до 65535",
     .check = integerInRange,
     .row = orTCPIPPort},
    {.name = "timeout",
     .text =
         [](const MeterView &v) {
           // A stored value above 0 is shown as it is. Otherwise the text names the reader's own
           // limit in brackets, so the user sees the wait that applies, while the JSON gives null
           // and leaves the number out.
           return v.exchange.answerTimeoutMs > 0
                      ? QString::number(v.exchange.answerTimeoutMs)
                      : LanguageManager()
                            .Get(QStringLiteral("clMeterTimeoutDefault"), QStringLiteral("обычное (%1)"))
                            .arg(TAbstructCounter::ReceiveLimitMs);
         },
     // null: the reader's usual wait.
     .json =
         [](const MeterView &v) {
           return v.exchange.answerTimeoutMs > 0 ? QJsonValue(v.exchange.answerTimeoutMs) : QJsonValue();
         },
     .helpRank = 16,
     .valuesKey = "clMeterTimeoutValues",
     .valuesRussian = "ожидание первого байта каждого ответа в мс, от 100 до 60000 (медленные преобразователи, GPRS); "
                      "пусто или 0: обычное",
     .check = answerTimeout},
    {.name = "echo",
     .text = [](const MeterView &v) { return EchoModeWord(v.exchange.echo); },
     .json = [](const MeterView &v) { return QJsonValue(EchoModeWord(v.exchange.echo)); },
     .helpRank = 17,
     .valuesKey = "clMeterEchoValues",
     .valuesRussian = "auto (узнавать эхо запроса), on (преобразователь всегда возвращает запрос: отбрасывать его), "
                      "off (ничего не отбрасывать)",
     .check = echoMode},
    {.name = "lastread",
     .text =
         [](const MeterView &v) {
           // ZeroDateTime() marks a meter that was never read, and the JSON form uses the same
           // mark to give null. This text carries no zone, whereas the JSON time has its offset
           // from local time.
           return v.meter.LastRead == ZeroDateTime()
                      ? LanguageManager().Get(QStringLiteral("clMeterNeverRead"), QStringLiteral("ни разу"))
                      : v.meter.LastRead.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
         },
     .json = [](const MeterView &v) { return MachineLocalTimeOrNull(v.meter.LastRead, ZeroDateTime()); }},
    {.name = "interval",
     .text =
         [](const MeterView &v) {
           return LanguageManager()
               .Get(QStringLiteral("clMeterInterval"),
                    QStringLiteral("%1 (хранится с прибором; при чтении не используется)"))
               .arg(v.meter.ReadInterval);
         },
     .json = [](const MeterView &v) { return QJsonValue(qint64(v.meter.ReadInterval)); }},
    {.name = "rdlist",
     .text = [](const MeterView &v) { return archiveContentsText(v.meter.rdList); },
     .json = [](const MeterView &v) { return QJsonValue(qint64(v.meter.rdList)); }},
    // The JSON names the energy by its unit.
    {.name = "energy",
     .text =
         [](const MeterView &v) {
           // The stored number stands beside its label, so the code itself stays visible. The
           // QString around the expression is needed for the same reason as in modem: a builder
           // object would not match the function pointer type.
           return QString(QString::number(v.meter.EType) % QStringLiteral(" (") %
                          EnergyUnitLabel(v.meter.EType).trimmed() % QLatin1Char(')'));
         },
     .json = [](const MeterView &v) { return QJsonValue(MachineEnergyUnit(v.meter.EType)); }},
};

// Each field meter set changes has its own place in the help, from 1 on, its values and a check.
constexpr bool keysAreComplete() {
  // First counts the settable fields, then demands that each rank from 1 to that count occurs
  // exactly once. With as many fields as ranks this rules out gaps and duplicates together: ranks
  // 1, 2, 4 give a count of 3 and fail at 3, and ranks 1, 2, 2 fail at 2.
  int settable = 0;
  for (const MeterField &field : kMeterFields)
    if (field.helpRank != 0) {
      ++settable;
      if (!field.check || !field.valuesKey || !field.valuesRussian)
        return false;
    }
  for (int rank = 1; rank <= settable; ++rank)
    if (std::count_if(std::begin(kMeterFields), std::end(kMeterFields),
                      [rank](const MeterField &field) { return field.helpRank == rank; }) != 1)
      return false;
  return true;
}
// Evaluated by the compiler, so an incomplete table stops the build. The row is not part of the
// test, because modem, timeout and echo have none; a new field that uses a shared check must have
// its row set by hand.
static_assert(keysAreComplete(), "each key of meter set needs its own help place (1, 2, ...), its values and a check");

// The fields meter set changes, in the order the help lists them.
const std::vector<const MeterField *> &settableFields() {
  // Built on the first call and kept for the rest of the run. The pointers stay valid because
  // kMeterFields has static storage and its entries never move.
  static const std::vector<const MeterField *> fields = [] {
    std::vector<const MeterField *> settable;
    for (const MeterField &field : kMeterFields)
      if (field.helpRank != 0)
        settable.push_back(&field);
    // Ranks are unique, as the assertion above ensures, so the order is fully determined and an
    // unstable sort does no harm.
    std::sort(settable.begin(), settable.end(),
              [](const MeterField *a, const MeterField *b) { return a->helpRank < b->helpRank; });
    return settable;
  }();
  return fields;
}

// The table's keys come first in help order, then the subscriber keys: 17 and 8 at present. The
// usage text and the refusal of an unknown key both use this list, so they name the same keys that
// checkChange looks up.
QStringList meterKeys() {
  QStringList keys;
  for (const MeterField *field : settableFields())
    keys << QLatin1String(field->name);
  for (const char *key : kSubscriberKeys)
    keys << QLatin1String(key);
  return keys;
}

QString meterUsage() {
  const TLanguageManager &language = LanguageManager();
  // Pairs of a command form and a remark, the remark empty where there is none. The keys of meter
  // set are joined from the table, so a new settable field appears here without an edit.
  return UsageText({
      {"meter add [--type heat|collector] [--parent ID] [--name N]", {}},
      {"meter set ID KEY=VALUE...", language.Get(QStringLiteral("clMeterUsageKeys"), QStringLiteral("(параметры: %1)"))
                                        .arg(meterKeys().join(QStringLiteral(", ")))},
      {"meter show ID [--format table|json]", {}},
      {"meter rename ID NAME", {}},
      {"meter move ID --place|--parent PLACE_ID",
       language.Get(QStringLiteral("clMeterUsageNoPlace"), QStringLiteral("(0: без места)"))},
      {"meter delete ID [--yes]",
       language.Get(QStringLiteral("clUsageDeleteRemark"), QStringLiteral("(без --yes: показать, что будет удалено)"))},
  });
}

} // namespace

// Declared outside the unnamed namespace because other sources call it. It lists the same keys in
// the same order as meterKeys, but with the values each takes; the subscriber keys share one
// description, since checkChange treats them as plain text with a length limit.
QString MeterKeysHelp() {
  const TLanguageManager &language = LanguageManager();
  std::vector<KeyValues> keys;
  for (const MeterField *field : settableFields())
    keys.push_back({QLatin1String(field->name), valuesText(*field)});
  const QString subscriberText = language.Get(QStringLiteral("clMeterSubscriberValues"),
                                              QStringLiteral("текст для заголовка ведомости"));
  for (const char *key : kSubscriberKeys)
    keys.push_back({QLatin1String(key), subscriberText});
  return KeyValuesText(language.Get(QStringLiteral("clMeterHelpKeys"), QStringLiteral("Параметры meter set:")), keys);
}

namespace {

// For a command line of the wrong shape: prints the reason followed by the forms of the command,
// and gives the exit code so that callers can return the call directly. Refusals about a meter or
// a value go through CliContext::fail alone, without the list of forms.
int usage(const QString &why) {
  CliContext::fail(why % QLatin1Char('\n') % meterUsage());
  return ExitUsage;
}

QString addRefusal(const QString &arg) {
  return LanguageManager()
      .Get(QStringLiteral("clMeterAddArgument"), QStringLiteral("meter add не принимает \"%1\""))
      .arg(arg);
}

int addMeter(CliContext &context, const QStringList &args) {
  // The defaults apply when an option is left out: a heat calculator, with no place above it (0).
  // An option given twice is not refused; the later value replaces the earlier one.
  int16_t type = ctHeatCalculator;
  int64_t parent = 0;
  QString name;
  for (int i = 0; i < args.size(); ++i) {
    const QString &option = args[i];
    // Options come in pairs, so a last word without a value is refused before its name is looked
    // at. A lone --name and a lone unknown word therefore get the same message.
    if (i + 1 >= args.size())
      return usage(addRefusal(option));
    // Advancing i here consumes the value, and the loop's own step then moves to the next option:
    // with the option at 0 and its value at 1, the next pass starts at 2.
    const QString value = args[++i];
    if (option == QLatin1String("--type")) {
      if (value == QLatin1String("heat"))
        type = ctHeatCalculator;
      else if (value == QLatin1String("collector"))
        type = ctCollector;
      else
        return usage(LanguageManager()
                         .Get(QStringLiteral("clMeterTypeValue"),
                              QStringLiteral("--type: ожидается heat или collector, а не \"%1\""))
                         .arg(value));
    } else if (option == QLatin1String("--parent")) {
      const auto id = ParseId(value);
      if (!id)
        return usage(
            LanguageManager()
                .Get(QStringLiteral("clParentNotAnId"), QStringLiteral("--parent: ожидается ID места, а не \"%1\""))
                .arg(value));
      parent = *id;
    } else if (option == QLatin1String("--name")) {
      // Trimming serves the test only. A name with spaces around it is accepted and kept as typed.
      if (value.trimmed().isEmpty())
        return usage(LanguageManager().Get(QStringLiteral("clMeterEmptyName"),
                                           QStringLiteral("--name: имя не должно быть пустым")));
      name = value;
    } else {
      return usage(addRefusal(option));
    }
  }
  // The database is asked for after every option has been parsed, so a mistake in the options is
  // reported without needing it. The parent is checked next, before the row is inserted, so a
  // refused place leaves no new meter behind.
  TInterbaseDB &db = context.database();
  if (!CheckParentPlace(db, parent))
    return ExitUsage;
  // InsertNewCounter takes no name, so the name has to be set in NewCounterName before the call. A
  // null string means --name was not given, and NewCounterName then keeps its value; a given name
  // cannot be null because blank ones were refused above.
  if (!name.isNull())
    NewCounterName = name;
  // Serial number "0" makes the first read adopt the device's own number and address.
  std::printf("%lld\n", static_cast<long long>(InsertNewCounter(db, type, QStringLiteral("0"), parent)));
  return ExitOk;
}

// Loads the meter of an ID argument; prints why not and returns false for a bad ID or a place.
bool loadMeter(TCounterDB &db, const QString &arg, TCounterData &meter) {
  const auto id = ParseId(arg);
  if (!id) {
    CliContext::fail(
        LanguageManager()
            .Get(QStringLiteral("clMeterBadId"), QStringLiteral("\"%1\" — не ID прибора; см. zrv2cli tree"))
            .arg(arg));
    return false;
  }
  // Places are loaded by this same call, so finding a row does not yet mean that it is a meter.
  if (!LoadCounterRow(db, *id, meter)) {
    CliContext::fail(
        LanguageManager()
            .Get(QStringLiteral("clMeterNoSuchId"), QStringLiteral("прибора с ID %1 нет; см. zrv2cli tree"))
            .arg(*id));
    return false;
  }
  // The kind is known only once the row is loaded, so this test comes last. The record is filled
  // in by then although the result is false; callers must not use it after a false result.
  if (meter.ctype == ctPlace) {
    CliContext::fail(
        LanguageManager().Get(QStringLiteral("clMeterIsPlace"), QStringLiteral("ID %1 — место, а не прибор")).arg(*id));
    return false;
  }
  return true;
}

void showMeter(TCounterDB &db, const TCounterData &m) {
  // The view refers to the record passed in, while the exchange settings are loaded afresh here. A
  // caller that has just changed them, as setCommand does, therefore sees the new ones.
  const MeterView view{db, m, LoadMeterExchange(db, m.ID)};
  QTextStream out(stdout);
  // Fields without a text function are skipped: modemname is such a field, as the modem line
  // already shows the name in brackets. The width of 11 leaves at least one space after the
  // longest labels, subscriber and subaddress with 10 letters; a label of 11 or more would run
  // into its value.
  for (const MeterField &field : kMeterFields)
    if (field.text)
      out << QString::fromLatin1(field.name).leftJustified(11) << field.text(view) << '\n';
  const TSubscriber subscriber = LoadSubscriber(db, m.ID);
  // The key and the member are matched by index alone. A field added to SubscriberFields, or moved
  // in it, needs the same change in kSubscriberKeys, or texts would appear under the wrong key.
  for (size_t i = 0; i < SubscriberFields.size(); ++i)
    out << QString::fromLatin1(kSubscriberKeys[i]).leftJustified(11) << subscriber.*SubscriberFields[i].member << '\n';
}

// The fields of showMeter under the same keys; IDs and counts as numbers, the energy as its unit.
void showMeterJson(TCounterDB &db, const TCounterData &m) {
  const MeterView view{db, m, LoadMeterExchange(db, m.ID)};
  QJsonObject meter;
  // QJsonObject keeps its members sorted by key, so the table's order does not show in the JSON.
  // Fields without a text function are included here.
  for (const MeterField &field : kMeterFields)
    meter.insert(QLatin1String(field.name), field.json(view));
  const TSubscriber subscriber = LoadSubscriber(db, m.ID);
  for (size_t i = 0; i < SubscriberFields.size(); ++i)
    meter.insert(QLatin1String(kSubscriberKeys[i]), subscriber.*SubscriberFields[i].member);
  PrintJson(meter);
}

int showCommand(CliContext &context, const QStringList &arguments) {
  // A copy, because TakeFormatOption removes the option and its value from the list. What is left
  // must be the ID alone, so the size is tested after that call and not before it.
  QStringList args = arguments;
  OutputFormat format = OutputFormat::Table;
  const QString problem = TakeFormatOption(args, format);
  if (!problem.isEmpty())
    return usage(problem);
  if (args.size() != 1)
    return usage(LanguageManager().Get(QStringLiteral("clMeterShowArguments"),
                                       QStringLiteral("meter show принимает один ID прибора")));
  TInterbaseDB &db = context.database();
  TCounterData meter;
  if (!loadMeter(db, args[0], meter))
    return ExitUsage;
  if (format == OutputFormat::Json)
    showMeterJson(db, meter);
  else
    showMeter(db, meter);
  return ExitOk;
}

// The change a KEY=VALUE for `meter` asks for, or an empty function with `refusal` saying why not.
MeterChange checkChange(TCounterDB &db, const TCounterData &meter, const QString &key, const QString &value,
                        QString &refusal) {
  // Only settable fields are searched, so a key such as id or kind, which meter show prints, ends
  // in the refusal of an unknown key. The request is a temporary that lives until the check
  // returns, so no change may keep a reference to it.
  for (const MeterField *field : settableFields())
    if (key == QLatin1String(field->name))
      return field->check(*field, {db, meter, key, value}, refusal);
  for (size_t i = 0; i < SubscriberFields.size(); ++i) {
    if (key != QLatin1String(kSubscriberKeys[i]))
      continue;
    const TSubscriberField &field = SubscriberFields[i];
    // The trimmed text is both measured and stored. Its size counts UTF-16 units, so a character
    // outside the basic plane counts as two towards the limit.
    const QString text = value.trimmed();
    if (text.size() > field.maxLength) {
      refusal = LanguageManager()
                    .Get(QStringLiteral("clMeterSubscriberTooLong"),
                         QStringLiteral("%1: не более %2 символов, а не %3"))
                    .arg(key)
                    .arg(field.maxLength)
                    .arg(text.size());
      return {};
    }
    // Loads the subscriber when the change runs, not when it is checked, because SaveSubscriber
    // writes the whole set of texts. With contract=5 channel1=A the second change loads the
    // contract the first one saved and keeps it; a copy taken during the checks would put the old
    // contract back.
    return [&field, text](TCounterDB &database, TCounterData &meter) {
      TSubscriber subscriber = LoadSubscriber(database, meter.ID);
      subscriber.*field.member = text;
      SaveSubscriber(database, meter.ID, subscriber);
    };
  }
  // Both texts go in with one arg() call, so a % in the unknown key is not taken for a marker when
  // the list of keys is inserted.
  refusal = LanguageManager()
                .Get(QStringLiteral("clMeterUnknownKey"), QStringLiteral("неизвестный параметр \"%1\"; параметры: %2"))
                .arg(key, meterKeys().join(QStringLiteral(", ")));
  return {};
}

int setCommand(CliContext &context, const QStringList &args) {
  if (args.size() < 2)
    return usage(LanguageManager().Get(QStringLiteral("clMeterSetArguments"),
                                       QStringLiteral("meter set принимает ID прибора и хотя бы одну пару KEY=VALUE")));
  TInterbaseDB &db = context.database();
  TCounterData meter;
  if (!loadMeter(db, args[0], meter))
    return ExitUsage;
  // Every value is checked before the first is written, so a refused one leaves the row as it was.
  std::vector<MeterChange> changes;
  // Each argument after the ID is split and checked in turn, and the first bad one ends the
  // command while the list of changes is still unused. An argument that does not split into a key
  // and a value brings the usage text; a refused value brings its own reason and a note that
  // nothing was written.
  for (const QString &arg : args.mid(1)) {
    QString key, value, refusal;
    if (!SplitKeyValue(arg, key, value))
      return usage(NotKeyValueText(arg));
    MeterChange change = checkChange(db, meter, key, value, refusal);
    // A std::function converts to false when it is empty, which is how the checks report a
    // refusal. Calling an empty one in the loop below would throw std::bad_function_call.
    if (!change) {
      CliContext::fail(NothingWrittenText(refusal));
      return ExitUsage;
    }
    changes.push_back(std::move(change));
  }
  // The changes run in the order of the command line. A key given twice is written twice, and the
  // later value is the one that remains.
  for (const MeterChange &change : changes)
    change(db, meter);
  // Shown as stored, which is what the tree and the next read will load.
  LoadCounterRow(db, meter.ID, meter);
  // showMeter loads the exchange settings and the subscriber itself, so the row was the one part
  // that had to be reloaded before this call.
  showMeter(db, meter);
  return ExitOk;
}

int renameCommand(CliContext &context, const QStringList &args) {
  // The blank test uses a trimmed copy, but the name is passed on as typed. A name with spaces
  // must arrive as one argument, since more than two are refused.
  if (args.size() != 2 || args[1].trimmed().isEmpty())
    return usage(LanguageManager().Get(QStringLiteral("clMeterRenameArguments"),
                                       QStringLiteral("meter rename принимает ID прибора и непустое имя")));
  TInterbaseDB &db = context.database();
  TCounterData meter;
  if (!loadMeter(db, args[0], meter))
    return ExitUsage;
  // A false result is not an error: it means the meter already has this name. Both outcomes print
  // a line and end in ExitOk.
  const bool renamed = RenameCounter(db, meter.ID, args[1]);
  const QString result = renamed ? LanguageManager().Get(QStringLiteral("clMeterRenamed"),
                                                         QStringLiteral("прибор переименован"))
                                 : LanguageManager().Get(QStringLiteral("clMeterNameUnchanged"),
                                                         QStringLiteral("без изменений: у прибора уже это имя"));
  // printf takes bytes, so the text is converted to the encoding of the user's locale. The
  // converted array is a temporary that lives until the end of this statement, long enough for the
  // pointer passed here.
  std::printf("%s\n", result.toLocal8Bit().constData());
  return ExitOk;
}

int moveCommand(CliContext &context, const QStringList &args) {
  // --parent as in meter add, --place as it was first written: one option under both names.
  if (args.size() != 3 || (args[1] != QLatin1String("--place") && args[1] != QLatin1String("--parent")))
    return usage(
        LanguageManager().Get(QStringLiteral("clMeterMoveArguments"),
                              QStringLiteral("meter move принимает ID прибора и --place (или --parent) PLACE_ID")));
  // The test below asks whether an ID was parsed, not whether it is zero, because 0 stands for no
  // place. The message names the option as the user typed it.
  const auto place = ParseId(args[2]);
  if (!place)
    return usage(
        LanguageManager()
            .Get(QStringLiteral("clMeterPlaceValue"), QStringLiteral("%1: ожидается ID места или 0, а не \"%2\""))
            .arg(args[1], args[2]));
  TInterbaseDB &db = context.database();
  TCounterData meter;
  // The meter is loaded first and the place is checked only if that worked, so one mistake gives
  // one message. The option's name is passed along so that a refusal of the place can name the
  // spelling that was used.
  if (!loadMeter(db, args[0], meter) ||
      !CheckParentPlace(db, *place, args[1] == QLatin1String("--parent") ? "--parent" : "--place"))
    return ExitUsage;
  MoveCounter(db, meter.ID, *place);
  return ExitOk;
}

int deleteCommand(CliContext &context, const QStringList &args) {
  // A copy, because TakeFlag takes --yes out of the list. The flag may stand before or after the
  // ID, and the size is tested on what remains.
  QStringList rest = args;
  const bool confirmed = TakeFlag(rest, "--yes");
  if (rest.size() != 1)
    return usage(LanguageManager().Get(QStringLiteral("clMeterDeleteArguments"),
                                       QStringLiteral("meter delete принимает один ID прибора и --yes")));
  TInterbaseDB &db = context.database();
  TCounterData meter;
  if (!loadMeter(db, rest[0], meter))
    return ExitUsage;
  // Must come before DeleteCounter: a false result ends the command here and the meter stays.
  // Without --yes the user gets to see what would be deleted, as the usage text says, for which
  // the ID, kind and name are passed.
  if (!ConfirmDeletion(db, {{meter.ID, int16_t(meter.ctype), meter.name}}, confirmed))
    return ExitUsage;
  DeleteCounter(db, meter.ID);
  return ExitOk;
}

} // namespace

int runMeterCommand(CliContext &context, const QStringList &args) {
  // value(0) gives an empty string for an empty list, where args[0] would be an invalid access.
  // Each action receives the list without its own name, so its first argument is at index 0.
  const QString sub = args.value(0);
  if (sub == QLatin1String("add"))
    return addMeter(context, args.mid(1));
  if (sub == QLatin1String("set"))
    return setCommand(context, args.mid(1));
  if (sub == QLatin1String("show"))
    return showCommand(context, args.mid(1));
  if (sub == QLatin1String("rename"))
    return renameCommand(context, args.mid(1));
  if (sub == QLatin1String("move"))
    return moveCommand(context, args.mid(1));
  if (sub == QLatin1String("delete"))
    return deleteCommand(context, args.mid(1));
  // Reached when no action matched. An empty word gets a message that lists the actions, another
  // word is quoted back, and both are followed by the usage text.
  return usage(
      sub.isEmpty()
          ? LanguageManager().Get(QStringLiteral("clMeterNoAction"),
                                  QStringLiteral("команде meter нужно add, set, show, rename, move или delete"))
          : LanguageManager()
                .Get(QStringLiteral("clMeterUnknownAction"), QStringLiteral("meter: неизвестное действие \"%1\""))
                .arg(sub));
}
