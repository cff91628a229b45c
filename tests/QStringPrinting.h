#pragma once
// Failed comparisons of texts and variants print the texts and the variants' types and values.

#include <QString>
#include <QVariant>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out) {
  *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QVariant &value, std::ostream *out) {
  *out << (value.isValid() ? value.typeName() : "invalid") << "(\"" << value.toString().toStdString() << "\")";
}
