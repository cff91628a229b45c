/*
 * Renders templates over in-memory datasets and checks the resulting page model: which bands land
 * on which page, where they lie in millimetres, and what their items say. Most tests go through
 * render(), which fills the datasets, parses the XML and returns a PreparedReport; the others
 * build their own template or datasets to look at read order, stretching and shrinking. The last
 * test paints a page into an image and checks it against the model's rectangles. The locale and
 * Opt.fTruncall are process-wide, so the fixture sets them before each test and resets them after.
 */
#include "Options.h"
#include "ReportError.h"
#include "ReportMemoryDataset.h"
#include "ReportPainter.h"
#include "ReportRenderer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using BandKind = ReportTemplate::BandKind;

// A4 portrait, 10 mm margins: 277 mm of content, 267 above the footer.
const char *kTemplate = R"(<report size="8">
<page size="A4" margins="10 10 10 10"/>
<band type="title" height="20"><text width="190">[head.NAME]</text></band>
<band type="pageHeader" height="10" frame="all"><text width="40">Дата</text><text width="40">Q1</text></band>
<band type="data" dataset="rows" height="10" frame="all"><text width="40">[rows.DT]</text><text width="40">[rows.E1]</text></band>
<band type="summary" height="10"><text width="40">Итого</text><text width="40">[SUM(rows.E1)]</text></band>
<band type="pageFooter" height="10"><text left="150" width="40">Стр. [PAGE] из [PAGES]</text></band>
</report>)";

class ReportRendererTest : public ::testing::Test {
protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Opt.fTruncall = 2;
  }
  void TearDown() override {
    Opt.fTruncall = 0;
    QLocale::setDefault(QLocale::c());
  }

  // Every record has E1 = 1.5, so the total is 1.5 times the row count. The datasets end with this
  // call and the returned report is used after it, so it must not depend on them.
  PreparedReport render(int rows, const char *xml = kTemplate) {
    ReportMemoryDataset head(QStringLiteral("head"), {QStringLiteral("NAME")},
                             {{{QStringLiteral("NAME"), QStringLiteral("Котельная №2")}}});
    ReportMemoryDataset data(QStringLiteral("rows"), {QStringLiteral("DT"), QStringLiteral("E1")});
    for (int i = 0; i < rows; ++i)
      data.append({{QStringLiteral("DT"), QStringLiteral("row %1").arg(i)}, {QStringLiteral("E1"), 1.5}});
    return ReportRenderer::prepare(ReportTemplate::fromXml(xml), {&head, &data});
  }

  // Reduces a page to the order of its band kinds, so that a whole page layout can be compared in
  // one check.
  static QList<BandKind> kinds(const PreparedReport::Page &page) {
    QList<BandKind> result;
    for (const PreparedReport::Band &band : page.bands)
      result << band.kind;
    return result;
  }
  static QString text(const PreparedReport::Band &band, int item) { return band.items.at(item).text; }
};

TEST_F(ReportRendererTest, RowsSpillOntoNewPagesBelowARepeatedHeaderAndAllPagesAreNumbered) {
  // Page 1: title and header take 30 mm, so 23 rows fit above the footer; page 2 takes 24 more.
  const PreparedReport report = render(60);
  ASSERT_EQ(report.pages.size(), 3);
  int record = 0;
  for (int p = 0; p < report.pages.size(); ++p) {
    const PreparedReport::Page &page = report.pages[p];
    const QList<BandKind> k = kinds(page);
    EXPECT_EQ(k.front(), p == 0 ? BandKind::Title : BandKind::PageHeader) << p;
    EXPECT_EQ(k.count(BandKind::PageHeader), 1) << p;
    // Whatever band comes first, it starts right at the 10 mm top margin.
    EXPECT_EQ(page.bands.front().rect.top(), 10) << p;
    const PreparedReport::Band &footer = page.bands.last();
    ASSERT_EQ(footer.kind, BandKind::PageFooter);
    // The footer sits at the bottom of the content area however full the page is: 297 - 10 - 10 =
    // 277 mm down and 210 - 20 = 190 mm wide.
    EXPECT_EQ(footer.rect, QRectF(10, 277, 190, 10));
    // The first page already names the total of 3, which is known only once all rows are laid out.
    EXPECT_EQ(text(footer, 0), QStringLiteral("Стр. %1 из 3").arg(p + 1));
    for (const PreparedReport::Band &band : page.bands)
      if (band.kind == BandKind::Data) {
        // The record number runs on across pages. This check must come before the next one, which
        // increments the counter.
        EXPECT_EQ(band.record, record);
        EXPECT_EQ(text(band, 0), QStringLiteral("row %1").arg(record++));
        EXPECT_LE(band.rect.bottom(), 277);
      }
  }
  EXPECT_EQ(record, 60);
  // Of the 267 mm above the footer, 237 remain below title and header, enough for 23 rows of 10
  // mm.
  EXPECT_EQ(kinds(report.pages[0]).count(BandKind::Data), 23);
  // Without the title 257 mm remain, enough for 25 rows. The other 60 - 23 - 25 = 12 go to the
  // third page with the summary.
  EXPECT_EQ(kinds(report.pages[1]).count(BandKind::Data), 25);
  // The footer is the last band of a page, so the summary is the one before it.
  const PreparedReport::Band &summary = report.pages[2].bands[report.pages[2].bands.size() - 2];
  EXPECT_EQ(summary.kind, BandKind::Summary);
  EXPECT_EQ(text(summary, 1), QStringLiteral("90,00"));
  EXPECT_EQ(summary.items[1].value.typeId(), QMetaType::Double); // a total stays a number
}

// With 23 rows the first page is filled to 30 + 230 = 260 mm, and the 7 mm left cannot take a
// summary of 10. With 22 rows it ends at exactly 260 of 267 mm and one page is enough.
TEST_F(ReportRendererTest, SummaryThatDoesNotFitOpensAPageWithTheHeader) {
  const PreparedReport full = render(23);
  ASSERT_EQ(full.pages.size(), 2);
  EXPECT_EQ(kinds(full.pages[1]), (QList<BandKind>{BandKind::PageHeader, BandKind::Summary, BandKind::PageFooter}));
  EXPECT_EQ(text(full.pages[1].bands.last(), 0), QStringLiteral("Стр. 2 из 2"));
  EXPECT_EQ(render(22).pages.size(), 1);
}

TEST_F(ReportRendererTest, EmptyDatasetStillGivesOnePageWithZeroTotals) {
  const PreparedReport report = render(0);
  ASSERT_EQ(report.pages.size(), 1);
  EXPECT_EQ(kinds(report.pages[0]),
            (QList<BandKind>{BandKind::Title, BandKind::PageHeader, BandKind::Summary, BandKind::PageFooter}));
  // With no data bands the summary moves up to index 2, right after title and header.
  EXPECT_EQ(text(report.pages[0].bands[2], 1), QStringLiteral("0,00"));
  EXPECT_EQ(text(report.pages[0].bands[0], 0), QStringLiteral("Котельная №2"));
  // A template without any bands also gives a page, so callers can count on a first one.
  EXPECT_EQ(ReportRenderer::prepare(ReportTemplate{}, {}).pages.size(), 1);
}

// Header values such as the readings at the end of the period are known only after the rows.
TEST_F(ReportRendererTest, ReadsEveryRowBeforeAnyHeaderValue) {
  // Records the calls the renderer makes, in one log shared by both datasets, so that their order
  // relative to each other can be checked. It holds the log by reference, and the log must outlive
  // it.
  struct Logging : ReportMemoryDataset {
    Logging(const QString &name, QStringList fields, QList<QVariantMap> records, QStringList &log)
        : ReportMemoryDataset(name, fields, records), m_log(log) {}
    void First() override {
      m_log << name() + QStringLiteral(".First");
      ReportMemoryDataset::First();
    }
    // Only the Eof that returns true is logged, so the first such entry marks the end of the rows.
    bool Eof() override {
      const bool eof = ReportMemoryDataset::Eof();
      if (eof)
        m_log << name() + QStringLiteral(".Eof");
      return eof;
    }
    QVariant Value(const QString &field) override {
      m_log << name() + QLatin1Char('.') + field;
      return ReportMemoryDataset::Value(field);
    }
    QStringList &m_log;
  };
  QStringList log;
  Logging head(QStringLiteral("head"), {QStringLiteral("NAME")}, {{{QStringLiteral("NAME"), QStringLiteral("n")}}},
               log);
  Logging rows(QStringLiteral("rows"), {QStringLiteral("DT"), QStringLiteral("E1")},
               {{{QStringLiteral("E1"), 1.0}}, {{QStringLiteral("E1"), 2.0}}}, log);
  ReportRenderer::prepare(ReportTemplate::fromXml(kTemplate), {&head, &rows});
  const qsizetype end = log.indexOf(QStringLiteral("rows.Eof"));
  ASSERT_GE(end, 0);
  EXPECT_EQ(log.front(), QStringLiteral("rows.First"));
  // The comparison works both ways: up to the end of the rows no entry may come from head, and
  // after it none may come from rows, so the rows are not read a second time.
  for (qsizetype i = 0; i < log.size(); ++i)
    EXPECT_EQ(log[i].startsWith(QLatin1String("head.")), i > end) << log[i].toStdString();
  // Without any call to head the loop above could pass with nothing to check.
  EXPECT_TRUE(log.contains(QStringLiteral("head.First")));
}

// The label and the name share a line of 5 mm. If the name needs 15 mm, the label grows to 15 too,
// the text below moves from 5 to 15, and the band grows by the same 10 mm, from 12 to 22. The item
// at the side reaches to the band's bottom and grows with it.
TEST_F(ReportRendererTest, StretchingBandGrowsALineAlikeAndMovesWhatIsBelow) {
  const char *xml = R"(<report size="8"><page size="A4" margins="10 10 10 10"/>
<band type="title" height="12" stretch="true">
  <text width="20" height="5" frame="all">Узел:</text>
  <text width="30" height="5" frame="all" wrap="true">[head.NAME]</text>
  <text left="0" top="5" width="50" height="5">below</text>
  <text left="60" top="0" width="20" height="12" frame="all">side</text>
</band></report>)";
  ReportMemoryDataset head(
      QStringLiteral("head"), {QStringLiteral("NAME")},
      {{{QStringLiteral("NAME"), QStringLiteral("Город Северный, улица Заводская 14, котельная 2")}}});
  const PreparedReport report = ReportRenderer::prepare(ReportTemplate::fromXml(xml), {&head});
  const PreparedReport::Band &title = report.pages[0].bands[0];
  const QRectF label = title.items[0].rect, name = title.items[1].rect, below = title.items[2].rect,
               side = title.items[3].rect;
  EXPECT_GT(name.height(), 10); // three lines or more in 30 mm
  EXPECT_EQ(label.height(), name.height());
  EXPECT_EQ(below.top(), name.bottom());
  EXPECT_EQ(title.rect.height(), below.bottom() + 2 - title.rect.top()); // keeps the 2 mm below
  EXPECT_EQ(side.bottom(), title.rect.bottom());

  // The same text without wrapping keeps the band as laid out.
  QByteArray plain(xml);
  // Only the band's stretch attribute is removed; the name keeps wrap="true", and the band still
  // stays at its 12 mm.
  plain.replace("stretch=\"true\"", "");
  EXPECT_EQ(ReportRenderer::prepare(ReportTemplate::fromXml(plain), {&head}).pages[0].bands[0].rect.height(), 12);
}

// Totals grow beyond what a day needs; a cell too narrow for one shrinks its font to keep it whole.
TEST_F(ReportRendererTest, ALineTooLongForItsCellShrinksToFitIt) {
  const char *xml = R"(<report size="8"><page size="A4" margins="10 10 10 10"/>
<band type="data" dataset="rows" height="5"><text width="17" align="right" bold="true">[rows.E1]</text></band>
<band type="summary" height="5"><text width="17" align="right" bold="true">[SUM(rows.E1)]</text></band>
</report>)";
  ReportMemoryDataset head(QStringLiteral("head"), {QStringLiteral("NAME")});
  ReportMemoryDataset data(QStringLiteral("rows"), {QStringLiteral("DT"), QStringLiteral("E1")});
  data.append({{QStringLiteral("E1"), 100.5}});
  // The total is 100.5 + 1234567.1 = 1234667.6. Grouped and with two decimals it takes 12
  // characters, twice as many as "100,50".
  data.append({{QStringLiteral("E1"), 1234567.1}});
  const PreparedReport report = ReportRenderer::prepare(ReportTemplate::fromXml(xml), {&head, &data});
  const QList<PreparedReport::Band> &bands = report.pages[0].bands;
  const PreparedReport::Item &day = bands.first().items[0], &total = bands.last().items[0];
  ASSERT_EQ(total.text, QStringLiteral("1\u00A0234\u00A0667,60"));
  EXPECT_EQ(day.style.fontSize, 8); // "100,50" fits as it is
  EXPECT_LT(total.style.fontSize, 8);
  EXPECT_GT(total.style.fontSize, 5);
  QImage device(1, 1, QImage::Format_RGB32);
  // QImage takes its density in dots per metre: 300 dpi is 300 * 10000 / 254 = 11811. The single
  // pixel is never drawn on; the image only serves to measure the font, and * 25.4 / 300 turns the
  // measured dots back into millimetres.
  device.setDotsPerMeterX(300 * 10000 / 254);
  const qreal widthMm = QFontMetricsF(report.font(total.style), &device).horizontalAdvance(total.text) * 25.4 / 300;
  // The text is held against the area that textRect leaves for it, not against the full cell.
  EXPECT_LE(widthMm, PreparedReport::textRect(total.rect).width());
}

TEST_F(ReportRendererTest, RefusesFieldsTheDatasetsDoNotDeclare) {
  // Each object takes the place of the title's [head.NAME]: an unknown dataset, an unknown field,
  // and a sum over a dataset that has no data band to add up.
  const struct {
    const char *object;
    const char *message;
  } cases[] = {
      {"[other.NAME]", "dataset other"},
      {"[head.NUMBER]", "no field NUMBER"},
      {"[SUM(head.NAME)]", "no data band runs over head"},
  };
  for (const auto &c : cases) {
    QByteArray xml(kTemplate);
    xml.replace("[head.NAME]", c.object);
    try {
      render(1, xml.constData());
      // Reached only when render() did not throw, which would otherwise pass unnoticed.
      ADD_FAILURE() << c.object;
    } catch (const ReportError &error) {
      EXPECT_TRUE(error.message().contains(QLatin1String(c.message))) << error.message().toStdString();
    }
  }
  QByteArray pageInRows(kTemplate);
  pageInRows.replace("[rows.DT]", "[PAGE]");
  // The page number is refused in a data band, while the page footer of the same template uses it.
  EXPECT_THROW(render(1, pageInRows.constData()), ReportError);
}

TEST_F(ReportRendererTest, PaintsFramesAndTextWhereTheModelPlacesThem) {
  const PreparedReport report = render(1);
  const qreal dotsPerMm = 4;
  // 210 x 297 mm at 4 dots per millimetre give 840 x 1188 pixels.
  QImage image((report.sheetSize * dotsPerMm).toSize(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  ReportPainter::paintPage(painter, report, 0, dotsPerMm);
  // Painting has to be finished before the pixels are read.
  painter.end();
  // Tells whether any pixel in a rectangle given in millimetres is darker than mid-grey, so faint
  // smoothing at edges does not count. The rectangle is widened to whole pixels, which keeps even
  // a strip of 0.6 mm from vanishing.
  const auto inked = [&](QRectF mm) {
    const QRect px = QRectF(mm.topLeft() * dotsPerMm, mm.size() * dotsPerMm).toAlignedRect();
    for (int y = px.top(); y <= px.bottom(); ++y)
      for (int x = px.left(); x <= px.right(); ++x)
        if (qGray(image.pixel(x, y)) < 128)
          return true;
    return false;
  };
  const QRectF header = report.pages[0].bands[1].items[0].rect;                   // "Дата", framed
  EXPECT_TRUE(inked(QRectF(header.left() - 0.3, header.center().y(), 0.6, 0.5))); // its left frame
  EXPECT_TRUE(inked(PreparedReport::textRect(header)));
  // The table ends at 10 + 40 + 40 = 90 mm, and with one row the summary ends at 60 mm, so this
  // area lies clear of both and above the footer.
  EXPECT_FALSE(inked(QRectF(120, 60, 60, 100))); // right of the table nothing is drawn
}

} // namespace
