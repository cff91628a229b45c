/*
 * Builds an RTF document as one growing byte string. The constructor opens the outer group with
 * the font table and page setup, the add methods append in the order they are called, and finish()
 * returns the text with the closing brace. Nothing already appended is revised, so content must
 * arrive in reading order.
 */
#include "RtfWriter.h"

namespace {

// RTF measures in twips, 1440 to the inch: 10 mm is 566.9 and becomes 567.
int twips(qreal mm) {
  return qRound(mm * 1440 / 25.4);
}

QByteArray number(int value) {
  return QByteArray::number(value);
}

// Gives nothing when the style lacks this side. The width is held between 1 and 75 twips, so a
// zero width still draws a thin line; 0.2 mm becomes 11.
QByteArray border(const char *side, const ReportTemplate::Style &style, uint8_t frame) {
  if (!(style.frames & frame))
    return {};
  return QByteArray("\\clbrdr") + side + "\\brdrs\\brdrw" + number(std::clamp(twips(style.frameWidth), 1, 75));
}

} // namespace

RtfWriter::RtfWriter(QSizeF sheet, bool landscape, const QMarginsF &margins, const QString &fontFamily) {
  // The landscape flag only adds keywords; the sheet's sides must already be swapped.
  m_text = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset204 " + escape(fontFamily) +
           ";}}\n\\paperw" + number(twips(sheet.width())) + "\\paperh" + number(twips(sheet.height())) + "\\margl" +
           number(twips(margins.left())) + "\\margr" + number(twips(margins.right())) + "\\margt" +
           number(twips(margins.top())) + "\\margb" + number(twips(margins.bottom())) +
           (landscape ? "\\landscape" : "") + "\\sectd" + (landscape ? "\\lndscpsxn" : "") + "\n";
}

void RtfWriter::addRow(qreal left, qreal height, const QList<Cell> &cells) {
  // Cell padding as on the pages; the row is at least as tall as laid out.
  m_text += "\\trowd\\trgaph0\\trleft" + number(twips(left)) + "\\trrh" + number(twips(height)) +
            "\\trpaddl45\\trpaddr45\\trpaddfl3\\trpaddfr3";
  // RTF needs the definitions of all cells before the contents, hence two passes over one list in
  // the same order.
  for (const Cell &cell : cells) {
    const Qt::Alignment v = cell.style.align & Qt::AlignVertical_Mask;
    m_text += v == Qt::AlignTop ? "\\clvertalt" : v == Qt::AlignBottom ? "\\clvertalb" : "\\clvertalc";
    if (!cell.empty)
      m_text += border("l", cell.style, ReportTemplate::FrameLeft) + border("t", cell.style, ReportTemplate::FrameTop) +
                border("r", cell.style, ReportTemplate::FrameRight) +
                border("b", cell.style, ReportTemplate::FrameBottom);
    m_text += "\\cellx" + number(twips(cell.right));
  }
  m_text += '\n';
  for (const Cell &cell : cells) {
    // Resets paragraph and character formatting, or one cell's bold would carry into the next.
    m_text += "\\pard\\plain\\intbl";
    if (!cell.empty) {
      const Qt::Alignment h = cell.style.align & Qt::AlignHorizontal_Mask;
      m_text += h & Qt::AlignHCenter ? "\\qc" : h & Qt::AlignRight ? "\\qr" : "\\ql";
      // \fs counts half points: 8.5 becomes 17.
      m_text += "\\f0\\fs" + number(qRound(cell.style.fontSize * 2));
      if (cell.style.bold)
        m_text += "\\b";
      if (cell.style.italic)
        m_text += "\\i";
      m_text += ' ' + escape(cell.text);
    }
    m_text += "\\cell\n";
  }
  m_text += "\\row\n";
}

void RtfWriter::addSpace(qreal height) {
  // A negative \sl sets an exact line height, which the tiny font cannot enlarge.
  m_text += "\\pard\\plain\\fs2\\sl-" + number(twips(height)) + "\\slmult0\\par\n";
}

void RtfWriter::addPageBreak() {
  m_text += "\\pard\\plain\\fs2\\page\n";
}

QByteArray RtfWriter::finish() const {
  return m_text + "}\n";
}

QByteArray RtfWriter::escape(const QString &text) {
  QByteArray result;
  result.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == '\\' || u == '{' || u == '}')
      result += QByteArray(1, '\\') + char(u);
    else if (u == '\n')
      result += "\\line ";
    else if (u == '\t')
      result += "\\tab ";
    else if (u >= 0x20 && u < 0x80)
      result += char(u);
    else if (u >= 0x80) // UTF-16 units; \u takes a signed 16-bit number, "?" for old readers
      result += "\\u" + number(int(int16_t(u))) + '?';
  }
  return result;
}
