#pragma once
// Shorthand for every layer: the text of a key in the language in use, with its Russian default
// written as UTF-8 at the place of use.

#include "TLanguageManager.h"

inline QString Lang(const char *key, const char *defaultText) {
  return LanguageManager().Get(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}
