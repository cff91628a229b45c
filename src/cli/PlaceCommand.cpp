#include "PlaceCommand.h"

#include "CliContext.h"
#include "CliValues.h"
#include "CounterRows.h"
#include "TInterbaseDB.h"

#include <cstdio>

namespace {
const char kPlaceUsage[] = "usage: zrv2cli place add NAME [--parent ID]";
}

int runPlaceCommand(CliContext &context, const QStringList &args) {
  if (args.value(0) != QLatin1String("add")) {
    CliContext::fail(QLatin1String(kPlaceUsage));
    return ExitUsage;
  }
  QString name;
  int64_t parent = 0;
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--parent") && i + 1 < args.size()) {
      const auto id = ParseId(args[++i]);
      if (!id) {
        CliContext::fail(QStringLiteral("--parent takes the ID of a place, not \"%1\"").arg(args[i]));
        return ExitUsage;
      }
      parent = *id;
    } else if (name.isNull() && !args[i].startsWith(QLatin1String("--"))) {
      name = args[i];
    } else {
      CliContext::fail(QStringLiteral("place add does not take \"%1\"\n%2").arg(args[i], QLatin1String(kPlaceUsage)));
      return ExitUsage;
    }
  }
  if (name.trimmed().isEmpty()) {
    CliContext::fail(QStringLiteral("a place needs a name\n") + QLatin1String(kPlaceUsage));
    return ExitUsage;
  }
  TInterbaseDB &db = context.database();
  if (!CheckParentPlace(db, parent))
    return ExitUsage;
  std::printf("%lld\n", static_cast<long long>(InsertPlace(db, name, parent)));
  return ExitOk;
}
