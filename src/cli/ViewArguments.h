#pragma once
// What the show and report commands take: the heat calculator an ID names, and dates.

#include "TCounterData.h"

#include <QDate>
#include <QString>
#include <optional>

class TMeterTreeModel;

// The heat calculator with the ID `arg` in the tree; prints why not and returns nullptr.
PCounterData FindHeatCalculator(const TMeterTreeModel &tree, const QString &arg);

// A date written YYYY-MM-DD; nullopt for anything else.
std::optional<QDate> ParseCliDate(const QString &text);
