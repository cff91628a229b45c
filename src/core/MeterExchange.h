#pragma once
// How a meter's answers are awaited on its line: a longer wait for slow converters and links, and
// what to do with a level converter's echo of each request. Kept as CPARAM rows of the meter
// (ANSWERTIMEOUT in milliseconds, ECHO auto/on/off); a meter without them is read with the
// reader's own wait and echo detection.

#include <QString>
#include <cstdint>
#include <optional>

class TCounterDB;

enum class TEchoMode {
  Auto, // an answer that begins with the request's own bytes loses them
  On,   // the converter always echoes: as many bytes as the request had are dropped, whatever they are
  Off,  // nothing is ever dropped
};

struct TMeterExchange {
  int answerTimeoutMs = 0; // the wait for an answer's first byte; 0: the reader's default
  TEchoMode echo = TEchoMode::Auto;
  bool operator==(const TMeterExchange &) const = default;
};

constexpr int MinAnswerTimeoutMs = 100;
constexpr int MaxAnswerTimeoutMs = 60000;

TMeterExchange LoadMeterExchange(TCounterDB &db, int64_t meterId);
// Each replaces its row in one step; the default (0, Auto) leaves no row.
void StoreAnswerTimeout(TCounterDB &db, int64_t meterId, int milliseconds);
void StoreEchoMode(TCounterDB &db, int64_t meterId, TEchoMode mode);

// A time-out as typed: empty or 0 for the default, else whole milliseconds from
// MinAnswerTimeoutMs to MaxAnswerTimeoutMs; nothing for any other text.
std::optional<int> ParseAnswerTimeout(const QString &text);
// "auto", "on" or "off" (any case).
std::optional<TEchoMode> EchoModeFromWord(const QString &word);
QString EchoModeWord(TEchoMode mode);
// The mode's label in the language in use, as the parameter list offers it, and back (a text that
// is no label gives Auto).
QString EchoModeLabel(TEchoMode mode);
TEchoMode EchoModeFromLabel(const QString &label);
