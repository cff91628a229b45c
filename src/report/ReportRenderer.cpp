/*
 * Turns a template and its datasets into pages of positioned items, with one Renderer per call.
 * The constructor checks the template against the datasets, `readRows` evaluates the data band for
 * each record while adding up totals, and `layOut` evaluates the other bands and places everything
 * on pages. That order matters: totals are complete only after the last record, and the page count
 * only after the last band is placed, so page numbers are filled in at the very end.
 */
#include "ReportRenderer.h"

#include "ReportError.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <cmath>
#include <numeric>

namespace {

using BandKind = ReportTemplate::BandKind;
using Kind = ReportExpression::Kind;

// Text is measured at 300 dpi, about 11.8 dots to the millimetre, whatever device paints the pages
// later.
constexpr qreal kMeasureDotsPerMm = 300 / 25.4;

// A band evaluated for one record (or once), its items relative to the band's top-left corner.
struct LaidBand {
  // Null when the template has no such band; callers test this before placing it.
  const ReportTemplate::Band *band = nullptr;
  // Index of the data row, or -1 for a band that belongs to no record.
  int record = -1;
  qreal height = 0;
  QList<PreparedReport::Item> items;
};

// The count covers numeric values only, so an average is not pulled down by records without a
// number.
struct Total {
  double sum = 0;
  int count = 0;
};

class Renderer {
public:
  Renderer(const ReportTemplate &report, const QList<ReportDataset *> &datasets, const ReportProgress &progress)
      : m_template(report), m_progress(progress), m_measure(1, 1, QImage::Format_RGB32) {
    // Nothing is painted on this one-pixel image; it only lends its resolution to the font
    // metrics.
    m_measure.setDotsPerMeterX(qRound(kMeasureDotsPerMm * 1000));
    m_measure.setDotsPerMeterY(qRound(kMeasureDotsPerMm * 1000));
    for (ReportDataset *dataset : datasets)
      m_datasets.insert(dataset->name(), dataset);
    m_data = report.band(BandKind::Data);
    m_result.pageSize = report.pageSize;
    m_result.sheetSize = report.sheetSize();
    m_result.orientation = report.orientation;
    m_result.margins = report.margins;
    m_result.fontFamily = report.fontFamily;
    // Comes last because it looks up m_datasets and m_data.
    check();
  }

  // Works once per Renderer, since the result is moved out at the end.
  PreparedReport run() {
    const QList<LaidBand> rows = readRows();
    // Bands outside the data band show the first record of these datasets. The data band's own
    // dataset stays where `readRows` left it, past its last record.
    for (auto dataset = m_datasets.begin(); dataset != m_datasets.end(); ++dataset)
      if (!m_data || dataset.key() != m_data->dataset)
        dataset.value()->First();
    layOut(rows);
    return std::move(m_result);
  }

private:
  // Runs before any record is read, so a bad reference fails at once and `resolve` may use the
  // datasets without testing for null.
  void check() const {
    for (const ReportTemplate::Band &band : m_template.bands)
      for (const ReportTemplate::TextObject &object : band.objects)
        for (const ReportExpression::Part &part : object.text.parts()) {
          // Rows are evaluated before any page exists.
          if (band.kind == BandKind::Data && (part.kind == Kind::Page || part.kind == Kind::Pages))
            throw ReportError(QStringLiteral("page numbers are not known in the data band"));
          // Literals, PAGE and PAGES name no dataset.
          if (part.dataset.isEmpty())
            continue;
          const ReportDataset *dataset = m_datasets.value(part.dataset);
          if (!dataset)
            throw ReportError(
                QStringLiteral("the template names the dataset %1, which the report does not have").arg(part.dataset));
          if (!dataset->fields().contains(part.field))
            throw ReportError(QStringLiteral("the dataset %1 has no field %2").arg(part.dataset, part.field));
          // Totals are kept by field name alone, which is unambiguous only because every totalled
          // field belongs to the data band's dataset.
          if ((part.kind == Kind::Sum || part.kind == Kind::Avg) && (!m_data || m_data->dataset != part.dataset))
            throw ReportError(
                QStringLiteral("%1.%2 is totalled, but no data band runs over %1").arg(part.dataset, part.field));
        }
  }

  QList<LaidBand> readRows() {
    QList<LaidBand> rows;
    if (!m_data)
      return rows;
    // Each field is listed once even if several objects total it; a duplicate would add its values
    // twice.
    QStringList totalled;
    for (const ReportTemplate::Band &band : m_template.bands)
      for (const ReportTemplate::TextObject &object : band.objects)
        for (const ReportExpression::Part &part : object.text.parts())
          if ((part.kind == Kind::Sum || part.kind == Kind::Avg) && !totalled.contains(part.field))
            totalled << part.field;

    ReportDataset *dataset = m_datasets.value(m_data->dataset);
    for (dataset->First(); !dataset->Eof(); dataset->Next()) {
      // The row must be evaluated while the dataset still stands on its record.
      rows << lay(*m_data, int(rows.size()));
      for (const QString &field : totalled) {
        const QVariant value = dataset->Value(field);
        // Values 10, "n/a" and 20 give sum 30 and count 2, hence an average of 15.
        if (ReportExpression::isNumber(value)) {
          Total &total = m_totals[field];
          total.sum += value.toDouble();
          ++total.count;
        }
      }
      if (m_progress)
        m_progress(int(rows.size()), 0);
    }
    return rows;
  }

  // `page` is the one-based number used for PAGE alone. PAGES returns the pages made so far, which
  // is the final count only once `layOut` has placed everything.
  QVariant resolve(const ReportExpression::Part &part, int page) const {
    switch (part.kind) {
    case Kind::Field: return m_datasets.value(part.dataset)->Value(part.field);
    case Kind::Sum: return m_totals.value(part.field).sum;
    case Kind::Avg: {
      const Total total = m_totals.value(part.field);
      // With no numeric values the average is 0 instead of a division by zero.
      return total.count ? total.sum / total.count : 0.0;
    }
    case Kind::Page: return page;
    case Kind::Pages: return int(m_result.pages.size());
    case Kind::Literal: break;
    }
    return {};
  }

  // Keeps both the typed value, for spreadsheets, and the text the pages show.
  PreparedReport::Item evaluate(const ReportTemplate::TextObject &object, int page) const {
    PreparedReport::Item item;
    item.rect = object.rect;
    item.style = object.style;
    item.value = object.text.evaluate([&](const ReportExpression::Part &part) { return resolve(part, page); });
    item.text = ReportExpression::valueText(item.value);
    shrinkToWidth(item);
    return item;
  }

  // A line too long for its cell (a large total, a long date) gets a smaller font rather than
  // losing its ends to the cell's edges; wrapped text grows its band instead.
  void shrinkToWidth(PreparedReport::Item &item) const {
    const qreal room = PreparedReport::textRect(item.rect).width() * kMeasureDotsPerMm;
    if (item.style.wrap || item.text.isEmpty() || room <= 0)
      return;
    // A size of 10 with room for 80 dots and a text 100 dots wide becomes 8.0. Sizes are rounded
    // down to tenths so that rounding does not widen the text again; after eight attempts the last
    // size stands.
    for (int attempt = 0; attempt < 8; ++attempt) {
      const qreal width = QFontMetricsF(m_result.font(item.style), &m_measure).horizontalAdvance(item.text);
      if (width <= room)
        return;
      // Glyph widths do not scale exactly with the size, so measure again at the new one.
      item.style.fontSize = std::floor(item.style.fontSize * room / width * 10) / 10;
    }
  }

  qreal textHeight(const PreparedReport::Item &item) const {
    const QFontMetricsF metrics(m_result.font(item.style), &m_measure);
    const QRectF room = PreparedReport::textRect(item.rect);
    const int flags = int(item.style.align) | (item.style.wrap ? Qt::TextWordWrap : 0);
    // The huge height leaves the text unbounded downwards, so the result is what it needs at this
    // width.
    const QRectF needed = metrics.boundingRect(QRectF(0, 0, room.width() * kMeasureDotsPerMm, 1e6), flags, item.text);
    return needed.height() / kMeasureDotsPerMm + 2 * PreparedReport::paddingY;
  }

  // Evaluates a band relative to its own corner, giving one item per template object in the same
  // order; `place` relies on matching indexes.
  LaidBand lay(const ReportTemplate::Band &band, int record, int page = 0) const {
    LaidBand laid{&band, record, band.height, {}};
    for (const ReportTemplate::TextObject &object : band.objects)
      laid.items << evaluate(object, page);
    if (band.stretch)
      stretch(laid);
    return laid;
  }

  // Grows objects to their wrapped text. Objects of one line (same top and bottom) grow alike,
  // so a row of framed cells stays one row; objects below a grown one move down by as much; and
  // objects that reach the band's bottom reach its new bottom.
  void stretch(LaidBand &laid) const {
    // Millimetres within which two positions count as equal.
    constexpr qreal same = 0.01;
    const qsizetype count = laid.items.size();
    QList<QRectF> original;
    QList<qreal> grow(count, 0), shift(count, 0);
    for (const PreparedReport::Item &item : laid.items) {
      original << item.rect;
      // Objects only grow; a short text keeps its template height.
      grow[original.size() - 1] = std::max(0.0, textHeight(item) - item.rect.height());
    }
    for (qsizetype i = 0; i < count; ++i)
      for (qsizetype j = 0; j < count; ++j)
        if (std::abs(original[i].top() - original[j].top()) < same &&
            std::abs(original[i].bottom() - original[j].bottom()) < same)
          grow[i] = std::max(grow[i], grow[j]);
    // Going from top to bottom means the shift of everything above an object is settled before the
    // object itself is moved.
    QList<qsizetype> byTop(count);
    std::iota(byTop.begin(), byTop.end(), 0);
    std::stable_sort(byTop.begin(), byTop.end(), [&](auto a, auto b) { return original[a].top() < original[b].top(); });
    // With A at 0-5 growing by 3, B at 5-10 growing by 2 and C at 10-15, B moves down 3 and C
    // moves down 3 + 2 = 5. Taking the maximum keeps side-by-side objects above from adding up.
    for (qsizetype i : byTop)
      for (qsizetype j : byTop)
        if (original[j].bottom() <= original[i].top() + same)
          shift[i] = std::max(shift[i], shift[j] + grow[j]);
    const qreal height = laid.band->height;
    for (qsizetype i = 0; i < count; ++i) {
      QRectF &rect = laid.items[i].rect;
      rect = original[i].translated(0, shift[i]).adjusted(0, 0, 0, grow[i]);
      // Keeps the space the template left below each object: in a band 16 high, C's bottom goes
      // from 15 to 20 and the band becomes 21 high.
      laid.height = std::max(laid.height, rect.bottom() + height - original[i].bottom());
    }
    // A loop of its own, because the band's new height is known only after all objects have moved.
    for (qsizetype i = 0; i < count; ++i)
      if (original[i].bottom() >= height - same)
        laid.items[i].rect.setBottom(laid.height);
  }

  // Puts a band at m_y on the given page and moves m_y below it, turning positions within the band
  // into positions on the sheet.
  void place(const LaidBand &laid, qsizetype pageIndex) {
    PreparedReport::Page &page = m_result.pages[pageIndex];
    const QRectF content = m_template.contentRect();
    PreparedReport::Band band{
        laid.band->kind, laid.record, QRectF(content.left(), m_y, content.width(), laid.height), {}};
    // Items are copied because the header and footer are laid out once and placed on every page.
    for (PreparedReport::Item item : laid.items) {
      item.rect.translate(band.rect.topLeft());
      band.items << item;
    }
    for (int i = 0; i < laid.band->objects.size(); ++i) {
      const ReportExpression &text = laid.band->objects[i].text;
      // Remembers items whose text depends on page numbers. The band's index is the current list
      // size, so this must happen before the band is appended.
      if (text.uses(Kind::Page) || text.uses(Kind::Pages))
        m_numbered << Numbered{int(pageIndex), int(page.bands.size()), i, &laid.band->objects[i]};
    }
    page.bands << band;
    m_y += laid.height;
  }

  // On the first page the title stands above the page header; later pages start with the header.
  void newPage() {
    m_result.pages << PreparedReport::Page{};
    m_y = m_template.contentRect().top();
    // Below the title a band that does not fit moves on; below a page header alone it stays.
    m_pageHasBody = m_result.pages.size() == 1 && m_title.band;
    if (m_pageHasBody)
      place(m_title, m_result.pages.size() - 1);
    if (m_header.band)
      place(m_header, m_result.pages.size() - 1);
  }

  // Places a band below the last one, on a new page when it does not fit; a band taller than a
  // whole page goes on a page of its own and runs over its bottom.
  void flow(const LaidBand &laid) {
    // The 0.01 absorbs rounding in the summed heights. With m_y 275 and m_bottom 280, a band 8
    // high moves on; without a body on the page it is placed anyway, as a new page would offer no
    // more room.
    if (m_y + laid.height > m_bottom + 0.01 && m_pageHasBody)
      newPage();
    place(laid, m_result.pages.size() - 1);
    m_pageHasBody = true;
  }

  // Expects the totals to be complete, since title, header, footer and summary are evaluated here.
  void layOut(const QList<LaidBand> &rows) {
    const auto once = [&](BandKind kind) {
      const ReportTemplate::Band *band = m_template.band(kind);
      return band ? lay(*band, -1) : LaidBand{};
    };
    m_title = once(BandKind::Title);
    m_header = once(BandKind::PageHeader);
    const LaidBand footer = once(BandKind::PageFooter);
    const LaidBand summary = once(BandKind::Summary);
    // Every page reserves the footer's height; a missing footer has height 0.
    m_bottom = m_template.contentRect().bottom() - footer.height;

    // Made even without rows, so a report has at least one page.
    newPage();
    for (const LaidBand &row : rows)
      flow(row);
    if (summary.band)
      flow(summary);
    if (footer.band)
      for (qsizetype page = 0; page < m_result.pages.size(); ++page) {
        // `place` advances m_y, so it is reset for each page.
        m_y = m_bottom;
        place(footer, page);
      }
    // Evaluates the texts again now that the page count is final. The datasets have not moved
    // since, so other fields in the same text keep their values. Only text and value are replaced;
    // position and font size stay as laid out.
    for (const Numbered &numbered : std::as_const(m_numbered)) {
      PreparedReport::Item &item = m_result.pages[numbered.page].bands[numbered.band].items[numbered.item];
      const PreparedReport::Item fresh = evaluate(*numbered.object, numbered.page + 1);
      item.text = fresh.text;
      item.value = fresh.value;
    }
    if (m_progress)
      m_progress(int(m_result.pages.size()), int(m_result.pages.size()));
  }

  // Locates an item by indexes because the page and band lists may reallocate while they grow;
  // `object` points into the template, which stays put.
  struct Numbered {
    int page, band, item;
    const ReportTemplate::TextObject *object;
  };

  // The template and the progress callback are held by reference and must outlive the Renderer.
  const ReportTemplate &m_template;
  const ReportProgress &m_progress;
  QImage m_measure;
  QHash<QString, ReportDataset *> m_datasets;
  const ReportTemplate::Band *m_data = nullptr;
  QHash<QString, Total> m_totals;
  PreparedReport m_result;
  LaidBand m_title, m_header;
  QList<Numbered> m_numbered;
  // m_y is where the next band's top goes on the sheet, and m_bottom is the limit for bands above
  // the footer.
  qreal m_y = 0, m_bottom = 0;
  // Whether the current page holds more than its header; `flow` breaks the page only then.
  bool m_pageHasBody = false;
};

} // namespace

// Progress comes once per record with total 0, then once more with the page count as both numbers.
// The datasets are moved while this runs and are not put back.
PreparedReport ReportRenderer::prepare(const ReportTemplate &report, const QList<ReportDataset *> &datasets,
                                       const ReportProgress &progress) {
  return Renderer(report, datasets, progress).run();
}
