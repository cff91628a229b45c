#pragma once
// The one door to the database. Callers compose complete statements; each runs in its own short
// transaction, committed at once. Every failure is raised as DatabaseError with the server's
// message. Not safe for concurrent use.

#include "TIBSQL.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

class TCounterDB {
public:
  virtual ~TCounterDB() = default;

  // INSERT, UPDATE, DELETE, ALTER.
  virtual void UpdateIBQuery(const QString &query) = 0;
  // As UpdateIBQuery, with the whole content of `param` (from its first byte, whatever its
  // position) bound as a binary blob to the parameter named PARAM.
  virtual void UpdateIBQueryParam(const QString &query, QIODevice &param) = 0;
  // The lines joined by line breaks, run as one statement.
  virtual void UpdateListQuery(const QStringList &query) = 0;
  // The statements in order in one transaction: all of them take effect, or, when one fails,
  // none does and its error is raised.
  virtual void UpdateAllOrNothing(const QStringList &statements) = 0;
  // Opens a cursor on the first row; it stays owned by the database until StopQuery.
  virtual TIBSQL *SelectIBQuery(const QString &query) = 0;
  // Commits and frees the cursor of the last select.
  virtual void StopQuery() = 0;
};
