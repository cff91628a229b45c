#include "AlignedColumns.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kCellEnd = '\xFF';
constexpr qsizetype kBlockSize = qsizetype(1) << 20;

// The UTF-16 length of UTF-8 text: one unit a character, two for those beyond the first plane.
qsizetype utf16Length(QByteArrayView text) {
  qsizetype units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    units += (byte & 0xC0) != 0x80;
    units += byte >= 0xF0;
  }
  return units;
}

} // namespace

AlignedColumns::AlignedColumns(qsizetype columns) : m_columns(columns), m_widths(size_t(columns), 0) {}

void AlignedColumns::add(const QString &cell) {
  m_widths[size_t(m_column)] = std::max(m_widths[size_t(m_column)], cell.size());
  // Nearly every cell is ASCII, copied here a character at a time without a conversion.
  const qsizetype start = m_row.size();
  m_row.resize(start + cell.size() + 1);
  char *byte = m_row.data() + start;
  for (const QChar c : cell) {
    if (c.unicode() >= 0x80) {
      m_row.truncate(start);
      m_row += cell.toUtf8();
      m_row += kCellEnd;
      byte = nullptr;
      break;
    }
    *byte++ = char(c.unicode());
  }
  if (byte)
    *byte = kCellEnd;
  if (++m_column < m_columns)
    return;
  if (m_blocks.empty() || m_blocks.back().size() + m_row.size() > m_blocks.back().capacity()) {
    m_blocks.emplace_back();
    m_blocks.back().reserve(std::max(kBlockSize, m_row.size()));
  }
  m_blocks.back() += m_row;
  m_row.truncate(0);
  m_column = 0;
}

void AlignedColumns::write(FILE *out, qsizetype columns) const {
  qsizetype lineWidth = 2 * columns;
  for (qsizetype column = 0; column < columns; ++column)
    lineWidth += m_widths[size_t(column)];
  QByteArray line;
  for (const QByteArray &block : m_blocks) {
    const char *cell = block.constData();
    const char *const blockEnd = block.constEnd();
    while (cell != blockEnd) {
      // No longer than the padding of every column and all of the row's text, which the rest of
      // the block holds.
      line.resize(lineWidth + (blockEnd - cell));
      char *at = line.data();
      for (qsizetype column = 0; column < m_columns; ++column) {
        const char *end = static_cast<const char *>(std::memchr(cell, kCellEnd, size_t(blockEnd - cell)));
        if (column < columns) {
          const QByteArrayView text(cell, end - cell);
          if (column > 0) {
            *at++ = ' ';
            *at++ = ' ';
          }
          const qsizetype padding = std::max<qsizetype>(0, m_widths[size_t(column)] - utf16Length(text));
          at = std::fill_n(at, padding, ' ');
          at = std::copy(text.begin(), text.end(), at);
        }
        cell = end + 1;
      }
      *at++ = '\n';
      std::fwrite(line.constData(), 1, size_t(at - line.constData()), out);
    }
  }
}
