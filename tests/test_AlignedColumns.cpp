// Right-aligned columns kept as UTF-8 until the widths are known: the lines are those of padding
// each text as QString::rightJustified does, whatever letters the cells hold.

#include "AlignedColumns.h"

#include <QStringList>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// The lines written for the first `shown` of each row's cells.
QByteArray written(const AlignedColumns &grid, qsizetype shown) {
  FILE *file = std::tmpfile();
  grid.write(file, shown);
  std::rewind(file);
  QByteArray text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    text.append(buffer, qsizetype(n));
  std::fclose(file);
  return text;
}

TEST(AlignedColumns, PadsEachCellAsRightJustifiedToItsWidestText) {
  // Titles in Cyrillic, numbers with a no-break space between their thousands, a letter beyond the
  // first plane (two UTF-16 units), an empty cell and a column nobody fills.
  const QList<QStringList> rows = {
      {QStringLiteral("ДАТА"), QStringLiteral("E1, ГДж"), QStringLiteral("ER"), QStringLiteral("примечание")},
      {QStringLiteral("01.01.2026"), QStringLiteral("1\u00A0043,20"), QStringLiteral("0x0000"), QString()},
      {QStringLiteral("02.01.2026"), QStringLiteral("12,5"), QStringLiteral("\U0001F600"), QString()},
      {QStringLiteral("03.01.2026"), QString(), QStringLiteral("0x0004"), QStringLiteral("dE1: переход через ноль")},
  };
  AlignedColumns grid(4);
  for (const QStringList &row : rows)
    for (const QString &cell : row)
      grid.add(cell);
  for (const qsizetype shown : {4, 3}) {
    SCOPED_TRACE(shown);
    QList<qsizetype> widths(shown, 0);
    for (const QStringList &row : rows)
      for (qsizetype c = 0; c < shown; ++c)
        widths[c] = std::max(widths[c], row[c].size());
    QString expected;
    for (const QStringList &row : rows) {
      QStringList cells;
      for (qsizetype c = 0; c < shown; ++c)
        cells << row[c].rightJustified(widths[c]);
      expected += cells.join(QStringLiteral("  ")) + QLatin1Char('\n');
    }
    EXPECT_EQ(written(grid, shown).toStdString(), expected.toUtf8().toStdString());
  }
}

// A table of more text than one block of rows holds, with rows of every length and one row
// longer than a block (in the column left out): every row comes out once, in order, padded to the
// widths of all of them.
TEST(AlignedColumns, ALongTableComesOutRowForRowAcrossItsBlocks) {
  QList<QStringList> rows;
  for (int r = 0; r < 40000; ++r)
    rows.append({QString::number(r), QString(r % 37, QLatin1Char('x')), QStringLiteral("ГДж").repeated(r % 3)});
  rows.insert(20000, {QStringLiteral("long"), QStringLiteral("row"), QString(1 << 21, QLatin1Char('y'))});
  AlignedColumns grid(3);
  for (const QStringList &row : rows)
    for (const QString &cell : row)
      grid.add(cell);
  const QByteArray text = written(grid, 2);
  qsizetype widths[2] = {};
  for (const QStringList &row : rows)
    for (int c = 0; c < 2; ++c)
      widths[c] = std::max(widths[c], row[c].size());
  QByteArray expected;
  for (const QStringList &row : rows)
    expected += (row[0].rightJustified(widths[0]) + QStringLiteral("  ") + row[1].rightJustified(widths[1]) +
                 QLatin1Char('\n'))
                    .toUtf8();
  EXPECT_EQ(text.size(), expected.size());
  EXPECT_TRUE(text == expected);
}

} // namespace
