#include "DatabaseCreation.h"

#include "DatabaseError.h"
#include "FirebirdEnvironment.h"
#include "SqlText.h"
#include "TInterbaseDB.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <ibase.h>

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
    throw DatabaseError(statusText(status));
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
  const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                     : QDir::currentPath();
  return QDir(folder).filePath(QStringLiteral("create_database.sql"));
}

void RunSqlScript(TCounterDB &db, const QString &script) {
  for (const QString &statement : SplitSqlScript(script))
    db.UpdateIBQuery(statement);
}

void CreateDatabase(const DatabaseSettings &settings, const QString &scriptPath) {
  if (!IsServerPath(settings.path) && QFileInfo::exists(settings.path))
    throw DatabaseError(QStringLiteral("%1 already exists; remove it or choose another path").arg(settings.path));
  QFile file(scriptPath);
  if (!file.open(QIODevice::ReadOnly))
    throw DatabaseError(QStringLiteral("cannot read the database script %1").arg(scriptPath));
  const QString script = QString::fromUtf8(file.readAll());

  const QString environment = PrepareFirebirdEnvironment();
  if (!environment.isEmpty())
    throw DatabaseError(environment);
  createEmptyFile(settings);
  TInterbaseDB db(settings);
  RunSqlScript(db, script);
}
