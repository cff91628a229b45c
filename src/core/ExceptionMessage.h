#pragma once
// The text an exception gives the event log and the operator.

#include <QString>
#include <exception>

// A message error's own message, what() of any other exception.
QString ExceptionMessage(const std::exception &error);
// The same for whatever was thrown; "unknown error" for what is not an exception.
QString ExceptionMessage(const std::exception_ptr &error);
