#pragma once
// Prose laid out in lines of a fixed width, for help texts of any language.

#include <QString>

// Appends `text` word by word to `out`, going on from the last line of `out`; a word that would
// pass column `width` starts a new line of `indent` blanks. Ends with a line break.
void AppendWrapped(QString &out, const QString &text, int indent, int width);
