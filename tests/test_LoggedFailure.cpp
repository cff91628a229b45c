/*
 * Checks how a caught failure becomes text for the log. ExceptionMessage turns an exception
 * pointer into a message, and LoggedFailure runs an action, logs such a message if it throws and
 * hands it back.
 */
#include "DatabaseError.h"
#include "ExceptionMessage.h"
#include "LoggedFailure.h"
#include "RecordStore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Text outside ASCII shows up any loss in the conversion to and from std::string.
const QString Cyrillic = QStringLiteral("нет соединения с сервером «база»");

// Wrapping each error in an exception_ptr lets unrelated types share one table, even a plain int.
template <class Error> std::exception_ptr raised(const Error &error) {
  return std::make_exception_ptr(error);
}

TEST(ExceptionMessage, GivesEachKindOfErrorItsOwnText) {
  const struct {
    const char *kind;
    std::exception_ptr error;
    QString message;
  } cases[] = {
      {"database", raised(DatabaseError(Cyrillic)), Cyrillic},
      {"store", raised(StoreError(Cyrillic)), Cyrillic},
      {"standard", raised(std::runtime_error(Cyrillic.toStdString())), Cyrillic},
      {"no exception", raised(42), QStringLiteral("unknown error")},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ExceptionMessage(c.error), c.message) << c.kind;
}

TEST(LoggedFailure, LogsAndReturnsTheMessageOfAFailureOnly) {
  test::LogCapture log;
  EXPECT_EQ(LoggedFailure([] {}), std::nullopt);
  EXPECT_EQ(LoggedFailure([] { throw DatabaseError(Cyrillic); }), Cyrillic);
  // A single line shows that the action that succeeded logged nothing.
  EXPECT_EQ(log.lines(), QStringList{Cyrillic});
}

} // namespace
