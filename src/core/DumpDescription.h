#pragma once
// The description a stored dump carries (BIGDATA.ALLINFO). It is stored as one Russian sentence,
// whatever the language then, so that every later language can read it back and show its own.

#include <QDateTime>
#include <QString>

// The sentence stored with a dump of the named collector, read at `when`; `incomplete` when the
// dump lacks its end.
QString StoredDumpDescription(const QString &collectorName, const QDateTime &when, bool incomplete);

// A stored description in the language in use; one this program did not write is shown as stored.
QString ShownDumpDescription(const QString &stored);
