#include "SerialNumber.h"

#include <algorithm>

namespace {

bool decimalDigits(const QString &text) {
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Digits without leading zeros; compared as texts, so numbers of any length stay exact.
QString withoutLeadingZeros(const QString &digits) {
  qsizetype first = 0;
  while (first + 1 < digits.size() && digits[first] == u'0')
    ++first;
  return digits.mid(first);
}

} // namespace

bool SameSerialNumber(const QString &a, const QString &b) {
  const QString left = a.trimmed();
  const QString right = b.trimmed();
  if (decimalDigits(left) && decimalDigits(right))
    return withoutLeadingZeros(left) == withoutLeadingZeros(right);
  return left == right;
}
