#include "MachineOutput.h"

#include "Options.h"
#include "TLanguageManager.h"
#include "ValueFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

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

QJsonValue MachineTimeOrNull(const QDateTime &time, const QDateTime &never) {
  return time == never || !time.isValid() ? QJsonValue() : QJsonValue(MachineTime(time));
}

void PrintJson(const QJsonValue &document) {
  const QByteArray text = document.isArray() ? QJsonDocument(document.toArray()).toJson(QJsonDocument::Indented)
                                             : QJsonDocument(document.toObject()).toJson(QJsonDocument::Indented);
  std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
}
