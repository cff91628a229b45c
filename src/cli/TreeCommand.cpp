#include "TreeCommand.h"

#include "CliContext.h"
#include "CliValues.h"
#include "TInterbaseDB.h"
#include "TMeterTreeModel.h"

#include <QTextStream>

int runTreeCommand(CliContext &context, const QStringList &args) {
  if (!args.isEmpty()) {
    CliContext::fail(QStringLiteral("tree takes no arguments"));
    return ExitUsage;
  }
  TMeterTreeModel tree;
  tree.LoadCounterTree(context.database(), TMeterTreeModel::lmAll);
  tree.SortByName();
  QTextStream out(stdout);
  for (const QModelIndex &index : tree.NodesInTreeOrder()) {
    int depth = 0;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
      ++depth;
    const TCounterData &record = *tree.Record(index);
    out << QString(2 * depth, QLatin1Char(' ')) << record.ID << ' ' << CounterKindWord(record.ctype) << ' '
        << CounterNodeText(record) << '\n';
  }
  return ExitOk;
}
