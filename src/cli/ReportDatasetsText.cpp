#include "ReportDatasetsText.h"

#include "MachineOutput.h"
#include "ReportDataset.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

namespace {

QString valueText(const QVariant &value) {
  switch (value.typeId()) {
  case QMetaType::Double:
  case QMetaType::Float: return QString::number(value.toDouble(), 'g', 15);
  case QMetaType::QDateTime: {
    // A meter's stamps come as UTC-tagged wall-clock times, this machine's own times as local ones.
    const QDateTime time = value.toDateTime();
    return time.timeSpec() == Qt::LocalTime ? MachineLocalTime(time) : MachineTime(time);
  }
  default: {
    // A tab or line break inside a text would split its line.
    static const QRegularExpression breaks(QStringLiteral("[\\t\\r\\n]"));
    return value.toString().replace(breaks, QStringLiteral(" "));
  }
  }
}

} // namespace

void WriteReportDatasets(ReportDataset &header, ReportDataset &rows, QTextStream &out) {
  const QStringList rowFields = rows.fields();
  QList<QStringList> rowLines;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    QStringList &line = rowLines.emplace_back();
    for (const QString &field : rowFields)
      line << valueText(rows.Value(field));
  }

  header.First();
  for (const QString &field : header.fields())
    out << field << '\t' << valueText(header.Value(field)) << '\n';
  out << rowFields.join(QLatin1Char('\t')) << '\n';
  for (const QStringList &line : std::as_const(rowLines))
    out << line.join(QLatin1Char('\t')) << '\n';
}
