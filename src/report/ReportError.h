#pragma once
// The exception every report failure is raised as: a template that cannot be read, a field that
// no dataset declares, a file that cannot be written.

#include <QString>
#include <stdexcept>

class ReportError : public std::runtime_error {
public:
  explicit ReportError(const QString &message)
      : std::runtime_error(message.toStdString()), m_message(message) {}
  const QString &message() const { return m_message; }

private:
  QString m_message;
};
