#pragma once

#include <QString>

// The folder that holds the language files, the report templates and the database script: the
// program's own folder when they sit beside it (a build tree), else ../share/zrv2 next to the
// program's bin folder (an installed tree). Without an application object, the current folder.
QString ProgramDataDir();
