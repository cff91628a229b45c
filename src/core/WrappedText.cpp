/*
 * Fills lines greedily, one word at a time, counting the column reached.
 */
#include "WrappedText.h"

#include <QStringList>

void AppendWrapped(QString &out, const QString &text, int indent, int width) {
  // Without a line break lastIndexOf gives -1, so the whole length counts; "ab\ncd" gives 5 - 3 =
  // 2.
  qsizetype column = out.size() - (out.lastIndexOf(QLatin1Char('\n')) + 1);
  bool lineHasWord = false;
  for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (lineHasWord && column + 1 + word.size() > width) {
      out += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
      column = indent;
      lineHasWord = false;
    }
    if (lineHasWord) {
      out += QLatin1Char(' ');
      ++column;
    }
    out += word;
    column += word.size();
    lineHasWord = true;
  }
  out += QLatin1Char('\n');
}
