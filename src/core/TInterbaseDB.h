#pragma once
// TCounterDB over QtSql's Firebird driver. A plain path opens the file with the embedded engine;
// host:/path reaches a Firebird server.

#include "DatabaseSettings.h"
#include "TCounterDB.h"

#include <QSqlDatabase>
#include <memory>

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

  const QString &databasePath() const { return m_path; }

private:
  QSqlDatabase connection() const;
  void startTransaction();
  void commitTransaction();
  void execute(const QString &query, const QByteArray *blob);

  QString m_connectionName;
  QString m_path;
  std::unique_ptr<TIBSQL> m_cursor;
};
