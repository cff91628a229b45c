// Making a new database file beside others: what killed creations left behind goes, what a
// running one builds stays.

#include "DatabaseCreation.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void touch(const QString &path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write("half made");
}

TEST(CreateDatabase, RemovesTheWorkingFilesOfCreationsThatNoLongerRun) {
  // A process that has ended, and one that runs but is no program of ours (as when a number is
  // taken again after a kill).
  QProcess ended;
  ended.start(QStringLiteral("true"));
  ASSERT_TRUE(ended.waitForStarted());
  const qint64 endedPid = ended.processId();
  ASSERT_TRUE(ended.waitForFinished());
  QProcess stranger;
  stranger.start(QStringLiteral("sleep"), {QStringLiteral("60")});
  ASSERT_TRUE(stranger.waitForStarted());
  const qint64 strangerPid = stranger.processId();

  QTemporaryDir dir;
  const QString own = QString::number(QCoreApplication::applicationPid());
  const struct {
    QString name;
    bool kept;
  } cases[] = {
      {QStringLiteral("new.hdb.creating-%1").arg(endedPid), false},
      {QStringLiteral("other.hdb.creating-%1").arg(strangerPid), false},
      {QStringLiteral("other.hdb.creating-999999999"), false},
      {QStringLiteral("busy.hdb.creating-") + own, true}, // this program runs, building it
      {QStringLiteral("notes.creating-draft"), true},
      {QStringLiteral("other.hdb"), true},
  };
  for (const auto &c : cases)
    touch(dir.filePath(c.name));

  CreateDatabase(DatabaseSettingsFor(dir.filePath(QStringLiteral("new.hdb"))),
                 test::sourceDir() + QStringLiteral("/resources/create_database.sql"));
  stranger.kill();
  stranger.waitForFinished();

  for (const auto &c : cases)
    EXPECT_EQ(QFile::exists(dir.filePath(c.name)), c.kept) << c.name.toStdString();
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("new.hdb"))));
}

} // namespace
