#include "TraceOption.h"

#include "TLogThread.h"

QString TakeTraceOption(QStringList &args) {
  const qsizetype at = args.indexOf(QStringLiteral("--trace"));
  if (at < 0)
    return {};
  if (at + 1 >= args.size())
    return QStringLiteral("--trace needs a file name");
  const QString file = args.at(at + 1);
  args.remove(at, 2);
  if (!LogThread || !LogThread->SetTraceFile(file))
    return QStringLiteral("cannot write the trace file %1").arg(file);
  return {};
}
