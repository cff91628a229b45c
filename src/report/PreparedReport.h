#pragma once
// A prepared report: its pages with every text placed on the sheet (millimetres from the top-left
// corner), as the painter, the preview and every export see it. Each item keeps its value as the
// dataset gave it, so that spreadsheets get numbers where the pages show formatted texts.

#include "ReportTemplate.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>

class PreparedReport {
public:
  struct Item {
    QRectF rect;
    QString text;
    QVariant value;
    ReportTemplate::Style style;
  };
  struct Band {
    ReportTemplate::BandKind kind = ReportTemplate::BandKind::Title;
    int record = -1; // the data band's record number, from 0
    QRectF rect;
    QList<Item> items;
  };
  struct Page {
    QList<Band> bands;
  };

  QString title; // the document's name (PDF properties, HTML title)
  QPageSize pageSize;
  QSizeF sheetSize; // oriented, millimetres
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  QMarginsF margins;
  QString fontFamily;
  QList<Page> pages;

  // Room between a cell's frame and its text.
  static constexpr qreal paddingX = 0.8;
  static constexpr qreal paddingY = 0.3;
  static QRectF textRect(const QRectF &cell) { return cell.adjusted(paddingX, paddingY, -paddingX, -paddingY); }

  QFont font(const ReportTemplate::Style &style) const {
    QFont result(fontFamily);
    result.setPointSizeF(style.fontSize);
    result.setBold(style.bold);
    result.setItalic(style.italic);
    // Unhinted glyphs scale alike on every device, so text fits the cells measured for it.
    result.setHintingPreference(QFont::PreferNoHinting);
    return result;
  }
};
