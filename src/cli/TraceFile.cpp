/*
 * Recognises and parses the text of a frame trace with two patterns, one for the time stamp and
 * one for an optional meter tag. LooksLikeTrace judges by the first line that is not blank, while
 * TraceEntries tests each line by itself and passes over those that do not fit. MeterTraceTag
 * writes the tag that the second pattern reads back, so the two must change together.
 */
#include "TraceFile.h"

#include "MBusHexText.h"

#include <QRegularExpression>

namespace {

const QRegularExpression &traceLinePattern() {
  static const QRegularExpression pattern(
      QStringLiteral("^(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}) (.*)$"));
  return pattern;
}

const QRegularExpression &meterTagPattern() {
  static const QRegularExpression pattern(QStringLiteral("^meter (\\d+) "));
  return pattern;
}

} // namespace

QString MeterTraceTag(int64_t meterId) {
  return QStringLiteral("meter %1").arg(meterId);
}

bool LooksLikeTrace(const QByteArray &text) {
  for (const QByteArray &line : text.split('\n'))
    if (!line.trimmed().isEmpty())
      return traceLinePattern().match(QString::fromUtf8(line.trimmed())).hasMatch();
  return false;
}

QList<TraceEntry> TraceEntries(const QByteArray &text) {
  QList<TraceEntry> entries;
  for (const QByteArray &raw : text.split('\n')) {
    const QRegularExpressionMatch match = traceLinePattern().match(QString::fromUtf8(raw.trimmed()));
    if (!match.hasMatch())
      continue;
    QString rest = match.captured(2);
    const QRegularExpressionMatch tag = meterTagPattern().match(rest);
    if (tag.hasMatch())
      rest.remove(0, tag.capturedLength());
    if (!rest.startsWith(QLatin1String("> ")) && !rest.startsWith(QLatin1String("< ")))
      continue;
    TraceEntry entry;
    entry.time = match.captured(1);
    entry.meter = tag.captured(1);
    entry.sent = rest.startsWith(QLatin1Char('>'));
    const QString body = rest.mid(2).trimmed();
    // A note keeps the text between its parentheses; any other body must be hex that gives at
    // least one byte, or the line is dropped.
    if (body.startsWith(QLatin1Char('(')) && body.endsWith(QLatin1Char(')')))
      entry.note = body.mid(1, body.size() - 2);
    else if (!HexTextToBytes(body.toLatin1(), entry.bytes) || entry.bytes.isEmpty())
      continue;
    entries << entry;
  }
  return entries;
}
