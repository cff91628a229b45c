/*
 * Parses the XML of a report template into a ReportTemplate and answers questions about its
 * layout. fromFile() and fromXml() hand the bytes to a Reader, which walks the document once,
 * forward only, passing each level's style down from report to band to text. Anything it cannot
 * accept ends in a ReportError naming the source and line, so a caller gets a complete template or
 * none. Checks that need the whole document, such as band heights against the page, wait until the
 * last element is read.
 */
#include "ReportTemplate.h"

#include "ReportError.h"
#include "TLanguageManager.h"

#include <QFile>
#include <QXmlStreamReader>
#include <cmath>

namespace {

using Band = ReportTemplate::Band;
using BandKind = ReportTemplate::BandKind;
using Style = ReportTemplate::Style;

// Holds the XML stream and its position, so one Reader serves one document and read() can be
// called once. Attributes are available only while the stream stands on their start tag; each
// method must take them before it moves on to children or text.
class Reader {
public:
  Reader(const QByteArray &xml, const QString &source) : m_xml(xml), m_source(source) {}

  // Leaves the root's children to readPage() and readBand(). Both must return with the stream at
  // the end of their own element, or this loop would take the wrong element next.
  ReportTemplate read() {
    if (!m_xml.readNextStartElement() || m_xml.name() != QLatin1String("report"))
      fail(QStringLiteral("the document is not a <report>"));
    ReportTemplate result;
    result.fontFamily = attribute(QStringLiteral("font"), result.fontFamily);
    m_object = LanguageManager().Get(QStringLiteral("rpTemplateReport"), QStringLiteral("отчёт"));
    // The built-in defaults overlaid with the root's attributes; every band starts from this
    // style.
    const Style style = readStyle(Style{});
    // Runs parallel to result.bands, so that the height check after the loop can name the line of
    // the band at fault.
    QList<qint64> bandLines;
    while (m_xml.readNextStartElement()) {
      if (m_xml.name() == QLatin1String("page")) {
        readPage(result);
      } else if (m_xml.name() == QLatin1String("band")) {
        // Taken before readBand(), which moves the stream to the end of the band.
        bandLines << m_xml.lineNumber();
        // readBand() sees the result without the band it is reading, which is how it recognises a
        // second band of the same kind.
        result.bands << readBand(style, result);
      } else {
        fail(QStringLiteral("unknown element <%1>").arg(m_xml.name()));
      }
    }
    // The loop ends in the same way at the closing tag and at malformed XML; only hasError() tells
    // them apart.
    if (m_xml.hasError())
      fail(m_xml.errorString());
    // The page may follow the bands, so their heights are held against it once all is read. A band
    // taller than the page would run off its bottom on every page.
    const qreal room = result.contentRect().height();
    // A4 upright with margins of 10 mm leaves 297 - 20 = 277 mm: a band of 277 passes and one of
    // 280 fails. The 0.01 mm absorbs floating-point error in the subtraction.
    for (qsizetype i = 0; i < result.bands.size(); ++i)
      if (result.bands[i].height > room + 0.01)
        fail(LanguageManager()
                 .Get(QStringLiteral("rpTemplateBandTooTall"),
                      QStringLiteral("%1: height=\"%2\" выше страницы за вычетом полей (%3 мм)"))
                 .arg(bandName(result.bands[i].kind))
                 .arg(result.bands[i].height)
                 .arg(room),
             bandLines[i]);
    return result;
  }

private:
  // A negative line means the stream's current one. Checks made after the stream has moved on must
  // pass the line they remembered.
  [[noreturn]] void fail(const QString &what, qint64 line = -1) const {
    throw ReportError(
        QStringLiteral("%1, line %2: %3").arg(m_source).arg(line < 0 ? m_xml.lineNumber() : line).arg(what));
  }

  // NaN and infinity read as numbers, yet lay out nothing: the statement would come out empty.
  [[noreturn]] void failLength(const QString &name, const QString &text) const {
    fail(LanguageManager()
             .Get(QStringLiteral("rpTemplateNotALength"),
                  QStringLiteral("%1: %2=\"%3\" не конечная неотрицательная длина"))
             .arg(m_object, name, text));
  }

  // The names are indexed by the enum's value, so their order must follow BandKind: Data is 2 and
  // gives "data".
  static QString bandName(BandKind kind) {
    static const char *const names[] = {"title", "pageHeader", "data", "summary", "pageFooter"};
    return LanguageManager()
        .Get(QStringLiteral("rpTemplateBand"), QStringLiteral("полоса %1"))
        .arg(QLatin1String(names[int(kind)]));
  }

  static bool isLength(qreal value) { return std::isfinite(value) && value >= 0; }

  // The fallback is for an absent attribute only. One that is present but empty comes back empty,
  // so size="" on a page is refused and does not become A4.
  QString attribute(const QString &name, const QString &fallback = {}) const {
    const QXmlStreamAttributes attributes = m_xml.attributes();
    return attributes.hasAttribute(name) ? attributes.value(name).toString() : fallback;
  }

  // Here an empty attribute counts as absent. The fallback is returned unchecked, which lets a
  // caller pass -1 to recognise a missing value, while a written "-1" fails.
  qreal number(const QString &name, qreal fallback) const {
    const QString text = attribute(name);
    if (text.isEmpty())
      return fallback;
    bool ok = false;
    const qreal value = text.toDouble(&ok);
    if (!ok || !isLength(value))
      failLength(name, text);
    return value;
  }

  // Only the two exact words are accepted; "1" or "True" is an error and not a silent false.
  bool flag(const QString &name, bool fallback) const {
    const QString text = attribute(name);
    if (text.isEmpty())
      return fallback;
    if (text != QLatin1String("true") && text != QLatin1String("false"))
      fail(QStringLiteral("%1=\"%2\" is neither true nor false").arg(name, text));
    return text == QLatin1String("true");
  }

  // The element's style attributes over the style it inherits.
  Style readStyle(Style style) const {
    style.fontSize = number(QStringLiteral("size"), style.fontSize);
    style.bold = flag(QStringLiteral("bold"), style.bold);
    style.italic = flag(QStringLiteral("italic"), style.italic);
    style.wrap = flag(QStringLiteral("wrap"), style.wrap);
    style.frameWidth = number(QStringLiteral("frame-width"), style.frameWidth);
    const QString align = attribute(QStringLiteral("align"));
    if (!align.isEmpty()) {
      // An unknown word yields an alignment without bits, which the test below turns into an
      // error.
      const Qt::Alignment h = align == QLatin1String("left")     ? Qt::AlignLeft
                              : align == QLatin1String("center") ? Qt::AlignHCenter
                              : align == QLatin1String("right")  ? Qt::AlignRight
                                                                 : Qt::Alignment();
      if (!h)
        fail(QStringLiteral("align=\"%1\" is not left, center or right").arg(align));
      // Replaces the horizontal bits and keeps the vertical ones, so a band's align="center" and
      // its text's valign="top" combine into centre and top.
      style.align = h | (style.align & Qt::AlignVertical_Mask);
    }
    const QString valign = attribute(QStringLiteral("valign"));
    if (!valign.isEmpty()) {
      const Qt::Alignment v = valign == QLatin1String("top")      ? Qt::AlignTop
                              : valign == QLatin1String("middle") ? Qt::AlignVCenter
                              : valign == QLatin1String("bottom") ? Qt::AlignBottom
                                                                  : Qt::Alignment();
      if (!v)
        fail(QStringLiteral("valign=\"%1\" is not top, middle or bottom").arg(valign));
      style.align = v | (style.align & Qt::AlignHorizontal_Mask);
    }
    // A frame replaces the inherited sides and does not add to them; "none" therefore removes a
    // frame set by the band or the report.
    const QString frame = attribute(QStringLiteral("frame"));
    if (!frame.isEmpty())
      style.frames = frames(frame);
    return style;
  }

  // Joins the sides as bits: "left, bottom" gives 1 | 8 = 9. "all" and "none" count only on their
  // own, and an empty piece, as in "left,", is an error.
  uint8_t frames(const QString &text) const {
    if (text == QLatin1String("all"))
      return ReportTemplate::FrameAll;
    if (text == QLatin1String("none"))
      return 0;
    uint8_t result = 0;
    for (const QString &side : text.split(QLatin1Char(','))) {
      const QString s = side.trimmed();
      if (s == QLatin1String("left"))
        result |= ReportTemplate::FrameLeft;
      else if (s == QLatin1String("top"))
        result |= ReportTemplate::FrameTop;
      else if (s == QLatin1String("right"))
        result |= ReportTemplate::FrameRight;
      else if (s == QLatin1String("bottom"))
        result |= ReportTemplate::FrameBottom;
      else
        fail(QStringLiteral("frame side \"%1\" is not left, top, right or bottom").arg(s));
    }
    return result;
  }

  void readPage(ReportTemplate &result) {
    m_object = LanguageManager().Get(QStringLiteral("rpTemplatePage"), QStringLiteral("страница"));
    const QString size = attribute(QStringLiteral("size"), QStringLiteral("A4"));
    if (size == QLatin1String("A4"))
      result.pageSize = QPageSize(QPageSize::A4);
    else if (size == QLatin1String("A3"))
      result.pageSize = QPageSize(QPageSize::A3);
    else
      fail(QStringLiteral("page size \"%1\" is not A4 or A3").arg(size));
    const QString orientation = attribute(QStringLiteral("orientation"), QStringLiteral("portrait"));
    if (orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
      fail(QStringLiteral("orientation \"%1\" is not portrait or landscape").arg(orientation));
    result.orientation = orientation == QLatin1String("portrait") ? QPageLayout::Portrait : QPageLayout::Landscape;
    const QString margins = attribute(QStringLiteral("margins"));
    if (!margins.isEmpty()) {
      const QStringList values = margins.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      // Exactly four values are needed, and the loop stops at the first that is not a number. "15
      // 10 10 12" gives left 15, top 10, right 10 and bottom 12, the order QMarginsF takes.
      // Without the attribute the margins stay as they were.
      bool ok = values.size() == 4;
      qreal m[4] = {};
      for (int i = 0; ok && i < 4; ++i)
        m[i] = values[i].toDouble(&ok);
      if (!ok)
        fail(QStringLiteral("margins=\"%1\" are not four lengths (left top right bottom)").arg(margins));
      if (!std::all_of(std::begin(m), std::end(m), isLength))
        failLength(QStringLiteral("margins"), margins);
      result.margins = QMarginsF(m[0], m[1], m[2], m[3]);
    }
    // Moves past the closing tag of the page. Without it the loop in read() would meet that tag,
    // take it for the end of the report and drop the bands that follow.
    m_xml.skipCurrentElement();
  }

  Band readBand(const Style &inherited, const ReportTemplate &result) {
    static const QList<std::pair<QString, BandKind>> kinds = {{QStringLiteral("title"), BandKind::Title},
                                                              {QStringLiteral("pageHeader"), BandKind::PageHeader},
                                                              {QStringLiteral("data"), BandKind::Data},
                                                              {QStringLiteral("summary"), BandKind::Summary},
                                                              {QStringLiteral("pageFooter"), BandKind::PageFooter}};
    Band band;
    const QString type = attribute(QStringLiteral("type"));
    const auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const auto &k) { return k.first == type; });
    if (kind == kinds.end())
      fail(QStringLiteral("band type \"%1\" is not title, pageHeader, data, summary or pageFooter").arg(type));
    band.kind = kind->second;
    m_object = bandName(band.kind);
    if (result.band(band.kind))
      fail(QStringLiteral("a second %1 band").arg(type));
    band.dataset = attribute(QStringLiteral("dataset"));
    // Both sides are booleans, so equality catches two mistakes at once: a data band without a
    // dataset and any other band with one.
    if ((band.kind == BandKind::Data) == band.dataset.isEmpty())
      fail(QStringLiteral("the data band, and only it, names a dataset"));
    band.height = number(QStringLiteral("height"), 0);
    band.stretch = flag(QStringLiteral("stretch"), false);
    const Style style = readStyle(inherited);

    // Starts as an empty rectangle at 0,0, so the first text defaults to the top left corner.
    // Texts of widths 20 and 30 without a left edge start at 0 and 20, and a third at 50.
    QRectF previous;
    while (m_xml.readNextStartElement()) {
      if (m_xml.name() != QLatin1String("text"))
        fail(QStringLiteral("unknown element <%1> in a band").arg(m_xml.name()));
      // Set before the text's attributes are read, because a bad length is reported under this
      // name; the count starts at 1.
      m_object = LanguageManager()
                     .Get(QStringLiteral("rpTemplateText"), QStringLiteral("текст %1 (%2)"))
                     .arg(band.objects.size() + 1)
                     .arg(bandName(band.kind));
      ReportTemplate::TextObject object;
      // Starts from the band's style, not from the previous text's.
      object.style = readStyle(style);
      // The -1 stands for a missing width, so the test below refuses both a missing width and a
      // zero one.
      const qreal width = number(QStringLiteral("width"), -1);
      if (width <= 0)
        fail(QStringLiteral("a text without a width"));
      // The height falls back to the whole band, whatever the top is: in a band of 5 mm a text
      // with top="2" and no height would end at 7 and be refused below.
      object.rect = QRectF(number(QStringLiteral("left"), previous.right()),
                           number(QStringLiteral("top"), previous.top()), width,
                           number(QStringLiteral("height"), band.height));
      // Remembered because reading the text moves the stream on, perhaps by several lines.
      const int line = int(m_xml.lineNumber());
      // A text may name a language key; its own text is the Russian default.
      const QString key = attribute(QStringLiteral("key"));
      try {
        const QString text = m_xml.readElementText().trimmed();
        object.text = ReportExpression::parse(key.isEmpty() ? text : LanguageManager().Get(key, text));
      } catch (const ReportError &error) {
        // The expression parser knows only the text, so the source and line are put in front of
        // its message here.
        throw ReportError(QStringLiteral("%1, line %2: %3").arg(m_source).arg(line).arg(error.message()));
      }
      if (object.rect.bottom() > band.height + 0.01)
        fail(QStringLiteral("a text reaches below its band"));
      band.objects << object;
      previous = object.rect;
    }
    return band;
  }

  QXmlStreamReader m_xml;
  QString m_source;
  QString m_object; // what the attributes being read belong to, as a message names it
};

} // namespace

// Reads the whole file before parsing; the path serves as the source named in error messages.
ReportTemplate ReportTemplate::fromFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw ReportError(QStringLiteral("cannot read the report template %1: %2").arg(path, file.errorString()));
  return fromXml(file.readAll(), path);
}

ReportTemplate ReportTemplate::fromXml(const QByteArray &xml, const QString &source) {
  return Reader(xml, source).read();
}

// Returns null when the template has no such band. The pointer leads into `bands` and holds only
// until that list changes.
const ReportTemplate::Band *ReportTemplate::band(BandKind kind) const {
  for (const Band &b : bands)
    if (b.kind == kind)
      return &b;
  return nullptr;
}

// QPageSize describes the sheet upright, so landscape swaps the sides: A4 becomes 297 by 210.
QSizeF ReportTemplate::sheetSize() const {
  const QSizeF size = pageSize.size(QPageSize::Millimeter);
  return orientation == QPageLayout::Portrait ? size : size.transposed();
}

// Measured from the sheet's corner: A4 upright with margins 15 10 10 12 gives a rectangle at 15,10
// of 185 by 275 mm.
QRectF ReportTemplate::contentRect() const {
  return QRectF(QPointF(0, 0), sheetSize()).marginsRemoved(margins);
}

// Parts without a dataset are skipped, and the set keeps one entry for a field that is named
// several times.
QSet<QString> ReportTemplate::referencedFields() const {
  QSet<QString> result;
  for (const Band &band : bands)
    for (const TextObject &object : band.objects)
      for (const ReportExpression::Part &part : object.text.parts())
        if (!part.dataset.isEmpty())
          result.insert(part.dataset + QLatin1Char('.') + part.field);
  return result;
}
