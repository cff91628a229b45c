#pragma once
// Help and usage prose laid out in lines, so that a text of any language and length keeps to the
// columns of the help beside it.

#include <QString>

// Appends `text` word by word to `out`, going on from the last line of `out`; a word that would
// pass column `width` starts a new line of `indent` blanks. Ends with a line break.
void AppendWrapped(QString &out, const QString &text, int indent, int width);
