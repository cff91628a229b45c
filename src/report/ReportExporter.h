#pragma once
// Writes a prepared report to files. Every export overwrites what is there without asking and
// throws ReportError when it cannot write.

#include "PreparedReport.h"
#include "ReportProgress.h"

#include <QStringList>

class ReportExporter {
public:
  // The format follows the extension: .pdf, .jpg/.jpeg, .html/.htm, .rtf, .xlsx. Returns the
  // files written (several for pictures of several pages).
  static QStringList exportFile(const PreparedReport &report, const QString &path, const ReportProgress &progress = {});

  static void exportPdf(const PreparedReport &report, const QString &path, const ReportProgress &progress = {});
  // One picture per page: the first page at `path`, page n (from 2) beside it with "_n" before
  // the extension (report.jpg, report_2.jpg, ...).
  static QStringList exportJpeg(const PreparedReport &report, const QString &path, const ReportProgress &progress = {},
                                int dotsPerInch = 150);
  static QString jpegPagePath(const QString &path, qsizetype pageIndex);
  // Pages as fixed-width tables, without background.
  static void exportHtml(const PreparedReport &report, const QString &path, const ReportProgress &progress = {});
  static void exportRtf(const PreparedReport &report, const QString &path, const ReportProgress &progress = {});
  // One sheet: the title, the page header once, one row per data record, the summary; numbers
  // as numbers in the configured number format, rounded as the pages show them, texts as texts;
  // page footers are left out.
  static void exportXlsx(const PreparedReport &report, const QString &path, const ReportProgress &progress = {});
};
