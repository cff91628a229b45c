#pragma once
// A report template in our own XML format: the sheet, and bands of positioned text objects that
// refer to dataset fields by name. Lengths are millimetres, font sizes points.
//
//   <report font="DejaVu Sans" size="8" [style attributes]>
//     <page size="A4" orientation="portrait" margins="15 10 10 12"/>   (left top right bottom)
//     <band type="title|pageHeader|data|summary|pageFooter" height="5" [dataset="kanal1"]
//           [stretch="true"] [style attributes]>
//       <text [left="0"] [top="0"] width="20" [height="5"] [style attributes]>Q1[shapka.EINFO]</text>
//     </band>
//   </report>
//
// Style attributes (a band's apply to its objects, the report's to everything): size, bold,
// italic, align (left|center|right), valign (top|middle|bottom), wrap, frame (all, none, or
// left/top/right/bottom joined by commas), frame-width. An object without `left` follows the
// previous object of its band, without `top` it shares the previous object's top, without
// `height` it is as tall as the band. A stretching band grows to fit wrapped text. A text with
// key="KEY" shows the text of that language key, its own text being the default.
//
// Pages: the title opens the first page, the page header follows it there and opens every later
// page, the data band repeats per record of its dataset, the summary follows the last record, and
// the page footer sits at the bottom of every page.

#include "ReportExpression.h"

#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QSet>
#include <QString>

class ReportTemplate {
public:
  enum class BandKind { Title, PageHeader, Data, Summary, PageFooter };
  enum Frame : uint8_t { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

  struct Style {
    qreal fontSize = 8;
    bool bold = false;
    bool italic = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    uint8_t frames = 0;
    qreal frameWidth = 0.2;
    bool wrap = false;
  };
  struct TextObject {
    QRectF rect; // within the band
    ReportExpression text;
    Style style;
  };
  struct Band {
    BandKind kind = BandKind::Title;
    QString dataset; // data band only
    qreal height = 0;
    bool stretch = false;
    QList<TextObject> objects;
  };

  QPageSize pageSize{QPageSize::A4};
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  QMarginsF margins{10, 10, 10, 10};
  QString fontFamily = QStringLiteral("DejaVu Sans");
  QList<Band> bands;

  // Throws ReportError with the file and line of what is wrong.
  static ReportTemplate fromFile(const QString &path);
  static ReportTemplate fromXml(const QByteArray &xml, const QString &source = QStringLiteral("template"));

  const Band *band(BandKind kind) const;
  QSizeF sheetSize() const;   // oriented
  QRectF contentRect() const; // the sheet less its margins
  // Every "dataset.FIELD" the objects name, totals included.
  QSet<QString> referencedFields() const;
};
