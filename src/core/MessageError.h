#pragma once
// The exception that carries a message written for the operator; what() holds the same text as
// UTF-8. Each layer raises its own kind of it, so that a caller can tell a database failure from
// the others.

#include <QString>
#include <stdexcept>

class MessageError : public std::runtime_error {
public:
  explicit MessageError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
  const QString &message() const { return m_message; }

private:
  QString m_message;
};
