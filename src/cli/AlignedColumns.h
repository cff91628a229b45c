#pragma once
#include <QByteArray>
#include <QString>
#include <cstdio>
#include <vector>

// Lines of right-aligned cells, each column as wide as its widest text (in UTF-16 units, as
// QString::rightJustified counts), two blanks between columns. The cells are kept as UTF-8 until
// every width is known, so that a long table formats each cell once and stays compact: each cell
// is ended by a byte UTF-8 never holds, and the rows lie one after another in large blocks, so
// that they need no more than their text, no allocation each, and are never moved as more come.
class AlignedColumns {
public:
  explicit AlignedColumns(qsizetype columns);

  // Cells row after row; a row ends after `columns` cells.
  void add(const QString &cell);
  // Writes every row's first `columns` cells, each padded to its column's width.
  void write(FILE *out, qsizetype columns) const;

private:
  qsizetype m_columns;
  std::vector<qsizetype> m_widths;
  qsizetype m_column = 0;
  QByteArray m_row;
  // Whole rows only: a row that does not fit in the last block starts the next.
  std::vector<QByteArray> m_blocks;
};
