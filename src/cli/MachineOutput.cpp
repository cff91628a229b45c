#include "MachineOutput.h"

#include "Enumerations.h"
#include "Options.h"
#include "TLanguageManager.h"
#include "ValueFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
    return LanguageManager().Get(QStringLiteral("clFormatNeedsValue"), QStringLiteral("для --format нужно table или json"));
  const QString value = args.takeAt(at + 1);
  args.removeAt(at);
  const auto parsed = ParseOutputFormat(value, false);
  if (!parsed)
    return OutputFormatProblem(value, false);
  format = *parsed;
  return QString();
}

double MachineNumber(double value) { return double(RoundHalfEven(value, Opt.fTruncall)); }

QString MachineNumberText(double value) { return QString::number(MachineNumber(value), 'f', Opt.fTruncall); }

QString MachineTime(const QDateTime &time) { return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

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

// The unit codes grouped as the column titles group them.
QString MachineUnit(uint8_t unitCode, uint8_t energyUnit) {
  switch (unitCode) {
  case 0: case 5: case 6: case 7: case 8: case 13: case 14: case 15: return MachineEnergyUnit(energyUnit);
  case 19: case 20: case 21: case 22: return QStringLiteral("m3");
  case 27: case 28: case 29: case 30: return QStringLiteral("t");
  case 32: case 36: case 116: return Opt.TType == ttDay ? QStringLiteral("d") : QStringLiteral("h");
  case 46: return QStringLiteral("kW");
  case 62: return QStringLiteral("m3/h");
  case 86: return QStringLiteral("t/h");
  case 89: case 93: case 101: return QStringLiteral("C");
  case 104: return QStringLiteral("kPa");
  default: return {};
  }
}

void PrintJson(const QJsonValue &document) {
  const QByteArray text = document.isArray() ? QJsonDocument(document.toArray()).toJson(QJsonDocument::Indented)
                                             : QJsonDocument(document.toObject()).toJson(QJsonDocument::Indented);
  std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
}

QString CsvField(const QString &text) {
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
    return text;
  QString quoted = text;
  quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}
