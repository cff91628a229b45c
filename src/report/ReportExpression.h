#pragma once
// The text of a template object: plain text with bracketed expressions. [dataset.FIELD] is a
// field of the current record, [SUM(dataset.FIELD)] and [AVG(dataset.FIELD)] total the numeric
// values of the data band's rows, [PAGE] and [PAGES] are the page number and the page count.

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class ReportExpression {
public:
  enum class Kind { Literal, Field, Sum, Avg, Page, Pages };
  struct Part {
    Kind kind = Kind::Literal;
    QString text;    // a literal's text
    QString dataset; // Field, Sum, Avg
    QString field;
  };
  using Resolver = std::function<QVariant(const Part &)>;

  ReportExpression() = default;
  // Throws ReportError for an unclosed bracket or an expression it does not know.
  static ReportExpression parse(const QString &text);

  const QList<Part> &parts() const { return m_parts; }
  bool uses(Kind kind) const;

  // One expression alone keeps its value's type (a number stays a number for spreadsheets);
  // anything else is the concatenated text.
  QVariant evaluate(const Resolver &resolve) const;

  // How a value reads on a page: numbers with the configured decimals and grouped thousands,
  // date-times as the locale's short date and long time.
  static QString valueText(const QVariant &value);
  // The number a value's text shows: fractions rounded as valueText rounds them, so that a
  // spreadsheet cell holds what the pages print.
  static double shownNumber(const QVariant &value);
  static bool isNumber(const QVariant &value);

private:
  QList<Part> m_parts;
};
