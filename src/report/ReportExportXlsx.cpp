/*
 * Writes prepared reports as workbooks, either one report on one sheet or several reports with a
 * named sheet each. Both ways create the workbook, share one Formats among its sheets, let
 * writeSheet lay out each report through ReportGrid, and end in closeWorkbook, which produces the
 * file. Numbers are stored as numbers with a format, so they can be calculated with, and other
 * values as the text of the page.
 */
#include "ReportExporter.h"

#include "Options.h"
#include "ReportError.h"
#include "ReportGrid.h"

#include <QHash>
#include <algorithm>
#include <vector>
#include <xlsxwriter.h>

namespace {

// Column widths are counted in digits of the default font: 7 pixels at 96 dpi plus 5 of padding,
// and below one digit 12 pixels to the digit.
double columnWidth(qreal mm) {
  // 25.4 mm are 96 pixels, which is (96 - 5) / 7 = 13 digits; 2.54 mm are 9.6 pixels, or 0.8. At
  // 12 pixels both formulas give 1, so the width does not jump there.
  const double pixels = mm * 96 / 25.4;
  return pixels < 12 ? pixels / 12 : (pixels - 5) / 7;
}
// Row heights are set in points, 72 to the inch: 10 mm are about 28.3.
double points(qreal mm) {
  return mm * 72 / 25.4;
}

// Hands out one workbook format per distinct combination of style and number format, so that cells
// that look alike share it. The formats belong to the workbook, so an instance serves that
// workbook alone and must not be used once it is closed.
class Formats {
public:
  Formats(lxw_workbook *workbook, const QString &fontFamily) : m_workbook(workbook), m_font(fontFamily.toUtf8()) {}

  lxw_format *get(const ReportTemplate::Style &style, const QString &numberFormat) {
    // The key has to name everything that get puts into the format; a property left out would give
    // a cell the look of another. The frame width is absent because each frame is drawn as a thin
    // border whatever its width. The font is the same for all.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                            .arg(style.fontSize)
                            .arg(style.bold)
                            .arg(style.italic)
                            .arg(int(style.align))
                            .arg(style.frames)
                            .arg(style.wrap)
                            .arg(numberFormat);
    // A new key starts with a null pointer. The reference lets the format made below go straight
    // into the table.
    lxw_format *&format = m_formats[key];
    if (format)
      return format;
    format = workbook_add_format(m_workbook);
    format_set_font_name(format, m_font.constData());
    format_set_font_size(format, style.fontSize);
    if (style.bold)
      format_set_bold(format);
    if (style.italic)
      format_set_italic(format);
    if (style.wrap)
      format_set_text_wrap(format);
    const Qt::Alignment h = style.align & Qt::AlignHorizontal_Mask;
    format_set_align(format, h & Qt::AlignHCenter ? LXW_ALIGN_CENTER
                             : h & Qt::AlignRight ? LXW_ALIGN_RIGHT
                                                  : LXW_ALIGN_LEFT);
    // The vertical bits are compared as a whole, and anything but top or bottom is centred.
    const Qt::Alignment v = style.align & Qt::AlignVertical_Mask;
    format_set_align(format, v == Qt::AlignTop      ? LXW_ALIGN_VERTICAL_TOP
                             : v == Qt::AlignBottom ? LXW_ALIGN_VERTICAL_BOTTOM
                                                    : LXW_ALIGN_VERTICAL_CENTER);
    if (style.frames & ReportTemplate::FrameLeft)
      format_set_left(format, LXW_BORDER_THIN);
    if (style.frames & ReportTemplate::FrameTop)
      format_set_top(format, LXW_BORDER_THIN);
    if (style.frames & ReportTemplate::FrameRight)
      format_set_right(format, LXW_BORDER_THIN);
    if (style.frames & ReportTemplate::FrameBottom)
      format_set_bottom(format, LXW_BORDER_THIN);
    if (!numberFormat.isEmpty()) {
      m_numberFormats << numberFormat.toUtf8();
      format_set_num_format(format, m_numberFormats.last().constData());
    }
    return format;
  }

private:
  lxw_workbook *m_workbook;
  QByteArray m_font;
  QHash<QString, lxw_format *> m_formats;
  QList<QByteArray> m_numberFormats;
};

// Lays the report out on the sheet: every page with its header, rows and footer, and a page break
// before each next page.
void writeSheet(lxw_worksheet *sheet, Formats &formats, const PreparedReport &report) {
  const ReportGrid grid(report);
  worksheet_set_paper(sheet, 9); // A4
  if (report.orientation == QPageLayout::Landscape)
    worksheet_set_landscape(sheet);
  const auto inches = [](qreal mm) { return mm / 25.4; };
  worksheet_set_margins(sheet, inches(report.margins.left()), inches(report.margins.right()),
                        inches(report.margins.top()), inches(report.margins.bottom()));
  // No fitting to the paper: a fitted sheet ignores its page breaks. The columns are as wide as
  // on the pages, but spreadsheet programs measure them in digits of their own default font
  // (LibreOffice with Carlito prints them about 6 % wider); at 90 % the rightmost column stays on
  // its paper.
  worksheet_set_print_scale(sheet, 90);
  for (int c = 0; c < grid.columnCount(); ++c)
    worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), columnWidth(grid.columnWidth(c)), nullptr);

  // Every page as laid out: its header, rows and footer, the space kept above the footer, and a
  // page break before the next page.
  lxw_row_t row = 0;
  std::vector<lxw_row_t> breaks;
  int page = -1;
  qreal bottom = 0;
  // Sheet rows and grid rows drift apart, because each gap takes a sheet row of its own; `row` is
  // the next free sheet row.
  for (const ReportGrid::Row &gridRow : grid.rows()) {
    if (gridRow.page != page) {
      if (page >= 0)
        breaks.push_back(row);
      page = gridRow.page;
      bottom = report.margins.top();
    }
    if (gridRow.top - bottom > 0.5)
      worksheet_set_row(sheet, row++, points(gridRow.top - bottom), nullptr);
    bottom = gridRow.top + gridRow.height;
    worksheet_set_row(sheet, row, points(gridRow.height), nullptr);
    for (const ReportGrid::Cell &cell : gridRow.cells) {
      const PreparedReport::Item &item = *cell.item;
      const bool number = ReportExpression::isNumber(item.value);
      // Any numeric type other than double and float counts as whole and is shown without
      // decimals, 1200 as 1,200; the others take FloatFormat.
      const bool integer = number && item.value.typeId() != QMetaType::Double &&
                           item.value.typeId() != QMetaType::Float;
      lxw_format *format = formats.get(item.style, !number   ? QString()
                                                   : integer ? QStringLiteral("#,##0")
                                                             : FloatFormat);
      const auto column = lxw_col_t(cell.column);
      // Merging comes first, because it writes an empty text into the first cell and the format
      // into all of them. The number or text then replaces that first cell; done the other way
      // round, the merge would wipe it.
      if (cell.span > 1)
        worksheet_merge_range(sheet, row, column, row, lxw_col_t(cell.column + cell.span - 1), "", format);
      if (number)
        worksheet_write_number(sheet, row, column, ReportExpression::shownNumber(item.value), format);
      else if (!item.text.isEmpty())
        worksheet_write_string(sheet, row, column, item.text.toUtf8().constData(), format);
      else if (cell.span == 1)
        worksheet_write_blank(sheet, row, column, format);
    }
    ++row;
  }
  // The list ends with a zero; the writer takes at most 1023 breaks.
  if (breaks.size() > 1023)
    breaks.resize(1023);
  // The zero goes on after the cut, or the cut could remove it and the writer would read past the
  // end. A list holding only the zero means a single page, and no breaks are set.
  breaks.push_back(0);
  if (breaks.size() > 1)
    worksheet_set_h_pagebreaks(sheet, breaks.data());
}

// Closing writes the file and frees the workbook even on an error, so neither the workbook nor its
// sheets and formats may be used after this call.
void closeWorkbook(lxw_workbook *workbook, const QString &path) {
  const lxw_error error = workbook_close(workbook);
  if (error != LXW_NO_ERROR)
    throw ReportError(QStringLiteral("cannot write %1: %2").arg(path, QString::fromUtf8(lxw_strerror(error))));
}

} // namespace

void ReportExporter::exportXlsx(const PreparedReport &report, const QString &path, const ReportProgress &progress) {
  lxw_workbook *workbook = workbook_new(path.toUtf8().constData());
  if (!workbook)
    throw ReportError(QStringLiteral("cannot write %1").arg(path));
  Formats formats(workbook, report.fontFamily);
  writeSheet(workbook_add_worksheet(workbook, nullptr), formats, report);
  closeWorkbook(workbook, path);
  if (progress)
    progress(int(report.pages.size()), int(report.pages.size()));
}

void ReportExporter::exportXlsxSheets(const QList<std::pair<QString, const PreparedReport *>> &sheets,
                                      const QString &path, const ReportProgress &progress) {
  // Checked before the workbook exists, and needed because the font is read from the first report
  // below.
  if (sheets.isEmpty())
    throw ReportError(QStringLiteral("%1: a workbook needs a sheet").arg(path));
  lxw_workbook *workbook = workbook_new(path.toUtf8().constData());
  if (!workbook)
    throw ReportError(QStringLiteral("cannot write %1").arg(path));
  // One Formats serves all sheets, so they all get the first report's font family.
  Formats formats(workbook, sheets.first().second->fontFamily);
  QStringList wanted;
  for (const auto &sheet : sheets)
    wanted << sheet.first;
  // All names are settled together, since each must differ from those before it; names[i] belongs
  // to sheets[i].
  const QStringList names = xlsxSheetNames(wanted);
  for (qsizetype i = 0; i < sheets.size(); ++i) {
    const QByteArray name = names[i].toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, name.constData());
    if (!sheet) {
      // Frees the workbook before the exception leaves, as nothing else would.
      workbook_close(workbook);
      throw ReportError(QStringLiteral("%1: cannot add the sheet %2").arg(path, names[i]));
    }
    writeSheet(sheet, formats, *sheets[i].second);
    // Progress counts sheets here, not pages as in exportXlsx.
    if (progress)
      progress(int(i + 1), int(sheets.size()));
  }
  closeWorkbook(workbook, path);
}

// Turns the wanted names into ones a workbook accepts, in the same order and number: forbidden
// characters become underscores, the length is limited and repeats get a counter.
QStringList ReportExporter::xlsxSheetNames(const QStringList &wanted) {
  static const QString forbidden = QStringLiteral("[]:*?/\\");
  // At most `characters` characters, not UTF-16 units, and no apostrophe at either end.
  const auto fit = [](const QString &text, qsizetype characters) {
    // Counting in UCS-4 keeps a character made of two UTF-16 units from being cut in half. The
    // apostrophes go after the cut, since the cut can bring one to the end.
    const QList<uint> codes = text.toUcs4();
    QString cut = codes.size() <= characters
                      ? text
                      : QString::fromUcs4(reinterpret_cast<const char32_t *>(codes.constData()), characters);
    while (cut.startsWith(QLatin1Char('\'')))
      cut.remove(0, 1);
    while (cut.endsWith(QLatin1Char('\'')))
      cut.chop(1);
    return cut;
  };
  QStringList names;
  // Case is ignored because spreadsheets treat "Pump" and "pump" as the same sheet name.
  const auto taken = [&names](const QString &name) {
    return std::any_of(names.cbegin(), names.cend(),
                       [&](const QString &other) { return other.compare(name, Qt::CaseInsensitive) == 0; });
  };
  for (const QString &want : wanted) {
    QString base;
    for (const QChar c : want)
      base += forbidden.contains(c) ? QLatin1Char('_') : c;
    base = fit(base.trimmed(), kXlsxSheetNameLength);
    // Reached by a blank name, or by one of apostrophes alone.
    if (base.isEmpty())
      base = QStringLiteral("Sheet");
    QString name = base;
    // The counter starts at 2, so a second "Pump" becomes "Pump (2)" and a third "Pump (3)". The
    // base is shortened by the suffix's length, 4 for " (2)", so the whole stays within the limit,
    // and each attempt starts again from the uncut base.
    for (int n = 2; taken(name); ++n) {
      const QString suffix = QStringLiteral(" (%1)").arg(n);
      name = fit(base, kXlsxSheetNameLength - suffix.size()) + suffix;
    }
    names << name;
  }
  return names;
}
