// Numbers and times for other programs: the digits written straight from the rounded units and
// the stamp's fields are the text the general conversions give.

#include "MachineOutput.h"
#include "Options.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

TEST(MachineOutput, NumbersAreTheGeneralConversionOfTheRoundedValue) {
  // Halves, carries and sizes: 999.995 is where a carry can run through all the digits, 1.005 lies
  // slightly below its half as a double, and -3e17 in hundredths is -3e19, more than a 64-bit
  // integer holds.
  const double values[] = {0,      0.004,   -0.004,  -0.005,  0.005,         0.125,      2.5,         -2.5,
                           1234.5, -1234.5, 999.995, 1.005,   3785276.8,     45206084,   1e13 + 0.25, -9.87654e12,
                           1e15,   -3e17,   5e-324,  1.0 / 3, 123456789.125, 315356400.0};
  // Opt outlives this test, so the setting is put back at the end. The loop uses EXPECT, not
  // ASSERT, because a failing ASSERT would return before the restore and leave the changed
  // decimals to later tests.
  const int savedDecimals = Opt.fTruncall;
  for (const int decimals : {0, 1, 2, 3, 6}) {
    Opt.fTruncall = decimals;
    for (const double value : values)
      EXPECT_EQ(MachineNumberText(value), QString::number(MachineNumber(value), 'f', decimals))
          << value << " to " << decimals << " decimals";
  }
  Opt.fTruncall = savedDecimals;
}

// The rounded numbers written straight as JSON are the document writer's text of them: across
// the decimals, signs, magnitudes, the small values that take an exponent, and a sweep of values
// whose decimals end in zeros or not.
TEST(MachineOutput, RoundedJsonNumbersAreTheDocumentWritersText) {
  // The same value takes different shapes as the decimals change: 0.0996 keeps four digits at 4
  // decimals but becomes 0.1 at 3, and 1e-7 is zero up to 6 decimals and survives only at 9.
  std::vector<double> values = {0,           0.04,        -0.04,  0.1,     -0.1,    0.05,          0.0996,    0.125,
                                2.5,         -2.5,        1234.5, -1234.5, 999.995, 1.005,         3785276.8, 45206084,
                                1e13 + 0.25, -9.87654e12, 1e15,   -3e17,   1.0 / 3, 123456789.125, 0.1 + 0.2, 1e-7};
  // The remainder of i shifts the value, so signs and decimals mix: i = 3 gives 1.11, i = 30 gives
  // 11.1, i = 1 gives -699.643 and i = 2 gives -1399.286.
  for (int i = 1; i < 4000; ++i)
    values.push_back(i * 0.37 - 700.013 * (i % 3));
  const int savedDecimals = Opt.fTruncall;
  for (const int decimals : {0, 1, 2, 3, 4, 6, 9}) {
    Opt.fTruncall = decimals;
    for (const double value : values) {
      QByteArray json;
      AppendJsonMachineNumber(json, value);
      // A QJsonDocument holds an array or an object, not a bare number, so the value travels in a
      // one-element array. Compact output adds no line breaks: "[2.5]" is 5 bytes, and the 3 from
      // index 1 are the number.
      const QByteArray written = QJsonDocument(QJsonArray{MachineNumber(value)}).toJson(QJsonDocument::Compact);
      EXPECT_EQ(json.toStdString(), written.sliced(1, written.size() - 2).toStdString())
          << value << " to " << decimals << " decimals";
    }
  }
  Opt.fTruncall = savedDecimals;
}

TEST(MachineOutput, TimesAreIsoWithoutZone) {
  const struct {
    QDateTime time;
    const char *text;
  } cases[] = {
      {QDateTime(QDate(2026, 3, 3), QTime(14, 0), Qt::UTC), "2026-03-03T14:00:00"},
      {QDateTime(QDate(2025, 12, 28), QTime(23, 59, 59), Qt::UTC), "2025-12-28T23:59:59"},
      {QDateTime(QDate(5, 1, 2), QTime(3, 4, 5), Qt::UTC), "0005-01-02T03:04:05"},
      {QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC), "1899-12-30T00:00:00"},
      {QDateTime(), ""},
  };
  // The literal pins the format itself, such as year 5 padded to 0005, and the second check ties
  // it to Qt's own conversion. An invalid time gives empty text in both.
  for (const auto &c : cases) {
    EXPECT_EQ(MachineTime(c.time), QLatin1String(c.text));
    EXPECT_EQ(MachineTime(c.time), c.time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
  }
}

// A row written on its own is the text the whole document's writer gives it, whatever its values.
TEST(MachineOutput, AFlatObjectIsWrittenAsTheDocumentWriterWritesIt) {
  // Keep these sorted by key, capitals before small letters, because QJsonObject orders its keys
  // itself. A new member goes in at its sorted place.
  const QList<std::pair<QString, QJsonValue>> members = {
      {QStringLiteral("DT"), QStringLiteral("2026-03-03T14:00:00")},
      {QStringLiteral("E1"), 3785276.8},
      {QStringLiteral("E1+E2"), 2020.0},
      {QStringLiteral("ERROR1"), QStringLiteral("0000000000000101")},
      {QStringLiteral("T1"), -0.25},
      {QStringLiteral("TON"), 315356400.0},
      {QStringLiteral("V1"), 1e-7},
      {QStringLiteral("V2"), 1.5e300},
      {QStringLiteral("V3"), 9007199254740993.0},
      {QStringLiteral("V4"), -0.0},
      {QStringLiteral("V5"), -1e17},
      {QStringLiteral("big"), qint64(1) << 60},
      {QStringLiteral("dE1"), 0.1 + 0.2},
      {QStringLiteral("flag"), QStringLiteral("dE1:rollover dV1:decrease")},
      {QStringLiteral("name"), QStringLiteral("Узел \"№2\" \\ a/b")},
      {QStringLiteral("nothing"), QJsonValue()},
      {QStringLiteral("tab"), QStringLiteral("a\tb\u0001\u007f")},
      {QStringLiteral("yes"), true},
  };
  QJsonObject object;
  for (const auto &[key, value] : members)
    object.insert(key, value);
  // Inserting a repeated key replaces the earlier value, so a duplicate shows up here as a smaller
  // count. Stopping here also keeps the index below within the key list.
  ASSERT_EQ(object.keys().size(), members.size());
  for (qsizetype i = 0; i < members.size(); ++i)
    ASSERT_EQ(object.keys()[i], members[i].first) << "the members must be in the object's own order";
  // Inside a document: {"rows": [ROW]} puts the row at level 2.
  const QByteArray document = QJsonDocument(QJsonObject{{QStringLiteral("rows"), QJsonArray{object}}}).toJson();
  QStringList keys;
  for (const auto &member : members)
    keys << member.first;
  // The keys are handed over once and then picked by position, so the index passed to key() must
  // match the member whose value follows. Level 2 means a closing brace indented by 8 spaces.
  const IndentedJsonObjects objects(keys, 2);
  QByteArray row;
  for (qsizetype i = 0; i < members.size(); ++i) {
    objects.key(row, i);
    AppendJsonValue(row, members[i].second);
  }
  objects.close(row);
  // The 8 spaces before the row belong to the surrounding array, so the row's own text starts
  // directly at its opening brace.
  EXPECT_EQ(document.toStdString(), QByteArray("{\n    \"rows\": [\n        " + row + "\n    ]\n}\n").toStdString());
  // An object without members, alone and inside a document.
  QByteArray alone, nested;
  // With no key() call before it, close() has to supply the opening brace as well. The final line
  // break comes from the document writer and is added by hand.
  IndentedJsonObjects({}, 0).close(alone);
  IndentedJsonObjects({}, 2).close(nested);
  EXPECT_EQ(alone + '\n', QJsonDocument(QJsonObject()).toJson());
  EXPECT_EQ(QByteArray("{\n    \"rows\": [\n        " + nested + "\n    ]\n}\n"),
            QJsonDocument(QJsonObject{{QStringLiteral("rows"), QJsonArray{QJsonObject()}}}).toJson());
}

// Each value on its own, as a one-element array's writer gives it: numbers made from doubles of
// every kind and texts with every escape, non-ASCII letters and surrogates, paired and alone.
TEST(MachineOutput, ValuesAreWrittenAsTheDocumentWriterWritesThem) {
  const auto written = [](const QJsonValue &value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.sliced(1, array.size() - 2);
  };
  // These go in unrounded. 9007199254740993 is 2^53 + 1, which a double cannot hold, so it equals
  // the entry before it. 4503599627370495.5 lies just under 2^52, where halves end. JSON has no
  // number for infinity or NaN, and Qt writes null.
  const double numbers[] = {0,
                            -0.0,
                            1,
                            -1,
                            950,
                            951.25,
                            -4.7,
                            0.1 + 0.2,
                            1e-7,
                            0.0001,
                            0.001,
                            1.5e300,
                            1e17,
                            -1e17,
                            9007199254740992.0,
                            9007199254740993.0,
                            4503599627370495.5,
                            123456789012.34,
                            5e-324,
                            std::numeric_limits<double>::infinity(),
                            std::nan("")};
  for (const double number : numbers) {
    QByteArray json;
    AppendJsonNumber(json, number);
    EXPECT_EQ(json.toStdString(), written(number).toStdString()) << number;
  }
  // Half a surrogate pair has no valid UTF-8 form, so these are built from code units. The arrays
  // have no terminating zero, which is why their lengths, 3 and 2, are given below.
  const char16_t loneHigh[] = {u'a', 0xD83D, u'b'}, loneLow[] = {0xDE00, u'z'};
  const QString texts[] = {QString(),
                           QStringLiteral("2026-01-01T00:00:00"),
                           QStringLiteral("dE1:rollover dV1:decrease"),
                           QStringLiteral("\"quoted\" back\\slash /slash"),
                           QStringLiteral("Узел №2 — ГДж"),
                           QStringLiteral("line\nfeed\rreturn\ttab\bback\fform\u0001\u001f\u007f"),
                           QStringLiteral("emoji \U0001F600 and Ä"),
                           QString(reinterpret_cast<const QChar *>(loneHigh), 3),
                           QString(reinterpret_cast<const QChar *>(loneLow), 2)};
  for (const QString &text : texts) {
    QByteArray json;
    AppendJsonString(json, text);
    EXPECT_EQ(json.toStdString(), written(text).toStdString()) << text.toStdString();
  }
}

} // namespace
