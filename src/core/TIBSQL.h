#pragma once
// A forward-only cursor over the rows of one select. A null value reads as 0, an empty text or
// the zero date-time, so callers never test for null.

#include <QByteArray>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <cstdint>
#include <optional>

// The "zero" date-time (day 0 of the date-time scale, 1899-12-30 00:00) that a null reads as.
QDateTime ZeroDateTime();

class TIBSQL;

// One column of the current row.
class TIBField {
public:
  TIBField(const TIBSQL &cursor, int index) : m_cursor(cursor), m_index(index) {}
  int16_t AsShort() const;
  int32_t AsInteger() const;
  int64_t AsInt64() const;
  double AsDouble() const;
  QString AsString() const;
  QString AsTrimString() const;
  // Meter time stamps carry no zone: the value comes back in Qt::UTC as a plain container of the
  // stored date and time, never shifted by a local-time conversion.
  QDateTime AsDateTime() const;
  QByteArray AsBytes() const;
  bool IsNull() const;

private:
  QVariant value() const;
  const TIBSQL &m_cursor;
  int m_index;
};

class TIBSQL {
public:
  explicit TIBSQL(QSqlQuery &&query);
  // Runs over a prepared statement that stays its owner's, to be run again after this cursor (the
  // driver closes the cursor when it runs the statement again).
  explicit TIBSQL(QSqlQuery &prepared);
  TIBSQL(const TIBSQL &) = delete;
  TIBSQL &operator=(const TIBSQL &) = delete;

  bool Eof() const { return m_eof; }
  // Raises DatabaseError with the server's message when the row cannot be fetched (a value the
  // server cannot compute, a connection lost): a fetch error never reads as the end of the rows.
  void Next();
  // The column of that name; raises DatabaseError when the select has no such column.
  TIBField FieldByName(const QString &name) const;
  // Position of the column, -1 when the select did not name it.
  int FieldIndex(const QString &name) const;
  TIBField Field(int index) const { return TIBField(*this, index); }
  int FieldCount() const;

private:
  friend class TIBField;
  void fetch();

  std::optional<QSqlQuery> m_owned;
  QSqlQuery &m_query;
  // The driver builds every column's description anew on each record() call: taken once per run.
  QSqlRecord m_record;
  bool m_eof = true;
};
