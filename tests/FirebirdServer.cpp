/*
 * Sets up a throwaway server in a temporary folder that stands in for the engine's root. start
 * links the installed engine's parts into it, writes the configuration, lets isql create the
 * security database, adds a port and launches the program, then waits for a connection. isql and
 * the server run with the same environment, so both work from this folder. Steps that fail
 * describe the cause in the caller's string, with the program's own output where there is some.
 */
#include "FirebirdServer.h"

#include "FirebirdEnvironment.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>
#include <sys/prctl.h>

namespace test {

namespace {

// Plain WriteOnly empties an existing file; start passes Append to add the port to the
// configuration it wrote earlier. A short write counts as failure.
bool writeFile(const QString &path, const QString &text, QIODevice::OpenMode mode = QIODevice::WriteOnly) {
  QFile file(path);
  const QByteArray bytes = text.toUtf8();
  return file.open(mode) && file.write(bytes) == bytes.size();
}

// An unreadable file gives an empty text, so a missing log simply leaves its place in the error
// message blank.
QString readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Listening on port 0 makes the system pick a free one. The probe closes on return, which lets the
// server bind that port; 0 means that none was had.
quint16 freeLoopbackPort() {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace

// Asks the server to end and allows it 20 seconds before killing it. This runs before the members
// are destroyed, so the process is gone when m_root removes its folder.
FirebirdServer::~FirebirdServer() {
  if (m_server.state() == QProcess::NotRunning)
    return;
  m_server.terminate();
  if (!m_server.waitForFinished(20000)) {
    m_server.kill();
    m_server.waitForFinished();
  }
}

void FirebirdServer::kill() {
  m_server.kill();
  // Waiting here leaves the process in the NotRunning state, so the destructor has nothing more to
  // do. The folder and its databases stay until then.
  m_server.waitForFinished();
}

QString FirebirdServer::fetchProgram(QString &whyNot) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                         QStringLiteral("/zrv2/firebird3.0-server");
  const QString program = folder + QStringLiteral("/usr/sbin/firebird");
  if (QFileInfo(program).isExecutable())
    return program;
  QProcess fetch;
  fetch.setProcessChannelMode(QProcess::MergedChannels);
  fetch.start(QStringLiteral("bash"), {sourceDir() + QStringLiteral("/scripts/fetch-firebird-server"), folder});
  if (!fetch.waitForFinished(120000)) {
    fetch.kill();
    fetch.waitForFinished();
  }
  // Success is judged by the program being there, not by the script's exit code. Otherwise the
  // script's merged output becomes the reason, or QProcess's own error when bash could not be
  // started.
  if (QFileInfo(program).isExecutable())
    return program;
  whyNot = QStringLiteral("the Firebird server package could not be fetched into %1 (%2)")
               .arg(folder, fetch.error() == QProcess::FailedToStart
                                ? fetch.errorString()
                                : QString::fromLocal8Bit(fetch.readAll()).trimmed());
  return {};
}

bool FirebirdServer::start(const QString &program, QString &error) {
  const QString engineRoot = SystemFirebirdRoot();
  if (engineRoot.isEmpty() || !m_root.isValid()) {
    error = QStringLiteral("the Firebird engine is not installed (run scripts/setup)");
    return false;
  }
  // The FIREBIRD variable points the programs at m_root, so the messages, plugins and other parts
  // they look for under the root must be found there; only the configuration and databases are the
  // test's own.
  for (const char *entry : {"firebird.msg", "intl", "plugins", "plugins.conf", "UDF"})
    if (!QFile::link(engineRoot + QLatin1Char('/') + QLatin1String(entry), path(QLatin1String(entry)))) {
      error = QStringLiteral("cannot link %1 into %2").arg(QLatin1String(entry), m_root.path());
      return false;
    }
  // Written in base 16, the number has only digits and the letters a to f, so it needs no escaping
  // inside the quoted SQL text below.
  m_password = QString::number(QRandomGenerator::system()->generate64(), 16);
  // This has to be on disk before createSecurityDatabase runs: isql reads it too, and the
  // security.db alias must name the very file that isql creates.
  const QString configuration = QStringLiteral("SecurityDatabase = security.db\n"
                                               "AuthServer = Srp\n"
                                               "UserManager = Srp\n"
                                               "ServerMode = Super\n");
  const QString databases =
      QStringLiteral("security.db = %1\n{\n  RemoteAccess = false\n}\n").arg(path(QStringLiteral("security3.fdb")));
  if (!QDir(m_root.path()).mkdir(QStringLiteral("lock")) ||
      !writeFile(path(QStringLiteral("firebird.conf")), configuration) ||
      !writeFile(path(QStringLiteral("databases.conf")), databases)) {
    error = QStringLiteral("cannot prepare the server's folder %1").arg(m_root.path());
    return false;
  }
  // The package unpacks usr/sbin/firebird beside usr/share/firebird/3.0/security.sql.
  if (!createSecurityDatabase(QDir::cleanPath(QFileInfo(program).absolutePath() + QStringLiteral("/../..")), error))
    return false;

  // The port is chosen last, so that little time passes before the server takes it.
  m_port = freeLoopbackPort();
  if (m_port == 0 || !writeFile(path(QStringLiteral("firebird.conf")),
                                QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\n").arg(m_port),
                                QIODevice::Append)) {
    error = QStringLiteral("cannot give the server a loopback port in %1").arg(m_root.path());
    return false;
  }

  m_server.setProcessEnvironment(serverEnvironment());
  m_server.setWorkingDirectory(m_root.path());
  m_server.setProcessChannelMode(QProcess::MergedChannels);
  // A test program that dies takes its server with it.
  m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  // The death signal is set in the child just before the program is loaded, so the modifier has to
  // be in place by now. Linux ties that signal to the thread that started the child: this thread
  // must last as long as the server is needed.
  m_server.start(program, {});
  return waitUntilListening(error);
}

QString FirebirdServer::databasePath(const QString &fileName) const {
  return QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(path(fileName));
}

QProcessEnvironment FirebirdServer::serverEnvironment() const {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("FIREBIRD"), m_root.path());
  environment.insert(QStringLiteral("FIREBIRD_LOCK"), path(QStringLiteral("lock")));
  return environment;
}

// The embedded engine, under the server's configuration, makes the security database from the
// package's script and gives SYSDBA the test's password.
bool FirebirdServer::createSecurityDatabase(const QString &packageRoot, QString &error) {
  // packageRoot lies two folders above the program's: for /c/usr/sbin/firebird it is /c, and the
  // script is looked for under /c/usr/share.
  const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
  if (isql.isEmpty()) {
    error = QStringLiteral("isql-fb is not installed (run scripts/setup)");
    return false;
  }
  QProcess process;
  process.setProcessEnvironment(serverEnvironment());
  process.setProcessChannelMode(QProcess::MergedChannels);
  // No password is given, since the embedded engine opens the file without a server. With -bail
  // the first failing statement ends isql with an error code instead of running on to the next.
  process.start(isql, {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"), user()});
  process.write(QStringLiteral("create database '%1';\n"
                               "input '%2';\n"
                               "create user %3 password '%4' using plugin Srp;\n"
                               "commit;\n")
                    .arg(path(QStringLiteral("security3.fdb")),
                         packageRoot + QStringLiteral("/usr/share/firebird/3.0/security.sql"), user(), m_password)
                    .toUtf8());
  // The end of input is what makes isql quit; with the channel left open the wait below would run
  // its full minute.
  process.closeWriteChannel();
  // The exit code means something only after a normal exit, so that is checked first.
  const bool made = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
  if (!made)
    error = QStringLiteral("cannot create the server's security database: ") +
            QString::fromLocal8Bit(process.readAll());
  return made;
}

// Polls the port until the server accepts a connection; gives up when the server ends or the
// deadline passes.
bool FirebirdServer::waitUntilListening(QString &error) {
  const QDeadlineTimer deadline(30000);
  if (m_server.waitForStarted()) {
    // A server that dies early, for instance over its configuration, ends the loop without using
    // up the 30 seconds.
    while (!deadline.hasExpired() && m_server.state() == QProcess::Running) {
      QTcpSocket probe;
      probe.connectToHost(QHostAddress::LocalHost, m_port);
      if (probe.waitForConnected(1000))
        return true;
      m_server.waitForFinished(50); // a pause that ends at once should the server give up
    }
  }
  // Tells apart the three ways to get here: the deadline passed, the program never started, or it
  // started and ended.
  const QString state = m_server.state() == QProcess::Running ? QStringLiteral("still running")
                        : m_server.error() == QProcess::FailedToStart
                            ? m_server.errorString()
                            : QStringLiteral("ended with exit status %1").arg(m_server.exitCode());
  // The log is copied into the message because its folder goes away with this object. The last
  // three texts are filled in by one arg call, so percent signs in the server's output are left as
  // they are.
  error = QStringLiteral("the Firebird server did not accept connections on 127.0.0.1:%1 (%2): %3\n%4")
              .arg(m_port)
              .arg(state, QString::fromLocal8Bit(m_server.readAll()), readFile(path(QStringLiteral("firebird.log"))));
  return false;
}

} // namespace test
