/*
 * Turns the kind number of a parameter row into its label, its editor type and the fixed items of
 * its drop-down list. The functions keep no state and are tied together only by the kind, so a new
 * kind needs an entry in the label table and a case in the editor switch, plus one in the choices
 * if its items are fixed.
 */
#include "TOptionRow.h"

#include "Enumerations.h"
#include "MeterExchange.h"
#include "TLanguageManager.h"

#include <array>

namespace {

struct RowLabel {
  const char *key;
  const char *text;
};

// Indexed by row kind, so the order must match TOptionRowKind: entry 8 is the label of orCOMPort.
// An entry put in the middle would shift the labels after it.
const std::array<RowLabel, 19> kRowLabels = {{
    {"optNumber", "Номер"},
    {"optAddress", "Адрес"},
    {"optParity", "Четность"},
    {"optDataBits", "Биты данных"},
    {"optStopBits", "Стоп биты"},
    {"optBoudRate", "Скорость передачи"},
    {"optDTR", "Линия DTR"},
    {"optRTS", "Линия RTS"},
    {"optCOMPort", "COM порт"},
    {"optInterval", "Интервал чтения"},
    {"optLineType", "Тип линии"},
    {"optLineID", "Устройство"},
    {"cmPhoneNumber", "Номер телефона"},
    {"optLineColor", "LineColor"},
    {"optTCPIP", "TCP/IP адрес"},
    {"optTCPIPPort", "TCP/IP порт"},
    {"optSecondary", "Вторичный адрес"},
    {"optAnswerTimeout", "Ожидание ответа, мс"},
    {"optEcho", "Эхо запроса"},
}};

// Both ends are included and the values between must be consecutive: first 2 and last 4 give three
// labels. Item 0 of the list stands for the value first, not for 0.
QStringList settingLabels(TSerialSetting kind, int first, int last) {
  QStringList labels;
  for (int i = first; i <= last; ++i)
    labels << SerialSettingLabel(kind, i);
  return labels;
}

} // namespace

QString OptionRowLabel(int kind) {
  // Checked before the cast to size_t, which would turn a negative kind into a huge index.
  if (kind < 0 || kind >= int(kRowLabels.size()))
    return {};
  const RowLabel &label = kRowLabels[size_t(kind)];
  return LanguageManager().Get(QString::fromLatin1(label.key), QString::fromUtf8(label.text));
}

TOptionEditorKind OptionRowEditor(int kind) {
  switch (kind) {
  case orNumber:
  case orAddress:
  case orInterval:
  case orPhone:
  case orTCPIP:
  case orTCPIPPort:
  case orSecondary:
  case orAnswerTimeout: return TOptionEditorKind::EditField;
  case orParity:
  case orDataBits:
  case orStopBits:
  case orBoudRate:
  case orDTR:
  case orRTS:
  case orCOMPort:
  case orLineType:
  case orLineID:
  case orLineColor:
  case orEcho: return TOptionEditorKind::DropDown;
  default: return TOptionEditorKind::None;
  }
}

QStringList OptionRowChoices(int kind) {
  switch (kind) {
  case orParity: return settingLabels(TSerialSetting::Parity, prNone, prSpace);
  case orDataBits: return settingLabels(TSerialSetting::DataBits, dbFive, dbEight);
  case orStopBits: return settingLabels(TSerialSetting::StopBits, sbOneStopBit, sbTwoStopBits);
  // "Custom" is no speed a line can be opened with.
  case orBoudRate: return settingLabels(TSerialSetting::BaudRate, br110, br256000);
  // Handshake and toggle are kept when stored, but the list offers only off and on.
  case orDTR: return settingLabels(TSerialSetting::DTR, dtrDisable, dtrEnable);
  case orRTS: return settingLabels(TSerialSetting::RTS, rtsDisable, rtsEnable);
  // Listed one by one, so the order shown is set here and not by the enum's values.
  case orLineType: return {LineTypeLabel(ltRS232), LineTypeLabel(ltModem), LineTypeLabel(ltTCPIP)};
  case orEcho: return {EchoModeLabel(TEchoMode::Auto), EchoModeLabel(TEchoMode::On), EchoModeLabel(TEchoMode::Off)};
  case orLineColor:
    return {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")};
  default: return {};
  }
}
