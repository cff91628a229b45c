/*
 * Runs the modem subcommands. runModemCommand picks a handler by the first word and hands it the
 * remaining arguments. The add and set handlers turn each key and value into a ModemChange through
 * checkChange, collect these functions, and run them only after all arguments have passed, so a
 * refused argument stops the command before it writes. The set and delete handlers first look the
 * row up with findModem. Refusals go through CliContext::fail and return ExitUsage, while results
 * go to standard output.
 */
#include "ModemCommand.h"

#include "CliContext.h"
#include "CliValues.h"
#include "ModemRows.h"
#include "TInterbaseDB.h"
#include "TLanguageManager.h"
#include "TMeterParameters.h"
#include "UsageText.h"

#include <QStringBuilder>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// These names must match the branches of checkChange. A key present only there would work in modem
// set but be rejected by modem add, which tests its options against this list.
const QStringList kModemKeys = {QStringLiteral("port"), QStringLiteral("baud"), QStringLiteral("pulse"),
                                QStringLiteral("name")};

} // namespace

QString ModemKeysHelp() {
  const TLanguageManager &language = LanguageManager();
  return KeyValuesText(
      language.Get(QStringLiteral("clModemHelpKeys"),
                   QStringLiteral("Параметры modem set (и ключи --KEY у modem add):")),
      {{QStringLiteral("port"), language.Get(QStringLiteral("clModemPortValues"),
                                             QStringLiteral("имя последовательного порта, например ttyUSB0"))},
       {QStringLiteral("baud"),
        language.Get(QStringLiteral("clValuesBaud"), QStringLiteral("стандартная скорость от 110 до 256000"))},
       {QStringLiteral("pulse"),
        language.Get(QStringLiteral("clModemPulseValues"), QStringLiteral("1 (импульсный набор) или 0 (тоновый)"))},
       {QStringLiteral("name"),
        language.Get(QStringLiteral("clModemNameValues"), QStringLiteral("название модема, не пустое"))}});
}

namespace {

// Reports the reason followed by the command forms, and returns the exit status so that a handler
// can end with return usage(...). Only the set form carries the list of keys.
int usage(const QString &why) {
  const QString keys = LanguageManager()
                           .Get(QStringLiteral("clModemUsageKeys"), QStringLiteral("(параметры: %1)"))
                           .arg(kModemKeys.join(QStringLiteral(", ")));
  CliContext::fail(why % QLatin1Char('\n') %
                   UsageText({{"modem add [--name N] [--port P] [--baud B] [--pulse 0|1]", {}},
                              {"modem set ID KEY=VALUE...", keys},
                              {"modem list", {}},
                              {"modem delete ID [--yes]", {}}}));
  return ExitUsage;
}

// One checked setting: writes it to the modem's row.
using ModemChange = std::function<void(TCounterDB &, int64_t)>;

// The change a setting asks for, or an empty function with `refusal` saying why not.
ModemChange checkChange(const QString &key, const QString &value, QString &refusal) {
  if (key == QLatin1String("port")) {
    // The checks and the stored value use what PortName returns, not the text as typed.
    const QString port = PortName(value);
    if (port.isEmpty() || port.length() > MaxPortName) {
      // The typed value is filled in last, so a percent marker inside it is not taken for a
      // placeholder of the message.
      refusal = LanguageManager()
                    .Get(QStringLiteral("clModemPortValue"),
                         QStringLiteral(
                             "port: ожидается имя последовательного порта из 1-%1 символов, например ttyUSB0, "
                             "а не \"%2\""))
                    .arg(MaxPortName)
                    .arg(value);
      return {};
    }
    // The port is captured by value because the function runs after checkChange has returned and
    // its locals are gone.
    return [port](TCounterDB &db, int64_t id) { SetModemPort(db, id, port); };
  }
  if (key == QLatin1String("baud")) {
    const auto baud = SerialSettingFromWord(TSerialSetting::BaudRate, value);
    // A word that is recognised but stands for brCustom is refused too, since only standard speeds
    // are accepted here.
    if (!baud || *baud == brCustom) {
      refusal = LanguageManager()
                    .Get(QStringLiteral("clValuesSettingValue"), QStringLiteral("%1: ожидается %2, а не \"%3\""))
                    .arg(key,
                         LanguageManager().Get(QStringLiteral("clValuesBaud"),
                                               QStringLiteral("стандартная скорость от 110 до 256000")),
                         value);
      return {};
    }
    return [baud = static_cast<TBaudRate>(*baud)](TCounterDB &db, int64_t id) { SetModemBaudRate(db, id, baud); };
  }
  if (key == QLatin1String("pulse")) {
    // Only the exact texts 0 and 1 pass, so "true" or "01" is refused and the single comparison
    // with 1 below is enough to get the flag.
    if (value != QLatin1String("0") && value != QLatin1String("1")) {
      refusal = LanguageManager()
                    .Get(QStringLiteral("clModemPulseValue"),
                         QStringLiteral("pulse: ожидается 1 (импульсный набор) или 0 (тоновый), а не \"%1\""))
                    .arg(value);
      return {};
    }
    return [pulse = value == QLatin1String("1")](TCounterDB &db, int64_t id) { SetModemPulse(db, id, pulse); };
  }
  if (key == QLatin1String("name")) {
    // Trimming serves the test only: a name of blanks is refused, but spaces around a real name
    // are passed on as typed.
    if (value.trimmed().isEmpty()) {
      refusal = LanguageManager().Get(QStringLiteral("clModemEmptyName"),
                                      QStringLiteral("name: имя не должно быть пустым"));
      return {};
    }
    return [value](TCounterDB &db, int64_t id) { SetModemName(db, id, value); };
  }
  // Only modem set gets this far, because modem add has already compared its options with
  // kModemKeys.
  refusal = LanguageManager()
                .Get(QStringLiteral("clModemUnknownKey"), QStringLiteral("неизвестный параметр \"%1\"; параметры: %2"))
                .arg(key, kModemKeys.join(QStringLiteral(", ")));
  return {};
}

// Gives the one-line form shared by list, set and delete, such as "3  port=ttyUSB0  baud=9600
// pulse=0  name=Office". The name stands last, so spaces in it cannot be confused with a following
// field.
QString modemLine(const TModemRow &modem) {
  const TModemConfig &m = modem.config;
  return QString::number(modem.ID) % QStringLiteral("  port=") % m.comport.text() % QStringLiteral("  baud=") %
         SerialSettingWord(TSerialSetting::BaudRate, m.boudrate) % QStringLiteral("  pulse=") %
         QLatin1Char(m.pulse ? '1' : '0') % QStringLiteral("  name=") % m.name;
}

// The modem of the ID text, or none with the failure reported.
std::optional<TModemRow> findModem(TCounterDB &db, const QString &idText) {
  // Text that is not an ID leaves this empty and matches no row, so it ends in the same message as
  // an ID that does not exist. The row is returned as a copy and outlives the loaded list.
  const auto id = ParseId(idText);
  for (const TModemRow &row : LoadModems(db))
    if (id && row.ID == *id)
      return row;
  CliContext::fail(
      LanguageManager()
          .Get(QStringLiteral("clModemNoSuchId"), QStringLiteral("модема с ID \"%1\" нет; см. zrv2cli modem list"))
          .arg(idText));
  return std::nullopt;
}

// With no modems stored it prints nothing and still succeeds.
int listModems(CliContext &context, const QStringList &args) {
  if (!args.isEmpty())
    return usage(LanguageManager().Get(QStringLiteral("clModemListArguments"),
                                       QStringLiteral("команда modem list не принимает аргументов")));
  QTextStream out(stdout);
  for (const TModemRow &modem : LoadModems(context.database()))
    out << modemLine(modem) << '\n';
  return ExitOk;
}

int addModem(CliContext &context, const QStringList &args) {
  QString name;
  std::vector<ModemChange> changes;
  // Arguments are taken in pairs. For "--port ttyUSB0 --baud" the second round has i = 2 and i + 1
  // = 3, which equals the size, so the option without a value is refused before args[i + 1] is
  // read.
  for (int i = 0; i < args.size(); i += 2) {
    const QString &option = args[i];
    if (!option.startsWith(QLatin1String("--")) || !kModemKeys.contains(option.mid(2)) || i + 1 >= args.size())
      return usage(LanguageManager()
                       .Get(QStringLiteral("clModemAddArgument"), QStringLiteral("modem add не принимает \"%1\""))
                       .arg(option));
    QString refusal;
    // The name is checked here as well, although its change is not kept, because this is where an
    // empty name is refused.
    ModemChange change = checkChange(option.mid(2), args[i + 1], refusal);
    if (!change) {
      CliContext::fail(refusal);
      return ExitUsage;
    }
    // The name goes into the insert itself, and the other settings wait until the row has an ID.
    // If an option is repeated, the last value wins in both cases.
    if (option == QLatin1String("--name"))
      name = args[i + 1];
    else
      changes.push_back(std::move(change));
  }
  TInterbaseDB &db = context.database();
  // A null name means that --name was not given. A given name has passed the check for emptiness,
  // so it cannot be null here.
  const int64_t id = InsertModem(db, name.isNull() ? NewModemName() : name);
  for (const ModemChange &change : changes)
    change(db, id);
  // The cast matches %lld on platforms where int64_t is not long long.
  std::printf("%lld\n", static_cast<long long>(id));
  return ExitOk;
}

int setModem(CliContext &context, const QStringList &args) {
  if (args.size() < 2)
    return usage(LanguageManager().Get(QStringLiteral("clModemSetArguments"),
                                       QStringLiteral("modem set принимает ID модема и хотя бы одну пару KEY=VALUE")));
  TInterbaseDB &db = context.database();
  // The modem is looked up before the pairs are checked, so with both a wrong ID and a wrong value
  // the ID is what gets reported.
  const std::optional<TModemRow> modem = findModem(db, args[0]);
  if (!modem)
    return ExitUsage;
  // Every value is checked before the first is written, so a refused one leaves the row as it was.
  std::vector<ModemChange> changes;
  for (const QString &arg : args.mid(1)) {
    QString key, value, refusal;
    if (!SplitKeyValue(arg, key, value))
      return usage(NotKeyValueText(arg));
    ModemChange change = checkChange(key, value, refusal);
    if (!change) {
      CliContext::fail(NothingWrittenText(refusal));
      return ExitUsage;
    }
    // Changes run in argument order, so for a key given twice the later value stays.
    changes.push_back(std::move(change));
  }
  for (const ModemChange &change : changes)
    change(db, modem->ID);
  // The rows are loaded again because the copy in modem predates the changes; the printed line
  // shows what the database now holds.
  for (const TModemRow &row : LoadModems(db))
    if (row.ID == modem->ID)
      QTextStream(stdout) << modemLine(row) << '\n';
  return ExitOk;
}

// Meters keep working without the modem only after someone decided so: without --yes the modem
// and the meters that would lose it are shown and nothing is deleted.
int deleteModem(CliContext &context, const QStringList &args) {
  QStringList ids = args;
  // The flag may stand before or after the ID and may be repeated. Exactly one other word must
  // remain, so "--yes" alone or an unknown extra word leads to the usage text.
  const bool confirmed = ids.removeAll(QStringLiteral("--yes")) > 0;
  if (ids.size() != 1)
    return usage(LanguageManager().Get(QStringLiteral("clModemDeleteArguments"),
                                       QStringLiteral("modem delete принимает ID модема и --yes")));
  TInterbaseDB &db = context.database();
  const std::optional<TModemRow> modem = findModem(db, ids[0]);
  if (!modem)
    return ExitUsage;
  // Read before the deletion, because the list is needed afterwards to name the meters that lost
  // their modem.
  const std::vector<TModemUser> users = MetersUsingModem(db, modem->ID);
  QTextStream out(stdout);
  if (!confirmed) {
    out << modemLine(*modem) << '\n';
    for (const TModemUser &user : users)
      out << QStringLiteral("  ")
          << LanguageManager()
                 .Get(QStringLiteral("clModemUsedBy"), QStringLiteral("используется прибором %1  %2"))
                 .arg(user.ID)
                 .arg(user.name)
          << '\n';
    // Pushes the listing out of the stream's buffer before the failure text is reported, so the
    // two keep their order.
    out.flush();
    CliContext::fail(
        users.empty()
            ? LanguageManager().Get(QStringLiteral("clModemDeleteUnconfirmed"),
                                    QStringLiteral("ничего не удалено; чтобы удалить модем, добавьте --yes"))
            : LanguageManager().Get(QStringLiteral("clModemDeleteUnconfirmedUsed"),
                                    QStringLiteral("ничего не удалено; чтобы удалить модем и оставить эти приборы "
                                                   "без модема, добавьте --yes")));
    // The unconfirmed call counts as a failure, so a script cannot mistake the listing for a
    // completed deletion.
    return ExitUsage;
  }
  DeleteModem(db, modem->ID);
  for (const TModemUser &user : users)
    out << LanguageManager()
               .Get(QStringLiteral("clModemMeterLeft"), QStringLiteral("у прибора %1 (%2) больше нет модема"))
               .arg(user.ID)
               .arg(user.name)
        << '\n';
  return ExitOk;
}

} // namespace

int runModemCommand(CliContext &context, const QStringList &args) {
  // value(0) gives an empty string when there are no arguments, where args[0] would be out of
  // range. That case falls through to the message asking for an action.
  const QString sub = args.value(0);
  if (sub == QLatin1String("add"))
    return addModem(context, args.mid(1));
  if (sub == QLatin1String("set"))
    return setModem(context, args.mid(1));
  if (sub == QLatin1String("list"))
    return listModems(context, args.mid(1));
  if (sub == QLatin1String("delete"))
    return deleteModem(context, args.mid(1));
  return usage(sub.isEmpty() ? LanguageManager().Get(QStringLiteral("clModemNoAction"),
                                                     QStringLiteral("команде modem нужно add, set, list или delete"))
                             : LanguageManager()
                                   .Get(QStringLiteral("clModemUnknownAction"),
                                        QStringLiteral("modem: неизвестное действие \"%1\""))
                                   .arg(sub));
}
