#include "DatabaseFileGuard.h"

#include "DatabaseError.h"
#include "FirebirdEnvironment.h"
#include "TLanguageManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The bytes start at 2^62, far beyond any database, and end below the largest offset. A slot is
// the user's id followed by 28 bits that name the lock folder.
constexpr off_t kGate = off_t(1) << 62;
constexpr off_t kFirstSlot = kGate + 1;
constexpr int kTableBits = 28;
constexpr off_t kSlotsEnd = kFirstSlot + (off_t(1) << (32 + kTableBits));

off_t slotOf(uid_t user, quint32 table) {
  return kFirstSlot + (off_t(user) << kTableBits) + table;
}
uid_t userOfSlot(off_t slot) {
  return uid_t((slot - kFirstSlot) >> kTableBits);
}

// A fixed mix (not qHash, which is seeded per process) of the folder's device and inode: the same
// path in another mount namespace, such as a service's private /tmp, is another lock table.
quint32 tableOf(const struct stat &folder) {
  quint64 x = quint64(folder.st_dev) * 0x9E3779B97F4A7C15ull ^ quint64(folder.st_ino);
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 29;
  return quint32(x & ((quint64(1) << kTableBits) - 1));
}

bool lockRange(int fd, int command, short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  int result;
  do
    result = fcntl(fd, command, &lock);
  while (result == -1 && errno == EINTR);
  return result == 0;
}

DatabaseError lockFailure(int error) {
  return DatabaseError(
      LanguageManager()
          .Get(QStringLiteral("dbLockFailed"), QStringLiteral("не удалось заблокировать файл базы данных: %1"))
          .arg(QString::fromLocal8Bit(std::strerror(error))));
}

// The slot of a lock held in [start, start + length) by another open of the file, or -1.
off_t heldSlot(int fd, off_t start, off_t length) {
  if (length <= 0)
    return -1;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = start;
  probe.l_len = length;
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0)
    throw lockFailure(errno);
  return probe.l_type == F_UNLCK ? -1 : probe.l_start;
}

QString userName(uid_t user) {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd *found = nullptr;
  if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return QString::fromLocal8Bit(found->pw_name);
  return QString::number(user);
}

QString refusalText(const QString &path, uid_t holder, const QString &lockFolder) {
  const QString server = QStringLiteral("host:") + QFileInfo(path).absoluteFilePath();
  if (holder != getuid())
    return LanguageManager()
        .Get(QStringLiteral("dbHeldByUser"),
             QStringLiteral("файл уже открыт программой пользователя %1, чей движок Firebird не делит с этой "
                            "программой блокировки (одновременная запись испортила бы файл); чтобы работать с "
                            "файлом от имени разных пользователей, откройте его через сервер Firebird: "
                            "--database %2"))
        .arg(userName(holder), server);
  return LanguageManager()
      .Get(QStringLiteral("dbHeldByLockFolder"),
           QStringLiteral("файл уже открыт другой программой пользователя %1, у которой папка блокировок Firebird "
                          "не %2 (одновременная запись испортила бы файл); задайте обеим программам одну папку "
                          "FIREBIRD_LOCK или откройте файл через сервер Firebird: --database %3"))
      .arg(userName(holder), lockFolder, server);
}

struct stat folderIdentity(const QString &lockFolder) {
  struct stat folder {};
  const QByteArray name = QFile::encodeName(lockFolder);
  // The engine makes its folder on first use; it must exist before then to be told apart.
  if (stat(name.constData(), &folder) != 0 && !(QDir().mkpath(lockFolder) && stat(name.constData(), &folder) == 0))
    throw DatabaseError(UnusableLockFolderText(lockFolder));
  return folder;
}

// Closing the descriptor drops every lock taken on it, so the failures need no unlocking.
void takeSlot(int fd, off_t own, const QString &path, const QString &lockFolder) {
  if (!lockRange(fd, F_OFD_SETLKW, F_WRLCK, kGate, 1))
    throw lockFailure(errno);
  off_t holder = heldSlot(fd, kFirstSlot, own - kFirstSlot);
  if (holder < 0)
    holder = heldSlot(fd, own + 1, kSlotsEnd - own - 1);
  if (holder >= 0)
    throw DatabaseError(refusalText(path, userOfSlot(holder), lockFolder));
  if (!lockRange(fd, F_OFD_SETLK, F_RDLCK, own, 1))
    throw lockFailure(errno);
  lockRange(fd, F_OFD_SETLK, F_UNLCK, kGate, 1);
}

} // namespace

DatabaseFileGuard::DatabaseFileGuard(const QString &path, const QString &lockFolder) {
  const off_t own = slotOf(getuid(), tableOf(folderIdentity(lockFolder)));
  m_fd = open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
  if (m_fd < 0)
    return;
  try {
    takeSlot(m_fd, own, path, lockFolder);
  } catch (...) {
    close(m_fd);
    throw;
  }
}

DatabaseFileGuard::~DatabaseFileGuard() {
  if (m_fd >= 0)
    close(m_fd);
}
