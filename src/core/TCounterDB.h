#pragma once
// The one door to the database. Callers compose complete statements; each runs in its own short
// transaction, committed at once, unless a batch is open. Every failure is raised as
// DatabaseError with the server's message. Not safe for concurrent use.

#include "SelectCursor.h"
#include "TIBSQL.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVariantList>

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
  // Opens a cursor on the first row; it stays owned by the database until StopQuery. A failure,
  // also of the first row's fetch, leaves no cursor and nothing to stop.
  virtual TIBSQL *SelectIBQuery(const QString &query) = 0;
  // Commits and frees the cursor of the last select.
  virtual void StopQuery() = 0;
  // SelectIBQuery and SelectPrepared with a cursor that closes itself.
  [[nodiscard]] SelectCursor Select(const QString &query) { return {*this, SelectIBQuery(query)}; }
  [[nodiscard]] SelectCursor Select(const QString &query, const QVariantList &values) {
    return {*this, SelectPrepared(query, values)};
  }

  // A statement with "?" parameters run with `values` bound in order. Inside a batch it is
  // prepared once and reused; outside one it is prepared for its own transaction.
  virtual void UpdatePrepared(const QString &query, const QVariantList &values) = 0;
  // As SelectIBQuery, for a statement with "?" parameters prepared as UpdatePrepared's.
  virtual TIBSQL *SelectPrepared(const QString &query, const QVariantList &values) = 0;

  // From BeginBatch to CommitBatch every statement joins one open transaction. A statement that
  // fails is undone alone and the batch goes on; all of the batch is lost when the program dies
  // before CommitBatch. Batches do not nest.
  virtual void BeginBatch() = 0;
  virtual void CommitBatch() = 0;
  virtual bool InBatch() const = 0;
};
