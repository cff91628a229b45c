#pragma once
// The pages of a prepared report one below the other on a grey desk, drawn at a zoom factor
// (1 = the sheet's real size on the screen), with one found text marked.

#include "PreparedReport.h"

#include <QScrollArea>

class ReportPagesView : public QScrollArea {
  Q_OBJECT
public:
  explicit ReportPagesView(const PreparedReport &report, QWidget *parent = nullptr);

  qreal zoom() const { return m_zoom; }
  // Keeps the page shown at the top in view.
  void setZoom(qreal zoom);
  // The zooms at which a sheet fills the view's width, or fits into it as a whole.
  qreal pageWidthZoom() const;
  qreal wholePageZoom() const;

  // The page shown last, from 0: the one asked for, or the one at the view's middle after scrolling.
  int currentPage() const { return m_shownPage; }
  // Scrolls the page's top into view; with `mm` a place on it (millimetres), that place.
  void showPage(int index, const QRectF &mm = {});
  // Marks a rectangle of a page; a page below 0 takes the mark away.
  void setMark(int page, const QRectF &mm);

signals:
  void currentPageChanged(int index);

private:
  class Desk;
  qreal screenDotsPerMm() const;
  void follow(int page);

  const PreparedReport &m_report;
  Desk *m_desk;
  qreal m_zoom = 1.0;
  int m_shownPage = 0;
};
