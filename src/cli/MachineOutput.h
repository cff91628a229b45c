#pragma once
// Output for other programs (--format csv|json): the same text under every locale, numbers with
// '.' decimals and no grouping, times in ISO 8601, one JSON document per run.

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

enum class OutputFormat { Table, Csv, Json };

// The format a --format value names; nullopt for a word the command does not write (CSV only
// where `csv` is set).
std::optional<OutputFormat> ParseOutputFormat(const QString &value, bool csv);
// Why a --format value was refused, naming the formats the command writes.
QString OutputFormatProblem(const QString &value, bool csv);

// Takes "--format table|json" out of `args` for the commands that write no CSV; returns what is
// wrong with it, or an empty text.
QString TakeFormatOption(QStringList &args, OutputFormat &format);

// A number rounded to the configured decimals (as the tables show it), and as plain text.
double MachineNumber(double value);
QString MachineNumberText(double value);
// "2026-03-03T14:00:00": stored times carry no zone, so none is written.
QString MachineTime(const QDateTime &time);
// MachineTime, or null for a time that was never set.
QJsonValue MachineTimeOrNull(const QDateTime &time, const QDateTime &never);

// Writes `document` (an object or array) to stdout.
void PrintJson(const QJsonValue &document);
