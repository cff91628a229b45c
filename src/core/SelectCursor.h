#pragma once
// The cursor of one select that closes itself: Close, or the end of its scope, does what
// StopQuery does. An exception that leaves the scope first closes it quietly (the exception in
// flight says what went wrong), so no transaction stays open behind it and the next statement
// works. A select held this way is never ended by calling StopQuery directly.

#include "TIBSQL.h"

class TCounterDB;

class SelectCursor {
public:
  SelectCursor(TCounterDB &db, TIBSQL *cursor);
  SelectCursor(SelectCursor &&other) noexcept;
  // Closes the select held so far first.
  SelectCursor &operator=(SelectCursor &&other);
  SelectCursor(const SelectCursor &) = delete;
  SelectCursor &operator=(const SelectCursor &) = delete;
  // Raises the commit's error unless an exception is already on its way.
  ~SelectCursor() noexcept(false);

  TIBSQL *operator->() const { return m_cursor; }
  TIBSQL &operator*() const { return *m_cursor; }
  // Commits and frees the cursor now, before the next statement of the same scope.
  void Close();

private:
  TCounterDB *m_db;
  TIBSQL *m_cursor;
  int m_exceptionsAtStart;
};
