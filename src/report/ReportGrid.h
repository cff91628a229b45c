#pragma once
// The prepared pages as one table, for the formats that flow text in tables (HTML, RTF,
// spreadsheets). Every item's left and right edge is a column edge, so that each item spans
// exactly its own width and every table of the pages keeps its own column widths; edges closer
// than half a millimetre are one. Every distinct item top within a band starts a row.

#include "PreparedReport.h"

#include <QList>

class ReportGrid {
public:
  struct Cell {
    int column = 0;
    int span = 1;
    const PreparedReport::Item *item = nullptr;
  };
  struct Row {
    int page = 0;
    ReportTemplate::BandKind band = ReportTemplate::BandKind::Title;
    qreal top = 0; // on the sheet
    qreal height = 0;
    QList<Cell> cells; // by column, not overlapping; columns without a cell are empty
  };

  // Refers to the report's items: the report must outlive the grid.
  explicit ReportGrid(const PreparedReport &report);

  const QList<qreal> &edges() const { return m_edges; } // millimetres from the sheet's left edge
  int columnCount() const { return int(m_edges.size()) - 1; }
  qreal columnWidth(int column) const { return m_edges[column + 1] - m_edges[column]; }
  const QList<Row> &rows() const { return m_rows; }

private:
  void build(const PreparedReport &report);
  int edgeIndex(qreal x) const;

  QList<qreal> m_edges;
  QList<Row> m_rows;
};
