/*
 * Loads report templates, one shipped beside the programs and others written inline or to a
 * temporary file, and compares their geometry, styles and field references with exact values.
 * Malformed templates must end in a ReportError, whose text is searched for the file, the line and
 * the offending piece. The last test goes straight to the bracket expressions inside the texts:
 * how they split into parts, then what a resolver's values become. That test changes the default
 * locale and the global Opt, and sets both again at its end.
 */
#include "HeatReportFields.h"
#include "Options.h"
#include "ReportError.h"
#include "ReportTemplate.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using BandKind = ReportTemplate::BandKind;
using Kind = ReportExpression::Kind;

QByteArray xml(const char *bands) {
  return QByteArray("<report size=\"8\">\n<page size=\"A4\" margins=\"10 10 10 10\"/>\n") + bands + "\n</report>";
}

TEST(ReportTemplate, ShippedStatementLoadsBesideTheProgramsAndNamesOnlyDeclaredFields) {
  // The template is looked up next to the running test binary, so rep/zrv2k1.fr3 has to be there;
  // without it fromFile throws and the test fails here.
  const ReportTemplate statement = ReportTemplate::fromFile(QCoreApplication::applicationDirPath() +
                                                            QStringLiteral("/rep/zrv2k1.fr3"));
  // The declared lists hold bare field names while referencedFields() returns them with their
  // dataset, so the prefix is added before the two are compared.
  QSet<QString> declared;
  for (const QString &field : ShapkaFields())
    declared << QStringLiteral("shapka.") + field;
  for (const QString &field : Kanal1Fields())
    declared << QStringLiteral("kanal1.") + field;
  for (const QString &field : statement.referencedFields())
    EXPECT_TRUE(declared.contains(field)) << field.toStdString();

  // Stops the test here if there is no data band, because the next line dereferences the pointer.
  ASSERT_NE(statement.band(BandKind::Data), nullptr);
  EXPECT_EQ(statement.band(BandKind::Data)->dataset, QStringLiteral("kanal1"));
  for (BandKind kind : {BandKind::Title, BandKind::PageHeader, BandKind::Summary, BandKind::PageFooter})
    EXPECT_NE(statement.band(kind), nullptr);
  const QRectF content = statement.contentRect();
  bool numbered = false;
  for (const ReportTemplate::Band &band : statement.bands)
    for (const ReportTemplate::TextObject &object : band.objects) {
      // Object positions count from the left edge of the content area, not of the sheet, so the
      // right edge is compared with the width alone. The 0.01 leaves room for rounding in sums of
      // widths.
      EXPECT_LE(object.rect.right(), content.width() + 0.01) << object.rect.right();
      // Both expressions have to stand in the same text object; a page number in one and the page
      // count in another would not do.
      numbered = numbered || (object.text.uses(Kind::Page) && object.text.uses(Kind::Pages));
    }
  EXPECT_TRUE(numbered);
  // The data band and the column titles above it line up column by column.
  const auto edges = [&](BandKind kind) {
    // Left edges in the order the objects are stored, so the comparison below also fails on a
    // different number of columns or a different order.
    QList<qreal> result;
    for (const ReportTemplate::TextObject &object : statement.band(kind)->objects)
      result << object.rect.left();
    return result;
  };
  EXPECT_EQ(edges(BandKind::Data), edges(BandKind::PageHeader));
}

TEST(ReportTemplate, ReadsSheetFlowingObjectsAndInheritedStyles) {
  // Settings pass from report to band to text, and the nearest one wins: bold comes from the
  // report, frame and right alignment from the band, and single texts override them.
  const ReportTemplate t = ReportTemplate::fromXml(
      "<report font=\"DejaVu Serif\" size=\"9\" bold=\"true\">"
      "<page size=\"A4\" orientation=\"landscape\" margins=\"20 10 5 15\"/>"
      "<band type=\"data\" dataset=\"rows\" height=\"6\" frame=\"all\" align=\"right\">"
      "  <text width=\"30\" align=\"center\" valign=\"top\">[rows.A]</text>"
      "  <text width=\"40\" bold=\"false\" frame=\"left,bottom\" size=\"7\">[rows.B] m3</text>"
      "  <text left=\"100\" top=\"1\" width=\"10\" height=\"4\" wrap=\"true\">  x  </text>"
      "</band></report>");
  EXPECT_EQ(t.fontFamily, QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(t.sheetSize(), QSizeF(297, 210));
  // Margins read left, top, right, bottom: the area starts at (20, 10) and loses 20 + 5 = 25 of
  // the width and 10 + 15 = 25 of the height.
  EXPECT_EQ(t.contentRect(), QRectF(20, 10, 297 - 25, 210 - 25));
  const auto &objects = t.band(BandKind::Data)->objects;
  ASSERT_EQ(objects.size(), 3);
  EXPECT_EQ(objects[0].rect, QRectF(0, 0, 30, 6));
  EXPECT_EQ(objects[1].rect, QRectF(30, 0, 40, 6)); // follows its neighbour, as tall as the band
  // An explicit left replaces the running position, which would have been 30 + 40 = 70.
  EXPECT_EQ(objects[2].rect, QRectF(100, 1, 10, 4));
  EXPECT_EQ(objects[0].style.align, Qt::AlignHCenter | Qt::AlignTop);
  // Horizontal and vertical alignment are inherited separately: right comes from the band, and
  // centring is the vertical default when no valign is given.
  EXPECT_EQ(objects[1].style.align, Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_TRUE(objects[0].style.bold);
  EXPECT_FALSE(objects[1].style.bold);
  EXPECT_EQ(objects[0].style.fontSize, 9);
  EXPECT_EQ(objects[1].style.fontSize, 7);
  EXPECT_EQ(objects[0].style.frames, ReportTemplate::FrameAll);
  EXPECT_EQ(objects[1].style.frames, ReportTemplate::FrameLeft | ReportTemplate::FrameBottom);
  EXPECT_TRUE(objects[2].style.wrap);
  ASSERT_EQ(objects[2].text.parts().size(), 1);
  // Blanks around the text are dropped, leaving a single literal part.
  EXPECT_EQ(objects[2].text.parts()[0].text, QStringLiteral("x"));
  EXPECT_EQ(t.referencedFields(), (QSet<QString>{QStringLiteral("rows.A"), QStringLiteral("rows.B")}));
}

TEST(ReportTemplate, RefusesWhatItCannotLayOutAndSaysWhere) {
  // Each message is only a fragment of the expected error, so the wording around it may change
  // without breaking the test.
  const struct {
    const char *bands;
    const char *message;
  } cases[] = {
      {"<band type=\"data\" height=\"5\"/>", "names a dataset"},
      {"<band type=\"title\" dataset=\"d\" height=\"5\"/>", "names a dataset"},
      {"<band type=\"title\" height=\"5\"/>\n<band type=\"title\" height=\"5\"/>", "a second title band"},
      {"<band type=\"header\" height=\"5\"/>", "band type \"header\""},
      {"<band type=\"title\" height=\"5\"><line/></band>", "unknown element <line>"},
      {"<band type=\"title\" height=\"5\"><text>x</text></band>", "without a width"},
      {"<band type=\"title\" height=\"5\"><text width=\"5\" top=\"2\">x</text></band>", "below its band"},
      {"<band type=\"title\" height=\"5\" align=\"middle\"/>", "align=\"middle\""},
      {"<band type=\"title\" height=\"5\" frame=\"left,up\"/>", "frame side \"up\""},
      {"<band type=\"title\" height=\"5\" bold=\"yes\"/>", "bold=\"yes\""},
      {"<band type=\"title\" height=\"-5\"/>", "height=\"-5\""},
      {"<band type=\"title\" height=\"5\"><text width=\"5\">[shapka.NAME</text></band>", "unclosed ["},
      {"<band type=\"title\" height=\"5\"><text width=\"5\">[NAME]</text></band>", "unknown expression [NAME]"},
      {"<band type=\"title\" height=\"5\"><text width=\"5\">[MAX(k.E1)]</text></band>", "unknown expression"},
      {"<band type=\"title\" height=\"5\"><text width=\"5\">[SUM(k.E1]</text></band>", "unknown expression"},
      {"<band type=\"title\" height=\"5\">", "mismatch"}, // not well-formed
  };
  for (const auto &c : cases) {
    try {
      // The second argument names the source in messages only; nothing is read from t.fr3.
      ReportTemplate::fromXml(xml(c.bands), QStringLiteral("t.fr3"));
      // Reached only when no exception came, that is when a faulty template was accepted.
      ADD_FAILURE() << "accepted: " << c.bands;
    } catch (const ReportError &error) {
      EXPECT_TRUE(error.message().contains(QLatin1String(c.message))) << error.message().toStdString();
      EXPECT_TRUE(error.message().startsWith(QLatin1String("t.fr3, line "))) << error.message().toStdString();
    }
  }
  // These stand outside the table because xml() supplies its own root and page: a wrong root
  // element, three margins instead of four, and a file that does not exist.
  EXPECT_THROW(ReportTemplate::fromXml("<reports/>"), ReportError);
  EXPECT_THROW(ReportTemplate::fromXml(QByteArray("<report><page margins=\"1 2 3\"/></report>")), ReportError);
  EXPECT_THROW(ReportTemplate::fromFile(QStringLiteral("/nonexistent/zrv2k1.fr3")), ReportError);
}

// NaN and infinity parse as numbers; taken as lengths they lay out an empty statement, and a band
// taller than the page runs off every page. Each is refused naming the file, the object and the
// attribute.
TEST(ReportTemplate, RefusesNonFiniteLengthsAndBandsTallerThanThePage) {
  const struct {
    const char *report;
    const char *object;
    const char *attribute;
  } cases[] = {
      {"<band type=\"title\" height=\"nan\"/>", "полоса title", "height=\"nan\""},
      {"<band type=\"summary\" height=\"inf\"/>", "полоса summary", "height=\"inf\""},
      {"<band type=\"title\" height=\"5\"><text width=\"5\">a</text><text width=\"NaN\">b</text></band>",
       "текст 2 (полоса title)", "width=\"NaN\""},
      {"<band type=\"title\" height=\"5\"><text width=\"5\" left=\"-inf\">a</text></band>", "текст 1 (полоса title)",
       "left=\"-inf\""},
      {"<band type=\"title\" height=\"5\"><text width=\"5\" top=\"nan\">a</text></band>", "текст 1 (полоса title)",
       "top=\"nan\""},
      {"<band type=\"data\" dataset=\"d\" height=\"5\"><text width=\"5\" height=\"infinity\">a</text></band>",
       "текст 1 (полоса data)", "height=\"infinity\""},
      {"<band type=\"title\" height=\"5\" frame-width=\"nan\"/>", "полоса title", "frame-width=\"nan\""},
      {"<page margins=\"10 nan 10 10\"/>", "страница", "margins=\"10 nan 10 10\""},
      {"<page margins=\"10 10 inf 10\"/>", "страница", "margins=\"10 10 inf 10\""},
      {"<page margins=\"10 -3 10 10\"/>", "страница", "margins=\"10 -3 10 10\""},
      // A4 less 10 mm above and below leaves 277 mm; the page may come after the band.
      {"<band type=\"pageHeader\" height=\"300\"/><page size=\"A4\" margins=\"10 10 10 10\"/>", "полоса pageHeader",
       "height=\"300\""},
      {"<page size=\"A4\" orientation=\"landscape\" margins=\"10 10 10 10\"/><band type=\"title\" height=\"200\"/>",
       "полоса title", "height=\"200\""},
  };
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("zrv2k1.fr3"));
  for (const auto &c : cases) {
    // The same path is rewritten for each case; Truncate keeps the tail of a longer earlier report
    // out of a shorter one.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray("<report>\n") + c.report + "\n</report>");
    file.close();
    try {
      ReportTemplate::fromFile(path);
      ADD_FAILURE() << "accepted: " << c.report;
    } catch (const ReportError &error) {
      const QString message = error.message();
      EXPECT_TRUE(message.startsWith(path + QStringLiteral(", line 2: "))) << message.toStdString();
      // Object and attribute must be adjacent, as in "текст 2 (полоса title): width="NaN"", where
      // texts count from 1 within their band. The Cyrillic names need fromUtf8.
      EXPECT_TRUE(message.contains(QString::fromUtf8(c.object) + QStringLiteral(": ") + QString::fromUtf8(c.attribute)))
          << message.toStdString();
    }
  }
  // As tall as the page is not taller.
  EXPECT_EQ(ReportTemplate::fromXml(xml("<band type=\"title\" height=\"277\"/>")).band(BandKind::Title)->height, 277);
}

TEST(ReportExpression, SplitsTextAndExpressionsAndKeepsALoneValueTyped) {
  const ReportExpression e = ReportExpression::parse(
      QStringLiteral("Стр. [PAGE] из [ PAGES ]; [SUM(kanal1.E1)] [AVG( kanal1.T1 )]"));
  // Literals between expressions count as parts, even the single blank before AVG, but no empty
  // literal follows the last bracket. Blanks inside brackets are ignored.
  const QList<Kind> kinds = {Kind::Literal, Kind::Page, Kind::Literal, Kind::Pages,
                             Kind::Literal, Kind::Sum,  Kind::Literal, Kind::Avg};
  ASSERT_EQ(e.parts().size(), kinds.size());
  for (int i = 0; i < kinds.size(); ++i)
    EXPECT_EQ(e.parts()[i].kind, kinds[i]) << i;
  EXPECT_EQ(e.parts()[5].dataset, QStringLiteral("kanal1"));
  EXPECT_EQ(e.parts()[7].field, QStringLiteral("T1"));

  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  // Two decimals, so 1234.5 is written with ",50" under the Russian locale set above.
  Opt.fTruncall = 2;
  // Any field but E1 resolves to an invalid QVariant, which adds nothing to the text: [k.X] after
  // "Гкал" vanishes.
  const auto resolve = [](const ReportExpression::Part &part) -> QVariant {
    return part.field == QLatin1String("E1") ? QVariant(1234.5) : QVariant();
  };
  // An expression standing alone returns the resolved value itself, still a double; mixed with
  // literals it becomes text.
  const QVariant alone = ReportExpression::parse(QStringLiteral("[k.E1]")).evaluate(resolve);
  EXPECT_EQ(alone.typeId(), QMetaType::Double);
  // Taken from the locale rather than typed in, since the separator is a special blank that
  // depends on the locale data.
  const QString group = QLocale().groupSeparator();
  EXPECT_EQ(ReportExpression::parse(QStringLiteral("Q = [k.E1] Гкал[k.X]")).evaluate(resolve).toString(),
            QStringLiteral("Q = 1") + group + QStringLiteral("234,50 Гкал"));
  // Whole numbers get no decimals, although two are set for fractions.
  EXPECT_EQ(ReportExpression::valueText(QVariant(408)), QStringLiteral("408"));
  EXPECT_EQ(ReportExpression::valueText(QDateTime(QDate(2012, 3, 5), QTime(0, 0), Qt::UTC)),
            QStringLiteral("05.03.2012"));
  // Both settings are global to the process and would otherwise reach the tests that run after
  // this one.
  Opt.fTruncall = 0;
  QLocale::setDefault(QLocale::c());
}

} // namespace
