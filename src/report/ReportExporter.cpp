/*
 * Chooses a writer by file extension and implements the PDF and JPEG ones. Both leave the drawing
 * to ReportPainter but differ in the device: the PDF writer takes all pages in one go, while JPEG
 * gets a fresh image and file per page. Their write failures surface as a ReportError carrying the
 * path.
 */
#include "ReportExporter.h"

#include "ReportError.h"
#include "ReportPainter.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

QStringList ReportExporter::exportFile(const PreparedReport &report, const QString &path,
                                       const ReportProgress &progress) {
  // Lower-casing makes the match case-insensitive, so REPORT.PDF is written as a PDF.
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
    return exportJpeg(report, path, progress);
  if (suffix == QLatin1String("pdf"))
    exportPdf(report, path, progress);
  else if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
    exportHtml(report, path, progress);
  else if (suffix == QLatin1String("rtf"))
    exportRtf(report, path, progress);
  else if (suffix == QLatin1String("xlsx"))
    exportXlsx(report, path, progress);
  else
    throw ReportError(QStringLiteral("%1: unknown report format; use .pdf, .jpg, .html, .rtf or .xlsx").arg(path));
  return {path};
}

void ReportExporter::exportPdf(const PreparedReport &report, const QString &path, const ReportProgress &progress) {
  QPdfWriter writer(path);
  writer.setTitle(report.title);
  writer.setCreator(QStringLiteral("zrv2"));
  writer.setResolution(600);
  // The painter's own error does not name the file, so it is replaced by one that does.
  try {
    ReportPainter::print(report, writer, progress);
  } catch (const ReportError &) {
    throw ReportError(QStringLiteral("cannot write %1").arg(path));
  }
}

QString ReportExporter::jpegPagePath(const QString &path, qsizetype pageIndex) {
  if (pageIndex == 0)
    return path;
  const QFileInfo info(path);
  // completeBaseName cuts at the last dot only: index 1 of a.b.jpg gives a.b_2.jpg in the same
  // directory.
  const QString numbered = info.completeBaseName() + QStringLiteral("_%1.").arg(pageIndex + 1) + info.suffix();
  return info.dir().filePath(numbered);
}

QStringList ReportExporter::exportJpeg(const PreparedReport &report, const QString &path,
                                       const ReportProgress &progress, int dotsPerInch) {
  const qreal dotsPerMm = dotsPerInch / 25.4;
  // At 150 dpi a 210 x 297 mm sheet becomes 1240 x 1754 pixels.
  const QSize size = (report.sheetSize * dotsPerMm).toSize();
  QStringList written;
  for (qsizetype index = 0; index < report.pages.size(); ++index) {
    QImage image(size, QImage::Format_RGB32);
    // paintPage derives its scale from the image's resolution; matching it to dotsPerMm keeps that
    // scale at about 1.
    image.setDotsPerMeterX(qRound(dotsPerMm * 1000));
    image.setDotsPerMeterY(qRound(dotsPerMm * 1000));
    // A new QImage holds undefined pixels, and paintPage draws no background.
    image.fill(Qt::white);
    QPainter painter(&image);
    ReportPainter::paintPage(painter, report, index, dotsPerMm);
    painter.end();
    const QString file = jpegPagePath(path, index);
    if (!image.save(file, "JPEG", 90))
      throw ReportError(QStringLiteral("cannot write %1").arg(file));
    written << file;
    if (progress)
      progress(int(index + 1), int(report.pages.size()));
  }
  return written;
}
