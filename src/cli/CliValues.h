#pragma once
// Values that the meter, place and modem commands take and print: IDs, port names, and line and
// serial settings as English words (the language's labels are taken too).

#include "Enumerations.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

class TCounterDB;
struct TBranchRow;

// A decimal row key from 0; nullopt for anything else.
std::optional<int64_t> ParseId(const QString &text);

// Removes every `flag` from `args`; true when there was one.
bool TakeFlag(QStringList &args, const char *flag);

// "KEY=VALUE" split at the first "="; false when there is no key.
bool SplitKeyValue(const QString &arg, QString &key, QString &value);

// Why a set command's argument is refused when it is no KEY=VALUE.
QString NotKeyValueText(const QString &arg);
// A refused value of a set command, with the note that none of its values was written.
QString NothingWrittenText(const QString &refusal);

// The English word of a setting value: none/odd/even/mark/space, disable/enable/handshake/
// toggle, and the labels themselves for data bits, stop bits and speeds.
QString SerialSettingWord(TSerialSetting kind, int ordinal);
// The value a word or a label names (letter case ignored; DTR and RTS also take off and on).
std::optional<int> SerialSettingFromWord(TSerialSetting kind, const QString &text);

// serial, modem or tcp for the line kinds 1-3; the label of the line kind is taken too.
QString LineTypeWord(int lineType);
std::optional<int> LineTypeFromWord(const QString &text);

// place, heat or collector.
QString CounterKindWord(int ctype);

// True when `parentId` is 0 (the top level) or names a place; otherwise prints why not, naming
// the option that gave the ID.
bool CheckParentPlace(TCounterDB &db, int64_t parentId, const char *option = "--parent");

// What a delete removes: with `confirmed`, removes nothing and returns true; without, prints the
// rows (kind, ID, name, one a line) and how many rows are stored for them, says how to confirm, and returns
// false.
bool ConfirmDeletion(TCounterDB &db, const std::vector<TBranchRow> &rows, bool confirmed);
