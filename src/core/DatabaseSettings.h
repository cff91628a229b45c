#pragma once
// Where the database is and whom we connect as. The user name and password are settings: the
// environment variables ZRV2_DB_USER and ZRV2_DB_PASSWORD override the defaults, and neither is
// ever written to the log.

#include <QString>

struct DatabaseSettings {
  QString path;      // a file path (embedded engine) or host:/path (a Firebird server)
  QString user;
  QString password;
};

// The file name of the database in the program's folder.
inline constexpr const char *kDefaultDatabaseFile = "PLINT.HDB";

// Settings from the environment, with `path` when it is not empty, else the default file in the
// program's folder.
DatabaseSettings DatabaseSettingsFor(const QString &path = {});

// True when the path names a database on a Firebird server rather than a local file.
bool IsServerPath(const QString &path);
