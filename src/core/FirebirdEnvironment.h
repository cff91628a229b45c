#pragma once
// The embedded Firebird engine that Debian ships runs in ServerMode Super, which locks a database
// file to one process. The windows and a scheduled zrv2cli must be able to open the same file at
// once, so the program gives the client library a private configuration root with ServerMode
// SuperClassic that points at the system's engine, plugins and messages, and a lock folder of
// each user's own. Engines share a database file safely only through one lock table, so that
// folder is the same for every process of the user, whatever its TMPDIR.

#include <QString>

// The system's Firebird root: the folder holding plugins/libEngine12.so; empty when the engine is
// not installed.
QString SystemFirebirdRoot();

// Prepares the private root and points the client library at it. Must run before the first
// connection; later calls do nothing. Leaves an explicitly set FIREBIRD variable alone.
// Returns an empty text on success, otherwise what went wrong.
QString PrepareFirebirdEnvironment();

// The folder the engine keeps its lock tables in: FIREBIRD_LOCK, else the engine's own default.
QString FirebirdLockFolder();

// What to do when the engine cannot use that folder.
QString UnusableLockFolderText(const QString &folder);

// The engine's message, with what to do when it could not use its lock folder.
QString ExplainEngineFailure(const QString &message);
