#pragma once
// Help and usage prose laid out in lines, so that a text of any language and length keeps to the
// columns of the help beside it.

#include "WrappedText.h"

#include <QString>
#include <vector>

// "usage:" in the interface language.
QString UsageWord();

// One form of a command in its usage: the command line as typed, and a remark on it or nothing.
struct UsageForm {
  const char *synopsis;
  QString remark;
};

// The forms a line each, the first after "usage:" and the others under it; a remark follows its
// form after three blanks and wraps under itself.
QString UsageText(const std::vector<UsageForm> &forms);

// A key a set command or the options take, with the values it accepts in words.
struct KeyValues {
  QString key;
  QString values;
};

// One key a line, "  KEY=" and its values after it, wrapped under themselves; `heading` first.
QString KeyValuesText(const QString &heading, const std::vector<KeyValues> &keys);
