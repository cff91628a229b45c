#include "PlaceCommand.h"

#include "CliContext.h"
#include "CliValues.h"
#include "CounterRows.h"
#include "HierarchyEdits.h"
#include "TInterbaseDB.h"

#include <QStringBuilder>
#include <cstdio>

namespace {
const char kPlaceUsage[] = "usage: zrv2cli place add NAME [--parent ID]\n"
                           "       zrv2cli place rename ID NAME\n"
                           "       zrv2cli place delete ID [--yes]   (without --yes: print what would go)";

int usage(const QString &why) {
  CliContext::fail(why % QLatin1Char('\n') % QLatin1String(kPlaceUsage));
  return ExitUsage;
}

// The place of an ID argument; prints why not and returns false for a bad ID or a meter.
bool loadPlace(TCounterDB &db, const QString &arg, TCounterData &place) {
  const auto id = ParseId(arg);
  if (!id) {
    CliContext::fail(QStringLiteral("\"%1\" is no place ID; see zrv2cli tree").arg(arg));
    return false;
  }
  if (!LoadCounterRow(db, *id, place)) {
    CliContext::fail(QStringLiteral("there is no place with ID %1; see zrv2cli tree").arg(*id));
    return false;
  }
  if (place.ctype != ctPlace) {
    CliContext::fail(QStringLiteral("ID %1 is a meter, not a place").arg(*id));
    return false;
  }
  return true;
}

int addPlace(CliContext &context, const QStringList &args) {
  QString name;
  int64_t parent = 0;
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--parent") && i + 1 < args.size()) {
      const auto id = ParseId(args[++i]);
      if (!id)
        return usage(QStringLiteral("--parent takes the ID of a place, not \"%1\"").arg(args[i]));
      parent = *id;
    } else if (name.isNull() && !args[i].startsWith(QLatin1String("--"))) {
      name = args[i];
    } else {
      return usage(QStringLiteral("place add does not take \"%1\"").arg(args[i]));
    }
  }
  if (name.trimmed().isEmpty())
    return usage(QStringLiteral("a place needs a name"));
  TInterbaseDB &db = context.database();
  if (!CheckParentPlace(db, parent))
    return ExitUsage;
  if (PlaceLevel(db, parent) >= MaxPlaceLevel) {
    CliContext::fail(QStringLiteral("place %1 is on level %2, the deepest; a place cannot go under it (a meter can)")
                         .arg(parent)
                         .arg(MaxPlaceLevel));
    return ExitUsage;
  }
  std::printf("%lld\n", static_cast<long long>(InsertPlace(db, name, parent)));
  return ExitOk;
}

int renamePlace(CliContext &context, const QStringList &args) {
  if (args.size() != 2 || args[1].trimmed().isEmpty())
    return usage(QStringLiteral("place rename takes a place ID and a name that is not empty"));
  TInterbaseDB &db = context.database();
  TCounterData place;
  if (!loadPlace(db, args[0], place))
    return ExitUsage;
  const bool renamed = RenameCounter(db, place.ID, args[1]);
  std::printf("%s\n", renamed ? "renamed" : "unchanged: the place has that name already");
  return ExitOk;
}

int deletePlace(CliContext &context, const QStringList &args) {
  QStringList rest = args;
  const bool confirmed = TakeFlag(rest, "--yes");
  if (rest.size() != 1)
    return usage(QStringLiteral("place delete takes one place ID and --yes"));
  TInterbaseDB &db = context.database();
  TCounterData place;
  if (!loadPlace(db, rest[0], place))
    return ExitUsage;
  if (!ConfirmDeletion(db, BranchRows(db, place.ID), confirmed))
    return ExitUsage;
  DeleteBranch(db, place.ID);
  return ExitOk;
}

} // namespace

int runPlaceCommand(CliContext &context, const QStringList &args) {
  const QString sub = args.value(0);
  if (sub == QLatin1String("add"))
    return addPlace(context, args.mid(1));
  if (sub == QLatin1String("rename"))
    return renamePlace(context, args.mid(1));
  if (sub == QLatin1String("delete"))
    return deletePlace(context, args.mid(1));
  return usage(sub.isEmpty() ? QStringLiteral("place needs add, rename or delete")
                             : QStringLiteral("place does not know \"%1\"").arg(sub));
}
