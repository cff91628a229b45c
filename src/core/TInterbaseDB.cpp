#include "TInterbaseDB.h"

#include "DatabaseError.h"
#include "FirebirdEnvironment.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

namespace {
QString errorText(const QSqlError &error) {
  QString text = error.databaseText().trimmed();
  if (text.isEmpty())
    text = error.text().trimmed();
  return text;
}

// Another transaction changed the same row first. Our transactions wait for it to end, so a fresh
// transaction started after it sees its change and normally succeeds at once.
bool isUpdateConflict(const QSqlError &error) {
  return error.nativeErrorCode() == QLatin1String("-913") ||
         error.databaseText().contains(QLatin1String("update conflicts with concurrent update"));
}

constexpr int kConflictAttempts = 5;
} // namespace

TInterbaseDB::TInterbaseDB(const DatabaseSettings &settings) : m_path(settings.path) {
  const QString environment = PrepareFirebirdEnvironment();
  if (!environment.isEmpty())
    throw DatabaseError(environment);
  if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")))
    throw DatabaseError(QStringLiteral("the Firebird driver of Qt is not installed (run scripts/setup)"));

  static QAtomicInt counter;
  m_connectionName = QStringLiteral("zrv2-%1").arg(counter.fetchAndAddRelaxed(1));
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connectionName);
  db.setDatabaseName(settings.path);
  db.setUserName(settings.user);
  db.setPassword(settings.password);
  if (!db.open()) {
    const QString message = ExplainEngineFailure(errorText(db.lastError()));
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    throw DatabaseError(message);
  }
}

TInterbaseDB::~TInterbaseDB() {
  m_cursor.reset();
  {
    QSqlDatabase db = connection();
    if (db.isOpen()) {
      db.rollback();
      db.close();
    }
  }
  QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase TInterbaseDB::connection() const {
  return QSqlDatabase::database(m_connectionName, false);
}

void TInterbaseDB::startTransaction() {
  QSqlDatabase db = connection();
  if (!db.transaction())
    throw DatabaseError(errorText(db.lastError()));
}

void TInterbaseDB::commitTransaction() {
  QSqlDatabase db = connection();
  if (!db.commit()) {
    const QString message = errorText(db.lastError());
    db.rollback();
    throw DatabaseError(message);
  }
}

void TInterbaseDB::execute(const QString &query, const QByteArray *blob) {
  if (m_cursor)
    throw DatabaseError(QStringLiteral("Transaction is active"));
  for (int attempt = 1;; ++attempt) {
    startTransaction();
    QSqlError failure;
    {
      QSqlQuery statement(connection());
      bool ok;
      if (blob) {
        ok = statement.prepare(query);
        if (ok) {
          statement.bindValue(QStringLiteral(":PARAM"), *blob);
          ok = statement.exec();
        }
      } else {
        ok = statement.exec(query);
      }
      if (!ok)
        failure = statement.lastError();
    }
    // The transaction ends whether or not the statement succeeded, so the next one starts clean.
    commitTransaction();
    if (!failure.isValid())
      return;
    // Each statement is a transaction of its own, so running it again is the same change.
    if (!isUpdateConflict(failure) || attempt == kConflictAttempts)
      throw DatabaseError(errorText(failure));
  }
}

void TInterbaseDB::UpdateIBQuery(const QString &query) {
  execute(query, nullptr);
}

void TInterbaseDB::UpdateIBQueryParam(const QString &query, QIODevice &param) {
  QByteArray content;
  if (param.isSequential()) {
    content = param.readAll();
  } else {
    const qint64 position = param.pos();
    param.seek(0);
    content = param.readAll();
    param.seek(position);
  }
  execute(query, &content);
}

void TInterbaseDB::UpdateListQuery(const QStringList &query) {
  execute(query.join(QLatin1Char('\n')), nullptr);
}

void TInterbaseDB::UpdateAllOrNothing(const QStringList &statements) {
  if (m_cursor)
    throw DatabaseError(QStringLiteral("Transaction is active"));
  for (int attempt = 1;; ++attempt) {
    startTransaction();
    QSqlError failure;
    {
      QSqlQuery statement(connection());
      for (const QString &query : statements)
        if (!statement.exec(query)) {
          failure = statement.lastError();
          break;
        }
    }
    if (!failure.isValid()) {
      commitTransaction();
      return;
    }
    connection().rollback();
    // Nothing of the failed attempt stays, so running the whole list again is the same change.
    if (!isUpdateConflict(failure) || attempt == kConflictAttempts)
      throw DatabaseError(errorText(failure));
  }
}

TIBSQL *TInterbaseDB::SelectIBQuery(const QString &query) {
  if (m_cursor)
    throw DatabaseError(QStringLiteral("Transaction is active"));
  startTransaction();
  QSqlQuery select(connection());
  select.setForwardOnly(true);
  if (!select.exec(query)) {
    const QString message = errorText(select.lastError());
    select = QSqlQuery();
    commitTransaction();
    throw DatabaseError(message);
  }
  m_cursor = std::make_unique<TIBSQL>(std::move(select));
  return m_cursor.get();
}

void TInterbaseDB::StopQuery() {
  if (!m_cursor)
    return;
  m_cursor.reset();
  commitTransaction();
}
