/*
 * Runs SQL on one Firebird connection through Qt and gives each statement its own transaction
 * unless a batch is open. Updates outside a batch repeat when they lose a row conflict; a select
 * leaves its cursor in m_cursor, and its transaction stays open until StopQuery. BeginBatch and
 * CommitBatch put many statements into one transaction, in which UpdatePrepared and SelectPrepared
 * reuse statements cached by their text. While a cursor is open further statements are refused
 * with DatabaseError, so a caller must stop one select before running the next statement.
 */
#include "TInterbaseDB.h"

#include "DatabaseError.h"
#include "DatabaseFileGuard.h"
#include "FirebirdEnvironment.h"
#include "ServerMessage.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>

namespace {
// Another transaction changed the same row first. Our transactions wait for it to end, so a fresh
// transaction started after it sees its change and normally succeeds at once.
bool isUpdateConflict(const QSqlError &error) {
  // Either sign is enough: the native code, or the message text when the code is a different one.
  return error.nativeErrorCode() == QLatin1String("-913") ||
         error.databaseText().contains(QLatin1String("update conflicts with concurrent update"));
}

// Counts the first run too: a conflict is retried at most four times, and the fifth one reaches
// the caller.
constexpr int kConflictAttempts = 5;
} // namespace

TInterbaseDB::TInterbaseDB(const DatabaseSettings &settings) : m_path(settings.path) {
  const QString environment = PrepareFirebirdEnvironment();
  if (!environment.isEmpty())
    throw DatabaseError(environment);
  if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")))
    throw DatabaseError(QStringLiteral("the Firebird driver of Qt is not installed (run scripts/setup)"));
  // The guard is taken before the engine opens the file; a server path has no local file to guard.
  if (!IsServerPath(settings.path))
    m_guard = std::make_unique<DatabaseFileGuard>(settings.path, FirebirdLockFolder());

  // Qt keeps connections by name, and adding a name twice replaces the first one, so each object
  // takes its own: zrv2-0, zrv2-1 and so on.
  static QAtomicInt counter;
  m_connectionName = QStringLiteral("zrv2-%1").arg(counter.fetchAndAddRelaxed(1));
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connectionName);
  db.setDatabaseName(settings.path);
  db.setUserName(settings.user);
  db.setPassword(settings.password);
  if (!db.open()) {
    const QString message = ExplainEngineFailure(ServerMessage(db.lastError()));
    // The destructor does not run when a constructor throws, so the connection is removed here.
    // The handle is emptied first because removeDatabase expects no handle in use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    throw DatabaseError(message);
  }
}

// Queries go before the connection they run on, and a batch still open is rolled back, not
// committed. The inner block drops the local handle before removeDatabase; m_guard is released
// after this body, when the connection is closed.
TInterbaseDB::~TInterbaseDB() {
  m_cursor.reset();
  m_prepared.clear();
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
  // The false keeps Qt from reopening a closed connection as a side effect of the lookup.
  return QSqlDatabase::database(m_connectionName, false);
}

void TInterbaseDB::startTransaction() {
  QSqlDatabase db = connection();
  if (!db.transaction())
    throw DatabaseError(ServerMessage(db.lastError()));
}

void TInterbaseDB::commitTransaction() {
  QSqlDatabase db = connection();
  if (!db.commit()) {
    // Read before the rollback, which may replace the connection's last error.
    const QString message = ServerMessage(db.lastError());
    db.rollback();
    throw DatabaseError(message);
  }
}

void TInterbaseDB::beginStatement() {
  if (m_cursor)
    throw DatabaseError(QStringLiteral("Transaction is active"));
  if (!m_batch)
    startTransaction();
}

void TInterbaseDB::endStatement() {
  if (!m_batch)
    commitTransaction();
}

// Binds by position: values[0] goes to the first placeholder.
void TInterbaseDB::bind(QSqlQuery &statement, const QVariantList &values) {
  for (int k = 0; k < values.size(); ++k)
    statement.bindValue(k, values[k]);
}

// Example: conflicts in attempts 1 and 2 and success in attempt 3 return normally. A failed commit
// throws out of endStatement and is not repeated.
void TInterbaseDB::execute(const std::function<bool(QSqlQuery &)> &run) {
  for (int attempt = 1;; ++attempt) {
    beginStatement();
    QSqlError failure;
    {
      QSqlQuery statement(connection());
      if (!run(statement))
        failure = statement.lastError();
    }
    // The transaction ends whether or not the statement succeeded, so the next one starts clean.
    endStatement();
    if (!failure.isValid())
      return;
    // Each statement is a transaction of its own, so running it again is the same change; inside a
    // batch the earlier statements would not run again with it.
    if (m_batch || !isUpdateConflict(failure) || attempt == kConflictAttempts)
      throw DatabaseError(ServerMessage(failure));
  }
}

// On success the transaction stays open for the cursor, and StopQuery ends it. The returned
// pointer belongs to m_cursor and dies with it.
TIBSQL *TInterbaseDB::openCursor(const std::function<bool(QSqlQuery &)> &run) {
  beginStatement();
  QSqlQuery select(connection());
  select.setForwardOnly(true);
  if (!run(select)) {
    const QString message = ServerMessage(select.lastError());
    // Releases the failed statement before its transaction is committed.
    select = QSqlQuery();
    endStatement();
    throw DatabaseError(message);
  }
  try {
    m_cursor = std::make_unique<TIBSQL>(std::move(select));
  } catch (const DatabaseError &) {
    // The first row failed to come: to the caller the select failed, and it holds no cursor.
    endStatement();
    throw;
  }
  return m_cursor.get();
}

// The key is the exact SQL text, so a differing blank makes another entry. A statement that fails
// to prepare is not cached.
QSqlQuery &TInterbaseDB::batchStatement(const QString &query) {
  if (m_cursor)
    throw DatabaseError(QStringLiteral("Transaction is active"));
  if (const auto found = m_prepared.find(query); found != m_prepared.end())
    return *found->second;
  auto statement = std::make_unique<QSqlQuery>(connection());
  statement->setForwardOnly(true);
  if (!statement->prepare(query))
    throw DatabaseError(ServerMessage(statement->lastError()));
  return *m_prepared.emplace(query, std::move(statement)).first->second;
}

void TInterbaseDB::UpdateIBQuery(const QString &query) {
  execute([&](QSqlQuery &statement) { return statement.exec(query); });
}

void TInterbaseDB::UpdateIBQueryParam(const QString &query, QIODevice &param) {
  // Read once, before execute, so that a repeated attempt binds the same bytes. A seekable device
  // is read from its start and then put back at its old position.
  QByteArray content;
  if (param.isSequential()) {
    content = param.readAll();
  } else {
    const qint64 position = param.pos();
    param.seek(0);
    content = param.readAll();
    param.seek(position);
  }
  execute([&](QSqlQuery &statement) {
    if (!statement.prepare(query))
      return false;
    statement.bindValue(QStringLiteral(":PARAM"), content);
    return statement.exec();
  });
}

void TInterbaseDB::UpdateListQuery(const QStringList &query) {
  UpdateIBQuery(query.join(QLatin1Char('\n')));
}

void TInterbaseDB::UpdatePrepared(const QString &query, const QVariantList &values) {
  if (!m_batch) {
    execute([&](QSqlQuery &statement) {
      if (!statement.prepare(query))
        return false;
      bind(statement, values);
      return statement.exec();
    });
    return;
  }
  // In a batch a failure is thrown without a retry and leaves the batch open.
  QSqlQuery &statement = batchStatement(query);
  bind(statement, values);
  if (!statement.exec())
    throw DatabaseError(ServerMessage(statement.lastError()));
}

void TInterbaseDB::UpdateAllOrNothing(const QStringList &statements) {
  if (m_cursor)
    throw DatabaseError(QStringLiteral("Transaction is active"));
  if (m_batch) {
    // Inside the batch's transaction a savepoint undoes the list alone.
    QSqlQuery statement(connection());
    statement.exec(QStringLiteral("SAVEPOINT ALL_OR_NOTHING"));
    for (const QString &query : statements)
      if (!statement.exec(query)) {
        const QString message = ServerMessage(statement.lastError());
        statement.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ALL_OR_NOTHING"));
        throw DatabaseError(message);
      }
    statement.exec(QStringLiteral("RELEASE SAVEPOINT ALL_OR_NOTHING"));
    return;
  }
  // Outside a batch the list is one transaction: the first failure stops it and rolls everything
  // back, and a conflict starts it again from the first statement.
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
      throw DatabaseError(ServerMessage(failure));
  }
}

TIBSQL *TInterbaseDB::SelectIBQuery(const QString &query) {
  return openCursor([&](QSqlQuery &select) { return select.exec(query); });
}

TIBSQL *TInterbaseDB::SelectPrepared(const QString &query, const QVariantList &values) {
  if (!m_batch)
    return openCursor([&](QSqlQuery &select) {
      if (!select.prepare(query))
        return false;
      bind(select, values);
      return select.exec();
    });
  QSqlQuery &statement = batchStatement(query);
  bind(statement, values);
  if (!statement.exec()) {
    const QString message = ServerMessage(statement.lastError());
    // The statement stays in the cache, so it is finished here to be ready for its next use.
    statement.finish();
    throw DatabaseError(message);
  }
  try {
    m_cursor = std::make_unique<TIBSQL>(statement);
  } catch (const DatabaseError &) {
    statement.finish();
    throw;
  }
  return m_cursor.get();
}

void TInterbaseDB::StopQuery() {
  if (!m_cursor)
    return;
  // The cursor goes before the commit. Inside a batch endStatement does nothing and the
  // transaction goes on.
  m_cursor.reset();
  endStatement();
}

void TInterbaseDB::BeginBatch() {
  if (m_batch || m_cursor)
    throw DatabaseError(QStringLiteral("Transaction is active"));
  startTransaction();
  // Set only after the start succeeded, so a failed start leaves no batch open.
  m_batch = true;
}

void TInterbaseDB::CommitBatch() {
  if (!m_batch)
    return;
  if (m_cursor)
    throw DatabaseError(QStringLiteral("Transaction is active"));
  // Cached statements must not outlive their transaction. The flag is cleared before the commit,
  // so when the commit fails and rolls back, the batch is over and a new one can begin.
  m_prepared.clear();
  m_batch = false;
  commitTransaction();
}
