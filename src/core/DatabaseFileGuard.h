#pragma once
// Two embedded engines that keep their lock tables apart do not see each other's page locks and
// caches: writing one database file at once, they overwrite each other's pages. The guard keeps a
// file from being open under two lock tables at the same time.
//
// It locks bytes of the database file itself far beyond any database's end, with
// open-file-description locks: they belong to the guard's own descriptor, so the engine closing
// its descriptors of the file does not drop them, and they never meet the engine's own whole-file
// flock(). Each holder keeps a shared lock on the byte of its lock table (its user and lock folder
// in the offset); a newcomer, under a short exclusive lock on a gate byte so that looking and
// taking are one step, looks for a lock on any other table's byte and is refused when it finds one.

#include <QString>

class DatabaseFileGuard {
public:
  // Guards the file at `path` for the engine whose lock tables live in `lockFolder`. Raises
  // DatabaseError naming the user whose engine has the file open under another lock table. Guards
  // nothing when this user cannot open the file for writing: the engine then reports the missing
  // file, or opens it read-only and never writes it.
  DatabaseFileGuard(const QString &path, const QString &lockFolder);
  ~DatabaseFileGuard();
  DatabaseFileGuard(const DatabaseFileGuard &) = delete;
  DatabaseFileGuard &operator=(const DatabaseFileGuard &) = delete;

private:
  int m_fd = -1;
};
