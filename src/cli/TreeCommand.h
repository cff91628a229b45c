#pragma once
#include <QStringList>

class CliContext;

// zrv2cli tree: the hierarchy as the main window shows it (all rows, sorted by name), one node
// per line indented by its depth: ID, kind and node text.
int runTreeCommand(CliContext &context, const QStringList &args);
