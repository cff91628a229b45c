// The main window's event log display on the offscreen platform: it keeps the latest entries
// only, while saving writes every entry of the session.

#include "TLogView.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString entry(int k) { return QStringLiteral("[2026.05.10  12:00:00]  строка %1").arg(k); }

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

} // namespace
