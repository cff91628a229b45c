/*
 * Loads the whole meter tree from the database, sorts it by name and walks its nodes once. Text
 * goes out line by line during the walk, while JSON objects are collected and printed together
 * after it. The arguments are checked before the database is asked for.
 */
#include "TreeCommand.h"

#include "CliContext.h"
#include "CliValues.h"
#include "MachineOutput.h"
#include "TInterbaseDB.h"
#include "TLanguageManager.h"
#include "TMeterTreeModel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

int runTreeCommand(CliContext &context, const QStringList &arguments) {
  QStringList args = arguments;
  OutputFormat format = OutputFormat::Table;
  const QString problem = TakeFormatOption(args, format);
  // Whatever TakeFormatOption leaves in args is something this command does not take. Its own
  // problem text goes before the general one.
  if (!problem.isEmpty() || !args.isEmpty()) {
    CliContext::fail(problem.isEmpty()
                         ? LanguageManager().Get(QStringLiteral("clTreeArguments"),
                                                 QStringLiteral("команда tree принимает только --format table|json"))
                         : problem);
    return ExitUsage;
  }
  TMeterTreeModel tree;
  tree.LoadCounterTree(context.database(), TMeterTreeModel::lmAll);
  tree.SortByName();
  QTextStream out(stdout);
  // JSON: the nodes in the same order, each with its parent's ID (0 at the top level) and its
  // fields apart, so that no script has to take the node text apart (a place has no number or
  // address).
  QJsonArray nodes;
  for (const QModelIndex &index : tree.NodesInTreeOrder()) {
    // Counts the valid parents above the node: a top-level node has depth 0, and one two levels
    // down has depth 2 and is indented by four blanks.
    int depth = 0;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
      ++depth;
    const TCounterData &record = *tree.Record(index);
    const qint64 parent = index.parent().isValid() ? tree.Record(index.parent())->ID : 0;
    if (format == OutputFormat::Json)
      nodes.append(QJsonObject{
          {QStringLiteral("id"), qint64(record.ID)},
          {QStringLiteral("parent"), parent},
          {QStringLiteral("kind"), CounterKindWord(record.ctype)},
          {QStringLiteral("name"), record.name},
          {QStringLiteral("number"), record.ctype == ctPlace ? QJsonValue() : QJsonValue(record.number.text())},
          {QStringLiteral("address"), record.ctype == ctPlace ? QJsonValue() : QJsonValue(int(record.address))}});
    else
      out << QString(2 * depth, QLatin1Char(' ')) << record.ID << ' ' << CounterKindWord(record.ctype) << ' '
          << CounterNodeText(record) << '\n';
  }
  // Runs for an empty tree too, so that a script gets an empty array.
  if (format == OutputFormat::Json)
    PrintJson(nodes);
  return ExitOk;
}
