#pragma once
// The help file beside the program, opened with the desktop's viewer for it.

#include <QString>

// Path of MeterHelp.chm in the program's folder.
QString HelpFilePath();

// Asks the desktop to open the help file; nothing is checked or reported.
void ShowHelp();
