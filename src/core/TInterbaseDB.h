#pragma once
// TCounterDB over QtSql's Firebird driver. A plain path opens the file with the embedded engine,
// guarded against engines of other lock tables; host:/path reaches a Firebird server.

#include "DatabaseSettings.h"
#include "TCounterDB.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <memory>
#include <unordered_map>

class DatabaseFileGuard;

class TInterbaseDB : public TCounterDB {
public:
  // Opens the connection; raises DatabaseError when it cannot.
  explicit TInterbaseDB(const DatabaseSettings &settings);
  ~TInterbaseDB() override;
  TInterbaseDB(const TInterbaseDB &) = delete;
  TInterbaseDB &operator=(const TInterbaseDB &) = delete;

  void UpdateIBQuery(const QString &query) override;
  void UpdateIBQueryParam(const QString &query, QIODevice &param) override;
  void UpdateListQuery(const QStringList &query) override;
  void UpdateAllOrNothing(const QStringList &statements) override;
  TIBSQL *SelectIBQuery(const QString &query) override;
  void StopQuery() override;
  void UpdatePrepared(const QString &query, const QVariantList &values) override;
  TIBSQL *SelectPrepared(const QString &query, const QVariantList &values) override;
  void BeginBatch() override;
  void CommitBatch() override;
  bool InBatch() const override { return m_batch; }

  const QString &databasePath() const { return m_path; }

private:
  QSqlDatabase connection() const;
  void startTransaction();
  void commitTransaction();
  // A statement begins and ends its own transaction unless a batch is open.
  void beginStatement();
  void endStatement();
  // Runs `run` on a fresh statement; false from it is the statement's failure.
  void execute(const std::function<bool(QSqlQuery &)> &run);
  TIBSQL *openCursor(const std::function<bool(QSqlQuery &)> &run);
  // The batch's prepared statement of that text, prepared on first use.
  QSqlQuery &batchStatement(const QString &query);
  static void bind(QSqlQuery &statement, const QVariantList &values);

  QString m_connectionName;
  QString m_path;
  // Held from before the engine attaches until the connection is closed.
  std::unique_ptr<DatabaseFileGuard> m_guard;
  std::unique_ptr<TIBSQL> m_cursor;
  bool m_batch = false;
  // Firebird binds a prepared statement to its transaction: these live as long as the batch.
  std::unordered_map<QString, std::unique_ptr<QSqlQuery>> m_prepared;
};
