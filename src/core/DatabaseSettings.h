#pragma once
// Where the database is and whom we connect as. The user name and password are settings: the
// environment variables ZRV2_DB_USER and ZRV2_DB_PASSWORD override the defaults, and neither is
// ever written to the log.

#include <QString>

struct DatabaseSettings {
  QString path; // a file path (embedded engine) or host:/path (a Firebird server)
  QString user;
  QString password;
};

// The file name of the default database.
inline constexpr const char *kDefaultDatabaseFile = "PLINT.HDB";

// The default database: beside the program when that folder already holds the file (a portable
// copy) or is a build tree (it holds the language folder, which an install keeps in share/zrv2);
// otherwise in the user's data folder. An installed program never writes beside itself, even when
// its owner could: a database in bin/ would lock out every other user and outlive the package.
QString DefaultDatabasePath(const QString &programFolder, const QString &dataFolder);

// The user's data folder of the programs ($XDG_DATA_HOME/zrv2, by default ~/.local/share/zrv2).
QString UserDataFolder();

// Settings from the environment, with `path` when it is not empty, else the default database.
DatabaseSettings DatabaseSettingsFor(const QString &path = {});

// True when the path names a database on a Firebird server rather than a local file.
bool IsServerPath(const QString &path);
