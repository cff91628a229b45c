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

// The file name of the default database.
inline constexpr const char *kDefaultDatabaseFile = "PLINT.HDB";

// The default database: beside the program when that folder is writable or already holds the file
// (a portable copy), otherwise in the user's data folder, which an installed program cannot write
// beside itself.
QString DefaultDatabasePath(const QString &programFolder, bool programFolderWritable, const QString &dataFolder);

// The user's data folder of the programs ($XDG_DATA_HOME/zrv2, by default ~/.local/share/zrv2).
QString UserDataFolder();

// Settings from the environment, with `path` when it is not empty, else the default database.
DatabaseSettings DatabaseSettingsFor(const QString &path = {});

// True when the path names a database on a Firebird server rather than a local file.
bool IsServerPath(const QString &path);
