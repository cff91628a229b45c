/*
 * Translates between what users type or read and the numbers stored for settings, line kinds and
 * row types, and guards edits of the tree. Reading a word back goes through the same functions
 * that print it, so what is printed is also accepted. The two guards print their own reason
 * through CliContext::fail and return false when the command must not go on.
 */
#include "CliValues.h"

#include "CliContext.h"
#include "CounterRows.h"
#include "HierarchyEdits.h"
#include "TLanguageManager.h"

#include <QStringList>
#include <QTextStream>

namespace {

// A word's position in its list is the stored value: "even" is 2 for parity. Reordering a list
// would change the meaning of stored settings.
const QStringList &settingWords(TSerialSetting kind) {
  static const QStringList parity = {"none", "odd", "even", "mark", "space"};
  static const QStringList dtr = {"disable", "enable", "handshake"};
  static const QStringList rts = {"disable", "enable", "handshake", "toggle"};
  static const QStringList labelsOnly;
  switch (kind) {
  case TSerialSetting::Parity: return parity;
  case TSerialSetting::DTR: return dtr;
  case TSerialSetting::RTS: return rts;
  // An empty list makes SerialSettingWord fall back to the label for every value of these kinds.
  default: return labelsOnly;
  }
}

const QStringList kLineWords = {"serial", "modem", "tcp"};

bool sameWord(const QString &a, const QString &b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<int64_t> ParseId(const QString &text) {
  bool ok = false;
  const qlonglong id = text.toLongLong(&ok, 10);
  // "12" gives 12, while "-1", "+5", "12a" and an empty text give nullopt. The plus sign needs its
  // own test because toLongLong accepts it.
  return ok && id >= 0 && !text.startsWith(QLatin1Char('+')) ? std::optional<int64_t>(id) : std::nullopt;
}

bool TakeFlag(QStringList &args, const char *flag) {
  return args.removeAll(QLatin1String(flag)) > 0;
}

bool SplitKeyValue(const QString &arg, QString &key, QString &value) {
  const qsizetype equals = arg.indexOf(QLatin1Char('='));
  // "a=b=c" gives key "a" and value "b=c", and "a=" gives an empty value. "=b" is refused, with
  // key and value left untouched.
  if (equals <= 0)
    return false;
  key = arg.left(equals);
  value = arg.mid(equals + 1);
  return true;
}

QString NotKeyValueText(const QString &arg) {
  return LanguageManager().Get(QStringLiteral("clValuesNotKeyValue"), QStringLiteral("\"%1\" — не KEY=VALUE")).arg(arg);
}

QString NothingWrittenText(const QString &refusal) {
  return LanguageManager()
      .Get(QStringLiteral("clValuesNothingWritten"), QStringLiteral("%1; ничего не записано"))
      .arg(refusal);
}

QString SerialSettingWord(TSerialSetting kind, int ordinal) {
  return settingWords(kind).value(ordinal, SerialSettingLabel(kind, ordinal));
}

std::optional<int> SerialSettingFromWord(TSerialSetting kind, const QString &text) {
  const QString word = text.trimmed();
  // Here "off" and "on" are other names for the first two words of these kinds, disable (0) and
  // enable (1).
  if (kind == TSerialSetting::DTR || kind == TSerialSetting::RTS) {
    if (sameWord(word, QStringLiteral("off")))
      return 0;
    if (sameWord(word, QStringLiteral("on")))
      return 1;
  }
  // Tries the word and the label of each value in turn; the first value that matches wins.
  for (int i = 0; i < SerialSettingCount(kind); ++i)
    if (sameWord(word, SerialSettingWord(kind, i)) || sameWord(word, SerialSettingLabel(kind, i)))
      return i;
  return std::nullopt;
}

QString LineTypeWord(int lineType) {
  // ltRS232 falls on index 0, "serial". A kind outside the list gives an empty string.
  return kLineWords.value(lineType - ltRS232);
}

std::optional<int> LineTypeFromWord(const QString &text) {
  const QString word = text.trimmed();
  for (int line = ltRS232; line <= ltTCPIP; ++line)
    if (sameWord(word, LineTypeWord(line)) || sameWord(word, LineTypeLabel(line)))
      return line;
  return std::nullopt;
}

QString CounterKindWord(int ctype) {
  switch (ctype) {
  case ctPlace: return QStringLiteral("place");
  case ctHeatCalculator: return QStringLiteral("heat");
  case ctCollector: return QStringLiteral("collector");
  // An unknown type is still printed, for example as "type-7", so a listing does not lose the row.
  default: return QStringLiteral("type-%1").arg(ctype);
  }
}

bool CheckParentPlace(TCounterDB &db, int64_t parentId, const char *option) {
  // 0 is the top level and has no row to load.
  if (parentId == 0)
    return true;
  TCounterData parent;
  if (!LoadCounterRow(db, parentId, parent)) {
    CliContext::fail(LanguageManager()
                         .Get(QStringLiteral("clParentMissing"),
                              QStringLiteral("%1 %2: такой записи нет; укажите ID места (см. zrv2cli tree)"))
                         .arg(QLatin1String(option))
                         .arg(parentId));
    return false;
  }
  // The row exists but is a meter or collector, which gets its own message, as the ID is right and
  // only the kind is wrong.
  if (parent.ctype != ctPlace) {
    CliContext::fail(LanguageManager()
                         .Get(QStringLiteral("clParentIsMeter"),
                              QStringLiteral("%1 %2 — прибор, а не место; приборы и места размещаются только в местах"))
                         .arg(QLatin1String(option))
                         .arg(parentId));
    return false;
  }
  return true;
}

// Deletes nothing itself: it either lets the caller go on or shows what would be lost. The list
// goes to stdout and the refusal to stderr.
bool ConfirmDeletion(TCounterDB &db, const std::vector<TBranchRow> &rows, bool confirmed) {
  if (confirmed)
    return true;
  std::vector<int64_t> ids;
  int places = 0;
  QTextStream out(stdout);
  for (const TBranchRow &row : rows) {
    ids.push_back(row.id);
    // Everything that is not a place is counted as a device below: five rows with two places give
    // three devices.
    places += row.type == ctPlace ? 1 : 0;
    out << CounterKindWord(row.type) << ' ' << row.id << ' ' << row.name << '\n';
  }
  // Flushed before the refusal is written to stderr, so that on a terminal the rows appear above
  // it.
  out.flush();
  CliContext::fail(
      LanguageManager()
          .Get(QStringLiteral("clDeletionWouldRemove"),
               QStringLiteral("ничего не удалено; будет удалено мест: %1, приборов: %2, сохранённых строк: %3; "
                              "чтобы удалить их, добавьте --yes"))
          .arg(places)
          .arg(qsizetype(rows.size()) - places)
          .arg(CountStoredRecords(db, ids)));
  return false;
}
