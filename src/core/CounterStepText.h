#pragma once
// How a flagged counter step is told: the operator's words in the interface language, and the
// fixed token that machine output (CSV, JSON, the statement's datasets) carries in every language.

#include "CounterWrap.h"

#include <QString>

// "rollover", "restart" or "decrease"; empty for a plain count.
QString CounterStepToken(CounterStepKind kind);

// The operator's note on the step; `wentBackBy` is the decrease as shown (used for a decrease
// only). Empty for a plain count.
QString CounterStepNote(CounterStepKind kind, const QString &wentBackBy);
