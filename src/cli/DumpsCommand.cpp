#include "DumpsCommand.h"

#include "CliContext.h"
#include "CollectorRun.h"
#include "TDumpTreeModel.h"
#include "TInterbaseDB.h"

#include <QTextStream>

int runDumpsCommand(CliContext &context, const QStringList &args) {
  if (args.size() != 1) {
    CliContext::fail(QStringLiteral("usage: zrv2cli dumps ID"));
    return ExitUsage;
  }
  TInterbaseDB &db = context.database();
  TCounterData collector;
  if (!LoadCollector(db, args.first(), collector))
    return ExitUsage;
  TDumpTreeModel tree;
  tree.BuildDumpTree(db, collector.ID);
  QTextStream out(stdout);
  for (const TDumpTreeModel::TDumpNode &dump : tree.Dumps()) {
    out << dump.BID << '\t' << dump.text << Qt::endl;
    for (const TDumpTreeModel::TDumpNode &meter : dump.children)
      out << '\t' << meter.text << Qt::endl;
  }
  return ExitOk;
}
