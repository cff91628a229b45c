/*
 * Draws the pages of a report as a column of white sheets on a child widget, the desk, which a
 * scroll area moves. Page positions are computed from the sheet size in millimetres and the
 * current scale, so painting, scrolling and hit-testing share one geometry. Scrolling reports the
 * page at the view's middle, while an explicit request for a page overrides that. The report is
 * held by reference in both classes and must outlive the view.
 */
#include "ReportPagesView.h"

#include "ReportPainter.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace {

// Grey between the pages and around them, in screen pixels.
constexpr int Gap = 12;
const QColor DeskColour(0x80, 0x80, 0x80);

} // namespace

// The widget the scroll area moves: every page as a white sheet at its place.
class ReportPagesView::Desk : public QWidget {
public:
  Desk(const PreparedReport &report, QWidget *parent) : QWidget(parent), m_report(report) {}

  void setScale(qreal dotsPerMm) {
    m_dotsPerMm = dotsPerMm;
    const QSize sheet = sheetSize();
    // Each page takes its height plus one gap, with one more gap on top: three sheets of 100
    // pixels need 3 * 112 + 12 = 348.
    resize(sheet.width() + 2 * Gap, int(m_report.pages.size()) * (sheet.height() + Gap) + Gap);
    update();
  }
  QSize sheetSize() const { return (m_report.sheetSize * m_dotsPerMm).toSize(); }
  QRect sheetRect(int page) const {
    const QSize sheet = sheetSize();
    return {QPoint(Gap, Gap + page * (sheet.height() + Gap)), sheet};
  }
  // Rounds outwards to whole pixels, so the rectangle covers all of the given place.
  QRect onSheet(int page, const QRectF &mm) const {
    return QRectF(mm.topLeft() * m_dotsPerMm, mm.size() * m_dotsPerMm)
        .toAlignedRect()
        .translated(sheetRect(page).topLeft());
  }
  // The border between two pages is the middle of their gap. With sheets of 100 pixels the step is
  // 112, so y = 117 gives page 0 and y = 118 gives page 1. The inner max keeps the clamp's bounds
  // in order for a report without pages.
  int pageAt(int y) const {
    const int step = sheetSize().height() + Gap;
    return step > 0 ? std::clamp((y - Gap / 2) / step, 0, std::max(int(m_report.pages.size()) - 1, 0)) : 0;
  }
  void setMark(int page, const QRectF &mm) {
    m_markPage = page;
    m_mark = mm;
    update();
  }

protected:
  void paintEvent(QPaintEvent *event) override {
    QPainter painter(this);
    painter.fillRect(event->rect(), DeskColour);
    for (int page = 0; page < m_report.pages.size(); ++page) {
      const QRect sheet = sheetRect(page);
      // The sheet is widened by its 3-pixel shadow, or a strip showing only the shadow would be
      // left unpainted.
      if (!sheet.adjusted(0, 0, 3, 3).intersects(event->rect()))
        continue;
      painter.fillRect(sheet.translated(3, 3), QColor(0x50, 0x50, 0x50));
      painter.fillRect(sheet, Qt::white);
      // Painted between the white sheet and the page's content, so the marked text stays on top of
      // the colour.
      if (page == m_markPage)
        painter.fillRect(onSheet(page, m_mark), QColor(255, 230, 0, 140));
      // Moves the origin to the sheet's corner and clips to the sheet; restore undoes both before
      // the next page.
      painter.save();
      painter.translate(sheet.topLeft());
      painter.setClipRect(QRect(QPoint(), sheet.size()));
      ReportPainter::paintPage(painter, m_report, page, m_dotsPerMm);
      painter.restore();
    }
  }

private:
  const PreparedReport &m_report;
  qreal m_dotsPerMm = 1;
  int m_markPage = -1;
  QRectF m_mark;
};

ReportPagesView::ReportPagesView(const PreparedReport &report, QWidget *parent)
    : QScrollArea(parent), m_report(report), m_desk(new Desk(report, this)) {
  // The desk goes on beside the pages where the window is wider than they are.
  QPalette desk = viewport()->palette();
  desk.setColor(QPalette::Window, DeskColour);
  viewport()->setPalette(desk);
  viewport()->setBackgroundRole(QPalette::Window);
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  setWidget(m_desk);
  m_desk->setScale(screenDotsPerMm());
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this] { follow(m_desk->pageAt(verticalScrollBar()->value() + viewport()->height() / 2)); });
}

qreal ReportPagesView::screenDotsPerMm() const {
  // An inch is 25.4 mm: at 96 dots per inch and zoom 1 a millimetre is about 3.78 pixels.
  return logicalDpiX() / 25.4 * m_zoom;
}

void ReportPagesView::setZoom(qreal zoom) {
  // Read before the rescaling, which can move the scroll bar and so change the current page
  // through follow.
  const int page = currentPage();
  m_zoom = std::clamp(zoom, 0.1, 8.0);
  m_desk->setScale(screenDotsPerMm());
  showPage(page);
}

qreal ReportPagesView::pageWidthZoom() const {
  if (m_report.sheetSize.isEmpty())
    return 1.0;
  const int room = viewport()->width() - 2 * Gap;
  // Does not depend on the present zoom. A view 818 pixels wide leaves 794 for the sheet; at 96
  // dots per inch a 210 mm sheet is about 794 wide, so the zoom is about 1.
  return room / (m_report.sheetSize.width() * logicalDpiX() / 25.4);
}

qreal ReportPagesView::wholePageZoom() const {
  if (m_report.sheetSize.isEmpty())
    return 1.0;
  const qreal dotsPerMm = logicalDpiX() / 25.4;
  return std::min((viewport()->width() - 2 * Gap) / (m_report.sheetSize.width() * dotsPerMm),
                  (viewport()->height() - 2 * Gap) / (m_report.sheetSize.height() * dotsPerMm));
}

// Emits only on a real change, so repeated scrolling within one page stays silent.
void ReportPagesView::follow(int page) {
  if (page != m_shownPage) {
    m_shownPage = page;
    emit currentPageChanged(page);
  }
}

void ReportPagesView::showPage(int index, const QRectF &mm) {
  if (index < 0 || index >= m_report.pages.size())
    return;
  const QRect sheet = m_desk->sheetRect(index);
  if (mm.isNull()) {
    verticalScrollBar()->setValue(sheet.top() - Gap);
  } else {
    const QRect place = m_desk->onSheet(index, mm);
    // Keeps a third of the view's height free above and below the place, so that it appears with
    // its surroundings.
    ensureVisible(place.center().x(), place.center().y(), place.width() / 2 + Gap, viewport()->height() / 3);
  }
  // The page asked for is the current one, even where the view's middle cannot reach it (the
  // last page of several at a small zoom).
  follow(index);
}

void ReportPagesView::setMark(int page, const QRectF &mm) {
  m_desk->setMark(page, mm);
}
