/*
 * Checks the labels both ways: a unit, line type or serial setting turned into its text, and a
 * text turned back into its value. The expected labels are the Russian ones unless a test changes
 * the language, which is shared by the whole process through LanguageManager(). A text that
 * matches no label gives a default value instead of an error.
 */
#include "Enumerations.h"
#include "TLanguageManager.h"

#include <QScopeGuard>
#include <gtest/gtest.h>

namespace {

TEST(Enumerations, UnitLabels) {
  EXPECT_EQ(EnergyUnitLabel(etMWh), QStringLiteral("МВт·ч"));
  EXPECT_EQ(EnergyUnitLabel(etGk), QStringLiteral("Гкал"));
  EXPECT_EQ(TimeUnitFromLabel(QStringLiteral("День")), ttDay);
  EXPECT_EQ(TimeUnitFromLabel(QStringLiteral("Час")), ttHour);
  // Case counts here: "день" is not "День", so it falls to the default ttHour, as the null string
  // below does.
  EXPECT_EQ(TimeUnitFromLabel(QStringLiteral("день")), ttHour);
  EXPECT_EQ(TimeUnitFromLabel(QString()), ttHour);
}

// The unit labels follow the language at each call: a page, a chart or zrv2cli made after a
// change of language shows the new one.
TEST(Enumerations, UnitLabelsFollowTheLanguageInUse) {
  ASSERT_TRUE(LanguageManager().UseLanguage(QStringLiteral("English")));
  // Runs on every way out of the test; with English left in use, later tests in the process would
  // compare Russian labels with English ones.
  const auto backToRussian = qScopeGuard([] { LanguageManager().UseLanguage(QStringLiteral("Русский")); });
  EXPECT_EQ(EnergyUnitLabel(etGj), QStringLiteral("GJ"));
  EXPECT_EQ(TimeUnitLabel(ttDay), QStringLiteral("Day"));
  EXPECT_EQ(TimeUnitFromLabel(QStringLiteral("Day")), ttDay);
}

TEST(Enumerations, LineTypeLabels) {
  EXPECT_EQ(LineTypeLabel(ltModem), QStringLiteral("Модем"));
  EXPECT_TRUE(LineTypeLabel(0).isEmpty());
  EXPECT_EQ(LineTypeFromLabel(QStringLiteral("IP Адрес")), ltTCPIP);
  EXPECT_EQ(LineTypeFromLabel(QStringLiteral("Модем")), ltModem);
  EXPECT_EQ(LineTypeFromLabel(QStringLiteral("anything")), ltRS232);
}

// The default for an unknown label depends on the kind: "no such speed" gives br9600, "9" data
// bits gives dbEight.
TEST(Enumerations, SerialSettingFromLabel) {
  const struct {
    TSerialSetting kind;
    const char *label;
    int expected;
  } cases[] = {
      {TSerialSetting::BaudRate, "115200", br115200},
      {TSerialSetting::BaudRate, "no such speed", br9600},
      {TSerialSetting::BaudRate, "custom", brCustom},
      {TSerialSetting::DataBits, "7", dbSeven},
      {TSerialSetting::DataBits, "9", dbEight},
      {TSerialSetting::StopBits, "1.5", sbOne5StopBits},
      {TSerialSetting::DTR, "handshake", dtrHandshake},
      {TSerialSetting::DTR, "включена", dtrDisable}, // Cyrillic letters are compared as they are
      {TSerialSetting::DTR, "Включена", dtrEnable},
      {TSerialSetting::RTS, "TOGGLE", rtsToggle},
      {TSerialSetting::Parity, "Четный", prEven},
      {TSerialSetting::Parity, "?", prNone},
  };
  for (const auto &c : cases)
    EXPECT_EQ(SerialSettingFromLabel(c.kind, QString::fromUtf8(c.label)), c.expected) << c.label;
}

} // namespace
