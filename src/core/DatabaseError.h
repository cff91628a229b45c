#pragma once
// The exception every database failure is raised as; it carries the server's message.

#include <QString>
#include <stdexcept>

class DatabaseError : public std::runtime_error {
public:
  explicit DatabaseError(const QString &message)
      : std::runtime_error(message.toStdString()), m_message(message) {}
  const QString &message() const { return m_message; }

private:
  QString m_message;
};
