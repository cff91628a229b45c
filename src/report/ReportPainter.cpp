#include "ReportPainter.h"

#include "ReportError.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>

void ReportPainter::paintPage(QPainter &painter, const PreparedReport &report, qsizetype index, qreal dotsPerMm) {
  // Fonts are sized in points, which the device turns into pixels at its own resolution. A page
  // drawn at another scale (a zoomed preview, a sheet fitted into a printable area) is painted at
  // the device's resolution through a scaled painter, so that its texts shrink with their cells.
  const qreal deviceDotsPerMm = painter.device()->logicalDpiY() / 25.4;
  const qreal scale = dotsPerMm / deviceDotsPerMm;
  const auto toDevice = [deviceDotsPerMm](const QRectF &mm) {
    return QRectF(mm.topLeft() * deviceDotsPerMm, mm.size() * deviceDotsPerMm);
  };
  painter.save();
  painter.scale(scale, scale);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  for (const PreparedReport::Band &band : report.pages.at(index).bands)
    for (const PreparedReport::Item &item : band.items) {
      const QRectF cell = toDevice(item.rect);
      const ReportTemplate::Style &style = item.style;
      if (style.frames) {
        // At least one pixel of the device, whatever the scale.
        QPen pen(Qt::black, std::max(style.frameWidth * deviceDotsPerMm, 1.0 / scale));
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        if (style.frames & ReportTemplate::FrameLeft)
          painter.drawLine(cell.topLeft(), cell.bottomLeft());
        if (style.frames & ReportTemplate::FrameTop)
          painter.drawLine(cell.topLeft(), cell.topRight());
        if (style.frames & ReportTemplate::FrameRight)
          painter.drawLine(cell.topRight(), cell.bottomRight());
        if (style.frames & ReportTemplate::FrameBottom)
          painter.drawLine(cell.bottomLeft(), cell.bottomRight());
      }
      if (item.text.isEmpty())
        continue;
      painter.setPen(Qt::black);
      painter.setFont(report.font(style));
      const int flags = int(style.align) | (style.wrap ? Qt::TextWordWrap : 0);
      painter.drawText(toDevice(PreparedReport::textRect(item.rect)), flags, item.text);
    }
  painter.restore();
}

namespace {

enum class Placement { Sheet, FittedIntoPrintableArea };

void paintPages(const PreparedReport &report, QPagedPaintDevice &device, const ReportProgress &progress,
                Placement placement) {
  QPainter painter;
  if (!painter.begin(&device))
    throw ReportError(QStringLiteral("cannot paint the report"));
  const int resolution = device.logicalDpiX();
  const QRect printable = device.pageLayout().paintRectPixels(resolution);
  qreal dotsPerMm = resolution / 25.4;
  if (placement == Placement::Sheet)
    painter.translate(-printable.topLeft());
  else if (!report.sheetSize.isEmpty())
    dotsPerMm *= std::min({1.0, printable.width() / (report.sheetSize.width() * dotsPerMm),
                           printable.height() / (report.sheetSize.height() * dotsPerMm)});
  const qsizetype count = report.pages.size();
  for (qsizetype index = 0; index < count; ++index) {
    if (index > 0)
      device.newPage();
    ReportPainter::paintPage(painter, report, index, dotsPerMm);
    if (progress)
      progress(int(index + 1), int(count));
  }
  painter.end();
}

} // namespace

void ReportPainter::print(const PreparedReport &report, QPagedPaintDevice &device, const ReportProgress &progress) {
  device.setPageLayout(QPageLayout(report.pageSize, report.orientation, QMarginsF()));
  // The sheet's corner is the page's, whatever border the device cannot print on.
  paintPages(report, device, progress, Placement::Sheet);
}

void ReportPainter::printFitted(const PreparedReport &report, QPagedPaintDevice &device,
                                const ReportProgress &progress) {
  paintPages(report, device, progress, Placement::FittedIntoPrintableArea);
}
