#pragma once
// Where the windows keep how the operator arranged them on this computer (the width of the main
// window's tree): $XDG_CONFIG_HOME/zrv2/zrv2reader.conf, usually ~/.config/zrv2/zrv2reader.conf.
// It stays out of the database, which computers with other screens may share.

#include <QString>

// Read at each call, so that a changed XDG_CONFIG_HOME takes effect at once.
QString WindowSettingsPath();
