/*
 * Lays the items of all pages onto one shared set of column edges and cuts each band into rows.
 * The constructor first gathers and merges the edges, then `build` maps items to them, so the
 * edges must be complete before any row is made.
 */
#include "ReportGrid.h"

#include <QMap>
#include <algorithm>

namespace {
// Edges closer than this are one edge: templates place columns by hand.
constexpr qreal kTolerance = 0.5;

// Compares with the last edge kept, not the last one seen: 10, 10.3 and 10.6 give 10 and 10.6.
QList<qreal> merged(QList<qreal> edges) {
  std::sort(edges.begin(), edges.end());
  QList<qreal> result;
  for (qreal edge : std::as_const(edges))
    if (result.isEmpty() || edge - result.last() >= kTolerance)
      result << edge;
  return result;
}
} // namespace

ReportGrid::ReportGrid(const PreparedReport &report) {
  QList<qreal> edges;
  for (const PreparedReport::Page &page : report.pages)
    for (const PreparedReport::Band &band : page.bands)
      for (const PreparedReport::Item &item : band.items)
        edges << item.rect.left() << item.rect.right();
  m_edges = merged(edges);
  build(report);
}

void ReportGrid::build(const PreparedReport &report) {
  for (int pageIndex = 0; pageIndex < report.pages.size(); ++pageIndex)
    for (const PreparedReport::Band &band : report.pages[pageIndex].bands) {
      // Items by their top, rounded so that hand-placed neighbours share a row.
      QMap<qint64, QList<const PreparedReport::Item *>> lines;
      for (const PreparedReport::Item &item : band.items)
        lines[qRound64(item.rect.top() / kTolerance)] << &item;
      // QMap keeps its keys sorted, so a band's rows come out from top to bottom; tops 20.0 and
      // 20.2 both have key 40.
      for (auto line = lines.begin(); line != lines.end(); ++line) {
        const auto next = std::next(line);
        Row row{pageIndex, band.kind, line.value().front()->rect.top(), 0, {}};
        // A row reaches to the next row's top, and the last one to the band's bottom.
        row.height = (next == lines.end() ? band.rect.bottom() : next.value().front()->rect.top()) - row.top;
        QList<const PreparedReport::Item *> items = line.value();
        std::sort(items.begin(), items.end(), [](auto a, auto b) { return a->rect.left() < b->rect.left(); });
        int free = 0; // the first column no cell of the row covers yet
        for (const PreparedReport::Item *item : items) {
          const int first = edgeIndex(item->rect.left());
          // An item narrower than the tolerance can have both edges merged into one; it still gets
          // one column.
          const int last = std::max(edgeIndex(item->rect.right()), first + 1);
          if (first < free)
            continue; // overlaps its left neighbour: a table cannot show both
          row.cells << Cell{first, last - first, item};
          free = last;
        }
        m_rows << row;
      }
    }
}

int ReportGrid::edgeIndex(qreal x) const {
  // Merging may have dropped x itself, so the nearest kept edge stands in for it.
  const auto nearest = std::min_element(m_edges.begin(), m_edges.end(),
                                        [x](qreal a, qreal b) { return std::abs(a - x) < std::abs(b - x); });
  return int(nearest - m_edges.begin());
}
