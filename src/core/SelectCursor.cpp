#include "SelectCursor.h"

#include "DatabaseError.h"
#include "TCounterDB.h"

#include <exception>
#include <utility>

SelectCursor::SelectCursor(TCounterDB &db, TIBSQL *cursor)
    : m_db(&db), m_cursor(cursor), m_exceptionsAtStart(std::uncaught_exceptions()) {}

SelectCursor::SelectCursor(SelectCursor &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_cursor(std::exchange(other.m_cursor, nullptr)),
      m_exceptionsAtStart(other.m_exceptionsAtStart) {}

SelectCursor &SelectCursor::operator=(SelectCursor &&other) {
  if (this != &other) {
    Close();
    m_db = std::exchange(other.m_db, nullptr);
    m_cursor = std::exchange(other.m_cursor, nullptr);
    m_exceptionsAtStart = other.m_exceptionsAtStart;
  }
  return *this;
}

SelectCursor::~SelectCursor() noexcept(false) {
  if (std::uncaught_exceptions() <= m_exceptionsAtStart) {
    Close();
    return;
  }
  // A second exception now would end the program; the commit of a select that is being
  // abandoned has nothing to say that the first one does not.
  try {
    Close();
  } catch (const DatabaseError &) {
  }
}

void SelectCursor::Close() {
  m_cursor = nullptr;
  if (TCounterDB *db = std::exchange(m_db, nullptr))
    db->StopQuery();
}
