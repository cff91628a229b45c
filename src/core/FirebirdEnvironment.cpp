/*
 * Sets up a per-user Firebird root under /tmp, made of links to the system's engine files plus a
 * configuration of its own, and announces it through environment variables. The client library
 * reads those variables, so PrepareFirebirdEnvironment has to come before any connection. Each
 * step returns its error text at once, and the remaining functions word lock folder problems for
 * the operator.
 */
#include "FirebirdEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <unistd.h>

namespace {

const char *const kConfiguration =
    "# Written by the heat-meter reader: lets several of its processes share one database file.\n"
    "ServerMode = SuperClassic\n"
    "UdfAccess = None\n";

// An unchanged file is left untouched. QSaveFile puts the new content in place only on commit, so
// another process starting meanwhile does not read a half-written configuration.
bool writeIfDifferent(const QString &path, const QByteArray &content) {
  QFile existing(path);
  if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
    return true;
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

QString prepare() {
  if (!qEnvironmentVariableIsEmpty("FIREBIRD"))
    return {};
  const QString systemRoot = SystemFirebirdRoot();
  if (systemRoot.isEmpty())
    return QStringLiteral("the Firebird engine is not installed (run scripts/setup)");

  // Not QDir::temp(): two sessions of one user with different TMPDIRs would get two lock tables.
  const QString root = QStringLiteral("/tmp/zrv2-firebird-%1").arg(getuid());
  if (!QDir().mkpath(root))
    return QStringLiteral("cannot create the folder %1").arg(root);
  // mkpath also succeeds on a folder that already exists, and anyone may create one under /tmp, so
  // the owner is checked before anything is put inside.
  if (QFileInfo(root).ownerId() != getuid())
    return QStringLiteral("the folder %1 belongs to another user; remove it").arg(root);
  for (const char *entry : {"firebird.msg", "intl", "lib", "plugins", "plugins.conf", "UDF"}) {
    const QString target = systemRoot + QLatin1Char('/') + QLatin1String(entry);
    const QString link = root + QLatin1Char('/') + QLatin1String(entry);
    // A correct link stays as it is, and entries this installation lacks are skipped.
    if (QFileInfo(link).symLinkTarget() == target || !QFileInfo::exists(target))
      continue;
    QFile::remove(link);
    // Another process of the same user may create the link between the removal and this call; a
    // failure counts only if the link still points elsewhere.
    if (!QFile::link(target, link) && QFileInfo(link).symLinkTarget() != target)
      return QStringLiteral("cannot link %1 to %2").arg(link, target);
  }
  if (!writeIfDifferent(root + QStringLiteral("/firebird.conf"), kConfiguration))
    return QStringLiteral("cannot write %1/firebird.conf").arg(root);
  // The engine's shared default lock folder belongs to whoever used it first and shuts every
  // other user out; a folder of our own per user avoids that.
  if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
    const QString lock = root + QStringLiteral("/lock");
    if (!QDir().mkpath(lock) || !QFileInfo(lock).isDir() || !QFileInfo(lock).isWritable())
      return UnusableLockFolderText(lock);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
  }
  // Set last, so a failed preparation leaves FIREBIRD unset.
  qputenv("FIREBIRD", QFile::encodeName(root));
  return {};
}

} // namespace

QString SystemFirebirdRoot() {
  const QStringList candidates = {
      QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0"),
      QStringLiteral("/usr/lib/aarch64-linux-gnu/firebird/3.0"),
      QStringLiteral("/usr/lib/i386-linux-gnu/firebird/3.0"),
      QStringLiteral("/usr/lib/firebird/3.0"),
      QStringLiteral("/opt/firebird"),
  };
  // The first candidate that really holds the engine plugin wins, so the order of the list is the
  // preference.
  for (const QString &root : candidates)
    if (QFileInfo::exists(root + QStringLiteral("/plugins/libEngine12.so")))
      return root;
  return {};
}

QString FirebirdLockFolder() {
  const QByteArray lock = qgetenv("FIREBIRD_LOCK");
  return lock.isEmpty() ? QStringLiteral("/tmp/firebird") : QFile::decodeName(lock);
}

QString UnusableLockFolderText(const QString &folder) {
  return QStringLiteral("the Firebird lock folder %1 cannot be used; make it a folder you may write to, remove it, "
                        "or set FIREBIRD_LOCK to a folder of your own")
      .arg(folder);
}

QString ExplainEngineFailure(const QString &message) {
  // Recognised by the engine's English wording; any other message passes through unchanged.
  if (!message.contains(QLatin1String("operating system directive access failed")))
    return message;
  return UnusableLockFolderText(FirebirdLockFolder()) + QStringLiteral(" (") + message + QLatin1Char(')');
}

QString PrepareFirebirdEnvironment() {
  // A static local is initialised once, even with several threads calling. A failure is kept as
  // well: later calls repeat the same text without trying again.
  static const QString result = prepare();
  return result;
}
