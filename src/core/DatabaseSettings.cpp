/*
 * Settles which database to open and under which login. A path given by the caller is used
 * unchanged; an empty one leads to the file beside the program or in the user's data folder. The
 * login comes from the environment first, then from the constants below.
 */
#include "DatabaseSettings.h"

#include "ProgramDataDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
const char *const kDefaultUser = "SYSDBA";
const char *const kDefaultPassword = "pondlight";

QString environmentOr(const char *name, const char *fallback) {
  // A variable set to an empty string counts as unset.
  const QByteArray value = qgetenv(name);
  return value.isEmpty() ? QString::fromUtf8(fallback) : QString::fromLocal8Bit(value);
}
} // namespace

QString DefaultDatabasePath(const QString &programFolder, const QString &dataFolder) {
  const QString besideProgram = QDir(programFolder).filePath(QString::fromLatin1(kDefaultDatabaseFile));
  // A folder that holds the program's data is chosen even before the database file exists there.
  if (QFileInfo::exists(besideProgram) || HoldsProgramData(programFolder))
    return besideProgram;
  return QDir(dataFolder).filePath(QString::fromLatin1(kDefaultDatabaseFile));
}

QString UserDataFolder() {
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  const QString base = dataHome.isEmpty() ? QDir::home().filePath(QStringLiteral(".local/share"))
                                          : QString::fromLocal8Bit(dataHome);
  return QDir(base).filePath(QStringLiteral("zrv2"));
}

DatabaseSettings DatabaseSettingsFor(const QString &path) {
  DatabaseSettings settings;
  if (!path.isEmpty()) {
    settings.path = path;
  } else {
    // applicationDirPath needs an application object; without one the current folder stands in.
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    settings.path = DefaultDatabasePath(folder, UserDataFolder());
  }
  settings.user = environmentOr("ZRV2_DB_USER", kDefaultUser);
  settings.password = environmentOr("ZRV2_DB_PASSWORD", kDefaultPassword);
  return settings;
}

bool IsServerPath(const QString &path) {
  // host:/path or host/port:/path; a single drive letter is not a host.
  static const QRegularExpression server(QStringLiteral("^[^/:]{2,}(/[0-9]+)?:"));
  // Only the text is examined: "host:/db" and "host/3050:/db" match, "C:/db" and "/data/a:b" do
  // not. A relative file name such as "old:base" counts as a server path too.
  return server.match(path).hasMatch();
}
