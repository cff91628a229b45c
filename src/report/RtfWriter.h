#pragma once
// A small RTF writer: a sheet, table rows of formatted cells, fixed vertical space and page
// breaks. Text outside ASCII is written as \uN escapes, so Cyrillic reads right in every
// reader whatever its code page.

#include "ReportTemplate.h"

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QSizeF>

class RtfWriter {
public:
  struct Cell {
    qreal right = 0; // the cell's right edge, millimetres from the left margin
    QString text;
    ReportTemplate::Style style;
    bool empty = false; // a gap: no text, no frame
  };

  RtfWriter(QSizeF sheet, bool landscape, const QMarginsF &margins, const QString &fontFamily);

  // `left` is the row's left edge, millimetres from the left margin.
  void addRow(qreal left, qreal height, const QList<Cell> &cells);
  void addSpace(qreal height);
  void addPageBreak();
  QByteArray finish() const;

  static QByteArray escape(const QString &text);

private:
  QByteArray m_text;
};
