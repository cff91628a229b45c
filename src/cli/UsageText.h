#pragma once
// Help and usage prose laid out in lines, so that a text of any language and length keeps to the
// columns of the help beside it.

#include <QString>
#include <vector>

// Appends `text` word by word to `out`, going on from the last line of `out`; a word that would
// pass column `width` starts a new line of `indent` blanks. Ends with a line break.
void AppendWrapped(QString &out, const QString &text, int indent, int width);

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
