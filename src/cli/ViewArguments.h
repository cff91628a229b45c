#pragma once
// What the show and report commands take: the heat calculator an ID names, and dates.

#include "TCounterData.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TCounterDB;

// Loads the row of the heat calculator with the ID `arg` into `meter`; prints why not and returns
// false.
bool LoadHeatCalculator(TCounterDB &db, const QString &arg, TCounterData &meter);

// A date written YYYY-MM-DD; nullopt for anything else.
std::optional<QDate> ParseCliDate(const QString &text);

// The meter and period that show and report take.
struct ViewArguments {
  QString id;
  std::optional<QDate> from, to;
};

// A command's own option with its value: an empty text when it took the value, otherwise why
// the value is refused.
using ViewOptionHandler = std::function<QString(const QString &option, const QString &value)>;

// Walks "ID [--from DATE] [--to DATE]" and the command's own options (each taking a value).
// Returns an empty text, or what is wrong with the arguments.
QString ParseViewArguments(const QStringList &args, ViewArguments &parsed, const QStringList &ownOptions,
                           const ViewOptionHandler &ownOption);
