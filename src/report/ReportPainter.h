#pragma once
// Paints prepared pages: onto any paged device (PDF writer, printer) or page by page onto a
// painter, as the preview and the picture export do.

#include "PreparedReport.h"
#include "ReportProgress.h"

class QPagedPaintDevice;
class QPainter;

class ReportPainter {
public:
  // Page `index` with its top-left sheet corner at the painter's origin, `dotsPerMm` device
  // pixels to the millimetre.
  static void paintPage(QPainter &painter, const PreparedReport &report, qsizetype index, qreal dotsPerMm);

  // Gives the device the report's sheet size and orientation, then paints every page. The sheet
  // corner is found from the device's own margins, so a printer's unprintable border does not
  // shift the page. Throws ReportError when the device cannot be painted on.
  static void print(const PreparedReport &report, QPagedPaintDevice &device, const ReportProgress &progress = {});
  // Paints every page into the device's page as it is laid out (a page setup chose paper and
  // margins): each sheet from the printable area's corner, scaled down where it does not fit.
  static void printFitted(const PreparedReport &report, QPagedPaintDevice &device, const ReportProgress &progress = {});
};
