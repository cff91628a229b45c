/*
 * Reads and updates the colour and width of chart lines in LINESINFO, and converts colours between
 * the stored number and text. A row is addressed by FID and FTYPE together, because stored fields
 * and computed columns share the table and their FIDs may coincide. The setters only update, so a
 * line without a row stays without one.
 */
#include "LineStyles.h"

#include "ColumnModel.h"
#include "FieldCatalogue.h"
#include "SqlText.h"
#include "TCounterDB.h"

#include <QRegularExpression>
#include <QStringBuilder>
#include <stdexcept>

namespace {

// Ends the statement with its semicolon, so it has to be the last part appended.
QString key(int64_t fid, int16_t ftype) {
  return QStringLiteral(" WHERE LINESINFO.FID=") % QString::number(fid) % QStringLiteral(" AND LINESINFO.FTYPE=") %
         QString::number(ftype) % QStringLiteral(";");
}

// Appends to the list, which lets LoadLineStyles keep the two kinds in order by calling it twice.
void loadKind(TCounterDB &db, int16_t ftype, std::vector<TLineStyle> &styles) {
  SelectCursor q = db.Select(
      QStringLiteral("SELECT LINESINFO.FID, LINESINFO.FTYPE, LINESINFO.COLOR, LINESINFO.WIDTH FROM LINESINFO "
                     "WHERE LINESINFO.FTYPE=") %
      QString::number(ftype) % QStringLiteral(" ORDER BY LINESINFO.FID;"));
  for (; !q->Eof(); q->Next())
    styles.push_back({q->Field(0).AsInt64(), q->Field(1).AsShort(), q->Field(2).AsInt64(), q->Field(3).AsShort()});
}

} // namespace

std::vector<TLineStyle> LoadLineStyles(TCounterDB &db) {
  std::vector<TLineStyle> styles;
  loadKind(db, lsStoredField, styles);
  loadKind(db, lsComputedColumn, styles);
  return styles;
}

std::optional<TLineStyle> LoadLineStyle(TCounterDB &db, int64_t fid, int16_t ftype) {
  SelectCursor q = db.Select(QStringLiteral("SELECT LINESINFO.COLOR, LINESINFO.WIDTH FROM LINESINFO") %
                             key(fid, ftype));
  if (q->Eof())
    return std::nullopt;
  return TLineStyle{fid, ftype, q->Field(0).AsInt64(), q->Field(1).AsShort()};
}

void SetLineColor(TCounterDB &db, int64_t fid, int16_t ftype, int64_t color) {
  db.UpdateIBQuery(QStringLiteral("UPDATE LINESINFO SET LINESINFO.COLOR=") % QString::number(color) % key(fid, ftype));
}

void SetLineWidth(TCounterDB &db, int64_t fid, int16_t ftype, int width) {
  if (width < 0 || width >= LineWidthCount)
    throw std::invalid_argument("a line width is stored as 0 to 4");
  db.UpdateIBQuery(QStringLiteral("UPDATE LINESINFO SET LINESINFO.WIDTH=") % QString::number(width) % key(fid, ftype));
}

QString LineStyleParameter(const TLineStyle &style) {
  if (style.FTYPE == lsComputedColumn)
    return ComputedColumnName(int16_t(style.FID));
  // An index of FieldCount or more means that the mask has no catalogue entry; the name then stays
  // empty instead of being read past the table.
  const int k = FieldIndexOfMask(uint64_t(style.FID));
  const QString name = k < FieldCount ? QString::fromLatin1(FieldCatalogue[size_t(k)].column.data(),
                                                            qsizetype(FieldCatalogue[size_t(k)].column.size()))
                                      : QString();
  return ColumnTitle(0, name, 0, true, 0, uint64_t(style.FID));
}

// Red is the lowest stored byte but comes first in the text. For 0xFF8000 the bytes taken are 00,
// 80 and FF, giving #0080FF; padding keeps the leading zeros.
QString LineColorText(int64_t color) {
  // Bits above the lower 24 are dropped and do not reach the text.
  const auto bgr = uint32_t(color) & 0xFFFFFFu;
  return QStringLiteral("#%1%2%3")
      .arg(bgr & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((bgr >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((bgr >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
      .toUpper();
}

// Swaps the outer bytes back and leaves green in the middle: #0080FF becomes 0xFF8000. Spaces
// around the text are accepted, short forms such as #FFF are not.
std::optional<int64_t> LineColorFromText(const QString &text) {
  static const QRegularExpression rgb(QStringLiteral("^#([0-9A-Fa-f]{6})$"));
  const QRegularExpressionMatch match = rgb.match(text.trimmed());
  if (!match.hasMatch())
    return std::nullopt;
  // The pattern has already ensured six hex digits, so the conversion needs no check.
  const uint32_t value = match.captured(1).toUInt(nullptr, 16);
  return int64_t(((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF));
}
