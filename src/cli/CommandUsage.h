#pragma once
// The usage line a command prints when its arguments are refused: the word in the interface
// language, the synopsis (command words, options and placeholders) as typed.

#include <QString>

// "usage: zrv2cli <synopsis>"; the synopsis may run over several lines.
QString CommandUsage(const char *synopsis);
