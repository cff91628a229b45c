#pragma once
// The command line as zrv2cli reads it before a command sees it, in the GNU manner that scripts
// expect: "--format=json" is "--format json", and the global --database may stand after the
// command word too.

#include <QString>
#include <QStringList>

// Splits every "--option=value" into "--option" and "value".
QStringList SplitOptionValues(const QStringList &args);

// Takes every "--database PATH" out of `args` (the last one counts) into `path`; false when the
// last of them has no path after it.
bool TakeDatabaseOption(QStringList &args, QString &path);
