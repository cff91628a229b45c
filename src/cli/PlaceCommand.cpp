/*
 * Adds, renames and deletes places of the meter hierarchy from the command line. The first
 * argument picks the action and the rest go to its handler, which checks the shape of its
 * arguments before it asks the context for the database. Rename and delete then look up the ID
 * they were given, while add checks the parent it was given, and only after that is anything
 * changed. A refusal returns ExitUsage.
 */
#include "PlaceCommand.h"

#include "CliContext.h"
#include "CliValues.h"
#include "CounterRows.h"
#include "HierarchyEdits.h"
#include "TInterbaseDB.h"
#include "TLanguageManager.h"
#include "UsageText.h"

#include <QStringBuilder>
#include <cstdio>

namespace {
// Reports the reason with the synopsis of all three actions under it, and returns ExitUsage so
// that a handler can refuse in one return statement.
int usage(const QString &why) {
  CliContext::fail(why % QLatin1Char('\n') %
                   UsageText({{"place add NAME [--parent ID]", {}},
                              {"place rename ID NAME", {}},
                              {"place delete ID [--yes]",
                               LanguageManager().Get(QStringLiteral("clUsageDeleteRemark"),
                                                     QStringLiteral("(без --yes: показать, что будет удалено)"))}}));
  return ExitUsage;
}

// The place of an ID argument; prints why not and returns false for a bad ID or a meter.
bool loadPlace(TCounterDB &db, const QString &arg, TCounterData &place) {
  const auto id = ParseId(arg);
  if (!id) {
    CliContext::fail(LanguageManager()
                         .Get(QStringLiteral("clPlaceBadId"), QStringLiteral("\"%1\" — не ID места; см. zrv2cli tree"))
                         .arg(arg));
    return false;
  }
  if (!LoadCounterRow(db, *id, place)) {
    CliContext::fail(LanguageManager()
                         .Get(QStringLiteral("clPlaceNoSuchId"), QStringLiteral("места с ID %1 нет; см. zrv2cli tree"))
                         .arg(*id));
    return false;
  }
  // Places and meters are loaded through the same call and share their IDs, so only ctype tells
  // them apart. Without this test "place delete 7" would go on to delete a meter whose ID is 7.
  if (place.ctype != ctPlace) {
    CliContext::fail(
        LanguageManager().Get(QStringLiteral("clPlaceIsMeter"), QStringLiteral("ID %1 — прибор, а не место")).arg(*id));
    return false;
  }
  return true;
}

// Takes the name and --parent in either order. Without --parent the parent stays 0, and that 0
// goes through the same checks as a given ID.
int addPlace(CliContext &context, const QStringList &args) {
  QString name;
  int64_t parent = 0;
  for (int i = 0; i < args.size(); ++i) {
    // A --parent at the very end has no value and fails this test; as it starts with "--" it
    // cannot become the name either, so it ends in the usage message. After ++i, args[i] is the
    // value, which the refusal below quotes.
    if (args[i] == QLatin1String("--parent") && i + 1 < args.size()) {
      const auto id = ParseId(args[++i]);
      if (!id)
        return usage(
            LanguageManager()
                .Get(QStringLiteral("clParentNotAnId"), QStringLiteral("--parent: ожидается ID места, а не \"%1\""))
                .arg(args[i]));
      parent = *id;
    } else if (name.isNull() && !args[i].startsWith(QLatin1String("--"))) {
      // Only the first free word becomes the name: "add Boiler room" without quotes takes "Boiler"
      // and refuses "room".
      name = args[i];
    } else {
      return usage(LanguageManager()
                       .Get(QStringLiteral("clPlaceAddArgument"), QStringLiteral("place add не принимает \"%1\""))
                       .arg(args[i]));
    }
  }
  // Trimming serves the test alone: a name of spaces is refused, but any other name goes to
  // InsertPlace with its outer spaces kept.
  if (name.trimmed().isEmpty())
    return usage(LanguageManager().Get(QStringLiteral("clPlaceNoName"), QStringLiteral("у места должно быть имя")));
  TInterbaseDB &db = context.database();
  if (!CheckParentPlace(db, parent))
    return ExitUsage;
  // The new place would lie one level below its parent, so a parent already on the deepest level
  // is refused while one a level higher is accepted.
  if (PlaceLevel(db, parent) >= MaxPlaceLevel) {
    CliContext::fail(
        LanguageManager()
            .Get(QStringLiteral("clPlaceTooDeep"),
                 QStringLiteral("место %1 находится на уровне %2, самом глубоком; место в него поместить нельзя "
                                "(прибор можно)"))
            .arg(parent)
            .arg(MaxPlaceLevel));
    return ExitUsage;
  }
  std::printf("%lld\n", static_cast<long long>(InsertPlace(db, name, parent)));
  return ExitOk;
}

int renamePlace(CliContext &context, const QStringList &args) {
  if (args.size() != 2 || args[1].trimmed().isEmpty())
    return usage(LanguageManager().Get(QStringLiteral("clPlaceRenameArguments"),
                                       QStringLiteral("place rename принимает ID места и непустое имя")));
  TInterbaseDB &db = context.database();
  TCounterData place;
  if (!loadPlace(db, args[0], place))
    return ExitUsage;
  // False means that the place already had this name; that is reported as no change and still ends
  // with ExitOk.
  const bool renamed = RenameCounter(db, place.ID, args[1]);
  const QString result = renamed ? LanguageManager().Get(QStringLiteral("clPlaceRenamed"),
                                                         QStringLiteral("место переименовано"))
                                 : LanguageManager().Get(QStringLiteral("clPlaceNameUnchanged"),
                                                         QStringLiteral("без изменений: у места уже это имя"));
  std::printf("%s\n", result.toLocal8Bit().constData());
  return ExitOk;
}

int deletePlace(CliContext &context, const QStringList &args) {
  QStringList rest = args;
  // The flag has to leave the list before the count below, or "7 --yes" would count as two
  // arguments.
  const bool confirmed = TakeFlag(rest, "--yes");
  if (rest.size() != 1)
    return usage(LanguageManager().Get(QStringLiteral("clPlaceDeleteArguments"),
                                       QStringLiteral("place delete принимает один ID места и --yes")));
  TInterbaseDB &db = context.database();
  TCounterData place;
  if (!loadPlace(db, rest[0], place))
    return ExitUsage;
  // BranchRows gathers what the deletion would take, for ConfirmDeletion to judge together with
  // the flag. Unless it agrees, the command ends here and DeleteBranch is not reached.
  if (!ConfirmDeletion(db, BranchRows(db, place.ID), confirmed))
    return ExitUsage;
  DeleteBranch(db, place.ID);
  return ExitOk;
}

} // namespace

// value(0) gives an empty string when there are no arguments, so a bare "place" falls through to
// the last return and gets its own message there.
int runPlaceCommand(CliContext &context, const QStringList &args) {
  const QString sub = args.value(0);
  if (sub == QLatin1String("add"))
    return addPlace(context, args.mid(1));
  if (sub == QLatin1String("rename"))
    return renamePlace(context, args.mid(1));
  if (sub == QLatin1String("delete"))
    return deletePlace(context, args.mid(1));
  return usage(sub.isEmpty() ? LanguageManager().Get(QStringLiteral("clPlaceNoAction"),
                                                     QStringLiteral("команде place нужно add, rename или delete"))
                             : LanguageManager()
                                   .Get(QStringLiteral("clPlaceUnknownAction"),
                                        QStringLiteral("place: неизвестное действие \"%1\""))
                                   .arg(sub));
}
