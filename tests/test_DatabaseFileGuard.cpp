// One database file, several engines: engines of one lock table share it, an engine of another
// lock table (another lock folder, another user) is refused while the file is open, and two reads
// at once leave a sound file with every row.

#include "DatabaseError.h"
#include "DatabaseFileGuard.h"
#include "FirebirdEnvironment.h"
#include "QStringPrinting.h"
#include "SimProcess.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace {

QString ownUserName() {
  return QString::fromLocal8Bit(getpwuid(getuid())->pw_name);
}

// The refusal's text, or empty when the guard was taken (and then dropped again).
QString refusalOf(const QString &path, const QString &lockFolder) {
  try {
    DatabaseFileGuard guard(path, lockFolder);
    return {};
  } catch (const DatabaseError &error) {
    return error.message();
  }
}

TEST(DatabaseFileGuard, OneLockTableSharesTheFileAnotherIsRefusedUntilItIsFree) {
  test::TempDatabase temp;
  const QString path = temp.settings().path;
  QTemporaryDir folders;
  const QString first = folders.filePath(QStringLiteral("first"));
  const QString second = folders.filePath(QStringLiteral("second"));
  const qint64 size = QFileInfo(path).size();

  auto held = std::make_unique<DatabaseFileGuard>(path, first);
  auto alsoHeld = std::make_unique<DatabaseFileGuard>(path, first);
  const QString refused = refusalOf(path, second);
  EXPECT_TRUE(refused.contains(ownUserName()) && refused.contains(second) &&
              refused.contains(QLatin1String("FIREBIRD_LOCK")) &&
              refused.contains(QStringLiteral("--database host:") + QFileInfo(path).absoluteFilePath()))
      << refused.toStdString();
  EXPECT_EQ(refusalOf(path, first), QString());

  held.reset();
  EXPECT_FALSE(refusalOf(path, second).isEmpty()) << "the second holder of the first table was forgotten";
  alsoHeld.reset();
  EXPECT_EQ(refusalOf(path, second), QString());
  // The locks lie beyond the file's end and do not grow it.
  EXPECT_EQ(QFileInfo(path).size(), size);
}

// A missing file is the engine's to report; a guard over nothing refuses nobody.
TEST(DatabaseFileGuard, AMissingFileIsLeftToTheEngine) {
  QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("absent.hdb"));
  DatabaseFileGuard nothing(missing, dir.filePath(QStringLiteral("lock")));
  EXPECT_FALSE(QFileInfo::exists(missing));
  try {
    TInterbaseDB db(DatabaseSettingsFor(missing));
    FAIL() << "a missing file opened";
  } catch (const DatabaseError &error) {
    EXPECT_FALSE(error.message().contains(QLatin1String("host:"))) << error.message().toStdString();
  }
}

// The connection holds the guard from before the engine attaches until it closes, and a
// connection refused by it says why, as the windows and zrv2cli show it.
TEST(DatabaseFileGuard, AConnectionHoldsTheGuardWhileItIsOpen) {
  test::TempDatabase temp;
  const QString path = temp.settings().path;
  QTemporaryDir other;
  {
    TInterbaseDB db(temp.settings());
    EXPECT_FALSE(refusalOf(path, other.path()).isEmpty());
  }
  EXPECT_EQ(refusalOf(path, other.path()), QString());

  DatabaseFileGuard foreign(path, other.path());
  try {
    TInterbaseDB db(temp.settings());
    FAIL() << "opened beside an engine of another lock table";
  } catch (const DatabaseError &error) {
    EXPECT_TRUE(error.message().contains(FirebirdLockFolder())) << error.message().toStdString();
  }
}

// Two processes at once, each reading its own simulated meter into one file. The fixture keeps
// no connection open, so that gfix may check the file alone afterwards.
class TwoReads : public ::testing::Test {
protected:
  TwoReads() {
    // Another user may write the file and make its folder.
    QFile::setPermissions(m_temp.folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                               QFileDevice::ReadOther | QFileDevice::WriteOther |
                                               QFileDevice::ExeOther);
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                                      QFileDevice::WriteOther);
    TInterbaseDB db(m_temp.settings());
    for (const auto &sim : m_sims)
      db.UpdateIBQuery(QStringLiteral("INSERT INTO COUNTER (NAME, NODE, NUMBER, ADDRESS, TYPE, LINETYPE, IP4ADRES, "
                                      "IP4PORT) VALUES ('m', 0, '0', 5, 5, 3, '127.0.0.1', %1);")
                           .arg(sim->tcpPort()));
    TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT ID FROM COUNTER ORDER BY ID;"));
    for (; !q->Eof(); q->Next())
      m_meters << QString::number(q->FieldByName(QStringLiteral("ID")).AsInt64());
    db.StopQuery();
  }

  QString path() const { return m_temp.settings().path; }
  QString serverForm() const { return QStringLiteral("--database host:") + QFileInfo(path()).absoluteFilePath(); }

  // Starts `zrv2cli read` of meter k with its own TMPDIR, as another user when `asUser` is set.
  void startRead(QProcess &cli, int k, const QString &asUser = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Each process makes its Firebird environment as a user's program does.
    environment.remove(QStringLiteral("FIREBIRD"));
    environment.remove(QStringLiteral("FIREBIRD_LOCK"));
    environment.insert(QStringLiteral("TMPDIR"), m_tmpdirs[k].path());
    environment.insert(QStringLiteral("HOME"), m_temp.folder());
    cli.setProcessEnvironment(environment);
    const QStringList read = {QStringLiteral("--database"), path(), QStringLiteral("read"), m_meters.value(k)};
    if (asUser.isEmpty())
      cli.start(test::programPath(QStringLiteral("zrv2cli")), read);
    else
      cli.start(QStringLiteral("setpriv"),
                QStringList{QStringLiteral("--reuid=") + asUser, QStringLiteral("--regid=nogroup"),
                            QStringLiteral("--clear-groups"), test::programPath(QStringLiteral("zrv2cli"))} +
                    read);
  }

  static test::ProgramRun finish(QProcess &cli) {
    EXPECT_TRUE(cli.waitForFinished(60000));
    return {cli.exitCode(), QString::fromLocal8Bit(cli.readAllStandardOutput()),
            QString::fromLocal8Bit(cli.readAllStandardError())};
  }

  // What `gfix -v -full` finds wrong with the file; empty when nothing.
  QString validationErrors() const {
    const DatabaseSettings &settings = m_temp.settings();
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"),
                                        settings.user, QStringLiteral("-password"), settings.password, settings.path});
    EXPECT_TRUE(gfix.waitForFinished(60000)) << "gfix did not run (run scripts/setup)";
    EXPECT_EQ(gfix.exitCode(), 0);
    return QString::fromLocal8Bit(gfix.readAllStandardOutput() + gfix.readAllStandardError()).trimmed();
  }

  // The reading rows of each meter as current/daily/hourly counts.
  QStringList rowCounts() const {
    TInterbaseDB db(m_temp.settings());
    QStringList counts;
    for (const QString &meter : m_meters) {
      QStringList tables;
      for (const char *table : {"ZRV2REALDATA", "ZRV2DAYSDATA", "ZRV2HOURSDATA"}) {
        TIBSQL *q = db.SelectIBQuery(
            QStringLiteral("SELECT COUNT(*) AS N FROM %1 WHERE CID = %2;").arg(QLatin1String(table), meter));
        tables << QString::number(q->FieldByName(QStringLiteral("N")).AsInteger());
        db.StopQuery();
      }
      counts << tables.join(QLatin1Char('/'));
    }
    return counts;
  }

  const QString kComplete = QStringLiteral("1/3/24");
  const QString kNothing = QStringLiteral("0/0/0");

  test::TempDatabase m_temp;
  QTemporaryDir m_tmpdirs[2];
  std::unique_ptr<test::SimProcess> m_sims[2] = {
      std::make_unique<test::SimProcess>(
          QStringList{"meter", "--tcp", "0", "--address", "5", "--number", "10000001", "--days", "3", "--hours", "24"}),
      std::make_unique<test::SimProcess>(QStringList{"meter", "--tcp", "0", "--address", "5", "--number", "10000002",
                                                     "--days", "3", "--hours", "24"})};
  QStringList m_meters;
};

// Sessions of one user may have different TMPDIRs; their engines still share one lock table.
TEST_F(TwoReads, OfOneUserWithTwoTmpdirsBothStoreEverythingInASoundFile) {
  QProcess first, second;
  startRead(first, 0);
  startRead(second, 1);
  for (QProcess *cli : {&first, &second}) {
    const test::ProgramRun run = finish(*cli);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  }
  EXPECT_EQ(validationErrors(), QString());
  EXPECT_EQ(rowCounts(), (QStringList{kComplete, kComplete}));
}

// Engines of two users keep two lock tables: the one that comes second is refused, names the user
// whose program has the file open and points to the server form.
TEST_F(TwoReads, OfTwoUsersTheSecondIsRefusedAndTheFileStaysSound) {
  if (geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
    GTEST_SKIP() << "starting a program as another user needs root and setpriv";
  {
    TInterbaseDB held(m_temp.settings());
    QProcess theirs;
    startRead(theirs, 1, QStringLiteral("nobody"));
    const test::ProgramRun refused = finish(theirs);
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.err.contains(ownUserName()) && refused.err.contains(serverForm())) << refused.err.toStdString();
  }
  EXPECT_EQ(rowCounts(), (QStringList{kNothing, kNothing}));

  // Both at once: whichever comes second is refused, unless the first is done by then.
  QProcess mine, theirs;
  startRead(mine, 0);
  startRead(theirs, 1, QStringLiteral("nobody"));
  const test::ProgramRun runs[2] = {finish(mine), finish(theirs)};
  const QString otherUser[2] = {QStringLiteral("nobody"), ownUserName()};
  QStringList expected;
  for (int k = 0; k < 2; ++k) {
    expected << (runs[k].exitCode == 0 ? kComplete : kNothing);
    EXPECT_TRUE(runs[k].exitCode == 0 || (runs[k].err.contains(otherUser[k]) && runs[k].err.contains(serverForm())))
        << runs[k].err.toStdString();
  }
  EXPECT_TRUE(runs[0].exitCode == 0 || runs[1].exitCode == 0);
  EXPECT_EQ(validationErrors(), QString());
  EXPECT_EQ(rowCounts(), expected);
}

} // namespace
