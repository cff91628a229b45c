/*
 * Splits a template text into literal and bracketed parts once, then evaluates those parts as
 * often as needed. The parts hold only names; values come from the resolver the caller passes to
 * `evaluate`, so nothing here touches a dataset. Number formatting depends on the current locale
 * or the global Opt, so keep valueText and shownNumber in step when changing either.
 */
#include "ReportExpression.h"

#include "Options.h"
#include "ReportError.h"
#include "SqlText.h"
#include "ValueFormat.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// Matching is case-sensitive, and spaces just inside the brackets are ignored. SUM(a.b) yields Sum
// with dataset a and field b.
ReportExpression::Part parseBracket(const QString &inner) {
  static const QRegularExpression field(
      QStringLiteral("^(?:(SUM|AVG)\\(\\s*)?([A-Za-z_]\\w*)\\.([A-Za-z_]\\w*)(\\s*\\))?$"));
  const QString expression = inner.trimmed();
  if (expression == QLatin1String("PAGE"))
    return {ReportExpression::Kind::Page, {}, {}, {}};
  if (expression == QLatin1String("PAGES"))
    return {ReportExpression::Kind::Pages, {}, {}, {}};
  const QRegularExpressionMatch match = field.match(expression);
  const bool aggregate = match.hasMatch() && !match.captured(1).isEmpty();
  // The function prefix and the closing parenthesis are each optional in the pattern, so this
  // comparison rejects one without the other, such as "SUM(a.b" or "a.b)".
  if (!match.hasMatch() || aggregate != !match.captured(4).isEmpty())
    throw ReportError(QStringLiteral("unknown expression [%1]").arg(inner));
  ReportExpression::Kind kind = ReportExpression::Kind::Field;
  if (aggregate)
    kind = match.captured(1) == QLatin1String("SUM") ? ReportExpression::Kind::Sum : ReportExpression::Kind::Avg;
  return {kind, {}, match.captured(2), match.captured(3)};
}

} // namespace

// "Page [PAGE] of [PAGES]" gives four parts: "Page ", Page, " of ", Pages. An empty text gives
// none, and a ] outside brackets is literal.
ReportExpression ReportExpression::parse(const QString &text) {
  ReportExpression result;
  qsizetype position = 0;
  while (position < text.size()) {
    const qsizetype open = text.indexOf(QLatin1Char('['), position);
    if (open < 0) {
      result.m_parts << Part{Kind::Literal, text.mid(position), {}, {}};
      break;
    }
    if (open > position)
      result.m_parts << Part{Kind::Literal, text.mid(position, open - position), {}, {}};
    const qsizetype close = text.indexOf(QLatin1Char(']'), open);
    if (close < 0)
      throw ReportError(QStringLiteral("unclosed [ in \"%1\"").arg(text));
    result.m_parts << parseBracket(text.mid(open + 1, close - open - 1));
    position = close + 1;
  }
  return result;
}

bool ReportExpression::uses(Kind kind) const {
  return std::any_of(m_parts.begin(), m_parts.end(), [kind](const Part &p) { return p.kind == kind; });
}

QVariant ReportExpression::evaluate(const Resolver &resolve) const {
  // Literal text beside the bracket, even one space, rules this case out and turns the value into
  // text.
  if (m_parts.size() == 1 && m_parts.front().kind != Kind::Literal)
    return resolve(m_parts.front());
  QString text;
  for (const Part &part : m_parts)
    text += part.kind == Kind::Literal ? part.text : valueText(resolve(part));
  return text;
}

QString ReportExpression::valueText(const QVariant &value) {
  switch (value.typeId()) {
  case QMetaType::Double:
  case QMetaType::Float: return FormatRoundedValue(value.toDouble(), Opt.fTruncall);
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Short:
  case QMetaType::UShort: return QLocale().toString(value.toLongLong());
  case QMetaType::QDateTime: return DisplayDateTime(value.toDateTime());
  case QMetaType::QDate: return QLocale().toString(value.toDate(), QLocale::ShortFormat);
  default: return value.toString();
  }
}

double ReportExpression::shownNumber(const QVariant &value) {
  // Integers pass unrounded, as valueText prints them whole.
  const bool fraction = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
  return fraction ? double(RoundHalfEven(value.toDouble(), Opt.fTruncall)) : value.toDouble();
}

// Goes by the stored type: a string such as "12" is not a number and stays out of totals.
bool ReportExpression::isNumber(const QVariant &value) {
  switch (value.typeId()) {
  case QMetaType::Double:
  case QMetaType::Float:
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Short:
  case QMetaType::UShort: return true;
  default: return false;
  }
}
