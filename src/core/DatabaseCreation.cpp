#include "DatabaseCreation.h"

#include "SubscriberRows.h"

#include "DatabaseError.h"
#include "FirebirdEnvironment.h"
#include "ProgramDataDir.h"
#include "SqlText.h"
#include "TInterbaseDB.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <ibase.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <unistd.h>

namespace {

QString statusText(const ISC_STATUS *status) {
  QStringList parts;
  char buffer[512];
  const ISC_STATUS *vector = status;
  while (fb_interpret(buffer, sizeof buffer, &vector) > 0)
    parts << QString::fromUtf8(buffer);
  return parts.join(QStringLiteral(". "));
}

// CREATE DATABASE cannot run through an open connection, so it goes straight to the client library.
void createEmptyFile(const DatabaseSettings &settings) {
  const QString statement = QStringLiteral(
                                "CREATE DATABASE %1 USER %2 PASSWORD %3 PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8")
                                .arg(SqlQuote(settings.path), SqlQuote(settings.user), SqlQuote(settings.password));
  const QByteArray text = statement.toUtf8();
  ISC_STATUS_ARRAY status{};
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  if (isc_dsql_execute_immediate(status, &db, &tr, 0, text.constData(), SQL_DIALECT_V6, nullptr))
    throw DatabaseError(ExplainEngineFailure(statusText(status)));
  isc_detach_database(status, &db);
}

} // namespace

QStringList SplitSqlScript(const QString &script) {
  static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
  QStringList statements;
  QString terminator = QStringLiteral(";");
  QString current;
  for (const QString &line : script.split(QLatin1Char('\n'))) {
    const QString trimmed = line.trimmed();
    if (current.trimmed().isEmpty() && (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--"))))
      continue;
    current += line + QLatin1Char('\n');
    const QString body = current.trimmed();
    if (!body.endsWith(terminator))
      continue;
    const QString statement = body.left(body.length() - terminator.length()).trimmed();
    const auto match = setTerm.match(statement);
    if (match.hasMatch())
      terminator = match.captured(1);
    else if (!statement.isEmpty())
      statements << statement;
    current.clear();
  }
  if (!current.trimmed().isEmpty())
    statements << current.trimmed();
  return statements;
}

QString DatabaseScriptPath() {
  return QDir(ProgramDataDir()).filePath(QStringLiteral("create_database.sql"));
}

namespace {

// Runs the script in a freshly made file; raises when a statement fails or a stop is asked for.
void buildDatabase(const DatabaseSettings &settings, const QString &script,
                   const std::function<bool()> &stopRequested) {
  const auto stopped = [&] { return stopRequested && stopRequested(); };
  try {
    createEmptyFile(settings);
    TInterbaseDB db(settings);
    for (const QString &statement : SplitSqlScript(script)) {
      if (stopped())
        throw DatabaseError(QStringLiteral("interrupted"));
      db.UpdateIBQuery(statement);
    }
    // Tables younger than the script come from the steps that add them to older databases.
    EnsureSubscriberTable(db);
  } catch (const DatabaseError &error) {
    // On Ctrl-C the engine shuts its connections down by itself, often before our own handler
    // hears of it; nothing else shuts down a file that only this call knows of.
    if (stopped() || error.message().contains(QLatin1String("shutdown")))
      throw DatabaseError(QStringLiteral("interrupted"));
    throw;
  }
}

// The folder of a running process's program; empty when it cannot be told (it has ended, is a
// zombie, or belongs to another user).
QString programFolder(const QString &process) {
  char target[PATH_MAX];
  const ssize_t length = ::readlink(QFile::encodeName(QStringLiteral("/proc/%1/exe").arg(process)).constData(), target,
                                    sizeof target - 1);
  return length > 0 ? QFileInfo(QFile::decodeName(QByteArray(target, length))).absolutePath() : QString();
}

// Whether the process is alive and one of our programs, which lie side by side; a number taken
// again by another program after ours was killed does not count.
bool isOurRunningProgram(qint64 pid) {
  if (pid <= 0 || pid > INT_MAX || (::kill(pid_t(pid), 0) != 0 && errno != EPERM))
    return false;
  const QString folder = programFolder(QString::number(pid));
  return !folder.isEmpty() && folder == programFolder(QStringLiteral("self"));
}

// A creation killed before it could clean up leaves its working file behind, and nothing else
// ever would remove it; one whose process still runs is being built and stays.
void removeAbandonedBuilds(const QString &folder) {
  static const QRegularExpression building(QStringLiteral("\\.creating-(\\d+)$"));
  const QDir dir(folder);
  for (const QString &name : dir.entryList({QStringLiteral("*.creating-*")}, QDir::Files | QDir::Hidden)) {
    const QRegularExpressionMatch match = building.match(name);
    if (match.hasMatch() && !isOurRunningProgram(match.captured(1).toLongLong()))
      QFile::remove(dir.filePath(name));
  }
}

// The file is built under a name of its own beside the target and takes the target's name only
// when the whole script has run: a creation that fails or is stopped leaves nothing behind that
// would open as a half-made database.
void buildLocalDatabase(const DatabaseSettings &settings, const QString &script,
                        const std::function<bool()> &stopRequested) {
  DatabaseSettings building = settings;
  building.path = settings.path + QStringLiteral(".creating-%1").arg(QCoreApplication::applicationPid());
  QFile::remove(building.path);
  try {
    buildDatabase(building, script, stopRequested);
    if (!QFile::rename(building.path, settings.path))
      throw DatabaseError(QStringLiteral("another file took its name meanwhile and is never overwritten"));
  } catch (const DatabaseError &error) {
    QFile::remove(building.path);
    QString message = error.message();
    throw DatabaseError(message.replace(building.path, settings.path) + QStringLiteral("; no file was created"));
  } catch (...) {
    QFile::remove(building.path);
    throw;
  }
}

} // namespace

void CreateDatabase(const DatabaseSettings &settings, const QString &scriptPath,
                    const std::function<bool()> &stopRequested) {
  const bool local = !IsServerPath(settings.path);
  const auto failure = [&](const QString &what) {
    return DatabaseError(QStringLiteral("cannot create the database %1: %2").arg(settings.path, what));
  };
  if (local && QFileInfo::exists(settings.path))
    throw failure(QStringLiteral("the file already exists and is never overwritten; remove it or choose another path"));
  QFile file(scriptPath);
  if (!file.open(QIODevice::ReadOnly))
    throw failure(QStringLiteral("cannot read the database script %1").arg(scriptPath));
  const QString script = QString::fromUtf8(file.readAll());

  const QString environment = PrepareFirebirdEnvironment();
  if (!environment.isEmpty())
    throw failure(environment);
  // The user's data folder does not exist before the first database is made in it.
  if (local && !QDir().mkpath(QFileInfo(settings.path).absolutePath()))
    throw failure(QStringLiteral("cannot make the folder %1").arg(QFileInfo(settings.path).absolutePath()));
  if (local)
    removeAbandonedBuilds(QFileInfo(settings.path).absolutePath());
  try {
    if (local)
      buildLocalDatabase(settings, script, stopRequested);
    else
      buildDatabase(settings, script, stopRequested);
  } catch (const DatabaseError &error) {
    throw failure(error.message());
  }
}
