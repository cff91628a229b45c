/*
 * Turns a caught exception into text; the pointer form rethrows it to recover its type, then hands
 * it to the reference form.
 */
#include "ExceptionMessage.h"

#include "MessageError.h"

QString ExceptionMessage(const std::exception &error) {
  if (const auto *withMessage = dynamic_cast<const MessageError *>(&error))
    return withMessage->message();
  return QString::fromUtf8(error.what());
}

QString ExceptionMessage(const std::exception_ptr &error) {
  try {
    // The pointer must not be null, as rethrow_exception requires.
    std::rethrow_exception(error);
  } catch (const std::exception &e) {
    return ExceptionMessage(e);
  } catch (...) {
  }
  return QStringLiteral("unknown error");
}
