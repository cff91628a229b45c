/*
 * Lists the dumps stored for one collector, as tab-separated text or as a JSON array. The command
 * takes the format option out of a copy of its arguments, looks up the collector, then fills the
 * tree model from the database. Both output branches walk that same tree, so BuildDumpTree has to
 * run before Dumps() is read.
 */
#include "DumpsCommand.h"

#include "CliContext.h"
#include "CollectorRun.h"
#include "CommandUsage.h"
#include "DumpDescription.h"
#include "MachineOutput.h"
#include "TDumpTreeModel.h"
#include "TInterbaseDB.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

namespace {

// [{"id", "text", "meters": [text of each heat calculator's summary]}], newest dump first.
QJsonArray dumpsJson(const std::vector<TDumpTreeModel::TDumpNode> &dumps) {
  QJsonArray list;
  for (const TDumpTreeModel::TDumpNode &dump : dumps) {
    QJsonArray meters;
    for (const TDumpTreeModel::TDumpNode &meter : dump.children)
      meters.append(meter.text);
    list.append(QJsonObject{{QStringLiteral("id"), qint64(dump.BID)},
                            {QStringLiteral("text"), ShownDumpDescription(dump.text)},
                            {QStringLiteral("meters"), meters}});
  }
  return list;
}

} // namespace

int runDumpsCommand(CliContext &context, const QStringList &arguments) {
  QStringList args = arguments;
  OutputFormat format = OutputFormat::Table;
  const QString problem = TakeFormatOption(args, format);
  // What remains after the format option must be the ID alone; a problem with the option itself is
  // reported in preference to the usage text.
  if (!problem.isEmpty() || args.size() != 1) {
    CliContext::fail(problem.isEmpty() ? CommandUsage("dumps ID [--format table|json]") : problem);
    return ExitUsage;
  }
  TInterbaseDB &db = context.database();
  TCounterData collector;
  if (!LoadCollector(db, args.first(), collector))
    return ExitUsage;
  TDumpTreeModel tree;
  tree.BuildDumpTree(db, collector.ID);
  if (format == OutputFormat::Json) {
    PrintJson(dumpsJson(tree.Dumps()));
    return ExitOk;
  }
  QTextStream out(stdout);
  for (const TDumpTreeModel::TDumpNode &dump : tree.Dumps()) {
    // A dump's line begins with its BID, a meter's line with a tab, which tells the two levels
    // apart.
    out << dump.BID << '\t' << ShownDumpDescription(dump.text) << Qt::endl;
    for (const TDumpTreeModel::TDumpNode &meter : dump.children)
      out << '\t' << meter.text << Qt::endl;
  }
  return ExitOk;
}
