// The installed tree and the Debian package: the programs run from there and find their languages,
// report templates and database script in share/zrv2, and the desktop finds the entry and icon.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The exit code of -1 stands for a program that did not end normally, so a check for 0 fails on a
// crash as well.
struct ProcessRun {
  int exitCode = -1;
  QString out;
  QString err;
};

// Runs a program to its end and gathers both output streams as UTF-8 text. An empty folder leaves
// the working directory of the test itself, and the environment is the test's own unless another
// is given.
ProcessRun runAt(const QString &program, const QStringList &args, const QString &folder = QString(),
                 int timeoutMs = 120000,
                 const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) {
  QProcess process;
  process.setProcessEnvironment(environment);
  if (!folder.isEmpty())
    process.setWorkingDirectory(folder);
  process.start(program, args);
  // A program that hangs is killed after the timeout, two minutes by default, so that it cannot
  // hold up the test run.
  if (!process.waitForFinished(timeoutMs))
    process.kill();
  // QProcess gives a meaningful exit code only after a normal exit; a crash is turned into -1
  // here.
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// The test programs sit in <build>/bin.
QString buildDir() {
  // cleanPath shortens <build>/bin/.. to <build> by its text alone, without following symbolic
  // links.
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
}

// ProgramsRunAndFindTheirData decodes this frame and expects the value 1000000000000, so a change
// to the bytes needs a change there.
const char *const kFrame = "68 17 17 68 08 01 72 78 56 34 12 24 40 01 07 55 00 00 00 06 06 00 10 A5 D4 E8 00 CD 16";

// zrv2cli of a tree runs, creates a database from the tree's script and accepts a language of the
// tree's language folder (the same lookup the window's language menu uses).
void expectWorkingCli(const QString &binFolder) {
  // The path is made from the given folder, so a zrv2cli found through PATH is never the one
  // tested.
  const QString cli = QDir(binFolder).filePath(QStringLiteral("zrv2cli"));
  const ProcessRun version = runAt(cli, {QStringLiteral("--version")});
  EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
  EXPECT_TRUE(version.out.startsWith(QLatin1String("zrv2cli "))) << version.out.toStdString();

  QTemporaryDir data;
  // The database lies in a temporary folder that is removed on return, so neither the tree nor the
  // user's own database is touched.
  const QStringList db = {QStringLiteral("--database"), data.filePath(QStringLiteral("new.hdb"))};
  const ProcessRun init = runAt(cli, db + QStringList{QStringLiteral("init")}, data.path());
  // The language is set in this database, so there is no point in going on without it. A fatal
  // assertion returns only from this helper; the calling test continues and is still marked as
  // failed.
  ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
  const ProcessRun language = runAt(
      cli, db + QStringList{QStringLiteral("options"), QStringLiteral("language=English")}, data.path());
  EXPECT_EQ(language.exitCode, 0) << language.err.toStdString();
}

// Installs the build once into a temporary prefix and lets all tests of the suite share that tree.
// The tests therefore only look at it and run programs from it; whatever a program writes goes to
// a temporary folder of the test.
class InstalledTree : public testing::Test {
protected:
  static void SetUpTestSuite() {
    prefix = new QTemporaryDir;
    // Installs from the existing build folder, so the project has to be built already. The result
    // is only stored here, and SetUp reports it.
    const ProcessRun install = runAt(QStringLiteral(ZRV2_CMAKE_COMMAND), {QStringLiteral("--install"), buildDir(),
                                                                          QStringLiteral("--prefix"), prefix->path()});
    installed = install.exitCode == 0;
    installLog = install.out + install.err;
  }
  static void TearDownTestSuite() {
    // Deleting the QTemporaryDir removes the whole installed tree from the disk.
    delete prefix;
    prefix = nullptr;
  }
  // A failed install fails each test with the install's output, instead of with a row of missing
  // files.
  void SetUp() override { ASSERT_TRUE(installed) << installLog.toStdString(); }

  static QString path(const QString &relative) { return QDir(prefix->path()).filePath(relative); }

  // Owned from SetUpTestSuite to TearDownTestSuite; path() must not be called outside that span.
  static inline QTemporaryDir *prefix = nullptr;
  static inline bool installed = false;
  static inline QString installLog;
};

TEST_F(InstalledTree, PutsEveryFileWhereItIsLookedFor) {
  for (const char *file : {"bin/zrv2reader",
                           "bin/zrv2cli",
                           "bin/zrv2sim",
                           "share/zrv2/create_database.sql",
                           "share/zrv2/language/English.lng",
                           "share/zrv2/rep/zrv2k1.fr3",
                           "share/applications/zrv2reader.desktop",
                           "share/icons/hicolor/scalable/apps/zrv2reader.svg",
                           "share/icons/hicolor/48x48/apps/zrv2reader.png",
                           "share/icons/hicolor/128x128/apps/zrv2reader.png",
                           "share/icons/hicolor/256x256/apps/zrv2reader.png",
                           "share/man/man1/zrv2cli.1.gz",
                           "share/man/man1/zrv2reader.1.gz",
                           "share/man/man1/zrv2sim.1.gz",
                           "share/doc/zrv2/copyright",
                           "share/doc/zrv2/changelog.gz",
                           "lib/systemd/user/zrv2-read.service",
                           "lib/systemd/user/zrv2-read.timer",
                           "lib/systemd/user/zrv2-read-failed@.service",
                           "lib/systemd/user/zrv2-check.service"})
    EXPECT_TRUE(QFile::exists(path(QLatin1String(file)))) << file;
  // Nothing of the data lands beside the installed programs.
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("bin/language"))));

  QFile desktop(path(QStringLiteral("share/applications/zrv2reader.desktop")));
  ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
  const QString entry = QString::fromUtf8(desktop.readAll());
  // The line breaks tie each key to the start of a line. Exec and Icon are also closed by one, so
  // their values must match in full, while names and comments may have any text.
  for (const char *line :
       {"\nExec=zrv2reader\n", "\nIcon=zrv2reader\n", "\nName=", "\nName[ru]=", "\nComment=", "\nComment[ru]="})
    EXPECT_TRUE(entry.contains(QLatin1String(line))) << line;
}

TEST_F(InstalledTree, ProgramsRunAndFindTheirData) {
  // Asking for the version is enough to show that a program starts from the installed folder with
  // its libraries; its output has to begin with its own name.
  for (const char *program : {"zrv2reader", "zrv2cli", "zrv2sim"}) {
    const ProcessRun version = runAt(path(QStringLiteral("bin/") + QLatin1String(program)),
                                     {QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << program << ": " << version.err.toStdString();
    EXPECT_TRUE(version.out.startsWith(QLatin1String(program))) << version.out.toStdString();
  }
  expectWorkingCli(path(QStringLiteral("bin")));

  const ProcessRun decode = runAt(path(QStringLiteral("bin/zrv2cli")),
                                  {QStringLiteral("decode"), QStringLiteral("--brief"), QLatin1String(kFrame)});
  EXPECT_EQ(decode.exitCode, 0) << decode.err.toStdString();
  // The line break at the end is part of the check: without it a longer number with the same first
  // digits would pass.
  EXPECT_TRUE(decode.out.contains(QLatin1String("Value = 1000000000000\n"))) << decode.out.toStdString();
}

// Run from an installed tree by whoever owns it (root, or a user with a prefix in the home folder),
// the programs still keep the database in the user's data folder, never beside themselves: other
// users could not use a bin/PLINT.HDB, and removing the package would leave it behind.
TEST_F(InstalledTree, KeepsTheDefaultDatabaseInTheUsersDataFolder) {
  // A condition of the test: only with a writable bin does a database missing from there show that
  // the programs chose the data folder, and not that they could not write.
  ASSERT_TRUE(QFileInfo(path(QStringLiteral("bin"))).isWritable());
  QTemporaryDir home;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Both variables point into the temporary home, so the default path leads to data/zrv2/PLINT.HDB
  // there and the real database of whoever runs the test stays untouched.
  environment.insert(QStringLiteral("HOME"), home.path());
  environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
  const QString database = home.filePath(QStringLiteral("data/zrv2/PLINT.HDB"));
  const QString cli = path(QStringLiteral("bin/zrv2cli"));
  // Gives no --database, so that each command has to work out the default path itself.
  const auto run = [&](const char *command) {
    return runAt(cli, {QLatin1String(command)}, home.path(), 120000, environment);
  };

  // Before init there is no database: the command must fail, and its message shows the path that
  // was looked up.
  const ProcessRun missing = run("tree");
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_TRUE(missing.err.contains(database)) << missing.err.toStdString();

  // The test does not create data/zrv2, so init has to succeed without the folder being prepared.
  const ProcessRun init = run("init");
  ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
  EXPECT_TRUE(QFile::exists(database));
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("bin/PLINT.HDB"))));
  const ProcessRun tree = run("tree");
  EXPECT_EQ(tree.exitCode, 0) << tree.err.toStdString();
}

// The package holds the same tree under /usr and names what the programs load at run time.
TEST(DebianPackage, UnpacksIntoWorkingPrograms) {
  // findExecutable gives an empty string for a tool that is not in PATH; the test is then skipped,
  // not failed.
  const QString cpack = QStandardPaths::findExecutable(QStringLiteral("cpack"));
  const QString dpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
  if (cpack.isEmpty() || dpkgDeb.isEmpty())
    GTEST_SKIP() << "cpack or dpkg-deb is not installed; the package is not built";

  QTemporaryDir work;
  // Packs from the configuration in the build folder but writes the package to the temporary one.
  // Packing gets ten minutes instead of the usual two.
  const ProcessRun pack = runAt(cpack,
                                {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                 QDir(buildDir()).filePath(QStringLiteral("CPackConfig.cmake")), QStringLiteral("-B"),
                                 work.path()},
                                work.path(), 600000);
  ASSERT_EQ(pack.exitCode, 0) << pack.out.toStdString() << pack.err.toStdString();
  const QStringList debs = QDir(work.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
  // Exactly one package is expected; with several, first() would check just one of them and leave
  // the others out.
  ASSERT_EQ(debs.size(), 1) << debs.join(QLatin1Char(' ')).toStdString();
  const QString deb = QDir(work.path()).filePath(debs.first());

  // Asked for more than one field, dpkg-deb puts the name before each value, which is why
  // "Maintainer: " and "Description: " can be looked for below.
  const ProcessRun depends = runAt(dpkgDeb, {QStringLiteral("-f"), deb, QStringLiteral("Depends"),
                                             QStringLiteral("Maintainer"), QStringLiteral("Description")});
  ASSERT_EQ(depends.exitCode, 0) << depends.err.toStdString();
  // libc6 and the linked Qt libraries come from the binaries, the rest is loaded at run time.
  for (const char *name : {"libc6", "libqt6sql6-ibase", "libqt6serialport6", "libfbclient2", "firebird3.0-server-core",
                           "libqcustomplot2.1-qt6", "libxlsxwriter", "qt6-qpa-plugins", "qt6-translations-l10n",
                           "Maintainer: ", "Description: "})
    EXPECT_TRUE(depends.out.contains(QLatin1String(name))) << name << "\n" << depends.out.toStdString();

  const QString root = QDir(work.path()).filePath(QStringLiteral("root"));
  // Only unpacks the files: nothing is installed on the system, no package scripts run, and no
  // root rights are needed.
  const ProcessRun unpack = runAt(dpkgDeb, {QStringLiteral("-x"), deb, root});
  ASSERT_EQ(unpack.exitCode, 0) << unpack.err.toStdString();
  // These paths begin with a slash and are appended to root, so the files of the system's own /usr
  // are not the ones checked.
  for (const char *file :
       {"/usr/share/zrv2/language/English.lng", "/usr/share/doc/zrv2/copyright", "/usr/share/doc/zrv2/changelog.gz",
        "/usr/share/man/man1/zrv2cli.1.gz", "/usr/lib/systemd/user/zrv2-read.timer"})
    EXPECT_TRUE(QFile::exists(root + QLatin1String(file))) << file;
  // The tree lies under root and not in its final place, so the script and the languages must be
  // found from wherever the programs stand.
  expectWorkingCli(root + QStringLiteral("/usr/bin"));
}

} // namespace
