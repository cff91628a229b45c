// The event log's session store: what it writes when the log is saved, and what Clear forgets.

#include "LogSession.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray contents(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

TEST(LogSession, SavesEveryEntryAsCrLfLinesUnderTheLogExtension) {
  QTemporaryDir dir;
  LogSession session;
  session.Append(QStringLiteral("[x]  один"));
  session.Append(QStringLiteral("[y]  two"));
  const QString written = session.SaveAs(dir.filePath(QStringLiteral("events.txt")));
  EXPECT_EQ(written, dir.filePath(QStringLiteral("events.log")));
  EXPECT_EQ(contents(written), QStringLiteral("[x]  один\r\n[y]  two\r\n").toUtf8());

  // Saving again after more entries: they follow, nothing is written twice.
  session.Append(QStringLiteral("[z]  three"));
  EXPECT_EQ(contents(session.SaveAs(written)), QStringLiteral("[x]  один\r\n[y]  two\r\n[z]  three\r\n").toUtf8());

  session.Clear();
  const QString empty = session.SaveAs(dir.filePath(QStringLiteral("empty")));
  EXPECT_EQ(empty, dir.filePath(QStringLiteral("empty.log")));
  EXPECT_EQ(QFileInfo(empty).size(), 0);
  session.Append(QStringLiteral("[w]  after"));
  EXPECT_EQ(contents(session.SaveAs(empty)), QByteArray("[w]  after\r\n"));
}

TEST(LogSession, AFolderThatCannotBeWrittenGivesNoName) {
  LogSession session;
  session.Append(QStringLiteral("[x]  a"));
  EXPECT_TRUE(session.SaveAs(QStringLiteral("/nonexistent-folder/events")).isEmpty());
}

} // namespace
