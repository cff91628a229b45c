#include "MachineOutput.h"

#include "ColumnModel.h"
#include "Enumerations.h"
#include "Options.h"
#include "TLanguageManager.h"
#include "ValueFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdio>
#include <cstdlib>

std::optional<OutputFormat> ParseOutputFormat(const QString &value, bool csv) {
  if (value == QLatin1String("table"))
    return OutputFormat::Table;
  if (value == QLatin1String("json"))
    return OutputFormat::Json;
  if (csv && value == QLatin1String("csv"))
    return OutputFormat::Csv;
  return std::nullopt;
}

QString OutputFormatProblem(const QString &value, bool csv) {
  return LanguageManager()
      .Get(QStringLiteral("clFormatTakes"), QStringLiteral("--format принимает %1, а не \"%2\""))
      .arg(csv ? LanguageManager().Get(QStringLiteral("clFormatTableCsvJson"), QStringLiteral("table, csv или json"))
               : LanguageManager().Get(QStringLiteral("clFormatTableJson"), QStringLiteral("table или json")),
           value);
}

QString TakeFormatOption(QStringList &args, OutputFormat &format) {
  const qsizetype at = args.indexOf(QStringLiteral("--format"));
  if (at < 0)
    return QString();
  if (at + 1 >= args.size())
    return LanguageManager().Get(QStringLiteral("clFormatNeedsValue"),
                                 QStringLiteral("для --format нужно table или json"));
  const QString value = args.takeAt(at + 1);
  args.removeAt(at);
  const auto parsed = ParseOutputFormat(value, false);
  if (!parsed)
    return OutputFormatProblem(value, false);
  format = *parsed;
  return QString();
}

double MachineNumber(double value) {
  return double(RoundHalfEven(value, Opt.fTruncall));
}

namespace {

// Writes `value` as `width` digits (at least) ending just before `end`; returns where they begin.
char *digitsBefore(char *end, uint64_t value, int width = 1) {
  for (int written = 0; written < width || value != 0; ++written) {
    *--end = char('0' + value % 10);
    value /= 10;
  }
  return end;
}

// A number rounded to the configured decimals as its whole units of the last decimal, where they
// are few enough that the double is so near them that no other digits could come out (below
// 1e15 units, up to 9 decimals).
struct RoundedUnits {
  double rounded;
  int decimals;
  double scale;
  bool quick;
  long long units;
  uint64_t magnitude, divisor;
};

RoundedUnits roundedUnits(double value) {
  RoundedUnits r{MachineNumber(value), Opt.fTruncall, 1, false, 0, 0, 1};
  for (int i = 0; i < r.decimals; ++i)
    r.scale *= 10;
  r.quick = r.decimals >= 0 && r.decimals <= 9 && std::fabs(r.rounded) * r.scale < 1e15;
  if (r.quick) {
    r.units = std::llround(r.rounded * r.scale);
    r.magnitude = r.units < 0 ? 0ULL - uint64_t(r.units) : uint64_t(r.units);
    r.divisor = uint64_t(r.scale);
  }
  return r;
}

// Writes "-whole.fraction" (the fraction as `fractionDigits` digits, none without) to end at `end`;
// returns where it begins.
char *unitsBefore(char *end, bool negative, uint64_t whole, uint64_t fraction, int fractionDigits) {
  char *begin = end;
  if (fractionDigits > 0) {
    begin = digitsBefore(end, fraction, fractionDigits);
    *--begin = '.';
  }
  begin = digitsBefore(begin, whole);
  if (negative)
    *--begin = '-';
  return begin;
}

} // namespace

// Tables of many rows write a number for nearly every field, so the digits are written here from
// the rounded units rather than by the general conversion, which gives the same text for them.
void AppendMachineNumber(QByteArray &text, double value) {
  const RoundedUnits r = roundedUnits(value);
  if (!r.quick) {
    text += QByteArray::number(r.rounded, 'f', r.decimals);
    return;
  }
  char digits[32];
  char *const end = digits + sizeof digits;
  const char *begin = unitsBefore(end, r.units < 0, r.magnitude / r.divisor, r.magnitude % r.divisor, r.decimals);
  text.append(begin, end - begin);
}

QString MachineNumberText(double value) {
  QByteArray text;
  AppendMachineNumber(text, value);
  return QString::fromLatin1(text);
}

void AppendMachineTime(QByteArray &text, const QDateTime &time) {
  const QDate date = time.date();
  // The quick form holds for the years a meter can have stamped; others as Qt writes them.
  if (!time.isValid() || date.year() < 1 || date.year() > 9999) {
    text += time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8();
    return;
  }
  const QTime clock = time.time();
  char digits[19];
  char *const end = digits + sizeof digits;
  char *at = digitsBefore(end, uint64_t(clock.second()), 2);
  *--at = ':';
  at = digitsBefore(at, uint64_t(clock.minute()), 2);
  *--at = ':';
  at = digitsBefore(at, uint64_t(clock.hour()), 2);
  *--at = 'T';
  at = digitsBefore(at, uint64_t(date.day()), 2);
  *--at = '-';
  at = digitsBefore(at, uint64_t(date.month()), 2);
  *--at = '-';
  digitsBefore(at, uint64_t(date.year()), 4);
  text.append(digits, sizeof digits);
}

QString MachineTime(const QDateTime &time) {
  QByteArray text;
  AppendMachineTime(text, time);
  return QString::fromUtf8(text);
}

QString MachineLocalTime(const QDateTime &time) {
  const QDateTime local(time.date(), time.time());
  const int offset = local.offsetFromUtc();
  const int minutes = std::abs(offset) / 60;
  return MachineTime(local) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
         QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QJsonValue MachineTimeOrNull(const QDateTime &time, const QDateTime &never) {
  return time == never || !time.isValid() ? QJsonValue() : QJsonValue(MachineTime(time));
}

QJsonValue MachineLocalTimeOrNull(const QDateTime &time, const QDateTime &never) {
  return time == never || !time.isValid() ? QJsonValue() : QJsonValue(MachineLocalTime(time));
}

QString MachineEnergyUnit(uint8_t energyUnit) {
  switch (energyUnit) {
  case etMWh: return QStringLiteral("MWh");
  case etGk: return QStringLiteral("Gcal");
  case etGj: return QStringLiteral("GJ");
  default: return {};
  }
}

QString MachineUnit(uint8_t unitCode, uint8_t energyUnit) {
  switch (UnitKindOf(unitCode)) {
  case TUnitKind::Energy: return MachineEnergyUnit(energyUnit);
  case TUnitKind::Volume: return QStringLiteral("m3");
  case TUnitKind::Mass: return QStringLiteral("t");
  case TUnitKind::Time: return Opt.TType == ttDay ? QStringLiteral("d") : QStringLiteral("h");
  case TUnitKind::Power: return QStringLiteral("kW");
  case TUnitKind::VolumeFlow: return QStringLiteral("m3/h");
  case TUnitKind::MassFlow: return QStringLiteral("t/h");
  case TUnitKind::Temperature: return QStringLiteral("C");
  case TUnitKind::Pressure: return QStringLiteral("kPa");
  case TUnitKind::None: break;
  }
  return {};
}

void PrintJson(const QJsonValue &document) {
  const QByteArray text = document.isArray() ? QJsonDocument(document.toArray()).toJson(QJsonDocument::Indented)
                                             : QJsonDocument(document.toObject()).toJson(QJsonDocument::Indented);
  std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
}

namespace {

// The text the writer itself gives a value, for what is rare in what the commands write.
void appendAsWriterWrites(QByteArray &json, const QJsonValue &value) {
  const QByteArray written = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  json += QByteArrayView(written).sliced(1, written.size() - 2);
}

} // namespace

void AppendJsonString(QByteArray &json, QStringView text) {
  bool ascii = true;
  for (const QChar c : text) {
    // Control characters and surrogates are left to the writer itself.
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSurrogate()) {
      appendAsWriterWrites(json, text.toString());
      return;
    }
    ascii = ascii && c.unicode() < 0x80;
  }
  json += '"';
  // Nearly every text written is ASCII, taken here a character at a time without a conversion.
  const auto appendByte = [&json](char byte) {
    if (byte == '"' || byte == '\\')
      json += '\\';
    json += byte;
  };
  if (ascii)
    for (const QChar c : text)
      appendByte(char(c.unicode()));
  else
    for (const char byte : text.toUtf8())
      appendByte(byte);
  json += '"';
}

void AppendJsonNumber(QByteArray &json, double number) {
  constexpr double exactWhole = 9007199254740992.0;
  if (!std::isfinite(number)) {
    json += "null";
  } else if (std::trunc(number) == number && std::fabs(number) <= exactWhole) {
    const long long whole = static_cast<long long>(number);
    char text[24];
    char *const end = text + sizeof text;
    char *begin = digitsBefore(end, whole < 0 ? 0ULL - uint64_t(whole) : uint64_t(whole));
    if (whole < 0)
      *--begin = '-';
    json.append(begin, end - begin);
  } else {
    json += QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
  }
}

void AppendJsonMachineNumber(QByteArray &json, double value) {
  const RoundedUnits r = roundedUnits(value);
  // The shortest text of a double is its few decimals without their trailing zeros when it is
  // the double nearest to them (a quotient of two exact doubles is that one). From 0.1 up that
  // text has no exponent, and whole numbers are written as integers anyway.
  if (r.quick && std::fabs(r.rounded) >= 0.1 && double(r.units) / r.scale == r.rounded &&
      r.magnitude % r.divisor != 0) {
    uint64_t fraction = r.magnitude % r.divisor;
    int fractionDigits = r.decimals;
    for (; fraction % 10 == 0; fraction /= 10)
      --fractionDigits;
    char text[32];
    char *const end = text + sizeof text;
    const char *begin = unitsBefore(end, r.units < 0, r.magnitude / r.divisor, fraction, fractionDigits);
    json.append(begin, end - begin);
    return;
  }
  AppendJsonNumber(json, r.rounded);
}

void AppendJsonValue(QByteArray &json, const QJsonValue &value) {
  switch (value.type()) {
  case QJsonValue::Bool: json += value.toBool() ? "true" : "false"; return;
  case QJsonValue::String: AppendJsonString(json, value.toString()); return;
  case QJsonValue::Double:
    // Integers beyond 2^53 are kept as integers, written with all their digits.
    if (std::fabs(value.toDouble()) > 9007199254740992.0 && value.toVariant().typeId() == QMetaType::LongLong)
      json += QByteArray::number(value.toInteger());
    else
      AppendJsonNumber(json, value.toDouble());
    return;
  default: appendAsWriterWrites(json, value);
  }
}

IndentedJsonObjects::IndentedJsonObjects(const QStringList &keys, int level) {
  const QByteArray outer(4 * level, ' '), inner(4 * (level + 1), ' ');
  for (const QString &name : keys) {
    QByteArray key = m_keys.isEmpty() ? QByteArrayLiteral("{\n") : QByteArrayLiteral(",\n");
    key += inner;
    AppendJsonString(key, name);
    key += ": ";
    m_keys.append(key);
  }
  m_close = '\n' + outer + '}';
  m_empty = "{\n" + outer + '}';
}

QString CsvField(const QString &text) {
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
    return text;
  QString quoted = text;
  quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}
