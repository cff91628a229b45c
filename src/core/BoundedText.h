#pragma once
// A short text of at most N characters, as the meter record keeps its serial number, port name,
// telephone number and IP address. A longer text is cut to N characters when it is stored.

#include <QString>

template <int N> class BoundedText {
public:
  BoundedText() = default;
  BoundedText(const QString &text) : m_text(text.left(N)) {}
  BoundedText(const char *text) : m_text(QString::fromUtf8(text).left(N)) {}
  BoundedText &operator=(const QString &text) {
    m_text = text.left(N);
    return *this;
  }

  static constexpr int capacity() { return N; }
  const QString &text() const { return m_text; }
  operator const QString &() const { return m_text; }
  bool isEmpty() const { return m_text.isEmpty(); }
  int length() const { return int(m_text.length()); }
  bool operator==(const BoundedText &other) const = default;

private:
  QString m_text;
};
