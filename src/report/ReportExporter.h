#pragma once
// Writes a prepared report to files. Every export overwrites what is there without asking and
// throws ReportError when it cannot write.

#include "PreparedReport.h"
#include "ReportProgress.h"

#include <QList>
#include <QStringList>
#include <utility>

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
  // One sheet per report, as exportXlsx lays one out, named after its name as xlsxSheetNames
  // makes it fit; the progress counts sheets.
  static void exportXlsxSheets(const QList<std::pair<QString, const PreparedReport *>> &sheets, const QString &path,
                               const ReportProgress &progress = {});
  // Names a workbook takes: at most 31 characters, none of []:*?/\ (each becomes '_'), no
  // apostrophe at either end, none empty, and no two alike ignoring case (a later one gets " (2)").
  static QStringList xlsxSheetNames(const QStringList &wanted);
  static constexpr qsizetype kXlsxSheetNameLength = 31;
};
