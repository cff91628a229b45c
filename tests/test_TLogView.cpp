// The main window's event log display on the offscreen platform: it keeps the latest entries
// only, while saving writes every entry of the session.

#include "TLogEntries.h"
#include "TLogView.h"

#include <QSortFilterProxyModel>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString entry(int k) {
  return QStringLiteral("[2026.05.10  12:00:00]  строка %1").arg(k);
}

QStringList savedLines(TLogView &view, const QString &path) {
  QFile file(view.SaveLog(path));
  if (!file.open(QIODevice::ReadOnly))
    return {QStringLiteral("(not written)")};
  return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

TEST(TLogView, ShowsTheLatestEntriesAndSavesThemAll) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("session.log"));
  TLogView view;
  constexpr int Extra = 3;
  QStringList all;
  for (int k = 0; k < TLogView::ShownEntries + Extra; ++k) {
    all << entry(k);
    view.AddEntry(all.last());
  }
  const QStringList shown = view.Entries();
  ASSERT_EQ(shown.size(), TLogView::ShownEntries);
  EXPECT_EQ(shown.first(), entry(Extra));
  EXPECT_EQ(shown.last(), all.last());
  // The newest entry stays the selected one.
  EXPECT_EQ(view.currentIndex().row(), TLogView::ShownEntries - 1);
  EXPECT_EQ(savedLines(view, path), all);

  // Clearing forgets the saved entries too: the log starts again.
  view.ClearLog();
  view.AddEntry(entry(0));
  EXPECT_EQ(view.Entries(), QStringList{entry(0)});
  EXPECT_EQ(savedLines(view, path), QStringList{entry(0)});
}

QString at(const QString &text) {
  return QStringLiteral("[2026.05.10  12:00:00]  ") + text;
}

// A read's lines: its archive's progress line, the records of the archive, a warning between
// them, and the failure that ends the read.
TEST(TLogView, FoldsRecordLinesIntoTheirProgressLineAndColoursFailures) {
  TLogView view;
  view.AddEntry(at(QStringLiteral("Старт чтения прибора \"Узел\";")));
  view.AddEntry(at(QStringLiteral("Чтение дневных данных.")), LogKind::Progress);
  for (int day = 1; day <= 3; ++day)
    view.AddEntry(at(QStringLiteral("Обработаны дневные данные за 0%1.03.2026").arg(day)), LogKind::Record);
  view.AddEntry(at(QStringLiteral("Ответ с адреса 6 на запрос к адресу 5 не принят.")), LogKind::Warning);
  view.AddEntry(at(QStringLiteral("Обработаны дневные данные за 04.03.2026")), LogKind::Record);
  const QString failure = at(QStringLiteral("Прибор перестал отвечать, архив прочитан не полностью.") +
                             QString(300, u'!'));
  view.AddEntry(failure, LogKind::Error);

  const QStringList shown = view.Entries();
  ASSERT_EQ(shown.size(), 4);
  EXPECT_EQ(shown[1], at(QStringLiteral(
                          "Чтение дневных данных.  записей: 4, последняя: Обработаны дневные данные за 04.03.2026")));
  // The newest entry stays the selected one, even when a record updated a line above it.
  EXPECT_EQ(view.currentIndex().row(), 3);

  const QAbstractItemModel &model = *view.model();
  const struct {
    int row;
    QVariant colour;
  } colours[] = {{0, QVariant()}, {1, QVariant()}, {2, TLogEntries::WarningColor()}, {3, TLogEntries::ErrorColor()}};
  for (const auto &c : colours)
    EXPECT_EQ(model.index(c.row, 0).data(Qt::ForegroundRole), c.colour) << c.row;
  // A line too long for the display shows whole in its tooltip.
  EXPECT_EQ(model.index(3, 0).data(Qt::ToolTipRole).toString(), failure);

  view.SetErrorsOnly(true);
  ASSERT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.index(0, 0).data().toString(), failure);
  // Lines that come meanwhile are filtered as well; the errors among them show.
  view.AddEntry(at(QStringLiteral("Чтение почасовых данных.")), LogKind::Progress);
  view.AddEntry(at(QStringLiteral("нет ответа от прибора по адресу 5")), LogKind::Error);
  EXPECT_EQ(model.rowCount(), 2);
  view.SetErrorsOnly(false);
  EXPECT_EQ(model.rowCount(), 6);
  // The saved log keeps every line as it came.
  EXPECT_EQ(view.Entries().size(), 6);
}

TEST(TLogView, RecordsFoldNoLongerOnceTheirProgressLineLeftTheDisplay) {
  TLogEntries entries(2);
  entries.Add(at(QStringLiteral("Чтение текущих данных.")), LogKind::Progress);
  entries.Add(at(QStringLiteral("a")), LogKind::Info);
  entries.Add(at(QStringLiteral("b")), LogKind::Info);
  entries.Add(at(QStringLiteral("Обработаны текущие данные на 01.03.2026 12:00")), LogKind::Record);
  EXPECT_EQ(entries.Texts(), (QStringList{at(QStringLiteral("b")),
                                          at(QStringLiteral("Обработаны текущие данные на 01.03.2026 12:00"))}));
}

} // namespace
