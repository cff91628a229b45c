#pragma once

#include <QString>

// True when the program's folder holds its data beside it (the language folder): a build tree. An
// installed tree keeps the data in ../share/zrv2 instead.
bool HoldsProgramData(const QString &programFolder);

// The folder that holds the language files, the report templates and the database script: the
// program's own folder when they sit beside it (a build tree), else ../share/zrv2 next to the
// program's bin folder (an installed tree). Without an application object, the current folder.
QString ProgramDataDir();
