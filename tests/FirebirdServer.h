#pragma once
// A Firebird server of the test's own on a free loopback port: the server program unpacked from
// its Debian package (scripts/fetch-firebird-server, never installed) over the installed engine and
// plugins, with a security database of its own whose SYSDBA has a random password. The server is
// stopped when the object goes, whatever the test's outcome.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace test {

class FirebirdServer {
public:
  FirebirdServer() = default;
  ~FirebirdServer();
  FirebirdServer(const FirebirdServer &) = delete;
  FirebirdServer &operator=(const FirebirdServer &) = delete;

  // The unpacked server program, fetched on first use into the user's cache folder; empty, with
  // `whyNot` set, when the package cannot be had (no network, no package lists, not Debian).
  static QString fetchProgram(QString &whyNot);

  // Makes the server's folder and security database and starts `program`, waiting until it
  // accepts connections; false with `error` set when it does not.
  bool start(const QString &program, QString &error);

  // Ends the server at once, as a crash or a broken network would.
  void kill();

  static QString user() { return QStringLiteral("SYSDBA"); }
  QString password() const { return m_password; }
  // How a client names the database file `fileName` in the server's data folder.
  QString databasePath(const QString &fileName) const;

private:
  QString path(const QString &name) const { return m_root.filePath(name); }
  QProcessEnvironment serverEnvironment() const;
  bool createSecurityDatabase(const QString &packageRoot, QString &error);
  bool waitUntilListening(QString &error);

  QTemporaryDir m_root;
  QProcess m_server;
  quint16 m_port = 0;
  QString m_password;
};

} // namespace test
