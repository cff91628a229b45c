#include "DatabaseSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

namespace {
const char *const kDefaultUser = "SYSDBA";
const char *const kDefaultPassword = "pondlight";

QString environmentOr(const char *name, const char *fallback) {
  const QByteArray value = qgetenv(name);
  return value.isEmpty() ? QString::fromUtf8(fallback) : QString::fromLocal8Bit(value);
}
} // namespace

DatabaseSettings DatabaseSettingsFor(const QString &path) {
  DatabaseSettings settings;
  if (!path.isEmpty()) {
    settings.path = path;
  } else {
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                       : QDir::currentPath();
    settings.path = QDir(folder).filePath(QString::fromLatin1(kDefaultDatabaseFile));
  }
  settings.user = environmentOr("ZRV2_DB_USER", kDefaultUser);
  settings.password = environmentOr("ZRV2_DB_PASSWORD", kDefaultPassword);
  return settings;
}

bool IsServerPath(const QString &path) {
  // host:/path or host/port:/path; a single drive letter is not a host.
  static const QRegularExpression server(QStringLiteral("^[^/:]{2,}(/[0-9]+)?:"));
  return server.match(path).hasMatch();
}
