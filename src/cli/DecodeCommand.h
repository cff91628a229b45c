#pragma once
#include <QStringList>

// zrv2cli decode [--brief] [--format table|json] HEX-OR-FILE... | --dump FILE...: parses each
// telegram (hex text, a file of it, or a frame trace of probe/read --trace) and prints its frames,
// the parse results and their data; --dump decodes a collector dump as stored. Exit status 1 when
// any telegram does not parse or cannot be read (a dump: holds no whole frame), 2 for wrong
// arguments.
int runDecodeCommand(const QStringList &args);
